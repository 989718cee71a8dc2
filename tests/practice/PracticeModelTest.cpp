// The judge and the keyboard state, on their own: no staff, no sprites, no
// MIDI service.

#include "practice/Judge.h"
#include "practice/KeyboardState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using practice::Judgement;
using practice::KeySource;
using practice::Matching;

// One row of the table: what names the row in a failure message, question holds the asked pitches,
// keys the pitches held, latest the key just pressed (-1 in every PitchClass row, where no single
// key is judged) and expected the judgement judge must return.
struct JudgeCase {
    const char* what;
    std::vector<int> question;
    std::vector<int> keys;
    int latest;
    Matching matching;
    Judgement expected;
};

// By these rows, ExactPitch judges the latest key. A right key with others of the chord still
// missing is Incomplete, and a latest key outside the question is Wrong. A stray key held from
// before does not spoil a complete chord. PitchClass judges the whole set: there must be as many
// keys as the question has notes, covering the same classes, though the count per class need not
// agree, as 48, 60, 64, 72 against 60, 64, 72, 76 shows. With no question both ways give Wrong.
TEST(Judge, DecidesEveryInputOneWay)
{
    const JudgeCase cases[] = {
        // A MIDI keyboard: exact pitches, decided key by key.
        {"the note", {60}, {60}, 60, Matching::ExactPitch, Judgement::Right},
        {"the note an octave up", {60}, {72}, 72, Matching::ExactPitch, Judgement::Wrong},
        {"the first note of a chord",
         {60, 64, 67},
         {60},
         60,
         Matching::ExactPitch,
         Judgement::Incomplete},
        {"a chord complete",
         {60, 64, 67},
         {60, 64, 67},
         67,
         Matching::ExactPitch,
         Judgement::Right},
        {"a common tone kept down",
         {60, 65, 69},
         {60, 65, 69},
         65,
         Matching::ExactPitch,
         Judgement::Right},
        {"a wrong key among right ones",
         {60, 64, 67},
         {60, 63},
         63,
         Matching::ExactPitch,
         Judgement::Wrong},
        {"an extra key held from before",
         {60, 64},
         {55, 60, 64},
         64,
         Matching::ExactPitch,
         Judgement::Right},
        {"no question", {}, {60}, 60, Matching::ExactPitch, Judgement::Wrong},
        // The piano picture and the computer keyboard: the whole answer by
        // pitch class, in any octave.
        {"the note in another octave", {60}, {72}, -1, Matching::PitchClass, Judgement::Right},
        {"a chord in any octaves",
         {60, 64, 67},
         {55, 64, 72},
         -1,
         Matching::PitchClass,
         Judgement::Right},
        {"a chord with a wrong class",
         {60, 64, 67},
         {60, 63, 67},
         -1,
         Matching::PitchClass,
         Judgement::Wrong},
        {"an octave with one key", {60, 72}, {60}, -1, Matching::PitchClass, Judgement::Wrong},
        {"an octave with two keys", {60, 72}, {60, 72}, -1, Matching::PitchClass, Judgement::Right},
        {"a class three times, another standing in",
         {48, 60, 64, 72},
         {60, 64, 72, 76},
         -1,
         Matching::PitchClass,
         Judgement::Right},
        {"too many keys", {60}, {60, 72}, -1, Matching::PitchClass, Judgement::Wrong},
        {"nothing asked", {}, {}, -1, Matching::PitchClass, Judgement::Wrong},
    };
    // EXPECT rather than ASSERT, so every row runs and each failing one is named by its text.
    for (const JudgeCase& c : cases)
        EXPECT_EQ(practice::judge(c.question, c.keys, c.latest, c.matching), c.expected) << c.what;
}

