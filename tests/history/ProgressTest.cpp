/*
 * Checks the progress figures read back from a history store against answers written to it in a
 * temporary folder. Each Progress test records answer rows through add, flushes them, and asks
 * progressOf for one scope (exercise, key, staff and an optional pace) over a range that ends at a
 * fixed now. The cases cover days split at midnight, counts and medians, practice streaks,
 * heat-map cells per pitch, interval and chord, range bounds, separate scopes and paces, and span
 * probes. A seeded random history and a migrated schema-version-4 file are used to check that the
 * stored day summaries give the same figures as a tally of the answers one by one.
 */
#include "history/Progress.h"
#include "TempFolder.h"
#include "platform/testing/Recorders.h"
#include "shell/ErrorTexts.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace history {

// Figures in a failure's message as words, found by gtest next to them.
void PrintTo(const Figures& f, std::ostream* out)
{
    *out << f.asked << " asked, " << f.right << " right, " << f.timed << " timed, median "
         << f.medianMs;
}

// Prints the day number before that day's figures through the Figures overload, so a failing
// comparison of two days shows which day differs.
void PrintTo(const DayFigures& d, std::ostream* out)
{
    *out << "day " << d.day << ": ";
    PrintTo(d.figures, out);
}

namespace {

// Times in these tests are milliseconds, so an hour is 60 × 60 × 1000.
constexpr std::int64_t Hour = 3'600'000;
// 86,400,000 ms; day numbers times Day give the first millisecond of that day.
constexpr std::int64_t Day = 24 * Hour;
// 2026-03-04, the day the tests call today; now is 10:00 on it.
constexpr std::int64_t Today = 20'516;
// Ten hours into Today, so an answer at at(Today, Day - 1) lies later than now yet still on today.
constexpr std::int64_t Now = Today * Day + 10 * Hour;

// at(Today - 1, Day - 1) is the last millisecond of yesterday, one millisecond before at(Today,
// 0).
constexpr std::int64_t at(std::int64_t day, std::int64_t msInDay) { return day * Day + msInDay; }

// One question for add; the defaults make a right answer in 1000 ms, kind 0, at the adaptive pace.
struct Asked {
    std::int64_t whenMs;
    std::vector<int> pitches;
    std::int32_t kind = 0;
    Outcome outcome = Outcome::Right;
    std::int32_t responseMs = 1000;
    std::string pace = "adaptive";
};

// The store is built in SetUp, so every test starts with an empty history file of its own.
class Progress : public testsupport::TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        store = std::make_unique<HistoryStore>(folder / HistoryFileName, notices, "2026-03-04");
    }
    void TearDown() override
    {
        // The store is destroyed before the base tears down, so it lets go of its file before the
        // folder is removed.
        store.reset();
        TempFolder::TearDown();
    }

    // The default exercise, key and staff are the same as figures' default scope, so a bare add is
    // counted by a bare figures().
    void add(const Asked& a, const std::string& exercise = "notes-in-key", std::int32_t key = 2,
             const std::string& staff = "treble")
    {
        AnswerRow r;
        r.whenMs = a.whenMs;
        r.exercise = exercise;
        r.key = key;
        r.staff = staff;
        r.questionPitches = a.pitches;
        r.questionKind = a.kind;
        r.outcome = a.outcome;
        // An unanswered row gets -1 and no answer pitches, whatever responseMs the Asked holds; an
        // answered one echoes the question pitches as its answer.
        r.responseMs = a.outcome == Outcome::Unanswered ? -1 : a.responseMs;
        if (a.outcome != Outcome::Unanswered)
            r.answerPitches = a.pitches;
        r.pace = a.pace;
        // Adaptive rows are written with tempo 0 and every other pace with 60.
        r.tempo = a.pace == "adaptive" ? 0 : 60;
        store->record(r);
    }
    // ASSERT_TRUE here only leaves this helper on failure; the calling test goes on and reads
    // whatever was stored.
    void flush() { ASSERT_TRUE(store->flush()); }

    // Reads at the fixed Now, so ranges always end on Today however long the run takes.
    ProgressFigures figures(ProgressRange range = ProgressRange::Days30,
                            const ProgressScope& scope = {"notes-in-key", 2, "treble"})
    {
        return progressOf(*store, scope, range, Now);
    }

    // The figures as the answers table gives them, tallied one answer at a
    // time: what the day summaries must give too. The range, streak and
    // probes are taken from `shown`.
    ProgressFigures fromAnswers(const ProgressFigures& shown, const ProgressScope& scope)
    {
        // Starts from a copy so that the fields the tally does not fill (range, streak, probes)
        // stay as shown.
        ProgressFigures f = shown;
        Tally t(scope.exercise);
        // The same from/to bounds as the shown figures, so both sides look at exactly the same
        // answers.
        store->visitProgressAnswers(rangeFilter(scope, shown.fromMs, shown.toMs),
                                    [&](const ProgressAnswer& a) { t.add(a); });
        t.finish(f);
        return f;
    }

    // Only the tallied fields, firstDay and the streak are compared; lastDay, the bounds and
    // spanDays are left out.
    static void expectSameFigures(const ProgressFigures& got, const ProgressFigures& want)
    {
        EXPECT_EQ(got.firstDay, want.firstDay);
        EXPECT_EQ(got.total, want.total);
        EXPECT_EQ(got.days, want.days);
        EXPECT_EQ(got.pitches, want.pitches);
        EXPECT_EQ(got.intervals, want.intervals);
        EXPECT_EQ(got.chords, want.chords);
        EXPECT_EQ(got.streakDays, want.streakDays);
    }

    platform::testing::RecordingMessageBoxes messages;

    // Declared after messages and before store, so it is built from an existing recorder and
    // outlives the store that uses it.
    shell::HistoryNoticeBoxes notices{messages};
    std::unique_ptr<HistoryStore> store;
};

