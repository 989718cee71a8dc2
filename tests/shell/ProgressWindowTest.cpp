/*
 * Tests the progress window against a history store that is filled row by row in a temporary
 * folder. Answers and read-ahead probes are recorded, the store is flushed, and the window is
 * built with a clock fixed at Now, so every row lands on a known day. Each test chooses a scope of
 * exercise, key and staff, sometimes a range and a pace, then reads back chart series, labels, the
 * kinds table, heat-map tooltips and colours, or exported CSV files. Day-axis ticks, axis padding
 * and pitch spelling are also checked directly, without a window. Messages go to a recorder and
 * are read from there.
 */
#include "shell/ProgressWindow.h"
#include "app/PracticeChoice.h"
#include "shell/ErrorTexts.h"

#include "TempFolder.h"
#include "platform/testing/Recorders.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QHelpEvent>
#include <QLabel>
#include <QLineSeries>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace shell {
namespace {

using history::AnswerRow;
using history::Outcome;

// Times are milliseconds since the epoch, so an hour is 3,600,000 and a day 24 of them.
constexpr std::int64_t Hour = 3'600'000;
constexpr std::int64_t Day = 24 * Hour;
// Today is counted in whole days since the epoch. Now falls at hour 18 of that day, so every row
// seeded at an earlier hour today is already in the past.
constexpr std::int64_t Today = 20'516; // 2026-03-04
constexpr std::int64_t Now = Today * Day + 18 * Hour;

// Each test gets a fresh folder, one history store in it, and at most one window at a time.
class ProgressWindowTest : public testsupport::TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        store = std::make_unique<history::HistoryStore>(folder / "history.sqlite", notices,
                                                        "2026-03-04");
    }
    // The window is built on *store, so it is destroyed first. The store then goes before the
    // folder is removed.
    void TearDown() override
    {
        window.reset();
        store.reset();
        TempFolder::TearDown();
    }

    // Records one answer row. The defaults give the scope that open() shows by default
    // (notes-in-key, key 2, treble, adaptive), so most rows need only a time, pitches, an outcome
    // and milliseconds.
    void add(std::int64_t when, std::vector<int> pitches, Outcome outcome, std::int32_t ms,
             std::int32_t kind = 0, const std::string& exercise = "notes-in-key",
             std::int32_t key = 2, const std::string& staff = "treble",
             const std::string& pace = "adaptive")
    {
        AnswerRow r;
        r.whenMs = when;
        r.exercise = exercise;
        r.key = key;
        r.staff = staff;
        r.questionPitches = std::move(pitches);
        r.questionKind = kind;
        r.outcome = outcome;
        // An unanswered row stores -1 whatever ms says, which keeps it out of every response-time
        // figure.
        r.responseMs = outcome == Outcome::Unanswered ? -1 : ms;
        r.pace = pace;
        // Only a steady row carries a tempo, 60. Every other pace stores 0.
        r.tempo = pace == "steady" ? 60 : 0;
        store->record(r);
    }

    // Records one read-ahead span for the default scope: how many questions were read ahead, how
    // long it took in ms, the tempo, and the pace (steady unless given).
    void probe(std::int64_t when, int questions, int ms, int tempo,
               const std::string& pace = "steady")
    {
        store->recordSpan({when, "notes-in-key", 2, "treble", pace, tempo, questions, ms});
    }

    // Flushes first so that the window reads every row added so far. The clock lambda always
    // returns Now, so "today" does not follow the real date. Calling open again replaces the
    // previous window.
    ProgressWindow& open(const std::string& exercise = "notes-in-key", std::int32_t key = 2,
                         const std::string& staff = "treble")
    {
        EXPECT_TRUE(store->flush());
        window = std::make_unique<ProgressWindow>(nullptr, *store, messages, [] { return Now; });
        window->showScope(exercise, key, staff);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    // A seeded week in D major on the treble staff, and answers elsewhere.
    void seed()
    {
        // Two days ago: E4 right twice (1.0 s, 1.8 s), wrong once (3.0 s); F#4 right.
        add(at(-2, 9), {64}, Outcome::Right, 1000);
        add(at(-2, 9), {64}, Outcome::Right, 1800);
        add(at(-2, 9), {64}, Outcome::Wrong, 3000);
        add(at(-2, 10), {66}, Outcome::Right, 600);
        // Today: G4 wrong, and one left unanswered.
        add(at(0, 9), {67}, Outcome::Wrong, 2000);
        add(at(0, 9), {67}, Outcome::Unanswered, -1);
        // Twenty days ago: in the 30 days, not in the 7.
        add(at(-20, 9), {62}, Outcome::Right, 900);
        // Other scopes.
        add(at(0, 9), {64}, Outcome::Wrong, 500, 0, "notes-in-key", 3);
        add(at(0, 9), {64}, Outcome::Wrong, 500, 0, "notes-in-c", 2);
        add(at(-1, 9), {64}, Outcome::Wrong, 500, 0, "notes-in-key", 2, "bass");
    }
    // A time on a day counted from Today. For example, at(-2, 9) is (Today − 2) × Day + 9 × Hour:
    // nine o'clock two days back.
    static std::int64_t at(std::int64_t daysFromToday, std::int64_t hour)
    {
        return (Today + daysFromToday) * Day + hour * Hour;
    }

    // The y values of a series in point order, so that a whole chart compares with one vector.
    static std::vector<double> ys(const QLineSeries* series)
    {
        std::vector<double> values;
        for (const QPointF& p : series->points())
            values.push_back(p.y());
        return values;
    }

    // The tooltip shown when the pointer rests at `at` on the heat map.
    QString hover(QPoint at)
    {
        // The help event carries the point in map coordinates and its global position, as a real
        // hover does.
        NoteHeatMap* map = window->heatMap;
        QHelpEvent event(QEvent::ToolTip, at, map->mapToGlobal(at));
        QApplication::sendEvent(map, &event);
        // A point with no tooltip gives an empty string.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // Counts CRLF pairs only, resuming two characters past each match. A last line without a
    // terminator is not counted, and neither is a bare LF.
    static int csvLines(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int lines = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at + 2))
            ++lines;
        return lines;
    }

    // Declared before notices, which is built from it; members are initialised in declaration
    // order.
    platform::testing::RecordingMessageBoxes messages;

    shell::HistoryNoticeBoxes notices{messages};
    std::unique_ptr<history::HistoryStore> store;
    std::unique_ptr<ProgressWindow> window;
};

