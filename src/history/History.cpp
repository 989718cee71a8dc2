#include "history/History.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <compare>
#include <cstdio>
#include <limits>
#include <map>
#include <ostream>
#include <system_error>
#include <utility>

namespace history {

namespace {

bool summariseNewAnswers(sqlite3* db);

// Each step brings a database from the version before it to its own: its SQL,
// then, for a step that must compute what it stores, a function of ours.
struct Migration {
    const char* sql;
    bool (*then)(sqlite3*) = nullptr;
};

constexpr Migration Migrations[SchemaVersion] = {
    // 1
    {"CREATE TABLE answers ("
     " id INTEGER PRIMARY KEY,"
     " when_ms INTEGER NOT NULL,"
     " exercise TEXT NOT NULL,"
     " key INTEGER NOT NULL,"
     " staff TEXT NOT NULL,"
     " question_pitches TEXT NOT NULL,"
     " question_kind INTEGER NOT NULL,"
     " question_inversion INTEGER NOT NULL,"
     " answer_pitches TEXT NOT NULL,"
     " outcome INTEGER NOT NULL,"
     " response_ms INTEGER NOT NULL,"
     " input INTEGER NOT NULL,"
     " port TEXT NOT NULL)"},
    // 2
    {"CREATE INDEX answers_by_practice ON answers (exercise, key, staff, when_ms)"},
    // 3: the same order holding what the progress views read, so that they
    // never visit the table; it serves every query the old index did.
    {"CREATE INDEX answers_for_progress ON answers"
     " (exercise, key, staff, when_ms, question_kind, outcome, response_ms, question_pitches);"
     "DROP INDEX answers_by_practice"},
    // 4: a question left unanswered was answered by nothing.
    {"UPDATE answers SET input = 0, port = '' WHERE outcome = 3"},
    // 5: the pace and tempo of every answer (what came before was adaptive);
    // the read-ahead probes; and a summary per scope, pace and day, made
    // here of the answers already stored and kept up at every flush after.
    {"ALTER TABLE answers ADD COLUMN pace TEXT NOT NULL DEFAULT 'adaptive';"
     "ALTER TABLE answers ADD COLUMN tempo INTEGER NOT NULL DEFAULT 0;"
     "CREATE TABLE spans ("
     " id INTEGER PRIMARY KEY,"
     " when_ms INTEGER NOT NULL,"
     " exercise TEXT NOT NULL,"
     " key INTEGER NOT NULL,"
     " staff TEXT NOT NULL,"
     " pace TEXT NOT NULL,"
     " tempo INTEGER NOT NULL,"
     " questions INTEGER NOT NULL,"
     " span_ms INTEGER NOT NULL);"
     // Holding every column: a scope's probes are read without the table.
     "CREATE INDEX spans_by_practice ON spans"
     " (exercise, key, staff, when_ms, pace, tempo, questions, span_ms);"
     // What the progress views read instead of the answers. A row holds
     // every answer of its day, scope and pace in a compact form (see
     // SummaryAnswers), not counts and medians: the median of a range or
     // of a heat-map cell over it is not found from the medians of its
     // days, and the answers themselves are what a year of them is tallied
     // from in a few milliseconds, with the figures exactly those the
     // answers table gives.
     "CREATE TABLE day_summaries ("
     " exercise TEXT NOT NULL,"
     " key INTEGER NOT NULL,"
     " staff TEXT NOT NULL,"
     " day INTEGER NOT NULL,"
     " pace TEXT NOT NULL,"
     " asked INTEGER NOT NULL,"
     " answers BLOB NOT NULL,"
     " PRIMARY KEY (exercise, key, staff, day, pace)) WITHOUT ROWID;"
     // The id of the last answer in the summaries. An earlier version
     // given this file afterwards adds answers and no summary; the next
     // flush, or the next opening, adds them.
     "CREATE TABLE summarised (upto_id INTEGER NOT NULL);"
     "INSERT INTO summarised VALUES (0)",
     &summariseNewAnswers},
};

// A prepared statement, finalized on every way out.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        result_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return result_ == SQLITE_OK && s_ != nullptr; }
    sqlite3_stmt* get() const { return s_; }
    // Column `column` of the current row as text; empty for NULL.
    std::string text(int column) const
    {
        const unsigned char* t = sqlite3_column_text(s_, column);
        return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    }

private:
    sqlite3_stmt* s_ = nullptr;
    int result_ = SQLITE_ERROR;
};

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Leaves the write-ahead log an older version kept, checkpointing it into
// the file, and syncs every commit before it returns. While another program
// holds the file open in its log, the log stays until the next opening.
bool setJournal(sqlite3* db)
{
    Statement mode(db, "PRAGMA journal_mode=DELETE");
    if (!mode.ok() || sqlite3_step(mode.get()) != SQLITE_ROW)
        return false;
    return exec(db, "PRAGMA synchronous=FULL");
}

int userVersion(sqlite3* db)
{
    Statement s(db, "PRAGMA user_version");
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int(s.get(), 0);
}

bool isDamage(int code)
{
    code &= 0xFF;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

struct Check {
    bool ok = false;
    bool damaged = false; // as opposed to unreachable (a read-only folder)
    std::string text;
};

// A quick check of the whole file: what it found, or why it could not look.
Check quickCheck(sqlite3* db)
{
    Statement s(db, "PRAGMA quick_check");
    const int step = s.ok() ? sqlite3_step(s.get()) : sqlite3_errcode(db);
    if (step != SQLITE_ROW)
        return {false, isDamage(sqlite3_extended_errcode(db)), sqlite3_errmsg(db)};
    const std::string found = s.text(0);
    return {found == "ok", found != "ok", found};
}

std::filesystem::path moveAsideFile(const std::filesystem::path& file, const std::string& today)
{
    const std::string name = file.filename().string() + ".damaged-" + today;
    for (int n = 1; n <= 9999; ++n) {
        const std::filesystem::path to =
            file.parent_path() / (n == 1 ? name : name + "-" + std::to_string(n));
        std::error_code error;
        if (std::filesystem::symlink_status(to, error).type() !=
            std::filesystem::file_type::not_found)
            continue;
        std::filesystem::rename(file, to, error);
        if (error)
            return {};
        // The write-ahead log and its index belong to the damaged file.
        for (const char* part : {"-wal", "-shm"}) {
            std::filesystem::path side = file;
            side += part;
            std::filesystem::path sideTo = to;
            sideTo += part;
            if (std::filesystem::exists(side, error))
                std::filesystem::rename(side, sideTo, error);
        }
        return to;
    }
    return {};
}

// The WHERE clause of `filter`; bindFilter() gives its values.
std::string whereOf(const AnswerFilter& filter)
{
    std::string sql = " WHERE when_ms BETWEEN ?1 AND ?2";
    if (filter.exercise)
        sql += " AND exercise = ?3";
    if (filter.key)
        sql += " AND key = ?4";
    if (filter.staff)
        sql += " AND staff = ?5";
    if (filter.pace)
        sql += " AND pace = ?6";
    return sql;
}

void bindFilter(sqlite3_stmt* s, const AnswerFilter& filter)
{
    sqlite3_bind_int64(s, 1, filter.fromMs);
    sqlite3_bind_int64(s, 2, filter.toMs);
    if (filter.exercise)
        sqlite3_bind_text(s, 3, filter.exercise->c_str(), -1, SQLITE_TRANSIENT);
    if (filter.key)
        sqlite3_bind_int(s, 4, *filter.key);
    if (filter.staff)
        sqlite3_bind_text(s, 5, filter.staff->c_str(), -1, SQLITE_TRANSIENT);
    if (filter.pace)
        sqlite3_bind_text(s, 6, filter.pace->c_str(), -1, SQLITE_TRANSIENT);
}

// The compact form of an answer in a day summary: the outcome, the
// response time, the kind and the number of pitches as varints (the time
// and the kind zigzagged, so that -1 takes one byte), then the first
// ProgressAnswer::MaxPitches pitches, a byte each. Six to nine bytes an
// answer, against some sixty in the answers table and its index.
void appendVarint(std::string& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

std::uint64_t zigzag(std::int64_t value)
{
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value)
{
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

void appendAnswer(std::string& out, const ProgressAnswer& a)
{
    appendVarint(out, static_cast<std::uint8_t>(a.outcome));
    appendVarint(out, zigzag(a.responseMs));
    appendVarint(out, zigzag(a.kind));
    appendVarint(out, static_cast<std::uint64_t>(a.pitchCount));
    const auto n =
        std::min<std::size_t>(static_cast<std::size_t>(a.pitchCount), ProgressAnswer::MaxPitches);
    for (std::size_t i = 0; i < n; ++i)
        out += static_cast<char>(a.pitches[i]);
}

class SummaryReader {
public:
    SummaryReader(const void* bytes, int size)
        : at_(static_cast<const unsigned char*>(bytes)),
          end_(at_ + (bytes != nullptr && size > 0 ? size : 0))
    {
    }
    // The next answer into `a` (whenMs left as it is); false at the end or
    // at bytes no version wrote.
    bool next(ProgressAnswer& a)
    {
        std::uint64_t outcome = 0, time = 0, kind = 0, count = 0;
        if (!varint(outcome) || !varint(time) || !varint(kind) || !varint(count) ||
            count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        const auto n =
            std::min<std::size_t>(static_cast<std::size_t>(count), ProgressAnswer::MaxPitches);
        if (static_cast<std::size_t>(end_ - at_) < n)
            return false;
        a.outcome = static_cast<Outcome>(outcome);
        a.responseMs = static_cast<std::int32_t>(unzigzag(time));
        a.kind = static_cast<std::int32_t>(unzigzag(kind));
        a.pitchCount = static_cast<std::int32_t>(count);
        a.pitches = {};
        for (std::size_t i = 0; i < n; ++i)
            a.pitches[i] = static_cast<std::int8_t>(*at_++);
        a.pitch = count == 1 ? a.pitches[0] : -1;
        return true;
    }

private:
    bool varint(std::uint64_t& value)
    {
        // Most are a byte (outcomes, kinds, counts) or two (times).
        if (at_ < end_ && *at_ < 0x80) {
            value = *at_++;
            return true;
        }
        if (end_ - at_ >= 2 && at_[1] < 0x80) {
            value = static_cast<std::uint64_t>(at_[0] & 0x7F) | static_cast<std::uint64_t>(at_[1])
                                                                    << 7;
            at_ += 2;
            return true;
        }
        value = 0;
        for (int shift = 0; shift < 64 && at_ < end_; shift += 7) {
            const unsigned char byte = *at_++;
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    }

    const unsigned char* at_;
    const unsigned char* end_;
};

// An answer's question as the progress views read it. A list with a pitch
// outside MIDI's is read as no pitch at all, as the answers table's text is.
ProgressAnswer progressAnswerOf(const std::vector<int>& pitches, std::int32_t kind, Outcome outcome,
                                std::int32_t responseMs)
{
    ProgressAnswer a;
    a.kind = kind;
    a.outcome = outcome;
    a.responseMs = responseMs;
    if (std::all_of(pitches.begin(), pitches.end(), [](int p) { return p >= 0 && p <= 127; })) {
        a.pitchCount = static_cast<std::int32_t>(pitches.size());
        for (std::size_t i = 0; i < pitches.size() && i < ProgressAnswer::MaxPitches; ++i)
            a.pitches[i] = static_cast<std::int8_t>(pitches[i]);
        a.pitch = pitches.size() == 1 ? pitches[0] : -1;
    }
    return a;
}

struct SummaryKey {
    std::string exercise;
    std::int32_t key = 0;
    std::string staff;
    std::int64_t day = 0;
    std::string pace;
    auto operator<=>(const SummaryKey&) const = default;
};

// Answers gathered by day summary, then added to what the file holds.
class DaySummaries {
public:
    void add(SummaryKey key, const ProgressAnswer& a) { groups_[std::move(key)].push_back(a); }

    // In the caller's transaction. A summary's answers are kept in order of
    // response time, so that the median of a day is read off, not searched
    // for, whenever the day's figures are shown.
    bool write(sqlite3* db) const
    {
        Statement read(db, "SELECT answers FROM day_summaries WHERE exercise = ?1"
                           " AND key = ?2 AND staff = ?3 AND day = ?4 AND pace = ?5");
        Statement put(db, "INSERT OR REPLACE INTO day_summaries"
                          " (exercise, key, staff, day, pace, asked, answers)"
                          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        if (!read.ok() || !put.ok())
            return false;
        std::vector<ProgressAnswer> answers;
        std::string bytes;
        for (const auto& [key, group] : groups_) {
            for (sqlite3_stmt* s : {read.get(), put.get()}) {
                sqlite3_bind_text(s, 1, key.exercise.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(s, 2, key.key);
                sqlite3_bind_text(s, 3, key.staff.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int64(s, 4, key.day);
                sqlite3_bind_text(s, 5, key.pace.c_str(), -1, SQLITE_STATIC);
            }
            answers.clear();
            const int found = sqlite3_step(read.get());
            if (found == SQLITE_ROW) {
                SummaryReader held(sqlite3_column_blob(read.get(), 0),
                                   sqlite3_column_bytes(read.get(), 0));
                for (ProgressAnswer a; held.next(a);)
                    answers.push_back(a);
            } else if (found != SQLITE_DONE) {
                return false;
            }
            sqlite3_reset(read.get());
            // What is held is in order already: the new ones sorted and
            // merged in, rather than a long day sorted again at every run.
            const auto byTime = [](const ProgressAnswer& a, const ProgressAnswer& b) {
                return a.responseMs < b.responseMs;
            };
            std::vector<ProgressAnswer> added = group;
            std::stable_sort(added.begin(), added.end(), byTime);
            const auto held = static_cast<std::ptrdiff_t>(answers.size());
            answers.insert(answers.end(), added.begin(), added.end());
            std::inplace_merge(answers.begin(), answers.begin() + held, answers.end(), byTime);
            bytes.clear();
            for (const ProgressAnswer& a : answers)
                appendAnswer(bytes, a);
            sqlite3_bind_int64(put.get(), 6, static_cast<std::int64_t>(answers.size()));
            sqlite3_bind_blob(put.get(), 7, bytes.data(), static_cast<int>(bytes.size()),
                              SQLITE_STATIC);
            if (sqlite3_step(put.get()) != SQLITE_DONE)
                return false;
            sqlite3_reset(put.get());
        }
        return true;
    }

private:
    std::map<SummaryKey, std::vector<ProgressAnswer>> groups_;
};

// Adds the answers stored after the last one summarised to the day
// summaries, in the caller's transaction: at the migration to version 5
// all of them, at a flush those it wrote (and any an earlier version added).
// Read back from the answers table, so that a summary holds exactly what a
// reading of the answers would find.
bool summariseNewAnswers(sqlite3* db)
{
    Statement upto(db, "SELECT upto_id FROM summarised");
    if (!upto.ok() || sqlite3_step(upto.get()) != SQLITE_ROW)
        return false;
    std::int64_t last = sqlite3_column_int64(upto.get(), 0);
    Statement s(db, "SELECT id, exercise, key, staff, pace, when_ms, question_pitches,"
                    " question_kind, outcome, response_ms FROM answers WHERE id > ?1");
    if (!s.ok())
        return false;
    sqlite3_bind_int64(s.get(), 1, last);
    DaySummaries summaries;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(s.get())) == SQLITE_ROW) {
        last = std::max<std::int64_t>(last, sqlite3_column_int64(s.get(), 0));
        summaries.add({s.text(1), sqlite3_column_int(s.get(), 2), s.text(3),
                       localDayOf(sqlite3_column_int64(s.get(), 5)), s.text(4)},
                      progressAnswerOf(pitchListFrom(s.text(6)), sqlite3_column_int(s.get(), 7),
                                       static_cast<Outcome>(sqlite3_column_int(s.get(), 8)),
                                       sqlite3_column_int(s.get(), 9)));
    }
    if (step != SQLITE_DONE || !summaries.write(db))
        return false;
    Statement mark(db, "UPDATE summarised SET upto_id = ?1");
    if (!mark.ok())
        return false;
    sqlite3_bind_int64(mark.get(), 1, last);
    return sqlite3_step(mark.get()) == SQLITE_DONE;
}

// Whether answers were stored that the summaries do not hold yet.
bool unsummarised(sqlite3* db)
{
    Statement s(db, "SELECT (SELECT max(id) FROM answers) > (SELECT upto_id FROM summarised)");
    return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW && sqlite3_column_int(s.get(), 0) != 0;
}

} // namespace

std::string pitchListText(const std::vector<int>& pitches)
{
    std::string text;
    for (const int p : pitches) {
        if (!text.empty())
            text += ',';
        text += std::to_string(p);
    }
    return text;
}

std::vector<int> pitchListFrom(std::string_view text)
{
    std::vector<int> pitches;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        int value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (error != std::errc() || end != item.data() + item.size())
            return {};
        pitches.push_back(value);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        if (text.empty())
            return {}; // a trailing comma
    }
    return pitches;
}

const std::vector<std::string> CsvColumns = {
    "time",   "exercise", "key",         "staff", "question", "kind", "inversion",
    "answer", "outcome",  "response_ms", "input", "port",     "pace", "tempo"};

namespace {

std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Local milliseconds since 1970 as "2026-03-04 17:05:09.123".
std::string csvTime(std::int64_t ms)
{
    const std::int64_t days = (ms >= 0 ? ms : ms - 86'399'999) / 86'400'000;
    const std::int64_t inDay = ms - days * 86'400'000;
    // Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
    const std::int64_t z = days + 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t doe = z - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(inDay / 3'600'000),
                  static_cast<long long>(inDay / 60'000 % 60),
                  static_cast<long long>(inDay / 1000 % 60), static_cast<long long>(inDay % 1000));
    return text;
}

const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Right:
        return "right";
    case Outcome::Wrong:
        return "wrong";
    case Outcome::Unanswered:
        return "unanswered";
    }
    return "";
}

const char* inputName(Input input)
{
    switch (input) {
    case Input::None:
        return "none";
    case Input::Mouse:
        return "mouse";
    case Input::ComputerKeyboard:
        return "computer keyboard";
    case Input::Midi:
        return "midi";
    case Input::NoteName:
        return "note name";
    }
    return "";
}

} // namespace

void writeCsv(const std::vector<AnswerRow>& rows, std::ostream& out)
{
    const auto line = [&out](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            out << (i > 0 ? "," : "") << csvField(fields[i]);
        out << "\r\n";
    };
    line(CsvColumns);
    for (const AnswerRow& r : rows)
        line({csvTime(r.whenMs), r.exercise, std::to_string(r.key), r.staff,
              pitchListText(r.questionPitches), std::to_string(r.questionKind),
              std::to_string(r.questionInversion), pitchListText(r.answerPitches),
              outcomeName(r.outcome), std::to_string(r.responseMs), inputName(r.input), r.port,
              r.pace, std::to_string(r.tempo)});
}

HistoryStore::HistoryStore(std::filesystem::path file, HistoryNotices& notices, std::string today)
    : file_(std::move(file)),
      notices_(notices),
      today_(std::move(today))
{
    openDatabase();
}

HistoryStore::~HistoryStore()
{
    flush();
    closeDatabase();
}

void HistoryStore::tellOnce(const HistoryNotice& notice)
{
    for (const HistoryNotice& told : told_)
        if (told == notice)
            return;
    told_.push_back(notice);
    notices_.tell(notice);
}

void HistoryStore::closeDatabase()
{
    if (db_ != nullptr)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool HistoryStore::openDatabase()
{
    const std::string name(HistoryFileName);
    const auto cannotWrite = [&](const std::string& why,
                                 HistoryNotice::Kind kind = HistoryNotice::Kind::CannotWrite) {
        closeDatabase();
        tellOnce(HistoryNotice{.kind = kind, .file = name, .reason = why, .movedTo = {}});
        return false;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // One thread uses a store: SQLite need not lock for every call.
        const int opened = sqlite3_open_v2(
            file_.string().c_str(), &db_,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (opened != SQLITE_OK)
            return cannotWrite(db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(opened));
        sqlite3_busy_timeout(db_, 2000);
        const Check check = quickCheck(db_);
        if (check.damaged && attempt == 0) {
            // Damaged (or not a database at all): kept under another name,
            // never deleted, and a new history begins.
            closeDatabase();
            movedAside_ = moveAsideFile(file_, today_);
            if (movedAside_.empty())
                return cannotWrite({}, HistoryNotice::Kind::DamagedNotMovable);
            tellOnce(HistoryNotice{.kind = HistoryNotice::Kind::MovedAside,
                                   .file = name,
                                   .reason = check.text,
                                   .movedTo = movedAside_.filename().string()});
            continue;
        }
        if (!check.ok)
            return cannotWrite(check.text);
        // A rollback journal, not a write-ahead log: between two writes the
        // connection holds no lock. POSIX locks belong to the process, and
        // closing any descriptor of the file drops them all; the file dialog
        // of an export does that when it looks into this folder. A log's
        // lasting lock would be gone, and the next program to read the file
        // would take the log for abandoned and delete it while we still
        // write to it. A kill loses at most the transaction being written;
        // earlier ones stay whole.
        if (!setJournal(db_))
            return cannotWrite(sqlite3_errmsg(db_));
        // The progress views read a year of answers at a time: through the
        // file mapped in memory rather than a system call per page.
        exec(db_, "PRAGMA mmap_size=268435456");
        int version = userVersion(db_);
        if (version < 0)
            return cannotWrite(sqlite3_errmsg(db_));
        // A newer program's history is used as it is.
        while (version < SchemaVersion) {
            const bool stepped =
                exec(db_, "BEGIN IMMEDIATE") && exec(db_, Migrations[version].sql) &&
                (Migrations[version].then == nullptr || Migrations[version].then(db_)) &&
                exec(db_, ("PRAGMA user_version=" + std::to_string(version + 1)).c_str()) &&
                exec(db_, "COMMIT");
            if (!stepped) {
                const std::string why = sqlite3_errmsg(db_);
                exec(db_, "ROLLBACK");
                return cannotWrite(why);
            }
            ++version;
        }
        // Answers an earlier version added: summarised now. Should that
        // fail, the next flush tries again.
        if (unsummarised(db_) &&
            !(exec(db_, "BEGIN IMMEDIATE") && summariseNewAnswers(db_) && exec(db_, "COMMIT")))
            exec(db_, "ROLLBACK");
        return true;
    }
    return cannotWrite({}, HistoryNotice::Kind::NotBegunAnew);
}

void HistoryStore::record(AnswerRow row) { waiting_.push_back(std::move(row)); }

void HistoryStore::recordSpan(SpanRow row) { waitingSpans_.push_back(std::move(row)); }

void HistoryStore::beginRun()
{
    runFrom_ = waiting_.size();
    spansRunFrom_ = waitingSpans_.size();
}

void HistoryStore::keepRun()
{
    runFrom_.reset();
    spansRunFrom_.reset();
}

void HistoryStore::dropRun()
{
    if (!runFrom_)
        return;
    waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(*runFrom_), waiting_.end());
    waitingSpans_.erase(waitingSpans_.begin() + static_cast<std::ptrdiff_t>(*spansRunFrom_),
                        waitingSpans_.end());
    runFrom_.reset();
    spansRunFrom_.reset();
}

bool HistoryStore::flush()
{
    const std::size_t writing = unwritten();
    const std::size_t writingSpans = unwrittenSpans();
    if (writing == 0 && writingSpans == 0)
        return true;
    if (db_ == nullptr && !openDatabase())
        return false;
    const auto failed = [&] {
        const std::string why = sqlite3_errmsg(db_);
        exec(db_, "ROLLBACK");
        tellOnce(HistoryNotice{.kind = HistoryNotice::Kind::CannotWrite,
                               .file = std::string(HistoryFileName),
                               .reason = why,
                               .movedTo = {}});
        return false;
    };
    if (!exec(db_, "BEGIN IMMEDIATE"))
        return failed();
    {
        Statement insert(db_,
                         "INSERT INTO answers (when_ms, exercise, key, staff, question_pitches,"
                         " question_kind, question_inversion, answer_pitches, outcome,"
                         " response_ms, input, port, pace, tempo)"
                         " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        if (!insert.ok())
            return failed();
        for (std::size_t i = 0; i < writing; ++i) {
            const AnswerRow& r = waiting_[i];
            sqlite3_stmt* s = insert.get();
            const std::string question = pitchListText(r.questionPitches);
            const std::string answer = pitchListText(r.answerPitches);
            sqlite3_bind_int64(s, 1, r.whenMs);
            sqlite3_bind_text(s, 2, r.exercise.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 3, r.key);
            sqlite3_bind_text(s, 4, r.staff.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 5, question.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 6, r.questionKind);
            sqlite3_bind_int(s, 7, r.questionInversion);
            sqlite3_bind_text(s, 8, answer.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 9, static_cast<int>(r.outcome));
            sqlite3_bind_int(s, 10, r.responseMs);
            sqlite3_bind_int(s, 11, static_cast<int>(r.input));
            sqlite3_bind_text(s, 12, r.port.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 13, r.pace.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 14, r.tempo);
            if (sqlite3_step(s) != SQLITE_DONE)
                return failed();
            sqlite3_reset(s);
        }
        // The summaries are added to in the same transaction: a flush that
        // fails leaves neither, and the next one writes both again.
        if (!summariseNewAnswers(db_))
            return failed();
        Statement span(db_, "INSERT INTO spans (when_ms, exercise, key, staff, pace, tempo,"
                            " questions, span_ms) VALUES (?,?,?,?,?,?,?,?)");
        if (!span.ok())
            return failed();
        for (std::size_t i = 0; i < writingSpans; ++i) {
            const SpanRow& r = waitingSpans_[i];
            sqlite3_stmt* s = span.get();
            sqlite3_bind_int64(s, 1, r.whenMs);
            sqlite3_bind_text(s, 2, r.exercise.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 3, r.key);
            sqlite3_bind_text(s, 4, r.staff.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 5, r.pace.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 6, r.tempo);
            sqlite3_bind_int(s, 7, r.questions);
            sqlite3_bind_int(s, 8, r.spanMs);
            if (sqlite3_step(s) != SQLITE_DONE)
                return failed();
            sqlite3_reset(s);
        }
    }
    if (!exec(db_, "COMMIT"))
        return failed();
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(writing));
    if (runFrom_)
        *runFrom_ -= writing;
    waitingSpans_.erase(waitingSpans_.begin(),
                        waitingSpans_.begin() + static_cast<std::ptrdiff_t>(writingSpans));
    if (spansRunFrom_)
        *spansRunFrom_ -= writingSpans;
    return true;
}

std::vector<AnswerRow> HistoryStore::answers(std::int64_t fromMs, std::int64_t toMs) const
{
    AnswerFilter filter;
    filter.fromMs = fromMs;
    filter.toMs = toMs;
    return answers(filter);
}

std::vector<AnswerRow> HistoryStore::answers(const AnswerFilter& filter) const
{
    std::vector<AnswerRow> rows;
    if (db_ == nullptr)
        return rows;
    const std::string sql =
        "SELECT when_ms, exercise, key, staff, question_pitches, question_kind,"
        " question_inversion, answer_pitches, outcome, response_ms, input, port,"
        " pace, tempo FROM answers" +
        whereOf(filter) + " ORDER BY when_ms, id";
    Statement s(db_, sql.c_str());
    if (!s.ok())
        return rows;
    bindFilter(s.get(), filter);
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        AnswerRow r;
        r.whenMs = sqlite3_column_int64(s.get(), 0);
        r.exercise = s.text(1);
        r.key = sqlite3_column_int(s.get(), 2);
        r.staff = s.text(3);
        r.questionPitches = pitchListFrom(s.text(4));
        r.questionKind = sqlite3_column_int(s.get(), 5);
        r.questionInversion = sqlite3_column_int(s.get(), 6);
        r.answerPitches = pitchListFrom(s.text(7));
        r.outcome = static_cast<Outcome>(sqlite3_column_int(s.get(), 8));
        r.responseMs = sqlite3_column_int(s.get(), 9);
        r.input = static_cast<Input>(sqlite3_column_int(s.get(), 10));
        r.port = s.text(11);
        r.pace = s.text(12);
        r.tempo = sqlite3_column_int(s.get(), 13);
        rows.push_back(std::move(r));
    }
    return rows;
}

void HistoryStore::visitProgressAnswers(
    const AnswerFilter& filter, const std::function<void(const ProgressAnswer&)>& visit) const
{
    if (db_ == nullptr)
        return;
    const std::string sql = "SELECT when_ms, question_pitches, question_kind, outcome, response_ms"
                            " FROM answers" +
                            whereOf(filter) + " ORDER BY when_ms";
    Statement s(db_, sql.c_str());
    if (!s.ok())
        return;
    bindFilter(s.get(), filter);
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        ProgressAnswer r;
        r.whenMs = sqlite3_column_int64(s.get(), 0);
        // Read in place: no string is made for the pitch list.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
        const std::string_view pitches(text != nullptr ? text : "",
                                       static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 1)));
        if (!pitches.empty()) {
            r.pitchCount =
                static_cast<std::int32_t>(std::count(pitches.begin(), pitches.end(), ',')) + 1;
            const char* at = pitches.data();
            const char* const stop = pitches.data() + pitches.size();
            bool whole = true;
            for (std::size_t n = 0; at < stop && whole; ++n) {
                int pitch = 0;
                const auto [end, error] = std::from_chars(at, stop, pitch);
                whole = error == std::errc() && pitch >= 0 && pitch <= 127 &&
                        (end == stop || *end == ',');
                if (whole && n < ProgressAnswer::MaxPitches)
                    r.pitches[n] = static_cast<std::int8_t>(pitch);
                if (whole && n == 0 && r.pitchCount == 1)
                    r.pitch = pitch;
                at = end + 1;
            }
            if (!whole) { // a list no version wrote: no pitch read from it
                r.pitch = -1;
                r.pitches = {};
                r.pitchCount = 0;
            }
        }
        r.kind = sqlite3_column_int(s.get(), 2);
        r.outcome = static_cast<Outcome>(sqlite3_column_int(s.get(), 3));
        r.responseMs = sqlite3_column_int(s.get(), 4);
        visit(r);
    }
}

