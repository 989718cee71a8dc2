#include "history/Progress.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>

namespace history {

int daysOf(ProgressRange range)
{
    switch (range) {
    case ProgressRange::Days7:
        return 7;
    case ProgressRange::Days30:
        return 30;
    case ProgressRange::Days365:
        return 365;
    case ProgressRange::All:
        break;
    }
    return 0;
}

namespace {

// The k-th smallest of `values` (0-based), and the one below it when
// `below` (else the same), by nth_element.
std::pair<double, double> selected(std::vector<std::int32_t>& values, std::size_t k, bool below)
{
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(k);
    std::nth_element(values.begin(), at, values.end());
    const double upper = *at;
    return {below ? *std::max_element(values.begin(), at) : upper, upper};
}

} // namespace

double medianOf(std::vector<std::int32_t>& values)
{
    if (values.empty())
        return -1;
    const std::size_t n = values.size();
    const std::size_t k = n / 2;
    const bool even = n % 2 == 0;
    constexpr std::size_t Few = 256;
    if (n <= Few) {
        const auto [lower, upper] = selected(values, k, even);
        return (lower + upper) / 2;
    }
    // Many times (a year of them in one cell): counted by 256 ms first, and
    // only those in the bins of the middle ones selected among. Two plain
    // passes cost a fraction of nth_element over them all. The bins keep
    // the values' order (below 0 and from 65.5 s on share the end bins).
    constexpr int Bins = 256;
    const auto bin = [](std::int32_t v) { return std::clamp(v >> 8, 0, Bins - 1); };
    std::array<std::size_t, Bins> counts{};
    for (const std::int32_t v : values)
        ++counts[static_cast<std::size_t>(bin(v))];
    const std::size_t lowRank = even ? k - 1 : k;
    std::size_t before = 0; // values in the bins below `from`
    int from = 0;
    while (before + counts[static_cast<std::size_t>(from)] <= lowRank)
        before += counts[static_cast<std::size_t>(from++)];
    std::size_t through = before;
    int to = from;
    while (through + counts[static_cast<std::size_t>(to)] <= k)
        through += counts[static_cast<std::size_t>(to++)];
    std::vector<std::int32_t> middle;
    middle.reserve(through + counts[static_cast<std::size_t>(to)] - before);
    for (const std::int32_t v : values)
        if (const int b = bin(v); b >= from && b <= to)
            middle.push_back(v);
    const auto [lower, upper] = selected(middle, k - before, even);
    return (lower + upper) / 2;
}

void Gathering::add(const ProgressAnswer& a)
{
    ++figures.asked;
    if (a.outcome == Outcome::Right)
        ++figures.right;
    if (a.outcome != Outcome::Unanswered && a.responseMs >= 0)
        times.push_back(a.responseMs);
}

Figures Gathering::done()
{
    figures.timed = static_cast<int>(times.size());
    const std::size_t half = times.size() / 2;
    if (!inOrder || times.empty())
        figures.medianMs = medianOf(times);
    else if (times.size() % 2 == 1)
        figures.medianMs = times[half];
    else
        figures.medianMs = (static_cast<double>(times[half - 1]) + times[half]) / 2;
    return figures;
}

std::map<int, Figures> Tally::Cells::done()
{
    std::map<int, Figures> figures;
    for (std::size_t cell = 0; cell < inPlace_.size(); ++cell)
        if (inPlace_[cell].figures.asked > 0)
            figures.emplace_hint(figures.end(), static_cast<int>(cell), inPlace_[cell].done());
    for (auto& [at, cell] : elsewhere_)
        figures.emplace(at, cell.done());
    return figures;
}

Tally::Tally(const std::string& exercise)
    : asks_(exercise == "major-scales" || exercise == "minor-scales" ? Asks::Scales
            : exercise == "intervals"                                ? Asks::Intervals
            : exercise == "chords" || exercise == "progressions"     ? Asks::Chords
                                                                     : Asks::Mixed)
{
}

Gathering& Tally::dayOf(const ProgressAnswer& a)
{
    // Answers come oldest first, so a day's are together.
    const std::int64_t day = localDayOf(a.whenMs);
    if (days_.empty() || days_.back().first != day)
        days_.emplace_back(day, Gathering{});
    return days_.back().second;
}

void Tally::add(const ProgressAnswer& a)
{
    Gathering& day = dayOf(a);
    day.add(a);
    day.inOrder = false;
    addToCells(a);
}

void Tally::addInTimeOrder(const std::vector<ProgressAnswer>& answers)
{
    if (answers.empty())
        return;
    const bool newDay = days_.empty() || days_.back().first != localDayOf(answers[0].whenMs);
    Gathering& day = dayOf(answers[0]);
    if (newDay)
        day.inOrder = true;
    const auto before = static_cast<std::ptrdiff_t>(day.times.size());
    for (const ProgressAnswer& a : answers) {
        day.add(a);
        addToCells(a);
    }
    // Another summary of the same day (another pace) merged into its order.
    if (day.inOrder)
        std::inplace_merge(day.times.begin(), day.times.begin() + before, day.times.end());
}

void Tally::addToCells(const ProgressAnswer& a)
{
    // A scale asks notes: on both staves each question is the same note in
    // two octaves, and each of them is a note of the heat map.
    if (asks_ == Asks::Scales) {
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, a.pitchCount)),
                                             ProgressAnswer::MaxPitches);
        for (std::size_t i = 0; i < n; ++i)
            pitches_.at(a.pitches[i]).add(a);
        return;
    }
    // What a question asked: a note, or by its kind an interval or a chord.
    // The interval and chord exercises ask only their own; the mixed one
    // tells an interval (two notes) from a chord by its size.
    if (a.kind <= 0) {
        if (a.pitch >= 0)
            pitches_.at(a.pitch).add(a);
    } else if (asks_ == Asks::Intervals || (asks_ == Asks::Mixed && a.pitchCount == 2)) {
        intervals_.at(a.kind).add(a);
    } else {
        chords_.at(a.kind).add(a);
    }
}