TEST_F(ProgressWindowTest, ChartsShowTheScopesDaysOverTheRange)
{
    seed();
    ProgressWindow& w = open();
    w.rangeBox->setCurrentIndex(0); // 7 days
    EXPECT_EQ(w.windowTitle(), "Progress");
    EXPECT_EQ(w.rangeBox->currentText(), "7 days");
    // One accuracy point per day with answers in scope. Two days ago, 3 of 4 are right, giving 75.
    // Today there are only the wrong G4 and the unanswered one, giving 0. The time chart takes the
    // median: 0.6, 1.0, 1.8 and 3.0 give (1.0 + 1.8) / 2 = 1.4.
    EXPECT_EQ(ys(w.accuracySeries), (std::vector<double>{75, 0}));
    // Two days ago 1.0, 1.8, 3.0 and 0.6 s; today only the wrong answer's 2 s.
    EXPECT_EQ(ys(w.timeSeries), (std::vector<double>{1.4, 2.0}));
    // Questions per day over all seven days, empty days included. The rows for key 3, for
    // notes-in-c and for the bass staff belong to other scopes and are not counted.
    EXPECT_EQ(ys(w.questionsSeries), (std::vector<double>{0, 0, 0, 0, 4, 0, 2}));
    // Today has answers and yesterday has none in this scope; yesterday's bass-staff row belongs
    // elsewhere.
    EXPECT_EQ(w.streakLabel->text(), "Streak: 1 day");
    EXPECT_TRUE(w.emptyLabel->text().isEmpty());
    EXPECT_FALSE(w.kindsTable->isVisible()) << "notes have no kinds";

    w.rangeBox->setCurrentIndex(1); // 30 days
    // Thirty days reach the D4 answered twenty days back: 1 of 1 right, giving 100.
    EXPECT_EQ(ys(w.accuracySeries), (std::vector<double>{100, 75, 0}));
    EXPECT_EQ(w.questionsSeries->count(), 30);
    w.rangeBox->setCurrentIndex(3); // All: from the first answer
    // "All" starts at the scope's first answer, twenty days back, so it spans 21 days counting
    // today.
    EXPECT_EQ(w.questionsSeries->count(), 21);
    EXPECT_EQ(w.accuracySeries->count(), 3);
}