std::optional<std::int64_t> HistoryStore::answerTime(const AnswerFilter& filter,
                                                     const char* aggregate) const
{
    if (db_ == nullptr)
        return std::nullopt;
    const std::string sql =
        std::string("SELECT ") + aggregate + "(when_ms) FROM answers" + whereOf(filter);
    Statement s(db_, sql.c_str());
    if (!s.ok())
        return std::nullopt;
    bindFilter(s.get(), filter);
    if (sqlite3_step(s.get()) != SQLITE_ROW || sqlite3_column_type(s.get(), 0) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(s.get(), 0);
}

std::vector<SpanRow> HistoryStore::spans(const AnswerFilter& filter) const
{
    std::vector<SpanRow> rows;
    if (db_ == nullptr)
        return rows;
    const std::string sql = "SELECT when_ms, exercise, key, staff, pace, tempo, questions, span_ms"
                            " FROM spans" +
                            whereOf(filter) + " ORDER BY when_ms"; // as the index has them
    Statement s(db_, sql.c_str());
    if (!s.ok())
        return rows;
    bindFilter(s.get(), filter);
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        SpanRow r;
        r.whenMs = sqlite3_column_int64(s.get(), 0);
        r.exercise = s.text(1);
        r.key = sqlite3_column_int(s.get(), 2);
        r.staff = s.text(3);
        r.pace = s.text(4);
        r.tempo = sqlite3_column_int(s.get(), 5);
        r.questions = sqlite3_column_int(s.get(), 6);
        r.spanMs = sqlite3_column_int(s.get(), 7);
        rows.push_back(std::move(r));
    }
    return rows;
}

