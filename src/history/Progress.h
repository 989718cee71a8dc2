#pragma once

// The figures of the progress views for one exercise, key and staff over a
// range of local days ending today: answers per day, accuracy and median
// response time per day, the current streak of practice days, and the heat
// map (per pitch of single-note questions, per interval and chord kind).

#include "history/History.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace history {

enum class ProgressRange { Days7, Days30, Days365, All };
// 7, 30, 365; 0 for All.
int daysOf(ProgressRange range);

struct ProgressScope {
    std::string exercise; // app::exerciseId: "notes-in-key", "chords", ...
    std::int32_t key = 0;
    std::string staff; // "treble", "bass", "both"
    // "adaptive", "steady", "wait": the answers and probes of that pace
    // alone; nothing: of every pace together.
    std::optional<std::string> pace{};
};

// The answers of one day, pitch or kind. Unanswered questions count as
// asked, never as right, and have no time.
struct Figures {
    int asked = 0;
    int right = 0;
    int timed = 0;        // the answered ones, whose times make the median
    double medianMs = -1; // -1 when none was timed

    // right / asked, 0..1; 0 when nothing was asked.
    double accuracy() const { return asked > 0 ? static_cast<double>(right) / asked : 0.0; }
    bool hasMedian() const { return timed > 0; }

    friend bool operator==(const Figures&, const Figures&) = default;
};

struct DayFigures {
    std::int64_t day = 0; // localDayOf
    Figures figures;

    friend bool operator==(const DayFigures&, const DayFigures&) = default;
};

// The read-ahead probes of one day: how many, and the medians of how many
// questions ahead the player read, how long ahead that was, and the tempo.
struct SpanDay {
    std::int64_t day = 0; // localDayOf
    int probes = 0;
    double medianQuestions = 0;
    double medianMs = 0;
    double medianTempo = 0;

    friend bool operator==(const SpanDay&, const SpanDay&) = default;
};

struct ProgressFigures {
    // The range shown, both days included, and the same in stored time.
    std::int64_t firstDay = 0;
    std::int64_t lastDay = 0;
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    Figures total;
    // Only days with at least one question, oldest first.
    std::vector<DayFigures> days;
    // Only days with at least one read-ahead probe, oldest first.
    std::vector<SpanDay> spanDays;
    // By pitch (questions of one note), by interval kind, by chord kind.
    std::map<int, Figures> pitches;
    std::map<int, Figures> intervals;
    std::map<int, Figures> chords;
    // Consecutive practice days ending today, or ending yesterday while
    // today has nothing yet: a streak is not lost before the day is over.
    // Counted over the whole history of the scope, whatever the range.
    int streakDays = 0;
};

// The middle of `values` (the mean of the two middle ones for an even
// count); -1 for none. May reorder `values`.
double medianOf(std::vector<std::int32_t>& values);

// Response times gathered for one cell before its median is taken.
struct Gathering {
    Figures figures;
    std::vector<std::int32_t> times;
    bool inOrder = false; // `times` ascending: the median is the middle

    void add(const ProgressAnswer& a);
    Figures done();
};

// Days, totals and heat-map cells of answers (all of one exercise) handed
// over one at a time, oldest first.
class Tally {
public:
    explicit Tally(const std::string& exercise);
    void add(const ProgressAnswer& a);
    // Answers of one day in order of response time, as a day summary holds
    // them (after the days before it). The day's median is then read off.
    void addInTimeOrder(const std::vector<ProgressAnswer>& answers);
    // Into `figures`; the range and the streak are left as they are.
    void finish(ProgressFigures& figures);

private:
    // What the exercise asks, told once rather than by its name at every
    // answer.
    enum class Asks : std::uint8_t { Scales, Intervals, Chords, Mixed };
    Asks asks_;

    // The answer's day, begun when it is a new one.
    Gathering& dayOf(const ProgressAnswer& a);
    // The heat-map cells of the answer.
    void addToCells(const ProgressAnswer& a);
    std::vector<std::pair<std::int64_t, Gathering>> days_;
    // Cells by pitch or kind; the usual ones in place, any other in a map.
    class Cells {
    public:
        Gathering& at(int cell)
        {
            if (cell >= 0 && cell < InPlace)
                return inPlace_[static_cast<std::size_t>(cell)];
            return elsewhere_[cell];
        }
        std::map<int, Figures> done();

    private:
        static constexpr int InPlace = 128;
        std::array<Gathering, InPlace> inPlace_{};
        std::map<int, Gathering> elsewhere_;
    };

    Cells pitches_;
    Cells intervals_;
    Cells chords_;
};

// Days, totals and heat-map cells of `answers` (all of one exercise). The
// range and the streak are left as they are.
void tally(const std::vector<ProgressAnswer>& answers, const std::string& exercise,
           ProgressFigures& figures);

// The streak of practice days of `scope` as of `nowMs`.
int currentStreak(const HistoryStore& store, const ProgressScope& scope, std::int64_t nowMs);

// The probes of `spans` (all of one scope, oldest first) by day.
std::vector<SpanDay> spanDaysOf(const std::vector<SpanRow>& spans);

// Everything the progress window shows for `scope` over `range` ending on
// the day of `nowMs` (All: from the scope's first answer). Read from the
// day summaries, not the answers.
ProgressFigures progressOf(const HistoryStore& store, const ProgressScope& scope,
                           ProgressRange range, std::int64_t nowMs);

// The stored answers of `scope` the same range covers.
AnswerFilter rangeFilter(const ProgressScope& scope, std::int64_t fromMs, std::int64_t toMs);

} // namespace history