// The day axis labels the days themselves: every one of a week, whole weeks
// of a month, the firsts of months or years beyond; and reaches past the
// first and last day so that their markers are drawn whole.
TEST_F(ProgressWindowTest, TheDayAxisLabelsWholeDaysAndKeepsEdgeMarkersWhole)
{
    seed();
    ProgressWindow& w = open();
    w.rangeBox->setCurrentIndex(0); // 7 days: 26 February to 4 March
    QCategoryAxis* x = nullptr;
    for (QAbstractAxis* axis : w.accuracySeries->attachedAxes())
        if (auto* days = qobject_cast<QCategoryAxis*>(axis))
            x = days;
    ASSERT_NE(x, nullptr);
    // The week crosses a month end. The labels are bare day numbers, and the months appear only in
    // the title.
    EXPECT_EQ(x->categoriesLabels(), (QStringList{"26", "27", "28", "1", "2", "3", "4"}));
    EXPECT_EQ(x->titleText(), QStringLiteral("26 Feb \u2013 4 Mar 2026"));
    for (const QString& label : x->categoriesLabels())
        EXPECT_EQ(std::fmod(x->endValue(label), 1.0), 0.0) << "on the day itself";
    const double first = w.questionsSeries->points().front().x();
    const double last = w.questionsSeries->points().back().x();
    EXPECT_EQ(x->endValue("26"), first);
    EXPECT_EQ(x->endValue("4"), last);
    // Half a day of padding on each side is the chartPadDays value for a week.
    EXPECT_DOUBLE_EQ(x->min(), first - 0.5);
    EXPECT_DOUBLE_EQ(x->max(), last + 0.5);
}

// Questions are counted whole: an empty history or a day of two questions
// labels the count axis with distinct whole numbers, not 0, 0, 1, 1.
TEST_F(ProgressWindowTest, TheQuestionCountAxisShowsWholeNumbers)
{
    // QCategoryAxis derives from QValueAxis, so the day axis is excluded explicitly. The tick
    // values are rebuilt as min plus equal steps over tickCount.
    const auto labels = [](ProgressWindow& w) {
        for (QAbstractAxis* axis : w.questionsSeries->attachedAxes())
            if (auto* y = qobject_cast<QValueAxis*>(axis);
                y != nullptr && qobject_cast<QCategoryAxis*>(axis) == nullptr) {
                std::vector<double> values;
                const double step = (y->max() - y->min()) / (y->tickCount() - 1);
                for (int i = 0; i < y->tickCount(); ++i)
                    values.push_back(y->min() + i * step);
                return values;
            }
        return std::vector<double>{};
    };
    // Rows are not cleared between passes. Today's count therefore grows through 0, 1, 3, 10 and
    // 140, and each total is at least the asked value.
    for (const int asked : {0, 1, 2, 7, 130}) {
        for (int i = 0; i < asked; ++i)
            add(at(0, 9), {64}, Outcome::Right, 1000, 0, "notes-in-key", 2, "bass");
        ProgressWindow& w = open("notes-in-key", 2, "bass");
        const std::vector<double> ticks = labels(w);
        ASSERT_GE(ticks.size(), 3u) << asked;
        EXPECT_EQ(ticks.front(), 0.0) << asked;
        EXPECT_GE(ticks.back(), asked) << asked;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            EXPECT_EQ(std::fmod(ticks[i], 1.0), 0.0) << asked << ": tick " << ticks[i];
            EXPECT_GT(ticks[i], ticks[i - 1]) << asked;
        }
        // A fresh window is opened on the next pass, over the rows added by then.
        window.reset();
    }
}

