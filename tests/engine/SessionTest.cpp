/*
 * Tests PracticeRun as SessionFixture wires it to the score keeper, the MIDI ports and the
 * in-memory staff, driving it tick by tick with advance() or by fake-clock time with tick(). Most
 * tests start a run with start(kind, clef, key, ...), step it, then read its state back through
 * the voice slots, the pointer marks, the image's layer count, the percentage label and the
 * current and stored score tables. The Speeds cases use RunProbe to plant one question at a chosen
 * distance and call adjustSpeed directly, so each tick interval can be checked on its own. The
 * BadSetups cases check that prepareRun throws RunSetupError and leaves a run already on the staff
 * untouched. RunTime checks that paused time counts neither in the elapsed seconds nor in the
 * response times, and that the time stops at the last answer.
 */
#include "SessionFixture.h"

namespace engine {
namespace {

// An empty subclass that gives the plain fixture its own suite name; the parameterised suites
// below are instantiated under the same "Session" prefix.
class Session : public SessionFixture {};

TEST_F(Session, StartsIdle)
{
    const PracticeRun& s = *session;
    // Before any run: a 125 tick interval, no asked question (-1), none on the staff (-1) and a
    // question count of 250.
    EXPECT_EQ(s.tickInterval(), 125);
    EXPECT_EQ(s.askedQuestion(), -1);
    EXPECT_EQ(s.firstOnStaff(), -1);
    EXPECT_EQ(s.questionCount(), 250u);
    EXPECT_TRUE(ports->ports().empty());
    EXPECT_FALSE(s.running());
    // Clearing a staff that holds nothing must not fail and must not add layers.
    session->clearStaff(); // nothing to clear
    EXPECT_EQ(image.layerCount(), 0);
}

TEST_F(Session, ListsTheMidiDevicesAndOpensTheFirst)
{
    platform::midi::LoopbackMidiService keyboards({{"Keys One"}, {"Keys Two"}});
    // openWith closes the current wiring first and rebuilds keeper, run, ports and feed on the
    // two-device service, so the first device, id 0, is the one opened.
    openWith(keyboards);
    EXPECT_EQ(ports->ports(), (std::vector<std::string>{"Keys One", "Keys Two"}));
    EXPECT_EQ(midiInput().state(), midi::MidiInputState::Open);
    EXPECT_EQ(midiInput().DeviceID(), 0);
    close(); // before the service goes
}

TEST_F(Session, AMidiDeviceThatWillNotOpenLeavesTheSessionWorking)
{
    platform::midi::LoopbackMidiService keyboards({{"Keys One"}});
    // Device 0 is marked as held by another program, so opening it fails: the input stays Closed
    // and reports a non-zero Error.
    keyboards.setHeldElsewhere(0, true);
    openWith(keyboards);
    PracticeRun& s = *session;
    EXPECT_EQ(midiInput().state(), midi::MidiInputState::Closed);
    EXPECT_NE(midiInput().Error(), 0);
    // The run is prepared and entered by hand, without start(), to show that a failed device does
    // not block it.
    s.prepareRun(practice::RunSettings{.kind = practice::ExerciseKind::MajorScales,
                                       .key = 0,
                                       .clef = practice::ClefSetting::Treble,
                                       .scaleVariant = 1});
    s.enterFirstQuestion();
    s.advance();
    EXPECT_TRUE(s.running());
    close(); // before the service goes
}

TEST_F(Session, AHundredNoteRunFromStartToEnd)
{
    // Kind 0 with the default clef 0 and key 0; its cells are read below at [1][0][1].
    start(0);
    PracticeRun& s = *session;
    EXPECT_TRUE(s.running());
    EXPECT_EQ(s.firstOnStaff(), 1);
    EXPECT_EQ(s.lastOnStaff(), 1);
    EXPECT_TRUE(item(1, 1).onScreen);
    EXPECT_TRUE(s.pointerMarkOf(1).shown);
    EXPECT_TRUE(s.pointerMarkOf(1).layer->visible());
    EXPECT_EQ(progress.text(), "0%");

    // A new question every 8 ticks.
    for (int t = 1; t <= 7; ++t)
        s.advance();
    EXPECT_EQ(s.lastOnStaff(), 1);
    s.advance();
    EXPECT_EQ(s.lastOnStaff(), 2);
    EXPECT_TRUE(item(1, 2).onScreen);
    EXPECT_FALSE(s.pointerMarkOf(2).shown); // only the asked question has its pointer

    // The first question leaves after 31 ticks, unanswered: scored wrong,
    // and the pointer jumps to the next one.
    for (int t = 9; t <= 30; ++t)
        s.advance();
    EXPECT_EQ(s.firstOnStaff(), 1);
    EXPECT_EQ(s.askedQuestion(), 1);
    s.advance();
    EXPECT_EQ(s.firstOnStaff(), 2);
    EXPECT_EQ(s.askedQuestion(), 2);
    EXPECT_FALSE(item(1, 1).onScreen);
    EXPECT_FALSE(item(1, 1).note());
    // The current table holds the wrong answer at once; the stored table is written only when the
    // run ends.
    EXPECT_EQ(scores().currentScores()[1][0][1].wrongTotal, 1);
    const MarkSlot& pointer = s.pointerMarkOf(2);
    EXPECT_TRUE(pointer.shown);
    EXPECT_EQ(pointer.spriteIndex, PointerSprite);
    EXPECT_EQ(pointer.layer->location().left, s.itemX(2));
    // A question scored wrong leaves the shown percentage at 0%.
    EXPECT_EQ(progress.text(), "0%");

    // Question 100 enters after 99 × 8 ticks and passes x 125 31 ticks later.
    const int ticks = runToEnd();
    EXPECT_EQ(31 + ticks, 99 * 8 + 31);
    EXPECT_TRUE(s.finished());
    EXPECT_FALSE(s.running());
    // Every question, the last too, was scored wrong when it left; the store
    // was folded and written once.
    const scores::ScoreRecord& stored = scores().storedScores()[1][0][1];
    EXPECT_EQ(stored.wrongTotal, 100);
    EXPECT_EQ(stored.rightTotal, 0);
    // The grand staff's score file, as opposed to keyscore-tenor.dat in the tenor test.
    EXPECT_EQ(std::filesystem::file_size(folder / "keyscore.dat"), 36288u);
    EXPECT_EQ(image.layerCount(), 0); // every item and mark is gone

    // resetRun brings back the idle values checked in StartsIdle.
    s.resetRun();
    EXPECT_EQ(s.firstOnStaff(), -1);
    EXPECT_EQ(s.questionCount(), 250u);
    EXPECT_EQ(s.tickInterval(), 125);
}

TEST_F(Session, ATenorClefRunIsWrittenOnItsStaffAndScoredInItsOwnFile)
{
    // Notes in E flat major on the tenor staff: every note drawn where
    // that clef puts it, judged by its pitch, scored apart from the
    // grand staff's file.
    start(1, static_cast<std::uint8_t>(practice::ClefSetting::Tenor), 3);
    PracticeRun& s = *session;
    EXPECT_EQ(staff.singleClef(), music::Clef::Tenor);
    // All 100 questions already have notes in voice 1 right after start. On a single clef, voice 2
    // holds nothing.
    for (int i = 1; i <= 100; ++i) {
        const notation::NoteItem* note = item(1, i).note();
        ASSERT_NE(note, nullptr) << i;
        EXPECT_EQ(note->record().clef, notation::SingleClef);
        EXPECT_EQ(item(2, i).kind(), practice::ItemKind::None);
        // Within four ledger lines: heads from y 85 down to 215.
        const float centre =
            note->record().element.head.top + (note->record().upsideDown ? 5.0f : 35.0f);
        EXPECT_GE(centre, 85) << i;
        EXPECT_LE(centre, 215) << i;
    }
    const int pitch = item(1, 1).note()->getPitch();
    // Playing the first question's pitch scores it right, so 1 right out of 1 shows as 100%; the
    // other 99 leave unanswered and are scored wrong.
    s.pressKey(static_cast<std::uint8_t>(pitch));
    EXPECT_EQ(progress.text(), "100%");
    ASSERT_GT(runToEnd(), 0);
    const scores::ScoreStore& tenor = keeper->storeOf(practice::ClefSetting::Tenor);
    const scores::ScoreRecord& stored = tenor.storedScores()[1][3][1];
    EXPECT_EQ(stored.rightTotal, 1);
    EXPECT_EQ(stored.wrongTotal, 99);
    EXPECT_TRUE(std::filesystem::exists(folder / "keyscore-tenor.dat"));
    EXPECT_FALSE(std::filesystem::exists(folder / "keyscore.dat"));

    // The next run on the grand staff draws it again.
    start(1, static_cast<std::uint8_t>(practice::ClefSetting::Both), 3);
    EXPECT_FALSE(staff.singleClef());
}

TEST_F(Session, TheLastQuestionLeavingUnansweredIsScoredWrongOnce)
{
    start(0);
    PracticeRun& s = *session;
    // Questions 1 to 99 have left, and been scored wrong, by the time question 100 is asked.
    while (s.askedQuestion() < 100 && !s.finished())
        s.advance();
    ASSERT_EQ(s.askedQuestion(), 100);
    const auto wrongBefore = scores().currentScores()[1][0][1].wrongTotal;
    EXPECT_EQ(wrongBefore, 99);
    // When the last question leaves, exactly one more wrong answer is added, so the total is 100
    // and not 101.
    runToEnd();
    EXPECT_EQ(scores().storedScores()[1][0][1].wrongTotal, 100);
}

TEST_F(Session, EachTickIsOneRepaint)
{
    start(0);
    // The fixture counts the image's change callbacks in `repaints`; each advance must fire
    // exactly one.
    for (int t = 0; t < 40; ++t) {
        repaints = 0;
        session->advance();
        EXPECT_EQ(repaints, 1) << "tick " << t;
    }
}

TEST_F(Session, ResetTakesEverythingOffAndNothingIsScored)
{
    // Kind 2 with interval kinds 3 and 4 in the filter.
    start(2, 0, 0, kinds({3, 4}));
    PracticeRun& s = *session;
    for (int t = 0; t < 25; ++t) // three questions on the staff, none gone yet
        s.advance();
    ASSERT_EQ(s.lastOnStaff(), 3);
    // Unlike a question leaving the staff, abandoning hides the items and their pointers and
    // scores nothing in either table.
    s.abandonRun();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(item(1, i).onScreen);
        EXPECT_FALSE(s.pointerMarkOf(i).shown);
    }
    EXPECT_EQ(scores().currentScores()[1][0][1].wrongTotal, 0);
    EXPECT_EQ(scores().storedScores()[1][0][1].wrongTotal, 0);
}

// --- Speed -----------------------------------------------------------------------------

struct SpeedCase {
    const char* name;
    std::uint8_t kind;
    // When true, the case uses its own run on a staff built with layout 1 instead of the fixture's
    // layout 2.
    bool wide;
    // Combined with the plain float it is a tick count: moved by this many units from where the
    // note was drawn.
    float travelled; // how far the asked question has moved from the entry x
    // The tick interval adjustSpeed must choose.
    std::int32_t expected;
};
// Lets gtest print a row by its name rather than by its bytes.
void PrintTo(const SpeedCase& row, std::ostream* os) { *os << row.name; }

class Speeds : public SessionFixture, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(Speeds, FollowHowFarTheAskedQuestionHasDrifted)
{
    const SpeedCase& c = GetParam();
    gfx::Image32 wideImage;
    // The staff and run are locals so that the wide layout does not disturb the fixture's run;
    // both go out of scope before TearDown.
    notation::Staff wideStaff{wideImage, testsupport::shippedSprites(), clock, 1, 2};
    PracticeRun wideSession(wideStaff, messages);
    PracticeRun& s = c.wide ? wideSession : *session;
    notation::Staff& st = c.wide ? wideStaff : staff;

