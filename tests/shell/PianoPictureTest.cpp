/*
 * Checks the on-screen piano. pianoHitTest maps a point to a key's pitch class, bit, sprite and
 * left edge, and pianoPointOf gives a point on each class's key. PianoPicture turns presses and
 * releases into answers for an engine::PracticeRun: it highlights keys as layers of its image,
 * collects them, and judges once as many keys are collected as the question has notes. The Piano
 * fixture builds a run with a ScoreKeeper listening in a temporary folder, so each click's effect
 * is read from the question's pointer mark and the stored right and wrong totals. The last test
 * checks PreparingCaption, which shows a preparation percent on a label until the run is ready.
 */
#include "shell/PianoPicture.h"
#include "ShippedSprites.h"
#include "TempFolder.h"
#include "app/ScoreKeeper.h"
#include "engine/testing/RunProbe.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/Recorders.h"
#include "shell/PreparingCaption.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace shell {
namespace {

// --- Hit test -------------------------------------------------------------------------

struct HitCase {
    // The name is used only to label the case in reports.
    const char* name;
    int x, y;
    // These are the expected pitch class 0 to 11, the sprite index of the key's picture (44 for
    // every black key, 45 to 51 for C to B), and the x where that sprite starts.
    int pitchClass, sprite, left;
};
void PrintTo(const HitCase& row, std::ostream* os) { *os << row.name; }

class HitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTest, NamesTheKeyUnderThePoint)
{
    const HitCase& c = GetParam();
    const PianoKey key = pianoHitTest(c.x, c.y);
    EXPECT_EQ(key.pitchClass, c.pitchClass);
    // bit is the class as a one-bit mask; class 10, for example, gives 1024.
    EXPECT_EQ(key.bit, 1u << c.pitchClass);
    EXPECT_EQ(key.sprite, c.sprite);
    EXPECT_EQ(key.left, c.left);
}

// The octave is 140 wide. White sprites start twenty apart at C 0, D 21, E 41, F 61, G 81, A 101
// and B 121. Black keys span 11 to 23, 36 to 48, 71 to 83, 94 to 106 and 117 to 128. In the upper
// zone (y 0 to 42), x 60 already hits F, although F's sprite starts at 61.
INSTANTIATE_TEST_SUITE_P(
    Piano, HitTest,
    ::testing::Values(
        // Upper zone, first octave, both edges of every key.
        HitCase{"UpperC0", 0, 0, 0, 45, 0}, HitCase{"UpperC10", 10, 42, 0, 45, 0},
        HitCase{"UpperCSharp11", 11, 0, 1, 44, 11}, HitCase{"UpperCSharp23", 23, 42, 1, 44, 11},
        HitCase{"UpperD24", 24, 10, 2, 46, 21}, HitCase{"UpperD35", 35, 10, 2, 46, 21},
        HitCase{"UpperDSharp36", 36, 10, 3, 44, 36}, HitCase{"UpperDSharp48", 48, 10, 3, 44, 36},
        HitCase{"UpperE49", 49, 10, 4, 47, 41}, HitCase{"UpperE59", 59, 10, 4, 47, 41},
        HitCase{"UpperF60", 60, 10, 5, 48, 61}, HitCase{"UpperF70", 70, 10, 5, 48, 61},
        HitCase{"UpperFSharp71", 71, 10, 6, 44, 71}, HitCase{"UpperFSharp83", 83, 10, 6, 44, 71},
        HitCase{"UpperG84", 84, 10, 7, 49, 81}, HitCase{"UpperG93", 93, 10, 7, 49, 81},
        HitCase{"UpperGSharp94", 94, 10, 8, 44, 94}, HitCase{"UpperGSharp106", 106, 10, 8, 44, 94},
        HitCase{"UpperA107", 107, 10, 9, 50, 101}, HitCase{"UpperA116", 116, 10, 9, 50, 101},
        HitCase{"UpperASharp117", 117, 10, 10, 44, 117},
        HitCase{"UpperASharp128", 128, 10, 10, 44, 117}, HitCase{"UpperB129", 129, 10, 11, 51, 121},
        HitCase{"UpperB139", 139, 10, 11, 51, 121},
        // Lower zone: white keys only; the same x as C sharp above is C or D.
        HitCase{"LowerC11", 11, 43, 0, 45, 0}, HitCase{"LowerC20", 20, 70, 0, 45, 0},
        HitCase{"LowerD21", 21, 43, 2, 46, 21}, HitCase{"LowerD23", 23, 43, 2, 46, 21},
        HitCase{"LowerE41", 41, 50, 4, 47, 41}, HitCase{"LowerF61", 61, 50, 5, 48, 61},
        HitCase{"LowerG81", 81, 50, 7, 49, 81}, HitCase{"LowerA101", 101, 50, 9, 50, 101},
        HitCase{"LowerB121", 121, 50, 11, 51, 121}, HitCase{"LowerB139", 139, 70, 11, 51, 121},
        // Later octaves shift everything by 140.
        HitCase{"SecondOctaveC", 140, 60, 0, 45, 140},
        HitCase{"ThirdOctaveFSharp", 280 + 75, 20, 6, 44, 280 + 71},
        HitCase{"FourthOctaveB", 559, 70, 11, 51, 420 + 121},
        HitCase{"FourthOctaveASharp", 420 + 120, 0, 10, 44, 420 + 117}),
    [](const auto& row) { return std::string(row.param.name); });

