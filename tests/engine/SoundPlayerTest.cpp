// What sounds as a run goes, heard by recording instruments in place of the
// synthesizer and a MIDI output.

#include "app/SoundPlayer.h"
#include "SessionFixture.h"
#include "app/PracticeChoice.h"
#include "app/SoundChoice.h"
#include "music/Key.h"
#include "music/NoteNames.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace engine {
namespace {

using app::QuestionSound;
using app::SoundChoice;
using app::SoundPlayer;
using sound::Channel;

// Every call, as text: "on 1 60 80", "off 0 60", "all", "volume 70",
// "program 1 0".
class RecordingInstrument final : public sound::Instrument {
public:
    // Each override records one line of text, so a test can compare the call sequence as strings.
    void noteOn(Channel c, int pitch, int velocity) override
    {
        add("on " + channel(c) + " " + std::to_string(pitch) + " " + std::to_string(velocity));
    }
    void noteOff(Channel c, int pitch) override
    {
        add("off " + channel(c) + " " + std::to_string(pitch));
    }
    void allNotesOff() override { add("all"); }
    void setVolume(int percent) override { add("volume " + std::to_string(percent)); }
    void setProgram(Channel c, int program) override
    {
        add("program " + channel(c) + " " + std::to_string(program));
    }
    // The calls since the last look, and forgets them.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    // Public so a test can check that nothing was called without clearing the list.
    std::vector<std::string> calls;

private:
    // Prints the channel's number, as the tests' on() and off() helpers do.
    static std::string channel(Channel c) { return std::to_string(sound::channelNumber(c)); }
    void add(std::string call) { calls.push_back(std::move(call)); }
};

class SoundPlayerTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // The player follows the fixture's run and reads the time from `nowMs`, which tests move
        // through at().
        player = std::make_unique<SoundPlayer>(*session, [this] { return nowMs; });
        player->setSynthesizer(&synth);
        // Drops whatever setSynthesizer sent, so each test starts from an empty record.
        synth.take();
    }
    void TearDown() override
    {
        // The player goes first because it was built on the run that SessionFixture::TearDown
        // destroys.
        player.reset();
        SessionFixture::TearDown();
    }
    void choose(void (*change)(SoundChoice&))
    {
        // Starts from the player's current choice, so `change` only alters the fields it sets.
        SoundChoice choice = player->choice();
        change(choice);
        player->setChoice(choice);
        // setChoice's own calls, such as volume, programs and notes it ends, are dropped from both
        // recorders, so a test sees only what follows.
        synth.take();
        midiOut.take();
    }
    // Moves the clock and plays what is due.
    void at(std::int64_t ms)
    {
        // Sets the clock first, so anything the player schedules while playing is timed from `ms`.
        nowMs = ms;
        player->playDue(ms);
    }
    static std::string on(Channel c, int pitch, int velocity)
    {
        return "on " + std::to_string(sound::channelNumber(c)) + " " + std::to_string(pitch) + " " +
               std::to_string(velocity);
    }
    static std::string off(Channel c, int pitch)
    {
        return "off " + std::to_string(sound::channelNumber(c)) + " " + std::to_string(pitch);
    }

    // Every run in these tests starts at 1000 ms, which is why the due times below are written as
    // 1000 plus an offset.
    std::int64_t nowMs = 1000;
    RecordingInstrument synth;
    RecordingInstrument midiOut;
    std::unique_ptr<SoundPlayer> player;
};

using Strings = std::vector<std::string>;