void Tally::finish(ProgressFigures& figures)
{
    // The total's times are the days' together: gathered once, at the end.
    Gathering total;
    std::size_t timed = 0;
    for (const auto& [day, gathering] : days_)
        timed += gathering.times.size();
    total.times.reserve(timed);
    for (const auto& [day, gathering] : days_) {
        total.figures.asked += gathering.figures.asked;
        total.figures.right += gathering.figures.right;
        total.times.insert(total.times.end(), gathering.times.begin(), gathering.times.end());
    }
    figures.total = total.done();
    figures.days.clear();
    for (auto& [day, gathering] : days_)
        figures.days.push_back({day, gathering.done()});
    figures.pitches = pitches_.done();
    figures.intervals = intervals_.done();
    figures.chords = chords_.done();
}

void tally(const std::vector<ProgressAnswer>& answers, const std::string& exercise,
           ProgressFigures& figures)
{
    Tally t(exercise);
    for (const ProgressAnswer& a : answers)
        t.add(a);
    t.finish(figures);
}

AnswerFilter rangeFilter(const ProgressScope& scope, std::int64_t fromMs, std::int64_t toMs)
{
    AnswerFilter filter;
    filter.fromMs = fromMs;
    filter.toMs = toMs;
    filter.exercise = scope.exercise;
    filter.key = scope.key;
    filter.staff = scope.staff;
    filter.pace = scope.pace;
    return filter;
}