TEST_F(Progress, DaysSplitAtLocalMidnight)
{
    // Two answers on yesterday, at its first and last millisecond, and one at today's first: day 0
    // has 2 asked, 1 right.
    add({at(Today - 1, Day - 1), {64}});
    add({at(Today - 1, 0), {64}, 0, Outcome::Wrong});
    add({at(Today, 0), {65}});
    flush();
    const ProgressFigures f = figures();
    ASSERT_EQ(f.days.size(), 2u);
    EXPECT_EQ(f.days[0].day, Today - 1);
    EXPECT_EQ(f.days[0].figures.asked, 2);
    EXPECT_EQ(f.days[0].figures.right, 1);
    EXPECT_EQ(f.days[1].day, Today);
    EXPECT_EQ(f.days[1].figures.asked, 1);
    EXPECT_EQ(f.total.asked, 3);
}

struct MedianCase {
    const char* name;
    std::vector<std::pair<Outcome, std::int32_t>> answers;
    int asked;
    int right;
    int timed;
    // Sorting 1000, 2000, 3000 gives 2000 as the middle.
    double medianMs; // -1: none
};

class DayFiguresOf : public ::testing::TestWithParam<MedianCase> {};

// One day's answers through the tally: what is asked, right, timed, and the
// median of the times of the answered ones.
TEST_P(DayFiguresOf, CountsAndMedian)
{
    const MedianCase& c = GetParam();
    std::vector<ProgressAnswer> answers;
    for (const auto& [outcome, ms] : c.answers)
        answers.push_back({at(Today, 5 * Hour), 64, 1, 0, outcome, ms});
    ProgressFigures f;
    // The tally is called directly on a vector, with no store involved.
    tally(answers, "notes-in-key", f);
    // With no answers no day entry is made, so the expected figures are checked against the total
    // instead.
    ASSERT_EQ(f.days.size(), c.answers.empty() ? 0u : 1u);
    const Figures& day = c.answers.empty() ? f.total : f.days[0].figures;
    EXPECT_EQ(day.asked, c.asked);
    EXPECT_EQ(day.right, c.right);
    EXPECT_EQ(day.timed, c.timed);
    EXPECT_DOUBLE_EQ(day.medianMs, c.medianMs);
    // Accuracy is right over asked, e.g. 2/3 in the odd case, and 0.0 when nothing was asked.
    EXPECT_DOUBLE_EQ(day.accuracy(), c.asked > 0 ? static_cast<double>(c.right) / c.asked : 0.0);
    // The heat-map cell of the pitch holds the same.
    if (!c.answers.empty()) {
        EXPECT_EQ(f.pitches.at(64).asked, c.asked);
        EXPECT_DOUBLE_EQ(f.pitches.at(64).medianMs, c.medianMs);
    }
}

constexpr auto R = Outcome::Right;
constexpr auto W = Outcome::Wrong;
constexpr auto U = Outcome::Unanswered;

// Even case: 1000, 2000, 3000, 4000 give (2000 + 3000) / 2 = 2500. With unanswered ones, only 1000
// and 3000 are timed, giving 2000, while all four count as asked.
INSTANTIATE_TEST_SUITE_P(
    Progress, DayFiguresOf,
    ::testing::Values(
        MedianCase{"Nothing", {}, 0, 0, 0, -1}, MedianCase{"OneAnswer", {{R, 1200}}, 1, 1, 1, 1200},
        MedianCase{"OddCountTakesTheMiddle", {{R, 3000}, {W, 1000}, {R, 2000}}, 3, 2, 3, 2000},
        MedianCase{"EvenCountTakesTheMeanOfTheTwoMiddle",
                   {{R, 4000}, {R, 1000}, {W, 3000}, {R, 2000}},
                   4,
                   3,
                   4,
                   2500},
        MedianCase{"UnansweredIsAskedButNotTimed",
                   {{R, 1000}, {U, -1}, {U, -1}, {W, 3000}},
                   4,
                   1,
                   2,
                   2000},
        MedianCase{"OnlyUnansweredHasNoMedian", {{U, -1}, {U, -1}}, 2, 0, 0, -1}),
    [](const auto& row) { return std::string(row.param.name); });