TEST_F(SoundPlayerTest, TheMouseAndTheComputerKeysSoundAMidiKeyboardOnlyWhenChosen)
{
    const int v = SoundPlayer::PlayedVelocity;
    // Piano keys and computer keys both sound on the Played channel at PlayedVelocity.
    session->pressPianoKey(60);
    session->releasePianoKey(60);
    session->pressComputerKey(62);
    session->releaseComputerKey(62);
    session->pressKey(64); // a MIDI keyboard makes its own sound
    session->releaseKey(64);
    EXPECT_EQ(synth.take(), (Strings{on(Channel::Played, 60, v), off(Channel::Played, 60),
                                     on(Channel::Played, 62, v), off(Channel::Played, 62)}));

    choose([](SoundChoice& c) { c.midiThrough = true; });
    session->pressKey(64);
    EXPECT_EQ(synth.take(), (Strings{on(Channel::Played, 64, v)}));
    // Through turned off with the key down: its note ends then, not later.
    choose([](SoundChoice& c) { c.midiThrough = false; });
    session->pressKey(65);
    session->releaseKey(64);
    session->releaseKey(65);
    EXPECT_TRUE(synth.calls.empty());
}

TEST_F(SoundPlayerTest, AFloodOfMidiThroughLeavesNoNoteHanging)
{
    choose([](SoundChoice& c) { c.midiThrough = true; });
    // Keys pressed again before their release, releases of keys never
    // pressed, and a run reset in the middle.
    for (int i = 0; i < 3000; ++i) {
        // Pitches 36 to 83 in steps of 7 modulo 48. Every third key stays down and is pressed
        // again later, and every eleventh gets a release of the key above, which may never have
        // been pressed.
        const auto pitch = static_cast<std::uint8_t>(36 + (i * 7) % 48);
        session->pressKey(pitch);
        if (i % 3 != 0)
            session->releaseKey(pitch);
        if (i % 11 == 0)
            session->releaseKey(static_cast<std::uint8_t>(pitch + 1));
        if (i == 1500) {
            // Starting and abandoning a run in the middle of the flood silences everything, which
            // the record shows as "all".
            start(0);
            session->abandonRun();
        }
    }
    // Releases every MIDI pitch, so no key is left down.
    for (int pitch = 0; pitch < 128; ++pitch)
        session->releaseKey(static_cast<std::uint8_t>(pitch));
    // Whatever was struck has ended: after the last "all", every note-on
    // has its note-off.
    std::map<std::string, int> sounding;
    // Keys are "channel pitch": from "on 1 60 80" the text between "on " and the last space, and
    // from "off 1 60" everything after "off ". An "all" clears them all, and one off ends every on
    // of its key.
    for (const std::string& call : synth.take()) {
        if (call == "all")
            sounding.clear();
        else if (call.rfind("on ", 0) == 0)
            ++sounding[call.substr(3, call.rfind(' ') - 3)];
        else if (call.rfind("off ", 0) == 0)
            sounding.erase(call.substr(4));
    }
    EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes hang, e.g. "
                                  << (sounding.empty() ? "" : sounding.begin()->first);
}

TEST_F(SoundPlayerTest, SoundOffSilencesTheSynthesizerButNotTheMidiOutput)
{
    // The MIDI output is set before the key is pressed, so it receives the note-on for 60, which
    // choose() later drops.
    player->setMidiOutput(&midiOut);
    session->pressPianoKey(60);
    choose([](SoundChoice& c) { c.on = false; });
    EXPECT_TRUE(synth.calls.empty());
    // Even with sound off, the synthesizer is sent the off for the note already sounding; the new
    // note 62 goes only to the MIDI output.
    session->releasePianoKey(60);
    session->pressPianoKey(62);
    // The note sounding when sound went off is still ended.
    EXPECT_EQ(synth.take(), (Strings{off(Channel::Played, 60)}));
    EXPECT_EQ(midiOut.take(), (Strings{off(Channel::Played, 60),
                                       on(Channel::Played, 62, SoundPlayer::PlayedVelocity)}));
}