// A listener that writes each callback as one line such as "down 60 mouse", so a whole sequence of
// events is checked with a single vector comparison.
class Recorder final : public practice::KeyboardState::Listener {
public:
    void keyPressed(int pitch, KeySource source) override
    {
        log.push_back("down " + std::to_string(pitch) + " " + name(source));
    }
    void keyReleased(int pitch, KeySource source) override
    {
        log.push_back("up " + std::to_string(pitch) + " " + name(source));
    }
    static std::string name(KeySource s)
    {
        // Any source other than Midi and Mouse prints as "computer".
        return s == KeySource::Midi ? "midi" : s == KeySource::Mouse ? "mouse" : "computer";
    }
    std::vector<std::string> log;
};

TEST(KeyboardState, HoldsEveryKeyWithItsSourceTimeAndQuestion)
{
    practice::KeyboardState keys;
    // The fourth argument ties the key to question 3; a press without it leaves the key on
    // question 0, as the re-press below shows.
    EXPECT_TRUE(keys.press(60, KeySource::Midi, 1000, 3));
    EXPECT_TRUE(keys.press(64, KeySource::ComputerKeyboard, 1200, 3));
    EXPECT_TRUE(keys.press(67, KeySource::Midi, 1300));
    // Only pitches 0 to 127 are taken; 128 and -1 return false and add nothing, so three keys are
    // down below.
    EXPECT_FALSE(keys.press(128, KeySource::Midi, 0));
    EXPECT_FALSE(keys.press(-1, KeySource::Midi, 0));

    EXPECT_EQ(keys.down().count(), 3u);
    EXPECT_EQ(keys.down(KeySource::Midi).count(), 2u);
    EXPECT_EQ(keys.pressedAtMs(64), 1200);
    EXPECT_EQ(keys.sourceOf(64), KeySource::ComputerKeyboard);
    // Only 60 counts: 64 belongs to question 3 but came from the computer keyboard, and 67 has no
    // question yet.
    EXPECT_EQ(keys.keysOf(3, KeySource::Midi).count(), 1u);
    EXPECT_TRUE(keys.keysOf(3, KeySource::Midi).test(60));
    // assign ties a key already down to a question after its press, bringing the MIDI count for
    // question 3 to 2.
    keys.assign(67, 3);
    EXPECT_EQ(keys.keysOf(3, KeySource::Midi).count(), 2u);

    // Pressed again (a lost release): one key, with the new press's time.
    EXPECT_TRUE(keys.press(60, KeySource::Midi, 2000));
    EXPECT_EQ(keys.down().count(), 3u);
    EXPECT_EQ(keys.pressedAtMs(60), 2000);
    // The new press carried no question, so it drops the key's earlier question 3.
    EXPECT_EQ(keys.questionOf(60), 0);

    EXPECT_TRUE(keys.release(60));
    EXPECT_FALSE(keys.release(60)) << "a key not down does not come up";
    EXPECT_FALSE(keys.held(60));
    EXPECT_EQ(keys.questionOf(60), 0);
}

// The second addListener adds nothing and the second release of 60 reports nothing. releaseAll
// reports each held key, here 62 then 64. After removeListener a press goes unheard, yet the key
// is still held.
TEST(KeyboardState, ListenersHearEveryKeyGoDownAndComeUpOnce)
{
    practice::KeyboardState keys;
    Recorder heard;
    keys.addListener(heard);
    keys.addListener(heard); // twice is once
    keys.press(60, KeySource::Mouse, 0);
    keys.press(62, KeySource::Midi, 0);
    keys.release(60);
    keys.release(60);
    keys.press(64, KeySource::ComputerKeyboard, 0);
    keys.releaseAll();
    keys.removeListener(heard);
    keys.press(65, KeySource::Midi, 0);
    EXPECT_EQ(heard.log,
              (std::vector<std::string>{"down 60 mouse", "down 62 midi", "up 60 mouse",
                                        "down 64 computer", "up 62 midi", "up 64 computer"}));
    EXPECT_TRUE(keys.held(65));
}

} // namespace
