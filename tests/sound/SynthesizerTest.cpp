/*
 * Drives sound::Synthesizer with the General MIDI soundfont found in the standard folders and
 * judges what it renders by the level and fundamental frequency of the left channel. Each test
 * queues note-ons, note-offs, program or volume changes, then pulls audio through render in blocks
 * of at most PeriodFrames. The time rendered after a release lets the sound die away before the
 * next case or the final silence check. The tests cover pitch, release, volume, a flooded event
 * queue, refused files, a font whose file is deleted after loading, per-channel programs and
 * queueing while another thread renders.
 */
#include "sound/Synthesizer.h"
#include "sound/SoundFonts.h"

#include "Listening.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sound::Channel;
using sound::Synthesizer;
using tessaly::listening::fundamentalHz;
using tessaly::listening::rms;

constexpr int Rate = Synthesizer::SampleRate;
// Below -100 dBFS: what is left of the reverb's arithmetic is no sound.
constexpr double Silent = 1e-5;

// The soundfont the program's packages install.
fs::path shippedFont()
{
    const auto font = sound::findSoundFont(sound::standardSoundFontFolders());
    return font ? *font : fs::path();
}

class SynthesizerTest : public testsupport::TempFolder {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test renders without a
        // font.
        TempFolder::SetUp();
        font = shippedFont();
        if (font.empty())
            GTEST_FAIL() << "No General MIDI soundfont installed (timgm6mb-soundfont).";
    }

    // Renders `seconds` of the left channel.
    std::vector<float> render(double seconds)
    {
        // The frame count is truncated toward zero; the loop then hands render at most
        // PeriodFrames frames at a time, the last block taking whatever remains.
        const int frames = static_cast<int>(seconds * Rate);
        std::vector<float> left(static_cast<std::size_t>(frames));
        std::vector<float> right(left.size());
        for (int at = 0; at < frames; at += Synthesizer::PeriodFrames) {
            const int count = std::min(Synthesizer::PeriodFrames, frames - at);
            // Both channels are rendered at the same offsets, but only the left one is returned.
            synth.render(left.data() + at, right.data() + at, count);
        }
        return left;
    }

    bool loaded(const fs::path& file)
    {
        std::string error;
        // The error text is dropped; tests that need it call loadSoundFont themselves.
        return synth.loadSoundFont(file, error);
    }

    fs::path font;
    Synthesizer synth;
};

TEST_F(SynthesizerTest, ANoteSoundsAtItsPitch)
{
    ASSERT_TRUE(loaded(font));
    struct Case {
        int pitch;
        double hz;
    };
    // MIDI pitch 69 is A at 440 Hz and every 12 steps double or halve the frequency, so 81 is 880
    // Hz and 48 about 130.8 Hz.
    for (const Case c : {Case{69, 440.0}, Case{60, 261.626}, Case{48, 130.813}, Case{81, 880.0}}) {
        synth.noteOn(Channel::Played, c.pitch, 100);
        render(0.1); // past the hammer's noise
        const std::vector<float> tone = render(0.2);
        synth.noteOff(Channel::Played, c.pitch);
        // Two seconds after the release let the note fade, so it does not leak into the next
        // case's measurement.
        render(2.0);
        EXPECT_GT(rms(tone), 0.01) << c.pitch;
        // The tolerance is 1% of the expected pitch, 4.4 Hz for the A at 440.
        EXPECT_NEAR(fundamentalHz(tone, Rate), c.hz, c.hz * 0.01) << c.pitch;
    }
}

TEST_F(SynthesizerTest, ANoteLetGoDiesAwayAndEveryNoteEndsAtAllNotesOff)
{
    ASSERT_TRUE(loaded(font));
    synth.noteOn(Channel::Played, 60, 100);
    EXPECT_GT(rms(render(0.3)), 0.01);
    synth.noteOff(Channel::Played, 60);
    const std::vector<float> after = render(3.0);
    // The position passed is Rate / 10 frames before the end of the three seconds, leaving most of
    // the release time before the part that is checked.
    EXPECT_LT(rms(after, after.size() - Rate / 10), Silent);

    for (int pitch : {48, 52, 55, 60, 64, 67})
        synth.noteOn(pitch < 60 ? Channel::Question : Channel::Played, pitch, 100);
    synth.noteOn(Channel::Cue, 40, 100);
    EXPECT_GT(rms(render(0.3)), 0.01);
    synth.allNotesOff();
    const std::vector<float> released = render(3.0);
    EXPECT_LT(rms(released, released.size() - Rate / 10), Silent);
}

TEST_F(SynthesizerTest, VolumeZeroIsSilentAndVolumeScalesTheLevel)
{
    ASSERT_TRUE(loaded(font));
    const auto levelAt = [&](int volume) {
        // Volume is set before the note-on, and the two seconds after the release keep one level's
        // tail out of the next measurement.
        synth.setVolume(volume);
        synth.noteOn(Channel::Played, 69, 100);
        const double level = rms(render(0.3));
        synth.noteOff(Channel::Played, 69);
        render(2.0);
        return level;
    };
    const double full = levelAt(100);
    const double half = levelAt(50);
    EXPECT_LT(levelAt(0), Silent);
    // A ratio near 0.5 means volume scales the amplitude linearly: level 50 gives half the RMS of
    // level 100.
    EXPECT_NEAR(half / full, 0.5, 0.05);
}