TEST_F(SoundPlayerTest, ChoicesSetTheVolumeAndTheInstrumentOfBothChannels)
{
    // An empty change just clears the record, so only the next setChoice is seen.
    choose([](SoundChoice&) {});
    SoundChoice choice = player->choice();
    choice.volume = 35;
    choice.program = 40;
    player->setChoice(choice);
    // Volume first, then the chosen program on channels 0 and 1; channel 2 keeps CueProgram.
    EXPECT_EQ(synth.take(), (Strings{"volume 35", "program 0 40", "program 1 40",
                                     "program 2 " + std::to_string(SoundPlayer::CueProgram)}));
    player->setMidiOutput(&midiOut);
    // A newly set MIDI output receives the current volume first.
    EXPECT_EQ(midiOut.take().front(), "volume 35");
}

TEST_F(SoundPlayerTest, TheQuestionIsHeardTogetherOrOneNoteAfterTheOther)
{
    const int v = SoundPlayer::QuestionVelocity;
    // A run with its first question asked is needed for the question to sound as soon as start()
    // is called.
    choose([](SoundChoice& c) { c.question = QuestionSound::Together; });
    start(2, 0, 0, kinds({8})); // perfect fifths
    ASSERT_TRUE(session->questionAsked());
    const std::vector<int> fifth = session->askedPitches();
    ASSERT_EQ(fifth.size(), 2u);
    EXPECT_EQ(synth.take(),
              (Strings{on(Channel::Question, fifth[0], v), on(Channel::Question, fifth[1], v)}));
    // One millisecond before QuestionMs nothing ends; at QuestionMs both notes end together.
    at(1000 + SoundPlayer::QuestionMs - 1);
    EXPECT_TRUE(synth.calls.empty());
    at(1000 + SoundPlayer::QuestionMs);
    EXPECT_EQ(synth.take(),
              (Strings{off(Channel::Question, fifth[0]), off(Channel::Question, fifth[1])}));
    EXPECT_FALSE(player->nextDueMs().has_value());

    session->abandonRun();
    choose([](SoundChoice& c) { c.question = QuestionSound::OneAfterAnother; });
    // Set before start so the first note sounds at 5000 and the others are timed from there.
    nowMs = 5000;
    start(3, 0, 0, {}, kinds({1})); // major triads
    const std::vector<int> triad = session->askedPitches();
    ASSERT_EQ(triad.size(), 3u);
    const std::int64_t step = SoundPlayer::BrokenStepMs;
    EXPECT_EQ(synth.take(), (Strings{on(Channel::Question, triad[0], v)}));
    // Each further note of the broken chord is due one BrokenStepMs after the one before.
    EXPECT_EQ(player->nextDueMs(), 5000 + step);
    at(5000 + step);
    EXPECT_EQ(synth.take(), (Strings{on(Channel::Question, triad[1], v)}));
    at(5000 + 2 * step);
    EXPECT_EQ(synth.take(), (Strings{on(Channel::Question, triad[2], v)}));
    at(5000 + 2 * step + SoundPlayer::QuestionMs);
    // At QuestionMs after the last note, three calls come: the triad's three note-offs.
    EXPECT_EQ(synth.take().size(), 3u);
}

TEST_F(SoundPlayerTest, TheNextQuestionEndsTheOneBeforeAndItsNotesYetToCome)
{
    choose([](SoundChoice& c) { c.question = QuestionSound::OneAfterAnother; });
    start(3, 0, 0, {}, kinds({1}));
    const std::vector<int> first = session->askedPitches();
    // Answered at once, before the chord's upper notes came.
    session->answerKeys(first);
    for (int t = 0; t < 400 && !session->questionAsked(); ++t)
        session->advance();
    ASSERT_TRUE(session->questionAsked());
    const std::vector<int> second = session->askedPitches();
    std::vector<std::string> calls = synth.take();
    // The first chord ends, and the second's lowest note comes.
    ASSERT_GE(calls.size(), 4u);
    // The last four calls: three offs for the first triad, then the on for the second's lowest
    // note.
    const auto played = calls.end() - 4;
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(played[static_cast<std::ptrdiff_t>(i)], off(Channel::Question, first[i]));
    EXPECT_EQ(calls.back(), on(Channel::Question, second[0], SoundPlayer::QuestionVelocity));
    // Far enough ahead for every note still scheduled to be due; only the second chord's two upper
    // notes may sound.
    at(1000 + 10 * SoundPlayer::BrokenStepMs + SoundPlayer::QuestionMs);
    calls = synth.take();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("on", 0) == 0; }),
              2)
        << "the second chord's upper notes, and none of the first";
}

