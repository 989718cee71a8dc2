// Steady and Wait on the fake clock: questions reach the pace line at the
// tempo, the count-in and the metronome click on the beats, Wait stops at
// the line, late answers count as the option says, and read-ahead probes
// measure how far a scripted player reads.

#include "ShippedSprites.h"
#include "TempFolder.h"
#include "app/ScoreKeeper.h"
#include "engine/PracticeRun.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/Recorders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace engine {
namespace {

class PaceLog final : public practice::RunListener {
public:
    explicit PaceLog(platform::testing::FakeClock& clock)
        : clock_(clock)
    {
    }
    void beat(std::int32_t n, bool countIn) override
    {
        beats.push_back({n, countIn, clock_.timeOfDayMs()});
    }
    void answerJudged(const practice::ScoredQuestion& q) override
    {
        scored.push_back(q);
        judgedAtMs.push_back(clock_.timeOfDayMs());
    }
    void readAheadHidden(std::int32_t hidden) override { hides.push_back(hidden); }
    void readAheadMeasured(const practice::ReadAheadSpan& span) override { spans.push_back(span); }

    struct Beat {
        std::int32_t n;
        bool countIn;
        std::int64_t atMs;
    };
    std::vector<Beat> beats;
    std::vector<practice::ScoredQuestion> scored;
    std::vector<std::int64_t> judgedAtMs;
    std::vector<std::int32_t> hides;
    std::vector<practice::ReadAheadSpan> spans;

private:
    platform::testing::FakeClock& clock_;
};

// A run on the wide staff (questions enter at x 545) ticked every 16 ms of
// the fake clock, as the window's timer does.
class Pace : public testsupport::TempFolder {
protected:
    void start(practice::PaceSettings pace,
               practice::ExerciseKind kind = practice::ExerciseKind::NotesInC, int layout = 1)
    {
        if (layout != 1)
            staff.emplace(image, testsupport::shippedSprites(), clock, layout, 2);
        run.emplace(*staff, messages);
        run->addListener(log);
        practice::KindFilter all;
        all.set();
        all.reset(0);
        run->prepareRun(practice::RunSettings{
            .kind = kind, .intervalFilter = all, .chordFilter = all, .pace = pace});
        startMs = clock.timeOfDayMs();
        run->start(clock.now());
    }
    // One tick of the window's timer.
    bool tick()
    {
        clock.advanceMs(run->tickInterval());
        return run->tick(clock.now());
    }
    std::int64_t sinceStart() const { return clock.timeOfDayMs() - startMs; }
    // Ticks until question i reaches the line; the time since the start.
    std::int64_t untilAtLine(std::int32_t i)
    {
        for (int t = 0; t < 100'000; ++t) {
            if (run->lastOnStaff() >= i && run->itemX(i) <= PaceLineX)
                return sinceStart();
            tick();
        }
        ADD_FAILURE() << "question " << i << " never reached the line";
        return -1;
    }