namespace {

// The WHERE clause of `filter` over the day summaries, with bindFilter's
// values: its times stand for their days.
std::string summaryWhereOf(const AnswerFilter& filter)
{
    std::string sql = whereOf(filter);
    sql.replace(sql.find("when_ms"), 7, "day");
    return sql;
}

void bindSummaryFilter(sqlite3_stmt* s, const AnswerFilter& filter)
{
    bindFilter(s, filter);
    sqlite3_bind_int64(s, 1, localDayOf(filter.fromMs));
    sqlite3_bind_int64(s, 2, localDayOf(filter.toMs));
}

} // namespace

void HistoryStore::visitDaySummaries(
    const AnswerFilter& filter,
    const std::function<void(std::int64_t, const std::vector<ProgressAnswer>&)>& visit) const
{
    if (db_ == nullptr)
        return;
    const std::string sql =
        "SELECT day, answers FROM day_summaries" + summaryWhereOf(filter) + " ORDER BY day";
    Statement s(db_, sql.c_str());
    if (!s.ok())
        return;
    bindSummaryFilter(s.get(), filter);
    std::vector<ProgressAnswer> answers;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        const std::int64_t day = sqlite3_column_int64(s.get(), 0);
        ProgressAnswer a;
        a.whenMs = startOfDayMs(day);
        answers.clear();
        SummaryReader read(sqlite3_column_blob(s.get(), 1), sqlite3_column_bytes(s.get(), 1));
        while (read.next(a))
            answers.push_back(a);
        visit(day, answers);
    }
}