TEST_F(SoundPlayerTest, AWrongAnswerGivesAShortCueOnlyWhenChosen)
{
    start(0);
    // Answers one semitone above the asked pitch, which is never right.
    const auto answerWrong = [&] {
        const int asked = session->askedPitches().front();
        session->answerKeys(std::vector<int>{asked + 1});
    };
    answerWrong();
    // With wrongCue not chosen, a wrong answer makes no sound.
    EXPECT_TRUE(synth.take().empty());

    choose([](SoundChoice& c) { c.wrongCue = true; });
    for (int t = 0; t < 400 && !session->questionAsked(); ++t)
        session->advance();
    answerWrong();
    EXPECT_EQ(synth.take(),
              (Strings{on(Channel::Cue, SoundPlayer::CuePitch, SoundPlayer::CueVelocity)}));
    // The cue ends CueMs after it began at 1000.
    at(1000 + SoundPlayer::CueMs);
    EXPECT_EQ(synth.take(), (Strings{off(Channel::Cue, SoundPlayer::CuePitch)}));

    for (int t = 0; t < 400 && !session->questionAsked(); ++t)
        session->advance();
    session->answerKeys(session->askedPitches());
    EXPECT_TRUE(synth.take().empty()) << "a right answer has no cue";
}

TEST_F(SoundPlayerTest, TheCountInAndTheMetronomeClickOnTheirBeats)
{
    start(0);
    synth.take();
    at(2000);
    // A count-in beat ends any click of its pitch still sounding before it strikes again, hence
    // the off before the on.
    player->beat(-4, true);
    EXPECT_EQ(synth.take(),
              (Strings{off(Channel::Cue, SoundPlayer::CountInPitch),
                       on(Channel::Cue, SoundPlayer::CountInPitch, SoundPlayer::CountInVelocity)}));
    at(2000 + SoundPlayer::ClickMs);
    EXPECT_EQ(synth.take(), (Strings{off(Channel::Cue, SoundPlayer::CountInPitch)}));
    // An ordinary beat clicks on BeatPitch, not CountInPitch.
    player->beat(0, false);
    EXPECT_EQ(synth.take(),
              (Strings{off(Channel::Cue, SoundPlayer::BeatPitch),
                       on(Channel::Cue, SoundPlayer::BeatPitch, SoundPlayer::BeatVelocity)}));
}

TEST_F(SoundPlayerTest, ANamedNoteSoundsBrieflyNearTheQuestion)
{
    start(0); // notes in C
    for (int t = 0; t < 400 && !session->questionAsked(); ++t)
        session->advance();
    const int asked = session->askedPitches().front();
    const music::SpelledPitch written = music::spellInKey(0, asked);
    // Only the letter is named, with no accidental, as written in C major.
    session->answerByName({written.letter, std::nullopt});
    EXPECT_EQ(synth.take(), (Strings{on(Channel::Played, asked, SoundPlayer::PlayedVelocity)}));
    // The named note lasts NamedMs.
    at(1000 + SoundPlayer::NamedMs);
    EXPECT_EQ(synth.take(), (Strings{off(Channel::Played, asked)}));

    // A wrong name sounds the note named, the one nearest the question's:
    // the letter below, in C major one or two semitones down.
    for (int t = 0; t < 400 && !session->questionAsked(); ++t)
        session->advance();
    const int next = session->askedPitches().front();
    // The letter below, wrapping round modulo LetterCount.
    const auto below = static_cast<music::Letter>(
        (static_cast<int>(music::spellInKey(0, next).letter) + music::LetterCount - 1) %
        music::LetterCount);
    session->answerByName({below, std::nullopt});
    const Strings played = synth.take();
    ASSERT_EQ(played.size(), 1u);
    // In C major the letter below C is B and below F is E, one semitone down; below every other
    // letter it is two semitones.
    const int step = music::pitchClassOf(next) == 0 || music::pitchClassOf(next) == 5 ? 1 : 2;
    EXPECT_EQ(played[0], on(Channel::Played, next - step, SoundPlayer::PlayedVelocity));
}