    platform::testing::FakeClock clock;
    gfx::Image32 image;
    std::optional<notation::Staff> staff{std::in_place, image, testsupport::shippedSprites(),
                                         clock,         1,     2};
    platform::testing::RecordingMessageBoxes messages;
    PaceLog log{clock};
    std::optional<PracticeRun> run;
    std::int64_t startMs = 0;
};

TEST_F(Pace, SteadyBringsAQuestionToTheLineOnEveryBeatWhateverTheAnswers)
{
    struct Case {
        std::int32_t tempo;
        practice::ExerciseKind kind;
    };
    for (const Case c :
         {Case{10, practice::ExerciseKind::NotesInC}, Case{60, practice::ExerciseKind::Intervals},
          Case{120, practice::ExerciseKind::Chords}}) {
        SCOPED_TRACE(c.tempo);
        start({.pace = practice::Pace::Steady, .tempo = c.tempo}, c.kind);
        const double beatMs = 60'000.0 / c.tempo;
        std::vector<std::int64_t> at;
        for (std::int32_t i = 1; i <= 8; ++i) {
            at.push_back(untilAtLine(i));
            // Right, wrong, or nothing at all: the staff goes on alike.
            if (i % 3 == 1)
                run->answerItem(run->askedQuestion(), true);
            else if (i % 3 == 2)
                run->answerItem(run->askedQuestion(), false);
        }
        for (std::size_t i = 1; i < at.size(); ++i)
            EXPECT_NEAR(static_cast<double>(at[i] - at[i - 1]), beatMs, TimedTickMs) << i;
        // The first comes from the right edge, one beat per spacing.
        const double travel = staff->noteLeft - PaceLineX;
        EXPECT_NEAR(static_cast<double>(at[0]), travel / run->questionSpacing() * beatMs,
                    TimedTickMs);
        EXPECT_EQ(run->tickInterval(), TimedTickMs);
    }
}

TEST_F(Pace, CountInClicksTheFourBeatsBeforeTheFirstQuestionAndTheMetronomeEachAfter)
{
    for (const int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        log.beats.clear();
        start({.pace = practice::Pace::Steady, .tempo = 30, .countIn = true, .metronome = true},
              practice::ExerciseKind::NotesInC, layout);
        constexpr double BeatMs = 2000;
        const std::int64_t first = untilAtLine(1);
        untilAtLine(3);
        ASSERT_GE(log.beats.size(), 6u);
        for (int k = 0; k < 6; ++k) {
            const PaceLog::Beat& b = log.beats[static_cast<std::size_t>(k)];
            EXPECT_EQ(b.n, k - 4);
            EXPECT_EQ(b.countIn, k < 4);
            EXPECT_NEAR(static_cast<double>(b.atMs - startMs),
                        static_cast<double>(first) + (k - 4) * BeatMs, TimedTickMs)
                << k;
        }
        EXPECT_EQ(log.beats[0].atMs, startMs) << "the first click at the start";
        // The count-in begins at once: on the wide staff the first question
        // starts four beats from the line; on the narrow one it waits.
        EXPECT_NEAR(static_cast<double>(first), 4 * BeatMs, TimedTickMs);
    }
}

TEST_F(Pace, APauseHoldsTheStaffWhereItIs)
{
    start({.pace = practice::Pace::Steady, .tempo = 60, .metronome = true});
    const std::int64_t first = untilAtLine(1);
    run->pause();
    const float held = run->itemX(2);
    clock.advanceMs(5000);
    run->resume();
    tick();
    EXPECT_NEAR(run->itemX(2), held, 1.0f) << "no catching up with the pause";
    const std::int64_t second = untilAtLine(2);
    EXPECT_NEAR(static_cast<double>(second - first), 1000.0 + 5000.0, TimedTickMs);
}

TEST_F(Pace, NoClicksUnlessAsked)
{
    start({.pace = practice::Pace::Steady, .tempo = 90});
    untilAtLine(4);
    EXPECT_TRUE(log.beats.empty());
}

TEST_F(Pace, WaitStopsExactlyAtTheLineAndGoesOnOnlyAfterTheRightAnswer)
{
    start({.pace = practice::Pace::Wait, .tempo = 60});
    const std::int64_t reached = untilAtLine(1);
    tick();
    EXPECT_FLOAT_EQ(run->itemX(1), PaceLineX);
    EXPECT_TRUE(run->waitingAtLine());
    const float behind = run->itemX(2);
    for (int t = 0; t < 100; ++t)
        tick();
    EXPECT_FLOAT_EQ(run->itemX(1), PaceLineX);
    EXPECT_FLOAT_EQ(run->itemX(2), behind);

    // A wrong answer counts, from the stop, and the question stays asked.
    run->answerItem(1, false);
    ASSERT_EQ(log.scored.size(), 1u);
    EXPECT_FALSE(log.scored[0].right);
    EXPECT_EQ(log.scored[0].pace, practice::Pace::Wait);
    EXPECT_EQ(log.scored[0].tempo, 60);
    EXPECT_NEAR(log.scored[0].responseMs, static_cast<double>(sinceStart() - reached),
                2 * TimedTickMs);
    for (int t = 0; t < 20; ++t)
        tick();
    EXPECT_EQ(run->askedQuestion(), 1);
    EXPECT_FLOAT_EQ(run->itemX(1), PaceLineX);
    EXPECT_EQ(run->verdictOf(1), practice::Verdict::Wrong);

    // The right one moves the staff on; the first verdict stands.
    run->answerItem(1, true);
    EXPECT_EQ(log.scored.size(), 1u);
    EXPECT_EQ(run->askedQuestion(), 2);
    tick();
    EXPECT_LT(run->itemX(1), PaceLineX);
    EXPECT_FALSE(run->waitingAtLine());
}

TEST_F(Pace, WaitTakesAnotherKeyAfterAWrongOneFromAMidiKeyboard)
{
    start({.pace = practice::Pace::Wait, .tempo = 120});
    untilAtLine(1);
    const auto pitch = static_cast<std::uint8_t>(run->askedPitches().front());
    const auto wrong = static_cast<std::uint8_t>(pitch + 1);
    run->pressKey(wrong);
    run->releaseKey(wrong);
    EXPECT_EQ(run->verdictOf(1), practice::Verdict::Wrong);
    EXPECT_EQ(run->askedQuestion(), 1);
    // Legato: the right key going down before the wrong one is up.
    run->pressKey(wrong);
    run->pressKey(pitch);
    run->releaseKey(wrong);
    run->releaseKey(pitch);
    EXPECT_EQ(run->askedQuestion(), 2);
    ASSERT_EQ(log.scored.size(), 1u) << "the first verdict stands";
    EXPECT_FALSE(log.scored[0].right);
}

TEST_F(Pace, LateAnswersAreMissesOnlyWhenChosen)
{
    for (const bool lateIsMiss : {false, true}) {
        SCOPED_TRACE(lateIsMiss);
        log.scored.clear();
        log.judgedAtMs.clear();
        start({.pace = practice::Pace::Steady, .tempo = 60, .lateIsMiss = lateIsMiss});
        const std::int64_t atLine = untilAtLine(1);
        while (log.scored.empty())
            tick();
        EXPECT_FALSE(log.scored[0].answered);
        const std::int64_t judged = log.judgedAtMs[0] - startMs;
        if (lateIsMiss) {
            // Missed the tick after its moment, the pointer on the next.
            EXPECT_NEAR(static_cast<double>(judged), static_cast<double>(atLine), TimedTickMs);
            EXPECT_EQ(run->askedQuestion(), 2);
            // An answer now goes to question 2, not to the missed one.
            run->answerItem(2, true);
            EXPECT_EQ(log.scored.back().question, 2);
        } else {
            // Only when it leaves the staff, as ever: a second after the
            // line at this tempo.
            EXPECT_NEAR(static_cast<double>(judged - atLine),
                        (PaceLineX - ExitX) / run->questionSpacing() * 1000.0, TimedTickMs);
        }
    }
}

// A player who answers every question on its beat, and after a hide
// remembers `span` of the hidden ones, then plays a wrong note.
struct ScriptedReader {
    int span;
    const PaceLog& log;
    std::size_t hidesSeen = 0;
    int answeredSinceHide = 0;