// The click helpers below rely on this: the point given for each of the 12 classes must hit that
// class again.
TEST(PianoPoint, IsOnTheKeyOfItsPitchClass)
{
    for (int pc = 0; pc < 12; ++pc) {
        const PianoPoint p = pianoPointOf(pc);
        EXPECT_EQ(pianoHitTest(p.x, p.y).pitchClass, pc) << pc;
    }
}

// --- Answering ----------------------------------------------------------------------------

class Piano : public testsupport::TempFolder {
protected:
    // The keeper is created before the run and added as its listener, so every judged answer lands
    // in its scores.
    void SetUp() override
    {
        TempFolder::SetUp();
        keeper = std::make_unique<app::ScoreKeeper>(folder);
        session = std::make_unique<engine::PracticeRun>(staff, messages);
        session->addListener(*keeper);
    }
    void TearDown() override
    {
        // The run is destroyed before the keeper it was given, so it never holds the keeper after
        // the keeper is gone.
        session.reset();
        keeper.reset();
        TempFolder::TearDown();
    }
    // A C major scale run (question 1 is C4) or, in D flat major, one whose
    // second question is D flat.
    void start(int key = 0)
    {
        session->prepareRun(practice::RunSettings{.kind = practice::ExerciseKind::MajorScales,
                                                  .key = key,
                                                  .clef = practice::ClefSetting::Treble,
                                                  .scaleVariant = 1});
        session->enterFirstQuestion();
    }
    // The release is what judges and clears the highlight; the press only shows it.
    void click(int x, int y)
    {
        piano.press(*session, x, y);
        piano.release(*session, x, y);
    }
    // Returns the sprite of the pointer mark under question i, or -1 when none is shown.
    int markOf(int i) const
    {
        const auto& m = session->pointerMarkOf(i);
        return m.shown ? m.spriteIndex : -1;
    }
    const scores::ScoreRecord& current() const
    {
        // This is the record for the run's key; the fixed [1] indices pick it from the store's
        // table.
        return keeper->store().currentScores()[1][session->runKey()][1];
    }

    platform::testing::FakeClock clock;
    gfx::Image32 staffImage;
    notation::Staff staff{staffImage, testsupport::shippedSprites(), clock, 2, 2};
    platform::testing::RecordingMessageBoxes messages;
    std::unique_ptr<app::ScoreKeeper> keeper;
    std::unique_ptr<engine::PracticeRun> session;
    gfx::Image32 pianoImage;
    // The picture draws into pianoImage, and the tests see its highlights through the layer count.
    PianoPicture piano{pianoImage, testsupport::shippedSprites()};
};

// Point (octave*140 + 5, 60) lies in the lower zone of a C in each of four octaves. Each counts as
// right for C4, and the right total grows from 1 to 4 across the restarts.
TEST_F(Piano, AnyCIsRightForMiddleCAndCSharpIsNot)
{
    for (int octave = 0; octave < 4; ++octave) {
        start();
        click(octave * 140 + 5, 60);
        EXPECT_EQ(markOf(1), engine::RightSprite) << octave;
        EXPECT_EQ(current().rightTotal, octave + 1); // not folded between these runs
    }
    start();
    click(15, 10); // C sharp
    EXPECT_EQ(markOf(1), engine::WrongSprite);
    EXPECT_EQ(current().wrongTotal, 1);
    EXPECT_EQ(pianoImage.layerCount(), 0); // the highlight went with the release
}

TEST_F(Piano, TheBlackKeyAnswersItsFlatSpelling)
{
    start(1); // D flat major scale: D flat 4, E flat 4, ...
    ASSERT_EQ(session->slot(1, 1).note()->getPitch(), 61);
    // The assert shows the asked pitch is 61, and point (15, 10) hits the C sharp key, which
    // answers the D flat spelling.
    click(15, 10);
    EXPECT_EQ(markOf(1), engine::RightSprite);
}

