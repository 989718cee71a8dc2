#include "SessionFixture.h"

#include "music/Key.h"
#include "music/NoteNames.h"
#include "notation/NoteElement.h"

#include <set>

namespace engine {
namespace {

using platform::midi::LoopbackMidiService;

// What the session tells of each scored question, for the practice history:
// the question, the answer, how it came and how long it took on the clock.
class Scored : public SessionFixture {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        openWith(keyboard);
        session->addListener(verdicts);
    }
    // Ticks until question `q` is asked.
    void askUntil(int q)
    {
        for (int t = 0; t < 400 && session->askedQuestion() != q; ++t)
            session->advance();
        ASSERT_EQ(session->askedQuestion(), q);
    }
    int askedPitch() const { return item(1, session->askedQuestion()).note()->getPitch(); }

    LoopbackMidiService keyboard{{{"Keys"}}};
    std::vector<practice::ScoredQuestion> scored;
    practice::VerdictListener verdicts{
        [this](const practice::ScoredQuestion& q) { scored.push_back(q); }};
};

TEST_F(Scored, EachAnswerComesWithItsInputItsPitchesAndItsTimeOnTheClock)
{
    start(0); // notes in C, treble
    askUntil(1);
    const int first = askedPitch();
    clock.advanceMs(700);
    ASSERT_TRUE(keyboard.send(0, {0x90, static_cast<std::uint8_t>(first), 90}));
    keyboard.flush(0);
    targets.drain();
    ASSERT_EQ(scored.size(), 1u);
    EXPECT_TRUE(scored[0].answered);
    EXPECT_TRUE(scored[0].right);
    EXPECT_EQ(scored[0].responseMs, 700);
    EXPECT_EQ(scored[0].input, practice::AnswerInput::Midi);
    EXPECT_EQ(scored[0].port, "Keys");
    EXPECT_EQ(scored[0].questionPitches, std::vector<int>{first});
    EXPECT_EQ(scored[0].answerPitches, std::vector<int>{first});
    EXPECT_EQ(scored[0].exercise, practice::ExerciseKind::NotesInC);
    EXPECT_EQ(scored[0].clef, practice::ClefSetting::Treble);
    ASSERT_TRUE(keyboard.send(0, {0x80, static_cast<std::uint8_t>(first), 0}));
    keyboard.flush(0);
    targets.drain();

    // The next one on the computer keyboard, a wrong pitch class, 250 ms
    // after it reached the pointer.
    askUntil(2);
    clock.advanceMs(250);
    const int wrongClass = (askedPitch() + 1) % 12;
    session->answerPianoKeys(static_cast<std::uint16_t>(1u << wrongClass),
                             practice::AnswerInput::ComputerKeyboard);
    ASSERT_EQ(scored.size(), 2u);
    EXPECT_FALSE(scored[1].right);
    EXPECT_EQ(scored[1].responseMs, 250);
    EXPECT_EQ(scored[1].input, practice::AnswerInput::ComputerKeyboard);
    EXPECT_EQ(scored[1].answerPitches, std::vector<int>{60 + wrongClass});
    EXPECT_EQ(scored[1].port, "");

    // The third is let go: it leaves unanswered, once.
    askUntil(3);
    askUntil(4);
    ASSERT_EQ(scored.size(), 3u);
    EXPECT_FALSE(scored[2].answered);
    EXPECT_FALSE(scored[2].right);
    EXPECT_EQ(scored[2].responseMs, -1);
    EXPECT_TRUE(scored[2].answerPitches.empty());
    EXPECT_EQ(scored[2].input, practice::AnswerInput::None);
    EXPECT_GT(scored[2].whenMs, scored[0].whenMs);
}

TEST_F(Scored, AChordTellsItsKindAndInversion)
{
    start(3, 0, 0, {}, kinds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    askUntil(1);
    const notation::ChordItem& chord = *item(1, 1).chord();
    session->answerPianoKeys(session->askedPitchClasses());
    ASSERT_EQ(scored.size(), 1u);
    EXPECT_TRUE(scored[0].right);
    EXPECT_EQ(scored[0].exercise, practice::ExerciseKind::Chords);
    EXPECT_EQ(scored[0].questionKind, chord.getKind());
    EXPECT_EQ(scored[0].inversion, chord.record().inversion);
    EXPECT_GE(scored[0].questionPitches.size(), 3u);
    EXPECT_EQ(scored[0].input, practice::AnswerInput::Mouse);
}

// A note named: by its letter alone as the key signature alters it, or with
// the accidental it is written with; another spelling of the same sound is
// wrong, and a question of more than one note takes no name.
TEST_F(Scored, ANoteNamedIsJudgedAsItIsWritten)
{
    start(1, 0, 2); // notes in D major, treble
    const auto written = [this] { return music::spellInKey(2, askedPitch()); };

    askUntil(1);
    const music::SpelledPitch first = written();
    const int firstClass = askedPitch() % 12;
    session->answerByName({first.letter, std::nullopt});
    ASSERT_EQ(scored.size(), 1u);
    EXPECT_TRUE(scored[0].right) << music::spelledName(first);
    EXPECT_EQ(scored[0].input, practice::AnswerInput::NoteName);
    EXPECT_EQ(scored[0].answerPitches, std::vector<int>{60 + firstClass});

    // The letter with an accidental it is not written with.
    askUntil(2);
    const music::SpelledPitch second = written();
    session->answerByName({second.letter, second.alteration == 0 ? 1 : 0});
    ASSERT_EQ(scored.size(), 2u);
    EXPECT_FALSE(scored[1].right) << music::spelledName(second);

    // The same sound spelled on the letter above.
    askUntil(3);
    const music::SpelledPitch third = written();
    const int thirdClass = askedPitch() % 12;
    const auto above = static_cast<music::Letter>((static_cast<int>(third.letter) + 1) % 7);
    const int gap = (music::NaturalSemitones[static_cast<std::size_t>(above)] -
                     music::NaturalSemitones[static_cast<std::size_t>(third.letter)] + 12) %
                    12;
    session->answerByName({above, third.alteration - gap});
    ASSERT_EQ(scored.size(), 3u);
    EXPECT_FALSE(scored[2].right) << music::spelledName(third);
    EXPECT_EQ(scored[2].answerPitches, std::vector<int>{60 + thirdClass}) << "the same sound";

    // Typed in another style, with an explicit accidental.
    askUntil(4);
    const music::SpelledPitch fourth = written();
    const std::string german = music::noteName(fourth, music::NamingStyle::German);
    const auto named = music::parseNoteName(german, music::NamingStyle::German);
    ASSERT_TRUE(named) << german;
    session->answerByName(*named);
    ASSERT_EQ(scored.size(), 4u);
    EXPECT_TRUE(scored[3].right) << german;
}

// Notes outside the key on black keys come written either way; a name is
// judged by the way the note is written, the key's side or not.
TEST_F(Scored, ANoteOutsideTheKeyIsNamedAsItIsWritten)
{
    session->prepareRun(practice::RunSettings{
        .kind = practice::ExerciseKind::NotesInKey, .key = 0, .outsideKeyShare = 100});
    session->start(clock.now());
    std::set<int> spellings;
    for (int i = 1; i <= 12; ++i) {
        askUntil(i);
        const notation::NoteItem& note = *item(1, i).note();
        const int spelling = note.record().spelling;
        ASSERT_NE(spelling, 0) << "C major's notes outside it are black keys";
        spellings.insert(spelling);
        const music::SpelledPitch written = music::spellWithSigns(askedPitch(), spelling > 0);
        EXPECT_EQ(note.record().element.accidental.spriteIndex,
                  spelling > 0 ? notation::SharpSprite : notation::FlatSprite);
        if (i % 2 == 1) {
            session->answerByName({written.letter, written.alteration});
            EXPECT_TRUE(scored.back().right) << music::spelledName(written);
        } else {
            // The other spelling of the same key.
            const music::SpelledPitch other = music::spellWithSigns(askedPitch(), spelling < 0);
            session->answerByName({other.letter, other.alteration});
            EXPECT_FALSE(scored.back().right) << music::spelledName(other);
        }
    }
    EXPECT_EQ(spellings.size(), 2u) << "both spellings over a run";
}

TEST_F(Scored, AChordTakesNoName)
{
    start(3, 0, 0, {}, kinds({1}));
    askUntil(1);
    session->answerByName({music::Letter::C, std::nullopt});
    EXPECT_TRUE(scored.empty());
    EXPECT_EQ(session->verdictOf(1), practice::Verdict::None);
}

} // namespace
} // namespace engine