std::optional<std::int64_t> HistoryStore::summaryDay(const AnswerFilter& filter,
                                                     const char* aggregate) const
{
    if (db_ == nullptr)
        return std::nullopt;
    const std::string sql =
        std::string("SELECT ") + aggregate + "(day) FROM day_summaries" + summaryWhereOf(filter);
    Statement s(db_, sql.c_str());
    if (!s.ok())
        return std::nullopt;
    bindSummaryFilter(s.get(), filter);
    if (sqlite3_step(s.get()) != SQLITE_ROW || sqlite3_column_type(s.get(), 0) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(s.get(), 0);
}

std::optional<std::int64_t> HistoryStore::earliestDay(const AnswerFilter& filter) const
{
    return summaryDay(filter, "min");
}

std::optional<std::int64_t> HistoryStore::latestDay(const AnswerFilter& filter) const
{
    return summaryDay(filter, "max");
}

std::optional<std::int64_t> HistoryStore::earliestAnswer(const AnswerFilter& filter) const
{
    return answerTime(filter, "min");
}

std::optional<std::int64_t> HistoryStore::latestAnswer(const AnswerFilter& filter) const
{
    return answerTime(filter, "max");
}

int HistoryStore::schemaVersion() const { return db_ != nullptr ? userVersion(db_) : 0; }

} // namespace history