TEST_F(Piano, APressHighlightsTheKeyAndTheReleaseOfTheOneKeyNeededJudgesIt)
{
    start();
    // At x 38 in the upper zone the click hits D sharp, whose sprite starts at 36, matching the
    // highlight checked below.
    piano.press(*session, 38, 10); // D sharp
    ASSERT_EQ(pianoImage.layerCount(), 1);
    const gfx::BitmapLayer& h = pianoImage.layer(0);
    EXPECT_EQ(h.location().left, 36);
    EXPECT_EQ(h.location().top, 0);
    EXPECT_EQ(h.bitmap().width(), testsupport::shippedSprites().bitmap(44).width());
    EXPECT_TRUE(h.visible());
    // The scale asks one note, so this release judges at once: D sharp is wrong for C, and the
    // highlight and collected keys are cleared.
    piano.release(*session, 38, 10);
    EXPECT_EQ(markOf(1), engine::WrongSprite);
    EXPECT_EQ(pianoImage.layerCount(), 0);
    EXPECT_TRUE(piano.collectedKeys().empty());
}

// A chord is answered key by key: each click collects a key (of any
// octave), a second click on it takes it back, and the answer is judged
// once as many are collected as the chord has notes.
TEST_F(Piano, AChordIsCollectedKeyByKeyAndJudgedWhenComplete)
{
    practice::KindFilter majorOnly;
    // Only bit 1 of the filter is set; the assert below checks that a three-class chord comes
    // back.
    majorOnly.set(1);
    session->prepareRun(practice::RunSettings{.kind = practice::ExerciseKind::Chords,
                                              .key = 0,
                                              .clef = practice::ClefSetting::Treble,
                                              .chordFilter = majorOnly});
    session->enterFirstQuestion();
    // Clicks the key of class pc, moved right by whole octaves of 140 pixels.
    const auto clickClass = [&](int pc, int octave = 0) {
        const PianoPoint p = pianoPointOf(pc);
        click(p.x + octave * 140, p.y);
    };
    // Unpacks the 12-bit class mask in ascending order; 0x091, for example, gives {0, 4, 7}.
    const auto classesOf = [](std::uint16_t mask) {
        std::vector<int> out;
        for (int pc = 0; pc < 12; ++pc)
            if ((mask >> pc) & 1u)
                out.push_back(pc);
        return out;
    };
    std::vector<int> chord = classesOf(session->askedPitchClasses());
    ASSERT_EQ(chord.size(), 3u) << "a major triad";

    clickClass(chord[0]);
    clickClass(chord[0]); // the same key again: taken back
    EXPECT_TRUE(piano.collectedKeys().empty());
    EXPECT_EQ(pianoImage.layerCount(), 0);
    clickClass(chord[0]);
    // The key is taken from octave 2, since the octave does not matter for collecting.
    clickClass(chord[1], 2);
    EXPECT_EQ(piano.highlightCount(), 2);
    EXPECT_EQ(markOf(1), engine::PointerSprite) << "two of three keys: not judged yet";
    clickClass(chord[2]);
    EXPECT_EQ(markOf(1), engine::RightSprite);
    EXPECT_EQ(pianoImage.layerCount(), 0);
    EXPECT_EQ(current().rightTotal, 1);

    // Advances until question 2 is asked; the bound of 40 stops the loop if it never is.
    for (int t = 0; t < 40 && session->askedQuestion() != 2; ++t)
        session->advance();
    ASSERT_EQ(session->askedQuestion(), 2);
    chord = classesOf(session->askedPitchClasses());
    clickClass(chord[0]);
    clickClass(chord[1]);
    // The class one above the last, wrapping 11 to 0.
    clickClass((chord[2] + 1) % 12); // one key wrong
    EXPECT_EQ(markOf(2), engine::WrongSprite);
}