    void play(PracticeRun& run)
    {
        if (log.hides.size() != hidesSeen) {
            hidesSeen = log.hides.size();
            answeredSinceHide = 0;
        }
        const std::int32_t i = run.askedQuestion();
        if (i < 1 || !run.questionAsked() || run.itemX(i) > PaceLineX + 10)
            return;
        run.answerItem(i, !run.readAheadHiding() || answeredSinceHide++ < span);
    }
};

TEST_F(Pace, AReadAheadProbeMeasuresTheAnswersRightAfterTheHideUpToTheFirstMiss)
{
    for (const int span : {0, 1, 3, 5}) {
        SCOPED_TRACE(span);
        log.spans.clear();
        log.hides.clear();
        log.scored.clear();
        start({.pace = practice::Pace::Steady, .tempo = 40, .countIn = true, .readAhead = true});
        ASSERT_EQ(run->readAheadMoments().size(), static_cast<std::size_t>(ReadAheadProbes));
        ScriptedReader reader{span, log};
        std::int64_t firstHideMs = -1;
        std::int64_t firstAtLine = -1;
        while (tick()) {
            if (firstAtLine < 0 && run->itemX(1) <= PaceLineX)
                firstAtLine = sinceStart();
            if (firstHideMs < 0 && run->readAheadHiding())
                firstHideMs = sinceStart();
            reader.play(*run);
        }
        ASSERT_EQ(log.spans.size(), static_cast<std::size_t>(ReadAheadProbes));
        for (const practice::ReadAheadSpan& s : log.spans) {
            EXPECT_EQ(s.questions, span);
            EXPECT_EQ(s.tempo, 40);
            EXPECT_EQ(s.spanMs, span * 1500);
            EXPECT_GT(s.hidden, span);
        }
        // Never in the count-in or the first seconds after it, nor soon
        // after another.
        EXPECT_GE(firstHideMs - firstAtLine, ReadAheadEarliestMs);
        for (std::size_t k = 1; k < log.spans.size(); ++k)
            EXPECT_GE(log.spans[k].whenMs - log.spans[k - 1].whenMs, ReadAheadEarliestMs);
        // The hidden questions were judged as any: right up to the miss.
        int wrong = 0;
        for (const practice::ScoredQuestion& q : log.scored)
            wrong += q.right ? 0 : 1;
        EXPECT_EQ(wrong, ReadAheadProbes);
    }
}

TEST_F(Pace, AProbeHidesTheUnansweredQuestionsAndShowsThemAgainAfterTheMiss)
{
    start({.pace = practice::Pace::Steady, .tempo = 60, .readAhead = true});
    ScriptedReader reader{2, log};
    while (!run->readAheadHiding() && tick())
        reader.play(*run);
    ASSERT_TRUE(run->readAheadHiding());
    const auto visibleHeads = [&] {
        int n = 0;
        for (std::int32_t i = run->askedQuestion(); i <= run->lastOnStaff(); ++i) {
            const notation::NoteItem* note = run->slot(1, i).note();
            if (note == nullptr)
                note = run->slot(2, i).note();
            if (note != nullptr && note->record().element.head.layer &&
                note->record().element.head.layer->visible())
                ++n;
        }
        return n;
    };
    EXPECT_EQ(visibleHeads(), 0);
    ASSERT_EQ(log.hides.size(), 1u);
    EXPECT_EQ(log.hides[0], run->lastOnStaff() - run->askedQuestion() + 1);
    while (run->readAheadHiding() && tick())
        reader.play(*run);
    ASSERT_EQ(log.spans.size(), 1u);
    EXPECT_EQ(log.spans[0].questions, 2);
    EXPECT_GT(visibleHeads(), 0);
}

TEST_F(Pace, AProbeWaitsWhileThePlayerIsBehindTheLine)
{
    // Nobody answers: the asked question is always past the line, and no
    // probe hides anything.
    start({.pace = practice::Pace::Steady, .tempo = 120, .readAhead = true});
    while (tick())
        ASSERT_FALSE(run->readAheadHiding());
    EXPECT_TRUE(log.hides.empty());
    EXPECT_TRUE(log.spans.empty());
}

TEST_F(Pace, ScoresAndBestTimesAreKeptApartByPace)
{
    // One run at each pace, every answer right on its beat.
    app::ScoreKeeper keeper(folder);
    for (const practice::Pace pace :
         {practice::Pace::Steady, practice::Pace::Wait, practice::Pace::Adaptive}) {
        SCOPED_TRACE(static_cast<int>(pace));
        run.emplace(*staff, messages);
        run->addListener(keeper);
        run->prepareRun(practice::RunSettings{.pace = {.pace = pace, .tempo = 120}});
        run->start(clock.now());
        while (tick())
            if (run->questionAsked() && run->itemX(run->askedQuestion()) <= PaceLineX + 20)
                run->answerItem(run->askedQuestion(), true);
        run->removeListener(keeper);
    }
    for (const auto& [pace, file] : {std::pair{practice::Pace::Adaptive, "keyscore.dat"},
                                     std::pair{practice::Pace::Steady, "keyscore-steady.dat"},
                                     std::pair{practice::Pace::Wait, "keyscore-wait.dat"}}) {
        EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
        const scores::ScoreRecord& r =
            keeper.storeOf(practice::ClefSetting::Treble, pace).storedRecord(1, 0, 1);
        EXPECT_EQ(r.rightTotal, 100) << file;
        EXPECT_NE(r.bestTime, scores::NoBestTime) << file;
    }
    EXPECT_EQ(app::ScoreKeeper::scoreFileOf(practice::ClefSetting::Alto, practice::Pace::Wait),
              "keyscore-alto-wait.dat");
}

TEST_F(Pace, SettingsOutsideThePaceRangeAreRefused)
{
    run.emplace(*staff, messages);
    for (const std::int32_t tempo : {9, 121, 0})
        EXPECT_THROW(run->prepareRun(practice::RunSettings{
                         .pace = {.pace = practice::Pace::Steady, .tempo = tempo}}),
                     practice::RunSetupError)
            << tempo;
    // Adaptive keeps no tempo.
    EXPECT_NO_THROW(run->prepareRun(
        practice::RunSettings{.pace = {.pace = practice::Pace::Adaptive, .tempo = 0}}));
}

} // namespace
} // namespace engine