    // RunProbe reaches the run's private state. A note at pitch 60 is placed in slot (1, 1), drawn
    // and moved by `travelled`, so it is the only question on screen.
    VoiceSlot& slot = RunProbe::slot(s, 1, 1);
    slot.item = std::make_unique<notation::NoteItem>(st, 0, 1, 60, false);
    slot.note()->draw(st, true);
    slot.note()->move(st, c.travelled);
    slot.onScreen = true;
    RunProbe::exerciseKind(s) = static_cast<practice::ExerciseKind>(c.kind);
    RunProbe::itemCount(s) = 100;
    // The question is set as asked directly, so adjustSpeed judges the speed from this note's
    // position alone.
    RunProbe::asked(s) = 1;
    RunProbe::adjustSpeed(s);
    EXPECT_EQ(s.tickInterval(), c.expected);
}

// The rows pin the steps. On the narrow staff, kind 0 ticks at 250 up to 30 units, 310 past 30,
// 440 past 90 up to 120, and 500 past 120. Scale kinds 6 and 7 start much faster, at 15 and 30.
// The wide staff has steps of its own, and scales on it use the scale steps, so 105 units gives
// 45.
INSTANTIATE_TEST_SUITE_P(
    Session, Speeds,
    ::testing::Values(
        SpeedCase{"NarrowAtEntry", 0, false, 0, 250}, SpeedCase{"NarrowAt30", 0, false, 30, 250},
        SpeedCase{"NarrowPast30", 0, false, 35, 310}, SpeedCase{"NarrowPast90", 0, false, 95, 440},
        SpeedCase{"NarrowAt120", 0, false, 120, 440},
        SpeedCase{"NarrowPast120", 0, false, 125, 500}, SpeedCase{"ScalesFirst", 6, false, 50, 15},
        SpeedCase{"ScalesPast50", 7, false, 55, 30}, SpeedCase{"ScalesPast400", 6, false, 405, 250},
        SpeedCase{"WideFirst", 2, true, 50, 50}, SpeedCase{"WidePast150", 3, true, 155, 125},
        SpeedCase{"WidePast400", 1, true, 405, 250},
        SpeedCase{"WideScalesUseTheScaleSteps", 6, true, 105, 45}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Session, SpeedAfterTheLastAnswerAndWhileWaiting)
{
    start(0);
    PracticeRun& s = *session;
    // A last answer equal to the run's 100 questions sets the interval to 50.
    RunProbe::lastAnswered(s) = 100;
    RunProbe::adjustSpeed(s);
    EXPECT_EQ(s.tickInterval(), 50);

    RunProbe::lastAnswered(s) = 3;
    RunProbe::interval(s) = 310;
    // With no asked question, adjustSpeed leaves the interval where it stands, 310 here.
    RunProbe::asked(s) = -99; // waiting for the next question
    RunProbe::adjustSpeed(s);
    EXPECT_EQ(s.tickInterval(), 310);
}

TEST_F(Session, AnAnsweredNewestQuestionHandsThePointerToTheNextArrival)
{
    start(0);
    PracticeRun& s = *session;
    // With no question asked, question 2 becomes the asked one when it enters on the eighth tick,
    // and it takes the pointer.
    RunProbe::asked(s) = -99; // as answering the newest question does
    for (int t = 0; t < 8; ++t)
        s.advance();
    EXPECT_EQ(s.lastOnStaff(), 2);
    EXPECT_EQ(s.askedQuestion(), 2);
    EXPECT_TRUE(s.pointerMarkOf(2).shown);
}

// --- Preparing runs -------------------------------------------------------------------

struct BadSetup {
    const char* name;
    std::int32_t key;
    std::uint8_t clef, kind;
    // Plain lists of bit positions; the test turns them into KindFilters.
    std::vector<int> intervals, chords;
    std::int32_t subKind, countVariant;
};
void PrintTo(const BadSetup& row, std::ostream* os) { *os << row.name; }

class BadSetups : public SessionFixture, public ::testing::WithParamInterface<BadSetup> {};

TEST_P(BadSetups, AreRefusedBeforeAnythingChanges)
{
    // A scale run of kind 6 is already on the staff; each refused setup must leave its layers, its
    // 99 questions and its first note as they were.
    start(6, 0, 0, {}, {}, 0, 1); // a run already on the staff
    const int layers = image.layerCount();
    const BadSetup& c = GetParam();
    practice::KindFilter intervals, chords;
    for (int k : c.intervals)
        intervals.set(static_cast<std::size_t>(k));
    for (int k : c.chords)
        chords.set(static_cast<std::size_t>(k));
    // prepareRun must throw before it touches the staff, which is why the layer count is compared
    // afterwards.
    EXPECT_THROW(session->prepareRun(
                     practice::RunSettings{.kind = static_cast<practice::ExerciseKind>(c.kind),
                                           .key = c.key,
                                           .clef = static_cast<practice::ClefSetting>(c.clef),
                                           .intervalFilter = intervals,
                                           .chordFilter = chords,
                                           .progression = c.subKind,
                                           .scaleVariant = c.countVariant}),
                 practice::RunSetupError);
    EXPECT_EQ(image.layerCount(), layers);
    EXPECT_EQ(session->questionCount(), 99u);
    EXPECT_TRUE(item(1, 1).note());
}

INSTANTIATE_TEST_SUITE_P(
    Session, BadSetups,
    ::testing::Values(BadSetup{"UnknownKind", 0, 0, 8, {}, {}, 0, 0},
                      BadSetup{"KeyOutOfRange", 12, 0, 1, {}, {}, 0, 0},
                      BadSetup{"ClefOutOfRange", 0, 7, 1, {}, {}, 0, 0},
                      BadSetup{"AltoClefForIntervals", 0, 3, 2, {3}, {}, 0, 0},
                      BadSetup{"NoIntervalKind", 0, 0, 2, {}, {1, 2}, 0, 0},
                      BadSetup{"IntervalKindsOnlyOutOfRange", 0, 0, 2, {0, 16, 103}, {}, 0, 0},
                      BadSetup{"MixedWithoutChords", 0, 0, 4, {3}, {15}, 0, 0},
                      BadSetup{"NoChordKind", 0, 0, 3, {1}, {}, 0, 0},
                      BadSetup{"ProgressionZero", 0, 0, 5, {}, {}, 0, 0},
                      BadSetup{"ProgressionNine", 0, 0, 5, {}, {}, 9, 0},
                      BadSetup{"ScaleLengthZero", 0, 0, 6, {}, {}, 0, 0},
                      BadSetup{"MinorScaleLengthThree", 0, 0, 7, {}, {}, 0, 3}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Session, RunAfterRunLeavesNothingBehind)
{
    // Prepare, play a little, stop with Reset, prepare again: questions
    // never reached and their hidden marks must not pile up. The C major
    // scale makes the same questions every time.
    start(6, 0, 0, {}, {}, 0, 1);
    const int layers = image.layerCount();
    for (int run = 0; run < 1000; ++run) {
        // Between 20 and 26 ticks per run (20 + run % 7), so runs are cut off at different
        // moments.
        for (int t = 0; t < 20 + run % 7; ++t)
            session->advance();
        session->abandonRun();
        start(6, 0, 0, {}, {}, 0, 1);
        // Every restart must come back to the layer count of the first run's start.
        ASSERT_EQ(image.layerCount(), layers) << "run " << run;
    }
}

TEST_F(Session, ARunAfterAStoppedMinorScaleRunCountsInTheFirstMode)
{
    start(7, 0, 0, {}, {}, 0, 1);
    EXPECT_EQ(session->mode(), practice::ScoreMode::MinorScales);
    session->abandonRun(); // Reset
    start(0);
    // Abandoning the minor scale run must not leave its score mode behind for the next run.
    EXPECT_EQ(session->mode(), practice::ScoreMode::Main);
}

TEST_F(Session, ASessionTakesItsQuestionsAlongWhenDestroyed)
{
    start(4, 2, 3, kinds({1, 8}), kinds({2, 11}));
    for (int t = 0; t < 30; ++t)
        session->advance();
    EXPECT_GT(image.layerCount(), 0);
    // Destroying the run alone, with the staff still alive, must remove every layer it added.
    session.reset();
    EXPECT_EQ(image.layerCount(), 0);
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// A run's time is the time it was going, and the caption shows the time the
// best time is taken from.
class RunTime : public SessionFixture {
protected:
    // Ticks at `stepMs` a tick, answering every question right as it comes.
    void playTo(std::int32_t question, std::int64_t stepMs)
    {
        // Stops after 20 000 steps or as soon as the run ends, whichever comes first.
        for (int t = 0; t < 20'000 && session->running(); ++t) {
            // A question with pitch classes is answered right at once, without moving the clock,
            // so answers take no time. The loop returns, leaving the question unanswered, when the
            // asked question is the target.
            if (session->questionAsked() && session->askedPitchClasses() != 0 &&
                session->askedQuestion() <= question) {
                if (session->askedQuestion() == question)
                    return;
                session->answerPianoKeys(session->askedPitchClasses());
                continue;
            }
            // Otherwise the clock moves by one step and the run is ticked at the new time.
            clock.advanceMs(stepMs);
            session->tick(clock.now());
        }
    }
};

TEST_F(RunTime, APauseDoesNotCountInTheRunsTimeNorInTheAnswers)
{
    std::vector<practice::ScoredQuestion> scored;
    practice::VerdictListener verdicts(
        [&](const practice::ScoredQuestion& q) { scored.push_back(q); });
    // Removed at the end because the run lives on until TearDown, after `verdicts` has gone out of
    // scope.
    session->addListener(verdicts);
    start(0);
    // Stops with question 3 asked and not answered.
    playTo(3, 100);
    clock.advanceMs(600); // the third question is read for 0.6 s...
    session->tick(clock.now());
    const std::int32_t before = session->elapsedSeconds();
    session->pause();
    clock.advanceMs(20'000); // ...a pause of 20 s...
    session->resume();
    session->tick(clock.now());
    EXPECT_EQ(session->elapsedSeconds(), before);
    clock.advanceMs(400); // ...and 0.4 s more before the answer
    session->answerPianoKeys(session->askedPitchClasses());
    ASSERT_FALSE(scored.empty());
    // 600 ms before the pause plus 400 ms after it give 1000 ms; the 20 s pause is left out.
    EXPECT_EQ(scored.back().responseMs, 1000);
    clock.advanceMs(5'000);
    session->tick(clock.now());
    // After the pause, time counts again: 5 s more adds exactly 5 to the seconds.
    EXPECT_EQ(session->elapsedSeconds(), before + 5);
    session->removeListener(verdicts);
}

TEST_F(RunTime, TheTimeStandsAtTheLastAnswerAndIsTheBestTime)
{
    start(0);
    const auto last = static_cast<std::int32_t>(session->questionCount());
    // Answers every question but the last at 125 ms steps.
    playTo(last, 125);
    ASSERT_EQ(session->askedQuestion(), last);
    clock.advanceMs(900);
    session->answerPianoKeys(session->askedPitchClasses());
    const std::int32_t atTheAnswer = session->elapsedSeconds();
    // The elapsed time is the whole seconds from the start to the moment of the last answer.
    EXPECT_EQ(atTheAnswer, platform::wholeSecondsBetween(session->startTime(), clock.now()));
    // The last question still crosses the staff; the time shown stands.
    while (session->tick((clock.advanceMs(125), clock.now())))
        EXPECT_EQ(session->elapsedSeconds(), atTheAnswer);
    EXPECT_EQ(scores().storedBestTime(1, 0, 1), atTheAnswer);
}

} // namespace
} // namespace engine