// An octave's two notes share a class: the first of its keys is not yet an
// answer, and a second key of the class (any octave) completes it.
TEST_F(Piano, AnOctaveWantsTwoKeysOfItsClass)
{
    practice::KindFilter octaves;
    // Only bit 15 of the filter is set; the note count assert and the test name take it as the
    // octave.
    octaves.set(15);
    session->prepareRun(practice::RunSettings{.kind = practice::ExerciseKind::Intervals,
                                              .key = 0,
                                              .clef = practice::ClefSetting::Treble,
                                              .intervalFilter = octaves});
    session->enterFirstQuestion();
    // An octave's mask has one bit, so its lowest set bit is the class.
    const int pc = std::countr_zero(session->askedPitchClasses());
    ASSERT_EQ(session->askedNoteCount(), 2);
    const PianoPoint p = pianoPointOf(pc);
    click(p.x, p.y);
    EXPECT_EQ(markOf(1), engine::PointerSprite) << "one key of two: not judged yet";
    EXPECT_EQ(piano.highlightCount(), 1);
    click(p.x + 2 * 140, p.y); // the same class two octaves up
    EXPECT_EQ(markOf(1), engine::RightSprite);
    EXPECT_EQ(current().rightTotal, 1);
    EXPECT_EQ(pianoImage.layerCount(), 0);
}

TEST_F(Piano, AnAnswerCollectedForAQuestionThatLeftIsDropped)
{
    practice::KindFilter all;
    // set() with no argument turns on every interval kind.
    all.set();
    session->prepareRun(practice::RunSettings{.kind = practice::ExerciseKind::Intervals,
                                              .key = 0,
                                              .clef = practice::ClefSetting::Treble,
                                              .intervalFilter = all});
    session->enterFirstQuestion();
    const std::uint16_t first = session->askedPitchClasses();
    const int pc = std::countr_zero(first);
    click(pianoPointOf(pc).x, pianoPointOf(pc).y);
    // Keys are kept as pitches: a click at class pc on the first octave drawn gives LowestPitch +
    // 12 + pc.
    EXPECT_EQ(piano.collectedKeys(), std::vector<int>{PianoPicture::LowestPitch + 12 + pc});
    // RunProbe writes the asked question directly, and -99 matches no question, so followQuestion
    // must drop the collected key and its highlight.
    engine::RunProbe::asked(*session) = -99; // the question moved on
    piano.followQuestion(*session);
    EXPECT_TRUE(piano.collectedKeys().empty());
    EXPECT_EQ(pianoImage.layerCount(), 0);
}

TEST_F(Piano, TheLastQuestionCountsOnce)
{
    start();
    const std::int32_t lastOne = static_cast<std::int32_t>(session->questionCount());
    // Answers each question right until the last is asked; the bound ends the loop if that never
    // happens.
    for (int guard = 0; guard < 100'000 && session->askedQuestion() != lastOne; ++guard) {
        if (session->askedQuestion() > 0)
            session->answerItem(session->askedQuestion(), true);
        else
            session->advance();
    }
    ASSERT_EQ(session->askedQuestion(), lastOne);
    // The last question is judged once; the later clicks, right or wrong, add nothing to the
    // totals.
    click(5, 60);
    const int counted = current().rightTotal + current().wrongTotal;
    click(5, 60); // again, on the same question
    click(15, 10);
    EXPECT_EQ(current().rightTotal + current().wrongTotal, counted);
    EXPECT_EQ(pianoImage.layerCount(), 0);
}

TEST_F(Piano, ClicksOutsideARunOrWhilePausedDoNothing)
{
    // No run has been prepared yet.
    click(5, 60); // idle
    EXPECT_EQ(pianoImage.layerCount(), 0);
    start();
    session->pause();
    // While the run is paused, a press shows no highlight.
    piano.press(*session, 5, 60);
    EXPECT_EQ(pianoImage.layerCount(), 0);
    session->resume();
    // With the asked question set to -99, which matches none, a click is not counted.
    engine::RunProbe::asked(*session) = -99;
    click(5, 60);
    EXPECT_EQ(current().rightTotal + current().wrongTotal, 0);
}

// --- The caption while a run is prepared ---------------------------------------------------

class Preparing : public Piano {};

// PreparingCaption clears the label when constructed, repaints at once on each percent, and clears
// it when the run reports it is ready. Once the caption is destroyed, it leaves the label alone.
TEST_F(Preparing, TheCaptionShowsThePercentAtOnceAndClearsWhenTheRunIsReady)
{
    platform::testing::RecordingTextLabel wait;
    wait.setText("left over");
    {
        PreparingCaption caption(*session, wait);
        EXPECT_EQ(wait.text(), "");
        caption.runPreparing(42);
        EXPECT_EQ(wait.text(), "42%");
        EXPECT_EQ(wait.repaints(), 1) << "painted at once: the window is busy preparing";
        start(); // the run tells the caption it is ready
        EXPECT_EQ(wait.text(), "");
        EXPECT_EQ(wait.repaints(), 2);
    }
    wait.setText("kept");
    start(); // a caption gone no longer listens
    EXPECT_EQ(wait.text(), "kept");
}

} // namespace
} // namespace shell
