#pragma once

// The practice history: one row per scored question, kept in an SQLite
// database (history.sqlite in the working folder) beside the score file.
//
// Recording an answer only adds it to memory; flush() writes what waits in
// one transaction (the window flushes at the end of a run and at close), so
// a run never waits on the disk. Nothing here ever stops a run: a damaged
// database is moved aside and a new one started, and one that cannot be
// written (a read-only folder, a full disk) keeps the answers in memory and
// tries again at the next flush. Each such trouble is told once.
//
// Threads: one thread (the GUI thread) uses a store.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace history {

inline constexpr std::string_view HistoryFileName = "history.sqlite";

// The version the program writes; older databases are brought up to it.
//   1: the answers table.
//   2: an index by exercise, key, staff and time, for the progress views.
//   3: that index holding the columns the progress views read.
//   4: unanswered questions stored with no input (older ones said "mouse").
//   5: each answer's pace and tempo; the read-ahead probes; a summary of
//      each day's answers per scope and pace, for the progress views.
inline constexpr int SchemaVersion = 5;

enum class Outcome : std::uint8_t { Right = 1, Wrong = 2, Unanswered = 3 };
// None: the question was left unanswered.
enum class Input : std::uint8_t {
    None = 0,
    Mouse = 1,
    ComputerKeyboard = 2,
    Midi = 3,
    NoteName = 4,
};

struct AnswerRow {
    // Milliseconds since 1970-01-01 00:00 of the local wall clock (the
    // engine's clock is local time), so whenMs / 86'400'000 is the local day.
    std::int64_t whenMs = 0;
    std::string exercise; // the exercise's id: "notes-in-c", "chords", ...
    std::int32_t key = 0; // the key signature, 0..11
    std::string staff;    // "treble", "bass", "both"
    std::vector<int> questionPitches;
    std::int32_t questionKind = 0; // the interval or chord kind; 0 for a note
    std::int32_t questionInversion = 0;
    std::vector<int> answerPitches; // what was played or clicked; empty when unanswered
    Outcome outcome = Outcome::Wrong;
    std::int32_t responseMs = -1; // from the question reaching the pointer; -1 unanswered
    Input input = Input::None;
    std::string port;              // the MIDI port; empty for other inputs
    std::string pace = "adaptive"; // "adaptive", "steady", "wait"
    std::int32_t tempo = 0;        // questions per minute; 0 for adaptive

    friend bool operator==(const AnswerRow&, const AnswerRow&) = default;
};

// One read-ahead probe: how far ahead of the question being answered the
// player could still name notes, in questions and in time, at a tempo.
struct SpanRow {
    std::int64_t whenMs = 0; // as AnswerRow::whenMs
    std::string exercise;
    std::int32_t key = 0;
    std::string staff;
    std::string pace = "steady";
    std::int32_t tempo = 0; // questions per minute
    std::int32_t questions = 0;
    std::int32_t spanMs = 0;

    friend bool operator==(const SpanRow&, const SpanRow&) = default;
};

// The local day of a stored time (days since 1970-01-01). Stored times are
// local wall-clock time, so a day is a plain division, rounded down.
constexpr std::int64_t localDayOf(std::int64_t ms)
{
    // Written so that no time, the lowest one included, overflows.
    constexpr std::int64_t MsPerDay = 86'400'000;
    return ms / MsPerDay - (ms % MsPerDay < 0 ? 1 : 0);
}
constexpr std::int64_t startOfDayMs(std::int64_t day) { return day * 86'400'000; }

// "60,64,67", and back (nothing for a malformed list).
std::string pitchListText(const std::vector<int>& pitches);
std::vector<int> pitchListFrom(std::string_view text);

// The header row and one row per answer, as comma-separated values (RFC
// 4180: CRLF line ends, a field with a comma, a quote or a line break in
// double quotes, a quote doubled). Times as local "2026-03-04 17:05:09.123".
void writeCsv(const std::vector<AnswerRow>& rows, std::ostream& out);
// The columns of writeCsv, in order.
extern const std::vector<std::string> CsvColumns;

// Which stored answers a query wants; an empty field takes every value.
struct AnswerFilter {
    std::int64_t fromMs = std::numeric_limits<std::int64_t>::min();
    std::int64_t toMs = std::numeric_limits<std::int64_t>::max(); // both included
    std::optional<std::string> exercise{};
    std::optional<std::int32_t> key{};
    std::optional<std::string> staff{};
    std::optional<std::string> pace{};
};

// One stored answer as the progress views read it: only the columns they
// need, so that a year of answers is read quickly.
struct ProgressAnswer {
    std::int64_t whenMs = 0;
    std::int32_t pitch = -1;     // the pitch of a question of one note; else -1
    std::int32_t pitchCount = 0; // how many pitches the question asked
    std::int32_t kind = 0;       // the interval or chord kind; 0 for a note
    Outcome outcome = Outcome::Wrong;
    std::int32_t responseMs = -1;
    // The first pitches of the question, lowest first (a scale's note on
    // both staves is two).
    static constexpr std::size_t MaxPitches = 8;
    std::array<std::int8_t, MaxPitches> pitches{};

    friend bool operator==(const ProgressAnswer&, const ProgressAnswer&) = default;
};