// Many times are counted into bins before the middle is selected among a
// few: the same median as sorting them all, whatever they hold.
TEST(MedianOf, ManyTimesGiveTheMiddleOfTheirOrder)
{
    // A fixed seed makes every run draw the same values.
    std::mt19937 random(5);
    const struct {
        const char* name;
        std::size_t count;
        std::function<std::int32_t()> time;
    } cases[] = {
        {"JustOverAFew", 257, [&] { return static_cast<std::int32_t>(random() % 5000); }},
        {"EvenAndSpread", 10'000, [&] { return static_cast<std::int32_t>(random() % 5000); }},
        {"OddAndSpread", 10'001, [&] { return static_cast<std::int32_t>(random() % 5000); }},
        {"AllTheSame", 1'000, [] { return 1200; }},
        {"TwoValuesSplitEvenly", 1'000, [&] { return random() % 2 == 0 ? 255 : 256; }},
        {"BeyondTheBinsBothWays", 2'000,
         [&] {
             // A third of the values are negative, a third at 65,536 or above and a third from 0
             // to 69,999, so values fall on both sides of any bins.
             const auto roll = random() % 3;
             return roll == 0   ? -static_cast<std::int32_t>(random() % 1000)
                    : roll == 1 ? 65'536 + static_cast<std::int32_t>(random() % 900'000)
                                : static_cast<std::int32_t>(random() % 70'000);
         }},
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> values(c.count);
        for (std::int32_t& v : values)
            v = c.time();
        std::vector<std::int32_t> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        // For 4 values half is 2 and the median is the mean of sorted[1] and sorted[2]; for 5 it
        // is sorted[2].
        const std::size_t half = sorted.size() / 2;
        const double want = sorted.size() % 2 == 1
                                ? sorted[half]
                                : (static_cast<double>(sorted[half - 1]) + sorted[half]) / 2;
        EXPECT_DOUBLE_EQ(medianOf(values), want) << c.name;
    }
}

struct StreakCase {
    const char* name;
    // An entry may repeat; each becomes one answer.
    std::vector<std::int64_t> daysAgo; // one answer on each, at 09:00
    int streak;
};

// Combines the store fixture with a StreakCase parameter.
class StreakOf : public Progress, public ::testing::WithParamInterface<StreakCase> {};

TEST_P(StreakOf, PracticeDays)
{
    // Every answer is pitch 62 at 09:00, before Now, in the default scope.
    for (const std::int64_t ago : GetParam().daysAgo)
        add({at(Today - ago, 9 * Hour), {62}});
    // Another scope practised every day never bridges a gap.
    for (std::int64_t ago = 0; ago < 10; ++ago)
        add({at(Today - ago, 9 * Hour), {62}}, "notes-in-key", 3);
    flush();
    // The streak from currentStreak and the one in the 7-day figures must agree, even when it
    // reaches back past those seven days.
    EXPECT_EQ(currentStreak(*store, {"notes-in-key", 2, "treble"}, Now), GetParam().streak);
    EXPECT_EQ(figures(ProgressRange::Days7).streakDays, GetParam().streak);
}

// The streak counts consecutive practised days back from today, or from yesterday when today has
// none. {0, 1, 3, 4, 5} stops at the gap on day 2 and gives 2. {9, 10} gives 0 because yesterday
// has nothing.
INSTANTIATE_TEST_SUITE_P(
    Progress, StreakOf,
    ::testing::Values(StreakCase{"NoAnswers", {}, 0}, StreakCase{"TodayOnly", {0}, 1},
                      StreakCase{"ThreeDaysUpToToday", {0, 1, 2}, 3},
                      StreakCase{"SeveralAnswersADayCountOnce", {0, 0, 1, 1, 1}, 2},
                      StreakCase{"UpToYesterdayWhileTodayHasNothingYet", {1, 2, 3, 4}, 4},
                      StreakCase{"AGapEndsIt", {0, 1, 3, 4, 5}, 2},
                      StreakCase{"TwoDaysAgoIsOver", {2, 3}, 0},
                      StreakCase{"LongerThanTheRange", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11},
                      StreakCase{"AGapJustBeforeTheRange", {0, 1, 2, 3, 4, 5, 6, 8, 9}, 7},
                      StreakCase{"FromYesterdayPastTheRange", {1, 2, 3, 4, 5, 6, 7, 8}, 8},
                      StreakCase{"NothingInTheRangeButEarlier", {9, 10}, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Progress, HeatMapCellsPerPitchAndPerKind)
{
    // One exercise that asks single notes, intervals and chords, so all three kinds of cell fill
    // from one scope.
    const std::string mixed = "mixed";
    // E4 three times (right, wrong, unanswered), G4 once.
    add({at(Today, 1 * Hour), {64}, 0, R, 900}, mixed);
    // E4 is timed at 900 and 2100 but not on the unanswered try, so its median is 1500 and its
    // timed count 2.
    add({at(Today, 2 * Hour), {64}, 0, W, 2100}, mixed);
    add({at(Today, 3 * Hour), {64}, 0, U}, mixed);
    add({at(Today - 3, 3 * Hour), {67}, 0, R, 700}, mixed);
    // Kind 3 as an interval (two notes) and as a chord (three): not mixed up.
    add({at(Today, 4 * Hour), {60, 63}, 3, R, 1500}, mixed);
    // The two interval answers at 1500 and 2500 give median 2000, with one of two right.
    add({at(Today, 5 * Hour), {60, 64}, 3, W, 2500}, mixed);
    add({at(Today, 6 * Hour), {60, 64, 68}, 3, R, 4000}, mixed);
    // Kind 1 with three notes goes to chord cell 1, next to chord cell 3: two chord cells.
    add({at(Today, 7 * Hour), {60, 64, 67}, 1, R, 3000}, mixed);
    flush();

    const ProgressFigures f = figures(ProgressRange::Days7, {mixed, 2, "treble"});
    // Only single-note questions make pitch cells: 64 and 67 (three days ago, still in the week).
    ASSERT_EQ(f.pitches.size(), 2u);
    const Figures& e4 = f.pitches.at(64);
    EXPECT_EQ(e4.asked, 3);
    EXPECT_EQ(e4.right, 1);
    EXPECT_EQ(e4.timed, 2);
    EXPECT_DOUBLE_EQ(e4.medianMs, 1500);
    EXPECT_EQ(f.pitches.at(67).asked, 1);
    EXPECT_DOUBLE_EQ(f.pitches.at(67).medianMs, 700);

    ASSERT_EQ(f.intervals.size(), 1u);
    EXPECT_EQ(f.intervals.at(3).asked, 2);
    EXPECT_EQ(f.intervals.at(3).right, 1);
    EXPECT_DOUBLE_EQ(f.intervals.at(3).medianMs, 2000);
    ASSERT_EQ(f.chords.size(), 2u);
    EXPECT_EQ(f.chords.at(3).asked, 1);
    EXPECT_DOUBLE_EQ(f.chords.at(3).medianMs, 4000);
    EXPECT_EQ(f.chords.at(1).right, 1);
    // All eight answers fall in the last seven days.
    EXPECT_EQ(f.total.asked, 8);
}

TEST_F(Progress, TheIntervalAndChordExercisesAskOnlyTheirOwn)
{
    // A progression asks chords over a bass: whatever the size, a chord.
    add({at(Today, Hour), {48, 60, 64, 67}, 1}, "progressions");
    // In the intervals exercise, kind 8 goes to interval cell 8 and makes no chord cell.
    add({at(Today, Hour), {60, 67}, 8}, "intervals");
    flush();
    const ProgressFigures p = figures(ProgressRange::Days7, {"progressions", 2, "treble"});
    EXPECT_EQ(p.chords.at(1).asked, 1);
    EXPECT_TRUE(p.intervals.empty());
    EXPECT_TRUE(p.pitches.empty());
    const ProgressFigures i = figures(ProgressRange::Days7, {"intervals", 2, "treble"});
    EXPECT_EQ(i.intervals.at(8).asked, 1);
    EXPECT_TRUE(i.chords.empty());
}

// A scale on both staves asks each note in two octaves (an octave interval
// at the ends of the range): every pitch it asked is a cell of the heat map.
TEST_F(Progress, AScaleOnBothStavesFillsTheHeatMapWithBothOfItsNotes)
{
    // Each scale is its own exercise, so the rows the first pass wrote are not counted in the
    // second pass.
    for (const char* scale : {"major-scales", "minor-scales"}) {
        add({at(Today, Hour), {50, 74}, 0, R, 800}, scale, 2, "both");   // D3 and D5
        add({at(Today, Hour), {54, 78}, 0, W, 1600}, scale, 2, "both");  // F#3 and F#5
        // A two-note question of kind 15 in a scale exercise adds to pitch cells 38 and 50, and to
        // no interval cell.
        add({at(Today, 2 * Hour), {38, 50}, 15, U}, scale, 2, "both");   // D2 to D3
        add({at(Today, 2 * Hour), {62}, 0, R, 500}, scale, 2, "treble"); // one staff
        flush();
        const ProgressFigures f = figures(ProgressRange::Days7, {scale, 2, "both"});
        EXPECT_EQ(f.total.asked, 3) << scale;
        std::map<int, int> asked;
        for (const auto& [pitch, cell] : f.pitches)
            asked[pitch] = cell.asked;
        // Pitch 50 appears in two questions, D3 to D5 and D2 to D3, so its cell holds 2; the
        // treble row stays in its own scope.
        EXPECT_EQ(asked, (std::map<int, int>{{38, 1}, {50, 2}, {54, 1}, {74, 1}, {78, 1}}))
            << scale;
        // Only the first D3 question was right; the second was unanswered.
        EXPECT_EQ(f.pitches.at(50).right, 1);
        EXPECT_TRUE(f.intervals.empty()) << scale;
        EXPECT_EQ(figures(ProgressRange::Days7, {scale, 2, "treble"}).pitches.at(62).asked, 1);
    }
}

TEST_F(Progress, RangesEndTodayAndCountWholeLocalDays)
{
    add({at(Today - 7, Day - 1), {60}}); // the eighth day back
    add({at(Today - 6, 0), {62}});       // the first of seven
    add({at(Today - 29, 0), {64}});      // the first of thirty
    add({at(Today - 30, 12 * Hour), {65}});
    add({at(Today, Day - 1), {67}}); // later today than now
    add({at(Today + 1, 0), {69}});   // tomorrow: a clock set back
    flush();

    // The week counts the first of seven and the answer later today; the eighth day back and
    // tomorrow are left out.
    const ProgressFigures week = figures(ProgressRange::Days7);
    EXPECT_EQ(week.firstDay, Today - 6);
    EXPECT_EQ(week.lastDay, Today);
    EXPECT_EQ(week.total.asked, 2);
    EXPECT_EQ(week.pitches.count(60), 0u);
    EXPECT_EQ(week.pitches.count(62), 1u);
    EXPECT_EQ(week.pitches.count(69), 0u);

    // Thirty days add the eighth day back and the first of thirty: 4.
    EXPECT_EQ(figures(ProgressRange::Days30).total.asked, 4);
    EXPECT_EQ(figures(ProgressRange::Days30).firstDay, Today - 29);

    const ProgressFigures year = figures(ProgressRange::Days365);
    // A fixed range starts at its own first day, even though the earliest answer is only 30 days
    // back.
    EXPECT_EQ(year.firstDay, Today - 364);
    EXPECT_EQ(year.total.asked, 5);

    const ProgressFigures all = figures(ProgressRange::All);
    // The All range starts on the day of the earliest answer; tomorrow's answer stays out here
    // too.
    EXPECT_EQ(all.firstDay, Today - 30);
    EXPECT_EQ(all.total.asked, 5);
    ASSERT_FALSE(all.days.empty());
    EXPECT_EQ(all.days.front().day, Today - 30);
}

TEST_F(Progress, OtherScopesAreNotMixedIn)
{
    add({at(Today, Hour), {64}});
    add({at(Today, Hour), {64}, 0, W}, "notes-in-c", 2, "treble");
    add({at(Today, Hour), {64}, 0, W}, "notes-in-key", 5, "treble");
    add({at(Today, Hour), {64}, 0, W}, "notes-in-key", 2, "both");
    // Only the scope's own days count, so yesterday's bass answer does not lengthen the streak
    // beyond 1.
    add({at(Today - 1, Hour), {64}, 0, W}, "notes-in-key", 2, "bass");
    flush();
    const ProgressFigures f = figures(ProgressRange::All);
    EXPECT_EQ(f.total.asked, 1);
    EXPECT_EQ(f.pitches.at(64).right, 1);
    EXPECT_EQ(f.firstDay, Today);
    EXPECT_EQ(f.streakDays, 1);
}

TEST_F(Progress, AnEmptyHistoryHasEmptyFigures)
{
    // With no answers, both a fixed range and All end on Today and have no median.
    for (const ProgressRange range : {ProgressRange::Days7, ProgressRange::All}) {
        const ProgressFigures f = figures(range);
        EXPECT_TRUE(f.days.empty());
        EXPECT_EQ(f.total.asked, 0);
        EXPECT_FALSE(f.total.hasMedian());
        EXPECT_EQ(f.total.accuracy(), 0.0);
        EXPECT_EQ(f.streakDays, 0);
        EXPECT_EQ(f.lastDay, Today);
    }
    // All has no earliest answer to start from and starts on Today.
    EXPECT_EQ(figures(ProgressRange::All).firstDay, Today);
}

TEST_F(Progress, ProgressAnswersReadWhatTheFullRowsHold)
{
    add({at(Today, Hour), {64}, 0, R, 800});
    add({at(Today, 2 * Hour), {60, 64, 67}, 2, W, 1800});
    // An unanswered question with an empty pitch list: pitchCount 0, pitch -1.
    add({at(Today, 3 * Hour), {}, 0, U});
    flush();
    AnswerFilter all;
    // A default filter matches all three rows, so both readers return them in the same order.
    const std::vector<AnswerRow> rows = store->answers(all);
    std::vector<ProgressAnswer> read;
    store->visitProgressAnswers(all, [&](const ProgressAnswer& a) { read.push_back(a); });
    ASSERT_EQ(read.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].whenMs, rows[i].whenMs);
        EXPECT_EQ(read[i].pitchCount, static_cast<std::int32_t>(rows[i].questionPitches.size()));
        // Only a one-note question has a pitch; two or more, or none, read as -1.
        EXPECT_EQ(read[i].pitch,
                  rows[i].questionPitches.size() == 1 ? rows[i].questionPitches[0] : -1);
        EXPECT_EQ(read[i].kind, rows[i].questionKind);
        EXPECT_EQ(read[i].outcome, rows[i].outcome);
        EXPECT_EQ(read[i].responseMs, rows[i].responseMs);
    }
    EXPECT_EQ(store->earliestAnswer(all), at(Today, Hour));
    EXPECT_EQ(store->latestAnswer(all), at(Today, 3 * Hour));
    AnswerFilter none;
    // No row has this exercise, so latestAnswer has nothing to return.
    none.exercise = "chords";
    EXPECT_EQ(store->latestAnswer(none), std::nullopt);
}

// Answers of every kind the views tell apart (notes, intervals, chords,
// scales on both staves, lists no version wrote, unanswered ones), over
// scopes, paces and days, written in several flushes so that a day's
// summary is added to: the figures read from the summaries are those the
// answers themselves give, for every range and pace.
TEST_F(Progress, TheDaySummariesGiveTheFiguresOfTheAnswersThemselves)
{
    // A fixed seed makes every run write the same 1600 answers.
    std::mt19937 random(11);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* exercises[] = {"mixed", "major-scales", "notes-in-key"};
    const char* paces[] = {"adaptive", "steady", "wait"};
    // Four flushes of 400 answers, so a day's summary is written several times and added to.
    for (int written = 0; written < 4; ++written) {
        for (int n = 0; n < 400; ++n) {
            // Any day in the last 40 and any millisecond of that day, so some answers fall outside
            // the 7- and 30-day ranges.
            Asked a{at(Today - pick(40), pick(24) * Hour + pick(3'600'000)), {}};
            const int root = 40 + pick(40);
            // One case in five each for a note, an interval, a chord, an octave, and a list with
            // pitch 200.
            switch (pick(5)) {
            case 0:
                a.pitches = {root};
                break;
            case 1:
                a.pitches = {root, root + 4};
                a.kind = 1 + pick(15);
                break;
            case 2:
                a.pitches = {root, root + 4, root + 7};
                a.kind = 1 + pick(14);
                break;
            case 3:
                a.pitches = {root, root + 12};
                break;
            default: // a pitch no keyboard has: read as no pitch at all
                a.pitches = {root, 200};
                break;
            }
            if (pick(50) == 0) // more notes than a summary keeps of a question
                a.pitches = {36, 40, 43, 48, 52, 55, 60, 64, 67, 72};
            const int roll = pick(10);
            // Six in ten right, three wrong, one unanswered.
            a.outcome = roll < 6 ? R : roll < 9 ? W : U;
            // Now and then a long wait, as a run that waits for the player has.
            a.responseMs = pick(20) == 0 ? 30'000 + pick(200'000) : 300 + pick(5000);
            a.pace = paces[pick(3)];
            // One answer in four goes to the bass staff and is outside every scope checked below.
            add(a, exercises[pick(3)], 2, pick(4) == 0 ? "bass" : "treble");
        }
        ASSERT_TRUE(store->flush());
    }
    // An empty pace stands for all paces together.
    for (const char* exercise : exercises)
        for (const std::optional<std::string>& pace :
             {std::optional<std::string>{}, std::optional<std::string>{"steady"},
              std::optional<std::string>{"wait"}})
            for (const ProgressRange range :
                 {ProgressRange::Days7, ProgressRange::Days30, ProgressRange::All}) {
                SCOPED_TRACE(std::string(exercise) + " " + pace.value_or("all paces") + " " +
                             std::to_string(daysOf(range)));
                const ProgressScope scope{exercise, 2, "treble", pace};
                const ProgressFigures f = figures(range, scope);
                // Ensures every scope and range has answers, so the comparison below is never
                // between two empty sets.
                ASSERT_GT(f.total.asked, 0);
                expectSameFigures(f, fromAnswers(f, scope));
                if (range == ProgressRange::All) {
                    // The filter is opened to the earliest time, so the first day found is the
                    // scope's earliest answer at any date.
                    AnswerFilter first = rangeFilter(scope, f.fromMs, f.toMs);
                    first.fromMs = std::numeric_limits<std::int64_t>::min();
                    EXPECT_EQ(f.firstDay, localDayOf(*store->earliestAnswer(first)));
                }
            }
}

// Each pace is seen alone, or all of them together as one: a day practised
// at two paces is one day, and its median is that of all its answers.
TEST_F(Progress, APaceIsSeenAloneOrWithTheOthers)
{
    // Today's answers at 1000, 3000 and 2000 give the all-pace day a median of 2000, with 2 of 3
    // right.
    add({at(Today, Hour), {64}, 0, R, 1000, "adaptive"});
    add({at(Today, 2 * Hour), {64}, 0, W, 3000, "steady"});
    add({at(Today, 3 * Hour), {64}, 0, R, 2000, "steady"});
    add({at(Today - 1, Hour), {64}, 0, R, 900, "wait"});
    add({at(Today - 2, Hour), {64}, 0, R, 900, "steady"});
    flush();
    const auto of = [&](std::optional<std::string> pace) {
        return figures(ProgressRange::Days7, {"notes-in-key", 2, "treble", std::move(pace)});
    };
    const ProgressFigures all = of(std::nullopt);
    ASSERT_EQ(all.days.size(), 3u);
    EXPECT_EQ(all.days[2].figures, (Figures{3, 2, 3, 2000}));
    // The five times 900, 900, 1000, 2000 and 3000 put 1000 in the middle.
    EXPECT_EQ(all.pitches.at(64), (Figures{5, 4, 5, 1000}));
    EXPECT_EQ(all.streakDays, 3);

    const ProgressFigures steady = of("steady");
    ASSERT_EQ(steady.days.size(), 2u);
    // Steady alone: today's 3000 and 2000 give 2500; adding 900 from two days ago gives a total
    // median of 2000.
    EXPECT_EQ(steady.days[1].figures, (Figures{2, 1, 2, 2500}));
    EXPECT_EQ(steady.total, (Figures{3, 2, 3, 2000}));
    EXPECT_EQ(steady.streakDays, 1) << "yesterday was practised at another pace";
    EXPECT_EQ(of("adaptive").total, (Figures{1, 1, 1, 1000}));
    EXPECT_EQ(of("wait").streakDays, 1);
    EXPECT_EQ(figures(ProgressRange::All, {"notes-in-key", 2, "treble", "wait"}).firstDay,
              Today - 1);
}

// Probes of the default scope at the steady pace today, and the SpanDay they are expected to give.
struct SpanCase {
    const char* name;
    // Probes as (hour of today, questions ahead, ms ahead, tempo).
    std::vector<std::array<int, 4>> probes;
    // probes 0 means no entry for today is expected.
    SpanDay today;
};

class SpanDaysOf : public Progress, public ::testing::WithParamInterface<SpanCase> {};

// A day's probes become their count and three medians; other days, scopes
// and paces are apart.
TEST_P(SpanDaysOf, MediansOfTheDay)
{
    const auto probe = [&](std::int64_t when, int questions, int ms, int tempo,
                           const std::string& pace = "steady", std::int32_t key = 2) {
        // Each probe records when it was made, its scope, pace, tempo, questions ahead and ms
        // ahead.
        store->recordSpan({when, "notes-in-key", key, "treble", pace, tempo, questions, ms});
    };
    for (const auto& [hour, questions, ms, tempo] : GetParam().probes)
        probe(at(Today, hour * Hour), questions, ms, tempo);
    // The one probe three days ago always gives the first expected entry, {Today - 3, 1, 7, 7000,
    // 70}.
    probe(at(Today - 3, Hour), 7, 7000, 70);
    // A different pace and a different key on today, and a probe before the week, all of which the
    // steady scope must leave out.
    probe(at(Today, Hour), 9, 9000, 90, "wait");
    probe(at(Today, Hour), 9, 9000, 90, "steady", 5);
    probe(at(Today - 10, Hour), 8, 8000, 80); // before the week
    flush();
    const ProgressFigures f =
        figures(ProgressRange::Days7, {"notes-in-key", 2, "treble", "steady"});
    std::vector<SpanDay> want{{Today - 3, 1, 7, 7000, 70}};
    if (GetParam().today.probes > 0)
        want.push_back(GetParam().today);
    EXPECT_EQ(f.spanDays, want);
    // With no pace set, the wait-pace probe joins today's, so there is one more probe than the
    // steady count.
    EXPECT_EQ(figures(ProgressRange::Days7, {"notes-in-key", 2, "treble"}).spanDays.back().probes,
              GetParam().today.probes + 1)
        << "every pace together";
}

// Odd: questions 3, 1, 2 give 2, ms 2400, 1000, 2000 give 2000, and tempo 80, 60, 60 gives 60.
// Even: questions give (2 + 3) / 2 = 2.5, ms 1500 and 2100 give 1800, and tempo 60 and 90 give 75.
INSTANTIATE_TEST_SUITE_P(
    Progress, SpanDaysOf,
    ::testing::Values(
        SpanCase{"None", {}, {}}, SpanCase{"One", {{9, 2, 1900, 60}}, {Today, 1, 2, 1900, 60}},
        SpanCase{"OddCountTakesTheMiddle",
                 {{9, 3, 2400, 80}, {10, 1, 1000, 60}, {11, 2, 2000, 60}},
                 {Today, 3, 2, 2000, 60}},
        SpanCase{"EvenCountTakesTheMeanOfTheTwoMiddle",
                 {{9, 1, 1000, 60}, {10, 2, 1500, 60}, {11, 4, 2400, 90}, {12, 3, 2100, 90}},
                 {Today, 4, 2.5, 1800, 75}}),
    [](const auto& row) { return std::string(row.param.name); });

// A history written by schema version 4, made here as that version made it:
// opened now, its answers are adaptive, and the summaries built of them give
// their figures.
TEST_F(Progress, AVersionFourHistoryGetsTheSummariesOfItsAnswers)
{
    // The store is closed and its file removed so the old-format file can be written in its place
    // through sqlite directly.
    store.reset();
    const std::filesystem::path file = folder / HistoryFileName;
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    std::string versionFour =
        "CREATE TABLE answers (id INTEGER PRIMARY KEY, when_ms INTEGER NOT NULL,"
        " exercise TEXT NOT NULL, key INTEGER NOT NULL, staff TEXT NOT NULL,"
        " question_pitches TEXT NOT NULL, question_kind INTEGER NOT NULL,"
        " question_inversion INTEGER NOT NULL, answer_pitches TEXT NOT NULL,"
        " outcome INTEGER NOT NULL, response_ms INTEGER NOT NULL, input INTEGER NOT NULL,"
        " port TEXT NOT NULL);"
        "CREATE INDEX answers_for_progress ON answers (exercise, key, staff, when_ms,"
        " question_kind, outcome, response_ms, question_pitches);";
    // Appends one INSERT statement to versionFour. Input is 0 for outcome 3, the unanswered one,
    // and 1 otherwise.
    const auto insert = [&](std::int64_t when, const char* exercise, const char* pitches, int kind,
                            int outcome, int ms) {
        versionFour += "INSERT INTO answers (when_ms, exercise, key, staff, question_pitches,"
                       " question_kind, question_inversion, answer_pitches, outcome,"
                       " response_ms, input, port) VALUES (" +
                       std::to_string(when) + ", '" + exercise + "', 2, 'treble', '" + pitches +
                       "', " + std::to_string(kind) + ", 0, '', " + std::to_string(outcome) + ", " +
                       std::to_string(ms) + ", " + (outcome == 3 ? "0" : "1") + ", '');";
    };
    // Outcomes 1, 1, 2 at 1000, 1800 and 3000 ms give pitch 64 the figures {3, 2, 3, 1800}.
    insert(at(Today - 2, Hour), "mixed", "64", 0, 1, 1000);
    insert(at(Today - 2, 2 * Hour), "mixed", "64", 0, 1, 1800);
    insert(at(Today - 2, 3 * Hour), "mixed", "64", 0, 2, 3000);
    insert(at(Today, Hour), "mixed", "60,64", 4, 1, 1200);
    insert(at(Today, Hour), "mixed", "60,64,67", 1, 3, -1);
    // This row is counted in the total but falls in no pitch, interval or chord cell.
    insert(at(Today, 2 * Hour), "mixed", "6x", 0, 2, 700); // a list no version wrote
    insert(at(Today - 1, Hour), "major-scales", "50,62", 0, 1, 900);
    // Marks the file as schema version 4 for the next opening.
    versionFour += "PRAGMA user_version=4;";
    ASSERT_EQ(sqlite3_exec(db, versionFour.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    // Opening the file migrates it to the current schema and builds the day summaries from the old
    // answers.
    store = std::make_unique<HistoryStore>(file, notices, "2026-03-04");
    EXPECT_EQ(store->schemaVersion(), SchemaVersion);
    for (const AnswerRow& r : store->answers()) {
        // Rows from before the migration read as adaptive with tempo 0.
        EXPECT_EQ(r.pace, "adaptive");
        EXPECT_EQ(r.tempo, 0);
    }
    const ProgressScope mixed{"mixed", 2, "treble"};
    const ProgressFigures f = figures(ProgressRange::Days7, mixed);
    EXPECT_EQ(f.pitches.at(64), (Figures{3, 2, 3, 1800}));
    EXPECT_EQ(f.intervals.at(4), (Figures{1, 1, 1, 1200}));
    EXPECT_EQ(f.chords.at(1), (Figures{1, 0, 0, -1}));
    // The six mixed answers, three of them right, are timed at 1000, 1800, 3000, 1200 and 700; the
    // middle of those five is 1200.
    EXPECT_EQ(f.total, (Figures{6, 3, 5, 1200}));
    ASSERT_EQ(f.days.size(), 2u);
    EXPECT_EQ(f.days[0], (DayFigures{Today - 2, {3, 2, 3, 1800}}));
    // Today has answers and yesterday none in this scope, so the streak is 1.
    EXPECT_EQ(f.streakDays, 1);
    // Migrated rows are adaptive, so no steady day exists.
    EXPECT_TRUE(figures(ProgressRange::Days7, {"mixed", 2, "treble", "steady"}).days.empty());
    EXPECT_EQ(figures(ProgressRange::All, {"major-scales", 2, "treble"}).pitches.size(), 2u);
    for (const ProgressScope& scope :
         {mixed, ProgressScope{"major-scales", 2, "treble", "adaptive"}}) {
        const ProgressFigures all = figures(ProgressRange::All, scope);
        expectSameFigures(all, fromAnswers(all, scope));
    }

    // Later runs add to the summaries the migration made.
    add({at(Today, 3 * Hour), {64}, 0, W, 2500}, "mixed");
    flush();
    // Times 1000, 1800, 2500 and 3000 give (1800 + 2500) / 2 = 2150, with 2 of 4 right.
    EXPECT_EQ(figures(ProgressRange::Days7, mixed).pitches.at(64), (Figures{4, 2, 4, 2150}));

    // Version 4 given the file again adds an answer of its own, and no
    // summary: the next opening adds it.
    store.reset();
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    versionFour.clear();
    // Written behind the store's back, so no summary holds it until the file is opened again.
    insert(at(Today, 4 * Hour), "mixed", "64", 0, 1, 600);
    ASSERT_EQ(sqlite3_exec(db, versionFour.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    store = std::make_unique<HistoryStore>(file, notices, "2026-03-04");
    // Opening again counts the new row: 600, 1000, 1800, 2500 and 3000 give 1800, with 3 of 5
    // right.
    EXPECT_EQ(figures(ProgressRange::Days7, mixed).pitches.at(64), (Figures{5, 3, 5, 1800}));
    // No migration or catch-up step may raise a notice.
    EXPECT_TRUE(messages.messages().empty());
}

} // namespace
} // namespace history