TEST_F(SoundPlayerTest, PauseResetAndTheEndSilenceEverythingAndDropWhatWaits)
{
    choose([](SoundChoice& c) { c.question = QuestionSound::OneAfterAnother; });
    player->setMidiOutput(&midiOut);
    start(3, 0, 0, {}, kinds({1}));
    session->pressPianoKey(60);
    synth.take();
    session->pause();
    // A pause silences both the synthesizer and the MIDI output and drops the chord's notes still
    // to come.
    EXPECT_EQ(synth.take(), (Strings{"all"}));
    EXPECT_EQ(midiOut.take().back(), "all");
    EXPECT_FALSE(player->nextDueMs().has_value());
    session->releasePianoKey(60);
    // The note was already silenced by "all", so its release sends nothing.
    EXPECT_TRUE(synth.take().empty()) << "its note ended with the pause";

    session->resume();
    synth.take();
    session->abandonRun();
    // One "all" for abandoning the run and one for its reset.
    EXPECT_EQ(synth.take(), (Strings{"all", "all"})) << "abandoned, then reset";

    choose([](SoundChoice& c) { c.question = QuestionSound::Off; });
    start(0);
    ASSERT_GT(runToEnd(), 0);
    const std::vector<std::string> calls = synth.take();
    ASSERT_FALSE(calls.empty());
    // With the question sound off, the run's end still silences everything last.
    EXPECT_EQ(calls.back(), "all");
}

TEST(SoundChoice, ReadsBackWhatWasWrittenAndDefaultsWhatMakesNoSense)
{
    const auto file = std::filesystem::temp_directory_path() / "tessaly-soundchoice.ini";
    // Clears any file from an earlier run, so only what this test writes is read back.
    std::filesystem::remove(file);
    SoundChoice chosen;
    chosen.on = false;
    chosen.volume = 35;
    chosen.program = 40;
    chosen.midiThrough = true;
    chosen.question = QuestionSound::OneAfterAnother;
    chosen.wrongCue = true;
    chosen.soundFont = "/home/me/My Piano.sf2";
    chosen.output = "jack";
    chosen.midiOut = "Digital Piano:Digital Piano MIDI 1 20:0";
    {
        platform::IniFile ini(file);
        writeSoundChoice(ini, chosen);
        ini.UpdateFile();
    }
    // Every field written must be read back unchanged.
    EXPECT_EQ(app::readSoundChoice(platform::IniFile(file)), chosen);

    {
        platform::IniFile ini(file);
        // Values readSoundChoice does not accept. Each falls back to its default; the output
        // becomes empty instead, and the sound font, left unchanged in the file, is kept.
        for (const auto& [key, value] :
             std::vector<std::pair<const char*, const char*>>{{"Sound", "yes"},
                                                              {"SoundVolume", "140"},
                                                              {"SoundInstrument", "5"},
                                                              {"SoundQuestion", "7"},
                                                              {"SoundOutput", "oss"}})
            ini.WriteString(app::SettingsSection, key, value);
        ini.UpdateFile();
    }
    const SoundChoice read = app::readSoundChoice(platform::IniFile(file));
    const SoundChoice defaults;
    EXPECT_EQ(read.on, defaults.on);
    EXPECT_EQ(read.volume, defaults.volume);
    EXPECT_EQ(read.program, defaults.program) << "not one of the instruments offered";
    EXPECT_EQ(read.question, defaults.question);
    EXPECT_EQ(read.output, "");
    EXPECT_EQ(read.soundFont, chosen.soundFont);
    std::filesystem::remove(file);
}

} // namespace
} // namespace engine