TEST_F(SynthesizerTest, AFloodOfNotesLeavesNoneHanging)
{
    ASSERT_TRUE(loaded(font));
    // Far more than the queue holds, with nothing rendered in between: the
    // note-ons that found no room are lost, the note-offs are not.
    for (int i = 0; i < 5000; ++i) {
        // Pitches cycle through 36..83, each switched on and straight off, all queued without a
        // render in between.
        const int pitch = 36 + i % 48;
        synth.noteOn(Channel::Played, pitch, 90);
        synth.noteOff(Channel::Played, pitch);
    }
    synth.noteOn(Channel::Played, 50, 90);
    // The queue must have overflowed and counted what it refused.
    EXPECT_GT(synth.droppedEvents(), 0U);
    render(0.2);
    synth.noteOff(Channel::Played, 50);
    const std::vector<float> after = render(4.0);
    // Four seconds after the last release the tail must be silent, so none of the thousands of
    // queued pairs left a note held.
    EXPECT_LT(rms(after, after.size() - Rate / 10), Silent);
}

TEST_F(SynthesizerTest, AFileThatIsNoSoundFontIsRefusedAndNothingSounds)
{
    const std::vector<std::pair<const char*, std::string>> files{
        {"text.sf2", "this is not a soundfont"},
        {"empty.sf2", ""},
    };
    std::vector<std::pair<const char*, std::string>> damaged(files);
    {
        // The real font cut after its first 64 KB: a whole header, no samples.
        std::ifstream in(font, std::ios::binary);
        // The buffer is filled with zero bytes first and then read over, so the written file is
        // always 64 KB long.
        std::string head(64 * 1024, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        damaged.emplace_back("cut.sf2", head);
    }
    for (const auto& [name, bytes] : damaged) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        std::string error;
        EXPECT_FALSE(synth.loadSoundFont(folder / name, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        // A refused load must leave the synthesizer without a font, so the note-on that follows
        // renders silence.
        EXPECT_FALSE(synth.hasSoundFont()) << name;
        synth.noteOn(Channel::Played, 60, 100);
        EXPECT_LT(rms(render(0.2)), Silent) << name;
        // Clears the pending note so it cannot sound once the good font is loaded at the end.
        synth.allNotesOff();
    }
    std::string error;
    EXPECT_FALSE(synth.loadSoundFont(folder / "missing.sf2", error));
    // A good font after the bad ones sounds.
    ASSERT_TRUE(loaded(font));
    synth.noteOn(Channel::Played, 60, 100);
    EXPECT_GT(rms(render(0.3)), 0.01);
}

TEST_F(SynthesizerTest, TheFontIsReadWholeSoItsFileMayGoAway)
{
    const fs::path copy = folder / "mine.sf2";
    fs::copy_file(font, copy);
    ASSERT_TRUE(loaded(copy));
    // Deleting the copy after loading shows the samples are held in memory; E4 at 329.63 Hz must
    // still sound, within 1%.
    fs::remove(copy);
    synth.noteOn(Channel::Played, 64, 100);
    render(0.1);
    const std::vector<float> tone = render(0.2);
    EXPECT_NEAR(fundamentalHz(tone, Rate), 329.63, 3.3);
}

TEST_F(SynthesizerTest, AProgramChangesTheInstrumentOfItsChannelOnly)
{
    ASSERT_TRUE(loaded(font));
    const auto tone = [&](Channel channel) {
        synth.noteOn(channel, 69, 100);
        render(0.1);
        std::vector<float> samples = render(0.2);
        synth.noteOff(channel, 69);
        render(3.0);
        return samples;
    };
    const std::vector<float> piano = tone(Channel::Played);
    // Only the Question channel gets program 73; Played keeps its piano.
    synth.setProgram(Channel::Question, 73); // flute
    const std::vector<float> flute = tone(Channel::Question);
    // Playing the piano again after the change shows that Played was not switched too.
    const std::vector<float> pianoAgain = tone(Channel::Played);
    EXPECT_NEAR(fundamentalHz(flute, Rate), 440.0, 4.4);
    // The same program renders the same samples; another does not.
    double sameDifference = 0.0;
    double otherDifference = 0.0;
    // Each vector holds the same 0.2 s of frames, so index i lines the three renders up sample by
    // sample.
    for (std::size_t i = 0; i < piano.size(); ++i) {
        sameDifference += std::abs(piano[i] - pianoAgain[i]);
        otherDifference += std::abs(piano[i] - flute[i]);
    }
    // Two renders of one program must differ by less than a tenth of what piano and flute differ
    // by.
    EXPECT_LT(sameDifference, otherDifference / 10.0);
}

} // namespace

namespace {

// The GUI thread queues while an audio thread renders, as with a running
// output: every note let go ends, whatever the interleaving (and the
// sanitizer build checks the queue's hand-over).
TEST_F(SynthesizerTest, NotesQueuedWhileAnotherThreadRendersAllEnd)
{
    ASSERT_TRUE(loaded(font));
    std::atomic<bool> done{false};
    // The audio thread renders periods back to back until told to stop, while the main thread
    // queues events into the same synthesizer.
    std::thread audio([&] {
        std::vector<float> left(Synthesizer::PeriodFrames);
        std::vector<float> right(left.size());
        while (!done.load())
            synth.render(left.data(), right.data(), Synthesizer::PeriodFrames);
    });
    for (int i = 0; i < 20000; ++i) {
        const int pitch = 40 + i % 40;
        synth.noteOn(Channel::Played, pitch, 80);
        synth.noteOff(Channel::Played, pitch);
        // An allNotesOff is queued at i = 0, 5000, 10000 and 15000 amid the note pairs.
        if (i % 5000 == 0)
            synth.allNotesOff();
    }
    done = true;
    // Joining before the final render means only one thread renders while the tail is measured.
    audio.join();
    const std::vector<float> after = render(4.0);
    EXPECT_LT(rms(after, after.size() - Rate / 10), Silent);
}

} // namespace