// A trouble with the database file the player must hear of; the window
// words it.
struct HistoryNotice {
    enum class Kind : std::uint8_t {
        CannotWrite,       // `reason` (SQLite's words): the answers wait in memory
        DamagedNotMovable, // damaged, and it cannot be moved aside: they wait
        NotBegunAnew,      // moved aside, and a new one could not be begun: they wait
        MovedAside,        // damaged (`reason`), moved aside as `movedTo`; a new one begun
    };
    Kind kind = Kind::CannotWrite;
    std::string file; // the file's name ("history.sqlite")
    std::string reason;
    std::string movedTo; // the name it was moved aside as
    bool operator==(const HistoryNotice&) const = default;
};

class HistoryNotices {
public:
    virtual ~HistoryNotices() = default;
    virtual void tell(const HistoryNotice& notice) = 0;
};

class HistoryStore {
public:
    // Opens the database `file`, made if missing, and brings it up to
    // SchemaVersion. Never throws: troubles go to `notices`, once each.
    // `today` ("2026-03-04") names a damaged file moved aside.
    HistoryStore(std::filesystem::path file, HistoryNotices& notices, std::string today);
    // Writes what waits of ended runs, if it can; an open run is forgotten.
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Keeps one answer to write at the next flush. Memory only.
    void record(AnswerRow row);
    // Keeps one read-ahead probe to write at the next flush, held back with
    // an open run as its answers are. Memory only.
    void recordSpan(SpanRow row);
    // A run's answers are held back from flush() from beginRun() until the
    // run ends: keepRun() lets them be written with the rest, dropRun()
    // forgets them (a run stopped by Reset leaves nothing behind). A
    // beginRun() while a run is open keeps the open one first.
    void beginRun();
    void keepRun();
    void dropRun();
    bool runOpen() const { return runFrom_.has_value(); }
    // Writes every waiting answer (but an open run's) in one transaction;
    // true when none of those waits afterwards. A failure keeps them all
    // (the transaction is rolled back) for the next flush, which opens the
    // database again if it must.
    bool flush();
    // Every answer kept in memory, an open run's among them.
    std::size_t waiting() const { return waiting_.size(); }
    // The answers a flush would write: those of ended runs.
    std::size_t unwritten() const { return runFrom_ ? *runFrom_ : waiting_.size(); }
    // The same of the read-ahead probes.
    std::size_t waitingSpans() const { return waitingSpans_.size(); }
    std::size_t unwrittenSpans() const
    {
        return spansRunFrom_ ? *spansRunFrom_ : waitingSpans_.size();
    }
    bool isOpen() const { return db_ != nullptr; }

    // The stored answers from `fromMs` to `toMs` (both included), oldest
    // first; the waiting ones are not among them.
    std::vector<AnswerRow>
    answers(std::int64_t fromMs = std::numeric_limits<std::int64_t>::min(),
            std::int64_t toMs = std::numeric_limits<std::int64_t>::max()) const;
    // The stored answers `filter` wants, oldest first (the index by
    // exercise, key, staff and time serves the usual scoped query).
    std::vector<AnswerRow> answers(const AnswerFilter& filter) const;
    // The same answers with only what the progress views need, oldest
    // first, each handed to `visit` as it is read, with nothing kept.
    void visitProgressAnswers(const AnswerFilter& filter,
                              const std::function<void(const ProgressAnswer&)>& visit) const;
    // The stored read-ahead probes `filter` wants, oldest first.
    std::vector<SpanRow> spans(const AnswerFilter& filter) const;
    // The day summaries `filter` wants, oldest day first, each handed to
    // `visit` with the answers it holds in order of response time (the
    // unanswered first; their whenMs the start of the day). The filter's times are taken as whole
    // days: every day from that of fromMs to that of toMs. With no pace asked for, a day has a
    // summary for each pace it was practised at, one after the other.
    void visitDaySummaries(
        const AnswerFilter& filter,
        const std::function<void(std::int64_t day, const std::vector<ProgressAnswer>& answers)>&
            visit) const;
    // The earliest or latest day with a summary `filter` wants; nothing when
    // there is none.
    std::optional<std::int64_t> earliestDay(const AnswerFilter& filter) const;
    std::optional<std::int64_t> latestDay(const AnswerFilter& filter) const;
    // The time of the earliest or latest stored answer `filter` wants;
    // nothing when there is none. With a scope (exercise, key and staff) the
    // index finds either without reading the answers.
    std::optional<std::int64_t> earliestAnswer(const AnswerFilter& filter) const;
    std::optional<std::int64_t> latestAnswer(const AnswerFilter& filter) const;
    // The database's schema version (0 while none is open).
    int schemaVersion() const;
    // Where a damaged database went, when one was moved aside.
    const std::filesystem::path& movedAside() const { return movedAside_; }

private:
    bool openDatabase();
    void closeDatabase();
    std::optional<std::int64_t> answerTime(const AnswerFilter& filter, const char* aggregate) const;
    std::optional<std::int64_t> summaryDay(const AnswerFilter& filter, const char* aggregate) const;
    // Tells `notice` unless it was told already.
    void tellOnce(const HistoryNotice& notice);

    std::filesystem::path file_;
    HistoryNotices& notices_;
    std::string today_;
    sqlite3* db_ = nullptr;
    std::vector<AnswerRow> waiting_;
    std::optional<std::size_t> runFrom_; // where an open run's answers begin in waiting_
    std::vector<SpanRow> waitingSpans_;
    std::optional<std::size_t> spansRunFrom_; // the same in waitingSpans_
    std::vector<HistoryNotice> told_;
    std::filesystem::path movedAside_;
};

} // namespace history