std::vector<SpanDay> spanDaysOf(const std::vector<SpanRow>& spans)
{
    std::vector<SpanDay> days;
    std::vector<std::int32_t> questions, ms, tempo;
    const auto close = [&] {
        if (days.empty())
            return;
        days.back().probes = static_cast<int>(questions.size());
        days.back().medianQuestions = medianOf(questions);
        days.back().medianMs = medianOf(ms);
        days.back().medianTempo = medianOf(tempo);
        questions.clear();
        ms.clear();
        tempo.clear();
    };
    for (const SpanRow& probe : spans) {
        const std::int64_t day = localDayOf(probe.whenMs);
        if (days.empty() || days.back().day != day) {
            close();
            days.push_back({.day = day});
        }
        questions.push_back(probe.questions);
        ms.push_back(probe.spanMs);
        tempo.push_back(probe.tempo);
    }
    close();
    return days;
}

namespace {

// Consecutive practice days ending today, or yesterday while today has
// nothing yet, from the day of the latest answer up to the end of a day.
template <class LatestDayUpTo> int streakBack(std::int64_t today, LatestDayUpTo latestDayUpTo)
{
    std::int64_t expected = today;
    int streak = 0;
    while (true) {
        const std::optional<std::int64_t> day = latestDayUpTo(expected);
        if (!day)
            return streak;
        if (*day == expected) {
            ++streak;
            --expected;
        } else if (streak == 0 && expected == today && *day == today - 1) {
            // Nothing yet today: the streak up to yesterday still stands.
            ++streak;
            expected = today - 2;
        } else {
            return streak;
        }
    }
}

// The scope's latest practice day up to `day`: the day summaries' key finds
// it at once, so a long streak costs a query a day, not a scan.
std::optional<std::int64_t> latestStoredDay(const HistoryStore& store, const ProgressScope& scope,
                                            std::int64_t day)
{
    return store.latestDay(
        rangeFilter(scope, std::numeric_limits<std::int64_t>::min(), startOfDayMs(day + 1) - 1));
}

} // namespace

int currentStreak(const HistoryStore& store, const ProgressScope& scope, std::int64_t nowMs)
{
    return streakBack(localDayOf(nowMs),
                      [&](std::int64_t day) { return latestStoredDay(store, scope, day); });
}

ProgressFigures progressOf(const HistoryStore& store, const ProgressScope& scope,
                           ProgressRange range, std::int64_t nowMs)
{
    ProgressFigures figures;
    figures.lastDay = localDayOf(nowMs);
    figures.toMs = startOfDayMs(figures.lastDay + 1) - 1;
    if (range == ProgressRange::All) {
        const std::optional<std::int64_t> first = store.earliestDay(
            rangeFilter(scope, std::numeric_limits<std::int64_t>::min(), figures.toMs));
        figures.firstDay = first ? std::min(*first, figures.lastDay) : figures.lastDay;
    } else {
        figures.firstDay = figures.lastDay - daysOf(range) + 1;
    }
    figures.fromMs = startOfDayMs(figures.firstDay);
    // Tallied a day at a time as the summaries are read: a year of answers
    // is never held. With every pace together a day comes as one summary
    // per pace, one after the other, and the tally takes them as one day.
    Tally t(scope.exercise);
    store.visitDaySummaries(rangeFilter(scope, figures.fromMs, figures.toMs),
                            [&](std::int64_t, const std::vector<ProgressAnswer>& answers) {
                                t.addInTimeOrder(answers);
                            });
    t.finish(figures);
    figures.spanDays = spanDaysOf(store.spans(rangeFilter(scope, figures.fromMs, figures.toMs)));
    // The tallied days are every practice day of the range: the streak asks
    // the store only for days before it.
    const std::vector<DayFigures>& days = figures.days;
    figures.streakDays = streakBack(figures.lastDay, [&](std::int64_t day) {
        if (day >= figures.firstDay) {
            const auto after =
                std::upper_bound(days.begin(), days.end(), day,
                                 [](std::int64_t d, const DayFigures& f) { return d < f.day; });
            if (after != days.begin())
                return std::optional<std::int64_t>(std::prev(after)->day);
            day = figures.firstDay - 1;
        }
        return latestStoredDay(store, scope, day);
    });
    return figures;
}

} // namespace history