TEST(DayAxis, TicksForEachRange)
{
    // Days since the Unix epoch, the same count that Today uses.
    const auto day = [](int y, int m, int d) { return QDate(1970, 1, 1).daysTo(QDate(y, m, d)); };
    const auto labels = [](const std::vector<DayTick>& ticks) {
        QStringList out;
        for (const DayTick& t : ticks)
            out << t.label;
        return out;
    };
    // A week: every day, the months in the axis's title.
    EXPECT_EQ(labels(dayTicks(day(2026, 12, 5), day(2026, 12, 11))),
              (QStringList{"5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_EQ(labels(dayTicks(day(2026, 11, 28), day(2026, 12, 4))),
              (QStringList{"28", "29", "30", "1", "2", "3", "4"}));
    EXPECT_EQ(labels(dayTicks(day(2026, 12, 11), day(2026, 12, 11))), QStringList{"11"});
    EXPECT_EQ(rangeText(day(2026, 11, 28), day(2026, 12, 4)), "28 Nov \u2013 4 Dec 2026");
    EXPECT_EQ(rangeText(day(2025, 12, 12), day(2026, 12, 11)), "12 Dec 2025 \u2013 11 Dec 2026");
    EXPECT_EQ(rangeText(day(2026, 12, 11), day(2026, 12, 11)), "11 Dec 2026");

    // A month: whole weeks, on Mondays.
    const std::vector<DayTick> month = dayTicks(day(2026, 11, 12), day(2026, 12, 11));
    // A thirty-day range is labelled at each Monday inside it; the loop below checks the weekday
    // of every tick.
    EXPECT_EQ(labels(month), (QStringList{"16 Nov", "23 Nov", "30 Nov", "7 Dec"}));
    for (const DayTick& t : month)
        EXPECT_EQ(QDate(1970, 1, 1).addDays(t.day).dayOfWeek(), 1);

    // A year: the firsts of every third month; years over a long history.
    EXPECT_EQ(labels(dayTicks(day(2025, 12, 12), day(2026, 12, 11))),
              (QStringList{"Jan 26", "Apr 26", "Jul 26", "Oct 26"}));
    EXPECT_EQ(labels(dayTicks(day(2026, 1, 1), day(2026, 3, 2))),
              (QStringList{"Jan 26", "Feb 26", "Mar 26"}));
    EXPECT_EQ(labels(dayTicks(day(2019, 5, 3), day(2026, 12, 11))),
              (QStringList{"2020", "2022", "2024", "2026"}));
    // For a seven-year and a two-year span, no more than MaxMonthTicks labels appear, and each
    // lies within the range.
    for (const auto& [from, to] : {std::pair{day(2019, 5, 3), day(2026, 12, 11)},
                                   std::pair{day(2025, 1, 1), day(2026, 12, 11)}}) {
        const std::vector<DayTick> ticks = dayTicks(from, to);
        EXPECT_LE(ticks.size(), static_cast<std::size_t>(MaxMonthTicks));
        for (const DayTick& t : ticks) {
            EXPECT_GE(t.day, from);
            EXPECT_LE(t.day, to);
        }
    }

    // Half a day past each end, more where half a day is less than a marker.
    EXPECT_EQ(chartPadDays(day(2026, 12, 5), day(2026, 12, 11)), 0.5);
    // The expected pads for longer ranges grow with the days covered, counted inclusively: 30 days
    // give 0.6 and 365 give 7.3, a fiftieth of each.
    EXPECT_EQ(chartPadDays(day(2026, 11, 12), day(2026, 12, 11)), 0.6);
    EXPECT_EQ(chartPadDays(day(2025, 12, 12), day(2026, 12, 11)), 7.3);
}

TEST_F(ProgressWindowTest, HoveringANoteOrItsKeyTellsItsFigures)
{
    seed();
    ProgressWindow& w = open();
    w.rangeBox->setCurrentIndex(0);
    w.setNoteNaming({music::NamingStyle::English, true});
    NoteHeatMap* map = w.heatMap;
    struct Hover {
        int pitch;
        const char* text;
    };
    // E4 is 2 of 3 right, and 66.7 % shows as 67 %. Its median of 1.0, 1.8 and 3.0 is 1.8, since
    // wrong answers are timed too. G4's unanswered row counts as asked but adds no time. D4 was
    // asked twenty days back, outside these seven days.
    for (const Hover& h :
         {Hover{64, "E4: 2 of 3 right (67 %), median 1.8 s"},
          Hover{66, "F\u266F4: 1 of 1 right (100 %), median 0.6 s"},
          Hover{67, "G4: 0 of 2 right (0 %), median 2.0 s"}, Hover{62, "D4: never asked"}}) {
        SCOPED_TRACE(h.text);
        const QRect head = map->headRect(h.pitch);
        ASSERT_FALSE(head.isEmpty());
        EXPECT_EQ(hover(head.center()), h.text);
        const QRect key = map->keyRect(h.pitch);
        ASSERT_FALSE(key.isEmpty());
        EXPECT_EQ(hover(key.center()), h.text);
    }
    // A point off every head and key gives no text.
    EXPECT_EQ(map->toolTipAt(QPoint(1, 1)), "");

    // The colours drawn: green for all right, red for none, grey for never asked.
    const QImage picture = map->grab().toImage();
    const auto hueAt = [&](int pitch) { return picture.pixelColor(map->headRect(pitch).center()); };
    // Hues are fractions of the colour circle: 1/3 is green and 0 is red.
    EXPECT_NEAR(hueAt(66).hueF(), 1.0 / 3, 0.02);
    EXPECT_NEAR(hueAt(67).hueF(), 0.0, 0.02);
    EXPECT_EQ(hueAt(62), NeverAskedColour);
    // The note's key is filled with the same colour as its head.
    EXPECT_EQ(picture.pixelColor(map->keyRect(66).center()), hueAt(66));
    // D major writes no sign before its own notes; C natural is not in the scale.
    EXPECT_EQ(spellPitch(2, 66).sign, 0);
}

// The hover texts name the notes as the player chose: in the style, with
// the octave only when asked for.
TEST_F(ProgressWindowTest, NotesAskedBeyondTheDrawnStavesAreShownWithTheKeyboardBelowThem)
{
    // Four ledger lines above the treble staff (G6), and the bass clef
    // 8vb's A0: on the map, and on keys of their own below every head.
    add(at(0, 9), {91}, Outcome::Right, 900, 0, "notes-in-c", 0, "both");
    add(at(0, 9), {21}, Outcome::Wrong, 900, 0, "notes-in-c", 0, "both");
    ProgressWindow& w = open("notes-in-c", 0, "both");
    w.rangeBox->setCurrentIndex(0);
    NoteHeatMap* map = w.heatMap;
    int lowestHead = 0;
    // Pitches 36 and 88 have no rows here, yet they still get a head and a key. Pitches 91 and 21
    // appear only because they were answered.
    for (const int pitch : {91, 21, 36, 88}) {
        SCOPED_TRACE(pitch);
        const QRect head = map->headRect(pitch);
        ASSERT_FALSE(head.isEmpty());
        EXPECT_GE(head.top(), 0);
        lowestHead = std::max(lowestHead, head.bottom());
        ASSERT_FALSE(map->keyRect(pitch).isEmpty());
    }
    // The keyboard starts more than 4 pixels below the lowest head.
    EXPECT_GT(map->keyRect(21).top(), lowestHead + 4);
    EXPECT_TRUE(map->headRect(23).isEmpty()) << "below C2 only what was asked: not B0";
    EXPECT_LE(map->keyRect(91).right(), map->width());
    // The map leaves at least 44 pixels under its lowest key.
    EXPECT_GE(map->height(), map->keyRect(21).bottom() + 44);
}

TEST_F(ProgressWindowTest, TheHeatMapNamesTheNotesInTheChosenStyle)
{
    seed();
    add(at(0, 9), {71}, Outcome::Right, 700);
    ProgressWindow& w = open();
    w.rangeBox->setCurrentIndex(0);
    struct Hover {
        app::NoteNaming naming;
        int pitch;
        const char* text;
    };
    using music::NamingStyle;
    // The second field adds the octave. German names write B natural as H, so pitch 71 reads H4.
    for (const Hover& h : {
             Hover{
                 {NamingStyle::English, false}, 66, "F\u266F: 1 of 1 right (100 %), median 0.6 s"},
             Hover{{NamingStyle::German, false}, 66, "Fis: 1 of 1 right (100 %), median 0.6 s"},
             Hover{{NamingStyle::German, true}, 71, "H4: 1 of 1 right (100 %), median 0.7 s"},
             Hover{
                 {NamingStyle::Solfege, true}, 66, "Fa\u266F4: 1 of 1 right (100 %), median 0.6 s"},
             Hover{{NamingStyle::Solfege, false}, 62, "Re: never asked"},
         }) {
        SCOPED_TRACE(h.text);
        w.setNoteNaming(h.naming);
        EXPECT_EQ(hover(w.heatMap->headRect(h.pitch).center()), h.text);
    }
}

// The expected spelling of a pitch in a key. From the rows: sign is 0 when nothing is written (F#4
// in key 2), −1 for a flat, 1 for a sharp, and 2 for a natural (B4 in key 5). Step is octave × 7
// plus the letter counted from C: C4 is 28, E2 is 16, Cb5 is 35.
struct Spelling {
    std::int32_t key;
    int pitch;
    const char* name;
    int sign;
    int step;
};

class SpellPitch : public ::testing::TestWithParam<Spelling> {};

TEST_P(SpellPitch, AsTheTrainerWritesIt)
{
    const SpelledPitch s = spellPitch(GetParam().key, GetParam().pitch);
    EXPECT_EQ(s.name, GetParam().name);
    EXPECT_EQ(s.sign, GetParam().sign);
    EXPECT_EQ(s.step, GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(
    ProgressWindow, SpellPitch,
    ::testing::Values(Spelling{0, 60, "C4", 0, 28}, Spelling{0, 61, "Db4", -1, 29},
                      Spelling{2, 66, "F#4", 0, 31}, Spelling{5, 71, "B4", 2, 34},
                      Spelling{7, 65, "F4", 2, 31}, Spelling{9, 63, "D#4", 1, 29},
                      Spelling{6, 71, "Cb5", 0, 35}, Spelling{0, 40, "E2", 0, 16}),
    [](const auto& row) {
        // Test names may hold only letters, digits and underscores, so each '#' becomes 's'.
        std::string name = row.param.name;
        for (char& c : name)
            c = c == '#' ? 's' : c;
        return name;
    });

TEST_F(ProgressWindowTest, AnEmptyHistoryShowsEmptyChartsAndSaysSo)
{
    ProgressWindow& w = open("chords", 0, "both");
    // Range indices 0 to 3 run from 7 days to All.
    for (int range = 0; range < 4; ++range) {
        w.rangeBox->setCurrentIndex(range);
        EXPECT_EQ(w.accuracySeries->count(), 0);
        EXPECT_EQ(w.timeSeries->count(), 0);
        // The question chart keeps one point per day, each at zero, while the other two charts
        // have no points.
        for (const double y : ys(w.questionsSeries))
            EXPECT_EQ(y, 0);
        EXPECT_EQ(w.emptyLabel->text(), "No answers yet for this exercise, key and staff.");
        EXPECT_EQ(w.streakLabel->text(), "Streak: 0 days");
    }
    ASSERT_TRUE(w.kindsTable->isVisible());
    // A chords scope lists all 14 chord kinds even with no answers. A kind never asked shows a
    // dash.
    EXPECT_EQ(w.kindsTable->rowCount(), 14);
    EXPECT_EQ(w.kindsTable->item(0, 2)->text(), "\u2014");
    EXPECT_FALSE(w.grab().isNull());
}

TEST_F(ProgressWindowTest, KindsTableHoldsEachKindsFigures)
{
    add(at(0, 9), {60, 64, 67}, Outcome::Right, 1200, 1, "mixed");
    add(at(0, 9), {60, 64, 67}, Outcome::Wrong, 2000, 1, "mixed");
    add(at(0, 9), {60, 63}, Outcome::Right, 900, 3, "mixed");
    ProgressWindow& w = open("mixed");
    // Mixed runs ask both intervals and chords: 15 interval rows, then 14 chord rows.
    ASSERT_EQ(w.kindsTable->rowCount(), 15 + 14);
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << w.kindsTable->item(r, c)->text();
        return cells.join('|');
    };
    // A row is its table's offset plus the question kind minus one, so interval kind 3 is row 2
    // and chord kind 1 is row 15.
    EXPECT_EQ(row(2), "Minor Third|1|100 %|0.9 s");
    // Two answers with one right give 50 %, and the median of 1.2 and 2.0 s is 1.6.
    EXPECT_EQ(row(15), "Major|2|50 %|1.6 s");
    EXPECT_EQ(row(16), "Minor|0|\u2014|\u2014");
    // The name cell is shaded with the same heat colour as that kind's figures.
    EXPECT_EQ(w.kindsTable->item(15, 0)->background().color(),
              heatColour(w.figures().chords.at(1)));
}

TEST_F(ProgressWindowTest, EveryExerciseThatAsksIntervalsOrChordsHasTheKindsTable)
{
    ProgressWindow& w = open();
    for (const practice::ExerciseKind kind : app::AllExercises) {
        app::PracticeChoice c;
        c.kind = kind;
        // The kinds table shows only for exercises that ask intervals or chords, or for
        // progressions.
        const bool kinds =
            c.usesIntervals() || c.usesChords() || kind == practice::ExerciseKind::Progression;
        w.showScope(std::string(app::exerciseId(kind)), 0, "treble");
        EXPECT_EQ(w.kindsTable->isVisible(), kinds) << app::exerciseId(kind);
    }
}

TEST_F(ProgressWindowTest, ExportWritesTheWholeHistoryOrTheShownRange)
{
    seed();
    ProgressWindow& w = open();
    w.rangeBox->setCurrentIndex(0);
    std::filesystem::path chosen;
    w.chooseSaveFile = [&](const QString&) { return QString::fromStdString(chosen.string()); };

    chosen = folder / "whole.csv";
    w.exportWhole->trigger();
    // A whole export writes every stored row, all ten seeded rows across every scope, after one
    // header line.
    EXPECT_EQ(csvLines(chosen), 1 + 10);
    chosen = folder / "range.csv";
    w.exportRange->trigger();
    // Seven days in this scope hold the four answers from two days back and today's two.
    EXPECT_EQ(csvLines(chosen), 1 + 6) << "this scope's answers of the last 7 days";
    w.rangeBox->setCurrentIndex(1);
    w.exportRange->trigger();
    // Thirty days add the answer from twenty days back.
    EXPECT_EQ(csvLines(chosen), 1 + 7);
    EXPECT_TRUE(messages.messages().empty());

    // A cancelled dialog writes nothing.
    chosen.clear();
    // An empty path from the chooser counts as cancelled: no file is written and no message shown.
    w.exportWhole->trigger();
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ProgressWindowTest, AFileThatCannotBeWrittenIsToldOnce)
{
    seed();
    ProgressWindow& w = open();
    const std::filesystem::path file = folder / "no such folder" / "history.csv";
    w.chooseSaveFile = [&](const QString&) { return QString::fromStdString(file.string()); };
    w.exportWhole->trigger();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_NE(messages.messages()[0].find(file.string()), std::string::npos)
        << messages.messages()[0];
    // The export does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "no such folder"));

    // The window goes on, and a good file still works.
    EXPECT_TRUE(w.exportCsv(folder / "good.csv", false));
    // A later good export adds no message.
    EXPECT_EQ(messages.messages().size(), 1u);
    w.refresh();
    // At the window's first range, the three days with answers in scope still draw after the
    // failure.
    EXPECT_EQ(w.accuracySeries->count(), 3);
}

// The paces apart: each alone, or all of them together as before.
TEST_F(ProgressWindowTest, ThePaceBoxShowsOnePaceOrAll)
{
    seed();
    add(at(0, 11), {64}, Outcome::Right, 1200, 0, "notes-in-key", 2, "treble", "steady");
    add(at(-1, 11), {64}, Outcome::Right, 800, 0, "notes-in-key", 2, "treble", "wait");
    ProgressWindow& w = open();
    w.rangeBox->setCurrentIndex(0);
    QStringList items;
    for (int i = 0; i < w.paceBox->count(); ++i)
        items << w.paceBox->itemText(i);
    EXPECT_EQ(items, (QStringList{"All paces", "Adaptive", "Steady", "Wait for me"}));
    EXPECT_EQ(w.paceBox->currentIndex(), 0);
    // With all paces, yesterday's wait row and today's steady row each add one to the seeded
    // counts.
    EXPECT_EQ(ys(w.questionsSeries), (std::vector<double>{0, 0, 0, 0, 4, 1, 3}));

    w.paceBox->setCurrentIndex(2); // Steady
    // Choosing a pace narrows the scope itself, not only the charts.
    EXPECT_EQ(w.scope().pace, "steady");
    EXPECT_EQ(ys(w.questionsSeries), (std::vector<double>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(ys(w.timeSeries), (std::vector<double>{1.2}));
    EXPECT_EQ(w.streakLabel->text(), "Streak: 1 day");
    w.paceBox->setCurrentIndex(1); // Adaptive: the seeded week
    EXPECT_EQ(ys(w.accuracySeries), (std::vector<double>{75, 0}));
    w.showScope("notes-in-key", 2, "bass"); // the pace stays chosen
    // Changing the scope keeps the chosen pace.
    EXPECT_EQ(w.scope().pace, "adaptive");
    w.paceBox->setCurrentIndex(3); // Wait for me: none on the bass staff
    // When the scope has answers at other paces, the empty text names the pace instead.
    EXPECT_EQ(w.emptyLabel->text(), "No answers yet at this pace.");
    w.paceBox->setCurrentIndex(0);
    EXPECT_TRUE(w.emptyLabel->text().isEmpty());
}

// The eye-hand span per day: the median of the questions read ahead drawn,
// the time and the tempo in the point's tooltip; with no probes the chart
// says how to get some.
TEST_F(ProgressWindowTest, TheSpanChartShowsEachDaysProbes)
{
    seed();
    ProgressWindow& w = open();
    w.rangeBox->setCurrentIndex(0);
    // With no probes, the span series is empty and the label explains how to get some.
    EXPECT_EQ(w.spanSeries->count(), 0);
    EXPECT_TRUE(w.spanEmptyLabel->isVisible());
    EXPECT_EQ(w.spanEmptyLabel->text(),
              "No read-ahead probes yet: tick Read ahead in a Steady run.");

    // Two days back there are steady probes of 2, 3 and 1 questions; today there are steady 2 and
    // 3, plus a wait-pace 4. The medians for all paces are therefore 2 and 3.
    probe(at(-2, 9), 2, 1900, 60);
    probe(at(-2, 10), 3, 2600, 72);
    probe(at(-2, 11), 1, 1000, 60);
    probe(at(0, 9), 2, 1500, 80);
    probe(at(0, 10), 3, 2100, 80);
    probe(at(0, 11), 4, 2000, 100, "wait");
    ASSERT_TRUE(store->flush());
    w.refresh();
    EXPECT_FALSE(w.spanEmptyLabel->isVisible());
    EXPECT_EQ(ys(w.spanSeries), (std::vector<double>{2, 3}));
    EXPECT_EQ(w.spanSeries->points().front().x(), w.questionsSeries->points()[4].x())
        << "on the same days as the other charts";
    // The first day's medians are 2 questions, 1900 ms and tempo 60 (from 60, 72, 60), over 3
    // probes.
    EXPECT_EQ(spanText(w.figures().spanDays.front()),
              QStringLiteral("2.0 questions · 1.9 s at 60/min (3 probes)"));

    const QPointF point = w.spanSeries->points().back();
    emit w.spanSeries->hovered(point, true);
    ASSERT_TRUE(QToolTip::isVisible());
    // Today's medians across all paces are 3 questions, 2000 ms (from 1500, 2100, 2000) and tempo
    // 80.
    EXPECT_EQ(QToolTip::text(),
              QStringLiteral("4 Mar: 3.0 questions · 2.0 s at 80/min (3 probes)"));
    emit w.spanSeries->hovered(point, false);

    w.paceBox->setCurrentIndex(2); // Steady
    // Steady alone leaves today with 2 and 3, whose median is 2.5.
    EXPECT_EQ(ys(w.spanSeries), (std::vector<double>{2, 2.5}));
    w.paceBox->setCurrentIndex(1); // Adaptive runs make no probes
    EXPECT_EQ(w.spanSeries->count(), 0);
    EXPECT_TRUE(w.spanEmptyLabel->isVisible());
}

// At its first size the four charts stand side by side, none over another
// or cut by the window, with the pace box beside the range box; the span
// chart's note lies inside its chart with room for all of its lines.
TEST_F(ProgressWindowTest, TheFourChartsAndThePaceBoxFitTheWindow)
{
    ProgressWindow& w = open();
    const auto inWindow = [&](const QWidget* widget) {
        // A widget's rectangle in the window's coordinates, so that widgets with different parents
        // compare.
        return QRect(widget->mapTo(&w, QPoint(0, 0)), widget->size());
    };
    const QRect whole = w.rect();
    const std::vector<QWidget*> charts{w.accuracyView, w.timeView, w.questionsView, w.spanView};
    for (std::size_t i = 0; i < charts.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect chart = inWindow(charts[i]);
        EXPECT_TRUE(whole.contains(chart));
        EXPECT_GE(chart.width(), charts[i]->minimumWidth());
        EXPECT_GE(chart.height(), charts[i]->minimumHeight());
        if (i > 0) {
            const QRect before = inWindow(charts[i - 1]);
            EXPECT_GT(chart.left(), before.right()) << "to the right of the one before";
            EXPECT_EQ(chart.top(), before.top());
        }
    }
    // The heat map sits below the row of charts.
    EXPECT_LT(inWindow(w.questionsView).bottom(), inWindow(w.heatMap).top());

    const QRect pace = inWindow(w.paceBox);
    const QRect range = inWindow(w.rangeBox);
    EXPECT_TRUE(whole.contains(pace));
    EXPECT_LT(pace.right(), range.left());
    EXPECT_EQ(pace.center().y(), range.center().y());
    EXPECT_GE(pace.width(), w.paceBox->sizeHint().width()) << "its longest item whole";
    EXPECT_LT(inWindow(w.scopeLabel).right(), pace.left());

    // The note on the span chart lies on its plot, clear of the axes' labels.
    ASSERT_TRUE(w.spanEmptyLabel->isVisible());
    const QRect note = w.spanEmptyLabel->geometry();
    // The plot area is given in scene coordinates and mapped into the view's coordinates, where
    // the label's geometry is.
    const QRect plot = w.spanView->mapFromScene(w.spanView->chart()->plotArea()).boundingRect();
    EXPECT_TRUE(plot.contains(note));
    // The label is at least as tall as its wrapped text needs at its width.
    EXPECT_GE(note.height(), w.spanEmptyLabel->heightForWidth(note.width()));
    EXPECT_GT(note.width(), 150) << "a few lines, not a column of words";
}

} // namespace
} // namespace shell
