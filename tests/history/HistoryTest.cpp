/*
 * Tests for the practice-history store: answers and spans wait in memory until a flush writes
 * them, and a run of them is written only once it is kept. The History fixture gives each test a
 * temporary folder, a database path inside it, row and span builders with fixed field values, and
 * recording message boxes that count every notice shown. Other tests check that the store takes
 * over a version-one database and a write-ahead file, keeps answers through lost POSIX locks, an
 * unwritable folder, a full disk and a SIGKILL mid-commit, and moves a damaged file aside. The
 * FullDisk shim sits under SQLite as its default file system so chosen writes fail. The last tests
 * check the CSV export with a local strict parser, pitch-list text and the wording of each notice.
 */
#include "history/History.h"
#include "TempFolder.h"
#include "platform/testing/Recorders.h"
#include "shell/ErrorTexts.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace history {
namespace {

// A disk that fills up when told: every write of any SQLite file fails as
// a full disk does, until the disk has room again. Installed as SQLite's
// default file system for one test.
class FullDisk {
public:
    // Copies the current default file system, then swaps in its own open and a larger per-file
    // size. The second argument of 1 makes it the default, so any connection opened after
    // construction goes through this shim. The state is static, so only one FullDisk can be live
    // at a time.
    FullDisk()
    {
        // A null name asks SQLite for its current default file system, which becomes the one every
        // call is forwarded to.
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "full-disk";
        // SQLite allocates szOsFile bytes for each open file. The File header comes first and the
        // real file system's own file follows right behind it, which is where open points f->real.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &FullDisk::open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    // The real file system is made the default again before the shim is unregistered, so the
    // default is never left unset. Clearing full_ lets the next test start with room even if this
    // one never called makeRoom.
    ~FullDisk()
    {
        sqlite3_vfs_register(real_, 1);
        sqlite3_vfs_unregister(&vfs_);
        full_ = false;
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Only writes fail while the disk is full; reads, locks, syncs and truncation still pass
    // through, so what is already on disk can still be read.
    void fill() { full_ = true; }
    void makeRoom() { full_ = false; }

private:
    // base must stay the first member: SQLite hands back the sqlite3_file pointer it was given,
    // and the shim casts that pointer straight to File.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // Opens the real file in the space just past the File header and keeps the real file system's
    // result code, so a failed open fails here too.
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags)
    {
        File* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        const int rc = real_->xOpen(real_, name, f->real, flags, outFlags);
        // SQLite closes a file only when its methods are set.
        f->base.pMethods = f->real->pMethods != nullptr ? methods() : nullptr;
        return rc;
    }
    // The table is built once, on first use, as a function-local static. Every entry forwards to
    // the real file's own methods, and only xWrite adds behaviour. Version 3 makes SQLite use the
    // shared-memory and fetch entries, so those must forward as well.
    static const sqlite3_io_methods* methods()
    {
        static const sqlite3_io_methods m = [] {
            sqlite3_io_methods io{};
            io.iVersion = 3;
            io.xClose = [](sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); };
            io.xRead = [](sqlite3_file* f, void* to, int n, sqlite3_int64 at) {
                return realOf(f)->pMethods->xRead(realOf(f), to, n, at);
            };
            io.xWrite = [](sqlite3_file* f, const void* from, int n, sqlite3_int64 at) {
                // While full_ is set, every write through the shim fails, to the database and to
                // its journal alike, and nothing reaches the real file.
                return full_ ? SQLITE_FULL : realOf(f)->pMethods->xWrite(realOf(f), from, n, at);
            };
            io.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                return realOf(f)->pMethods->xTruncate(realOf(f), size);
            };
            io.xSync = [](sqlite3_file* f, int flags) {
                return realOf(f)->pMethods->xSync(realOf(f), flags);
            };
            io.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
                return realOf(f)->pMethods->xFileSize(realOf(f), size);
            };
            io.xLock = [](sqlite3_file* f, int l) {
                return realOf(f)->pMethods->xLock(realOf(f), l);
            };
            io.xUnlock = [](sqlite3_file* f, int l) {
                return realOf(f)->pMethods->xUnlock(realOf(f), l);
            };
            io.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
            };
            io.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
            };
            io.xSectorSize = [](sqlite3_file* f) {
                return realOf(f)->pMethods->xSectorSize(realOf(f));
            };
            io.xDeviceCharacteristics = [](sqlite3_file* f) {
                return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
            };
            io.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** to) {
                return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, to);
            };
            io.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
            };
            // xShmBarrier returns nothing, so unlike the others this lambda has nothing to return.
            io.xShmBarrier = [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); };
            io.xShmUnmap = [](sqlite3_file* f, int drop) {
                return realOf(f)->pMethods->xShmUnmap(realOf(f), drop);
            };
            io.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** to) {
                return realOf(f)->pMethods->xFetch(realOf(f), at, n, to);
            };
            io.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
                return realOf(f)->pMethods->xUnfetch(realOf(f), at, p);
            };
            return io;
        }();
        return &m;
    }

    // The members are static so the capture-free lambdas above, which SQLite stores as plain
    // function pointers, can reach them.
    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline bool full_ = false;
};

class History : public testsupport::TempFolder {
protected:
    std::filesystem::path file() const { return folder / HistoryFileName; }

    // Fields that depend on the outcome follow what an unanswered question records: no answer
    // pitches, a response time of -1, Input::None and no port. Tests compare rows read back
    // against a fresh row(...), so every field must survive the round trip.
    static AnswerRow row(std::int64_t when, Outcome outcome = Outcome::Right)
    {
        AnswerRow r;
        r.whenMs = when;
        r.exercise = "chords";
        r.key = 3;
        r.staff = "both";
        r.questionPitches = {48, 52, 55};
        r.questionKind = 2;
        r.questionInversion = 1;
        r.answerPitches =
            outcome == Outcome::Unanswered ? std::vector<int>{} : std::vector<int>{60, 64, 67};
        r.outcome = outcome;
        r.responseMs = outcome == Outcome::Unanswered ? -1 : 1234;
        r.input = outcome == Outcome::Unanswered ? Input::None : Input::Midi;
        r.port = outcome == Outcome::Unanswered ? "" : "USB Keys MIDI 1";
        r.pace = "steady";
        r.tempo = 72;
        return r;
    }

    // Only the time, question count and pace vary. Exercise, key and staff match row's, so filters
    // that pick row's answers pick these spans too.
    static SpanRow span(std::int64_t when, std::int32_t questions = 2,
                        const std::string& pace = "steady")
    {
        return {when, "chords", 3, "both", pace, 60, questions, 1900};
    }

    // How many answers the day summaries hold, as the progress views read them.
    static std::size_t summarised(const HistoryStore& store)
    {
        std::size_t answers = 0;
        // An empty filter visits every day that holds answers.
        store.visitDaySummaries({}, [&](std::int64_t, const std::vector<ProgressAnswer>& day) {
            answers += day.size();
        });
        return answers;
    }

    // Rows in the file as another connection sees them.
    int rowsOnDisk() const
    {
        // A separate read-only connection sees only committed data. The result is -1 when the file
        // cannot be opened or has no answers table, and 0 for an empty table.
        sqlite3* db = nullptr;
        int rows = -1;
        if (sqlite3_open_v2(file().string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM answers", -1, &s, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                rows = sqlite3_column_int(s, 0);
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return rows;
    }

    platform::testing::RecordingMessageBoxes messages;

    // Routes the store's notices to the recording boxes, so a test can check how many messages
    // were shown and their text.
    shell::HistoryNoticeBoxes notices{messages};
};

TEST_F(History, AnswersWaitInMemoryUntilAFlushAndComeBackWhole)
{
    {
        HistoryStore store(file(), notices, "2026-03-04");
        ASSERT_TRUE(store.isOpen());
        EXPECT_EQ(store.schemaVersion(), SchemaVersion);
        store.record(row(1000));
        store.record(row(2000, Outcome::Wrong));
        store.record(row(3000, Outcome::Unanswered));
        EXPECT_EQ(store.waiting(), 3u);
        // The table already exists at this point, which is why the count is 0 and not -1.
        EXPECT_EQ(rowsOnDisk(), 0) << "recording never touches the disk";
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(store.waiting(), 0u);
        EXPECT_EQ(rowsOnDisk(), 3);
        store.record(row(4000));
    } // the last one is written at close
    HistoryStore again(file(), notices, "2026-03-04");
    const std::vector<AnswerRow> rows = again.answers();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], row(1000));
    EXPECT_EQ(rows[1], row(2000, Outcome::Wrong));
    EXPECT_EQ(rows[2], row(3000, Outcome::Unanswered));
    // The range includes both ends: of the answers at 1000, 2000, 3000 and 4000, only 2000 and
    // 3000 fall in it.
    EXPECT_EQ(again.answers(2000, 3000).size(), 2u);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(History, AVersionOneDatabaseIsBroughtUpToDateWithItsAnswers)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().string().c_str(), &db), SQLITE_OK);
    const char* versionOne =
        "CREATE TABLE answers (id INTEGER PRIMARY KEY, when_ms INTEGER NOT NULL,"
        " exercise TEXT NOT NULL, key INTEGER NOT NULL, staff TEXT NOT NULL,"
        " question_pitches TEXT NOT NULL, question_kind INTEGER NOT NULL,"
        " question_inversion INTEGER NOT NULL, answer_pitches TEXT NOT NULL,"
        " outcome INTEGER NOT NULL, response_ms INTEGER NOT NULL, input INTEGER NOT NULL,"
        " port TEXT NOT NULL);"
        "INSERT INTO answers VALUES (1, 500, 'notes-in-c', 0, 'treble', '60', 0, 0, '62', 2,"
        " 800, 1, '');"
        // Older versions stored a question left unanswered as answered by mouse.
        "INSERT INTO answers VALUES (2, 600, 'notes-in-c', 0, 'treble', '64', 0, 0, '', 3,"
        " -1, 1, '');"
        "PRAGMA user_version=1;";
    ASSERT_EQ(sqlite3_exec(db, versionOne, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    HistoryStore store(file(), notices, "2026-03-04");
    EXPECT_EQ(store.schemaVersion(), SchemaVersion);
    const std::vector<AnswerRow> rows = store.answers();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].outcome, Outcome::Unanswered);
    EXPECT_EQ(rows[1].input, Input::None);
    EXPECT_EQ(rows[0].exercise, "notes-in-c");
    EXPECT_EQ(rows[0].questionPitches, std::vector<int>{60});
    EXPECT_EQ(rows[0].answerPitches, std::vector<int>{62});
    // The stored outcome 2 and input 1 read back as Wrong and Mouse, while the row with outcome 3
    // becomes Unanswered with no input.
    EXPECT_EQ(rows[0].outcome, Outcome::Wrong);
    EXPECT_EQ(rows[0].input, Input::Mouse);
    for (const AnswerRow& r : rows) {
        // Version one had no pace or tempo columns; migrated rows get the pace "adaptive" and a
        // tempo of 0.
        EXPECT_EQ(r.pace, "adaptive");
        EXPECT_EQ(r.tempo, 0);
    }
    EXPECT_EQ(summarised(store), 2u);
    // Version 3's index is there, and version 2's, which it replaces, gone.
    ASSERT_EQ(sqlite3_open(file().string().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT group_concat(name) FROM sqlite_master"
                                 " WHERE type='index' AND tbl_name='answers'",
                                 -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "answers_for_progress");
    sqlite3_finalize(s);
    sqlite3_close(db);
    // Answers recorded after migration are appended to the old ones: 2 migrated plus 1 new makes 3
    // rows.
    store.record(row(900));
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(rowsOnDisk(), 3);
    EXPECT_TRUE(messages.messages().empty());
}

// A run's answers wait until the run has ended: a run stopped by Reset
// leaves nothing in the file, and a flush meanwhile writes only the runs
// before it.
TEST_F(History, AnOpenRunIsWrittenOnlyOnceItEndsAndForgottenWhenDropped)
{
    HistoryStore store(file(), notices, "2026-03-04");
    // Recorded before beginRun, this answer and span belong to no open run, so a flush writes them
    // at once.
    store.record(row(100)); // an earlier run's answer, not yet written
    store.recordSpan(span(100));
    store.beginRun();
    store.record(row(200));
    store.recordSpan(span(200));
    store.record(row(300, Outcome::Unanswered));
    // waiting counts all three answers held in memory, and unwritten counts only the one outside
    // the open run.
    EXPECT_EQ(store.waiting(), 3u);
    EXPECT_EQ(store.unwritten(), 1u);
    EXPECT_EQ(store.unwrittenSpans(), 1u);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(rowsOnDisk(), 1);
    // The flush wrote the 1 answer outside the run, leaving the 2 of the open run in memory.
    EXPECT_EQ(store.waiting(), 2u) << "the open run still waits";
    EXPECT_EQ(store.waitingSpans(), 1u);
    store.dropRun();
    EXPECT_EQ(store.waiting(), 0u);
    EXPECT_EQ(store.waitingSpans(), 0u);
    EXPECT_TRUE(store.flush());

    store.beginRun();
    store.record(row(400));
    store.recordSpan(span(400));
    // keepRun closes the run so its answer and span can be written, and the run begun next holds
    // back only 500.
    store.keepRun();
    store.beginRun();
    store.record(row(500)); // the next run, abandoned at close
    store.recordSpan(span(500));
    store.flush();
    // The file now holds 100 and 400; 500 stays in memory until dropRun discards it.
    EXPECT_EQ(rowsOnDisk(), 2);
    store.dropRun();
    std::vector<std::int64_t> times;
    for (const AnswerRow& r : store.answers())
        times.push_back(r.whenMs);
    EXPECT_EQ(times, (std::vector<std::int64_t>{100, 400}));
    EXPECT_EQ(store.spans({}), (std::vector<SpanRow>{span(100), span(400)}));
    EXPECT_EQ(summarised(store), 2u);
}

// A run of nothing but probes is written as one with answers is.
TEST_F(History, ProbesAloneAreWrittenAndFilteredAsAnswersAre)
{
    {
        HistoryStore store(file(), notices, "2026-03-04");
        store.recordSpan(span(1, 2, "steady"));
        store.recordSpan(span(2, 3, "wait"));
        SpanRow other = span(3);
        other.key = 4;
        store.recordSpan(other);
        // Spans are not counted as waiting answers; waitingSpans counts them separately.
        EXPECT_EQ(store.waiting(), 0u);
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(store.waitingSpans(), 0u);
        store.recordSpan(span(4, 5)); // written at close
    }
    HistoryStore store(file(), notices, "2026-03-04");
    const auto whens = [&](const AnswerFilter& f) {
        std::vector<std::int64_t> out;
        for (const SpanRow& r : store.spans(f))
            out.push_back(r.whenMs);
        return out;
    };
    using W = std::vector<std::int64_t>;
    // The span whose key was changed to 4 still shows here, because an empty filter takes every
    // span.
    EXPECT_EQ(whens({}), (W{1, 2, 3, 4}));
    EXPECT_EQ(whens({.exercise = "chords", .key = 3, .staff = "both", .pace = "steady"}),
              (W{1, 4}));
    // Both bounds are inclusive, so of spans 2 and 3 only the one with pace "wait" matches.
    EXPECT_EQ(whens({.fromMs = 2, .toMs = 3, .pace = "wait"}), (W{2}));
    EXPECT_EQ(store.spans({.toMs = 1}), std::vector<SpanRow>{span(1, 2, "steady")});
    // Spans are kept apart from answers, so the answers table stays empty.
    EXPECT_EQ(rowsOnDisk(), 0);
}

// Earlier versions kept a write-ahead log; such a file is read whole and
// goes on with a rollback journal, which holds no lock between writes.
TEST_F(History, AFileInWriteAheadModeIsTakenOverWithItsAnswers)
{
    {
        HistoryStore store(file(), notices, "2026-03-04");
        store.record(row(100));
        store.record(row(200, Outcome::Unanswered));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().string().c_str(), &db), SQLITE_OK);
    // The journal mode is saved in the file header, so it still holds after this connection
    // closes.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const auto headerMode = [&] {
        std::ifstream in(file(), std::ios::binary);
        char header[20] = {};
        in.read(header, sizeof header);
        return static_cast<int>(header[18]); // 1 rollback journal, 2 write-ahead log
    };
    ASSERT_EQ(headerMode(), 2);

    HistoryStore store(file(), notices, "2026-03-04");
    EXPECT_EQ(store.answers().size(), 2u);
    store.record(row(300));
    EXPECT_TRUE(store.flush());
    // A flush by the new store switches the file back to a rollback journal, and header byte 18
    // reads 1 again.
    EXPECT_EQ(headerMode(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "history.sqlite-wal"));
    EXPECT_EQ(rowsOnDisk(), 3);
    EXPECT_TRUE(messages.messages().empty());
}

// POSIX locks belong to the process: closing any descriptor of the file
// drops every lock it holds, as a file dialog showing this folder does. The
// answers written afterwards must still reach the file that other
// programs (and the next start) read.
TEST_F(History, AnotherDescriptorClosedInTheProcessLosesNoAnswers)
{
    // Another program: it opens the file, counts and closes it.
    const auto countInChild = [&] {
        const std::string command =
            std::string(COUNT_ANSWERS_PROGRAM) + " '" + file().string() + "'";
        // popen runs the command through the shell, which is why the path is wrapped in single
        // quotes. A failed start or unreadable output gives -2, kept apart from the child's own
        // -1.
        FILE* out = popen(command.c_str(), "r");
        if (out == nullptr)
            return -2;
        int rows = -2;
        if (std::fscanf(out, "%d", &rows) != 1)
            rows = -2;
        pclose(out);
        return rows;
    };
    const auto deletedFilesHeld = [] {
        int deleted = 0;
        // /proc/self/fd holds one symbolic link per open descriptor of this process, pointing at
        // the file it refers to.
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            // A link that cannot be read gives an empty target, which matches neither test below
            // and so is not counted.
            const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
            if (target.find("history.sqlite") != std::string::npos &&
                target.find("(deleted)") != std::string::npos)
                ++deleted;
        }
        return deleted;
    };

    HistoryStore store(file(), notices, "2026-03-04");
    for (int i = 0; i < 3; ++i)
        store.record(row(1000 + i));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(countInChild(), 3) << "another program reads the file while we hold it";
    // Something else in the process looks at every file of the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Opening and closing each file through a fresh ifstream closes another descriptor of the
        // database, which on POSIX releases every lock the process held on that file.
        std::ifstream peek(entry.path(), std::ios::binary);
        char first[16];
        peek.read(first, sizeof first);
    }
    EXPECT_EQ(countInChild(), 3);
    for (int i = 0; i < 4; ++i)
        store.record(row(2000 + i));
    ASSERT_TRUE(store.flush());
    // Linux ends the link target of an unlinked file with "(deleted)", so such a descriptor means
    // the store is writing into a file that is no longer in the folder.
    EXPECT_EQ(deletedFilesHeld(), 0) << "answers written into a deleted file";
    // The 3 earlier answers plus the 4 just flushed make 7.
    EXPECT_EQ(countInChild(), 7);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(History, ADamagedFileIsMovedAsideAndANewHistoryBegun)
{
    {
        HistoryStore store(file(), notices, "2026-03-04");
        store.record(row(1000));
    }
    // Garbage over the first page, where SQLite's header and schema live.
    std::vector<std::uint8_t> bytes = readBytes(file());
    ASSERT_GE(bytes.size(), 512u);
    // The bytes form an arbitrary pattern over the first 512 bytes, which covers the database
    // header, so SQLite no longer reads the file as a database.
    for (std::size_t i = 0; i < 512; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    writeBytes(file(), bytes);

    HistoryStore store(file(), notices, "2026-03-04");
    ASSERT_TRUE(store.isOpen());
    // The moved-aside name is the file name followed by ".damaged-" and the date string given to
    // the constructor.
    EXPECT_EQ(store.movedAside(), folder / "history.sqlite.damaged-2026-03-04");
    // The damaged file is renamed and not rewritten, so its bytes still match the ones written
    // above.
    EXPECT_EQ(readBytes(store.movedAside()), bytes) << "kept as it was";
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_NE(messages.messages()[0].find("moved aside as history.sqlite.damaged-2026-03-04"),
              std::string::npos)
        << messages.messages()[0];
    EXPECT_TRUE(store.answers().empty());
    store.record(row(5000));
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.answers().size(), 1u);
}

TEST_F(History, AnswersThatCannotBeWrittenAreKeptAndWrittenLaterWithOneMessage)
{
    // A file where the database's folder should be: nothing can be made there.
    const std::filesystem::path blocked = folder / "blocked";
    // A regular file named blocked sits where a folder is needed, so the database can be neither
    // created nor opened under it.
    writeBytes(blocked, {1, 2, 3});
    const std::filesystem::path where = blocked / HistoryFileName;
    HistoryStore store(where, notices, "2026-03-04");
    EXPECT_FALSE(store.isOpen());
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_NE(messages.messages()[0].find("cannot be written"), std::string::npos);
    store.record(row(1000));
    // A failing flush keeps its answers, so each later flush tries them all again, and the notice
    // is not repeated.
    EXPECT_FALSE(store.flush());
    store.record(row(2000));
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(store.waiting(), 2u);
    EXPECT_EQ(messages.messages().size(), 1u) << "told once";

    // The folder comes back: the next flush writes everything kept.
    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    // Once blocked is a real folder, the same store opens the file on this flush and writes both
    // kept answers.
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.waiting(), 0u);
    EXPECT_EQ(store.answers().size(), 2u);
}

TEST_F(History, AFullDiskKeepsTheRunsAnswersWithOneMessageAndSpoilsNothingWritten)
{
    // The shim must be in place before the store opens its file, so the store's reads and writes
    // pass through it.
    FullDisk disk;
    HistoryStore store(file(), notices, "2026-03-04");
    const auto run = [&](std::int64_t from) {
        // Every third answer, at q = 0, 3, 6 and so on, is Wrong, and the rest are Right.
        for (int q = 0; q < 100; ++q)
            store.record(row(from + q, q % 3 == 0 ? Outcome::Wrong : Outcome::Right));
    };
    run(1000);
    ASSERT_TRUE(store.flush());

    disk.fill();
    run(2000);
    store.recordSpan(span(2000));
    EXPECT_FALSE(store.flush());
    run(3000);
    EXPECT_FALSE(store.flush());
    // The runs at 2000 and 3000 make 200 answers waiting. The span is not counted here.
    EXPECT_EQ(store.waiting(), 200u) << "kept for the session";
    ASSERT_EQ(messages.messages().size(), 1u) << "told once";
    EXPECT_NE(messages.messages()[0].find("cannot be written"), std::string::npos);
    // The failed commits left no trace: the file holds only the first 100 answers.
    EXPECT_EQ(rowsOnDisk(), 100) << "what was written stays, and nothing half-written shows";

    disk.makeRoom();
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.waiting(), 0u);
    const std::vector<AnswerRow> rows = store.answers();
    ASSERT_EQ(rows.size(), 300u);
    // Rows come back in time order: 100 from the first run, so index 150 is the 51st answer of the
    // run at 2000, at 2000 + 50. Since 50 % 3 is 2, it is Right and equals row(2050).
    EXPECT_EQ(rows[150].whenMs, 2050);
    EXPECT_EQ(rows[150], row(2050));
    EXPECT_EQ(messages.messages().size(), 1u);
    // The summaries and the probes were written with the answers, once.
    EXPECT_EQ(summarised(store), 300u);
    EXPECT_EQ(store.spans({}), std::vector<SpanRow>{span(2000)});

    sqlite3* db = nullptr;
    // integrity_check on a separate connection returns one row, "ok", when the file has no damage.
    ASSERT_EQ(sqlite3_open_v2(file().string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(History, AFilterTakesOnlyTheExerciseKeyStaffAndTimesItNames)
{
    HistoryStore store(file(), notices, "2026-03-04");
    const auto add = [&](std::int64_t when, const char* exercise, std::int32_t key,
                         const char* staff) {
        AnswerRow r = row(when);
        r.exercise = exercise;
        r.key = key;
        r.staff = staff;
        store.record(r);
    };
    add(1, "chords", 3, "both");
    add(2, "chords", 3, "treble");
    add(3, "chords", 4, "both");
    add(4, "notes-in-key", 3, "both");
    add(5, "chords", 3, "both");
    ASSERT_TRUE(store.flush());
    const auto whens = [&](const AnswerFilter& f) {
        std::vector<std::int64_t> out;
        for (const AnswerRow& r : store.answers(f))
            out.push_back(r.whenMs);
        return out;
    };
    using W = std::vector<std::int64_t>;
    EXPECT_EQ(whens({}), (W{1, 2, 3, 4, 5}));
    EXPECT_EQ(whens({.exercise = "chords", .key = 3, .staff = "both"}), (W{1, 5}));
    // Of the answers at 2 to 4, the one at 4 is "notes-in-key", so only 2 and 3 are left.
    EXPECT_EQ(whens({.fromMs = 2, .toMs = 4, .exercise = "chords"}), (W{2, 3}));
    // A filter naming only the key ignores exercise and staff: every answer but the one at key 4.
    EXPECT_EQ(whens({.key = 3}), (W{1, 2, 4, 5}));
    EXPECT_EQ(whens({.staff = "treble"}), (W{2}));
    // An exercise with no answers gives an empty list and is not an error.
    EXPECT_EQ(whens({.exercise = "intervals"}), W{});
}

// A process killed at random moments while it writes runs of answers: every
// run it saw written is there afterwards, whole, and the file is sound.
TEST_F(History, AKillWhileWritingLosesAtMostTheRunBeingWritten)
{
    // Each trial forks a writer, kills it after a random delay, then checks the file it left
    // behind.
    constexpr int Trials = 200;
    // Runs this long keep the writer inside a commit for much of its time:
    // with the journal turned off the same test finds the file corrupt.
    constexpr int RowsPerRun = 400;
    // Each trial's runs at times of their own: run r of trial t at
    // (t + 1) * 10^9 + r * 1000 ms, its answers a millisecond apart.
    const auto trialBase = [](int trial) { return (trial + 1) * std::int64_t{1'000'000'000}; };
    // A fixed seed makes the delays the same on every run of the test.
    std::mt19937 random(20261211);
    for (int trial = 0; trial < Trials; ++trial) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child gets its own message boxes, so its notices never reach the parent's recorder.
        if (child == 0) {
            close(pipeEnds[0]);
            platform::testing::RecordingMessageBoxes quiet;
            shell::HistoryNoticeBoxes quietNotices{quiet};
            HistoryStore store(file(), quietNotices, "2026-03-04");
            // The loop never ends by itself: the child stops only when killed, or through _exit
            // when a flush or pipe write fails. _exit skips the store's destructor, so it writes
            // nothing more.
            for (std::int64_t run = 0;; ++run) {
                const std::int64_t base = trialBase(trial) + run * 1000;
                for (int i = 0; i < RowsPerRun; ++i)
                    store.record(row(base + i));
                if (!store.flush())
                    _exit(3);
                // Told only once the run is written.
                if (write(pipeEnds[1], &base, sizeof base) != sizeof base)
                    _exit(4);
            }
        }
        // The parent closes its write end, so the read loop below sees end-of-file once the killed
        // child's end is closed.
        close(pipeEnds[1]);
        // The writer is killed after between 0.5 and 15 ms, a different moment each trial.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(500, 15'000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "trial " << trial << ": the writer stopped by itself";
        std::set<std::int64_t> written;
        std::int64_t base = 0;
        // Each 8-byte value is the base of a run whose flush had returned, sent in the order the
        // runs were written.
        while (read(pipeEnds[0], &base, sizeof base) == sizeof base)
            written.insert(base);
        close(pipeEnds[0]);

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().string().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        ASSERT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok")
            << "trial " << trial;
        sqlite3_finalize(s);
        // Every run counts RowsPerRun answers or none.
        const std::string perRun =
            "SELECT when_ms / 1000, count(*) FROM answers WHERE when_ms >= " +
            std::to_string(trialBase(trial)) + " GROUP BY when_ms / 1000";
        // Killed before the table was made: then nothing was written either.
        std::set<std::int64_t> stored;
        // Preparing fails when there is no answers table, and then s stays null, so the loop below
        // is skipped.
        if (sqlite3_prepare_v2(db, perRun.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            EXPECT_TRUE(written.empty()) << "trial " << trial << ": " << sqlite3_errmsg(db);
        }
        while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
            EXPECT_EQ(sqlite3_column_int(s, 1), RowsPerRun)
                << "trial " << trial << ": a run in part";
            // Multiplying the group by 1000 gives back the run's base, which is how stored and
            // written are compared.
            stored.insert(sqlite3_column_int64(s, 0) * 1000);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        for (const std::int64_t run : written)
            EXPECT_TRUE(stored.count(run) == 1) << "trial " << trial << ": run " << run << " lost";
        // A run on its way when the kill came may be there too, never more.
        EXPECT_LE(stored.size(), written.size() + 1) << "trial " << trial;
    }
}

// A reader of RFC 4180 text: records of fields, quoted fields with doubled
// quotes, CRLF between records. Throws on anything else.
std::vector<std::vector<std::string>> parseCsv(const std::string& text)
{
    // Empty text gives no records, and every record, the last included, must end with CRLF.
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        // Inside quotes, commas, CR and LF are taken as they are; only a doubled quote stands for
        // one quote character.
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size())
                    throw std::runtime_error("an unclosed quote");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    // After the closing quote the field ends; whatever follows must be a comma or
                    // CRLF, or the check below throws.
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            // An unquoted field runs up to the next comma or CR, and a quote or bare LF inside it
            // is refused.
            while (i < text.size() && text[i] != ',' && text[i] != '\r') {
                if (text[i] == '"' || text[i] == '\n')
                    throw std::runtime_error("a bare quote or line feed");
                field += text[i++];
            }
        }
        record.push_back(field);
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        // compare gives non-zero when fewer than two characters are left, so text ending without
        // CRLF throws here.
        if (text.compare(i, 2, "\r\n") != 0)
            throw std::runtime_error("a record not ended by CRLF");
        i += 2;
        records.push_back(record);
        record.clear();
    }
    return records;
}

TEST_F(History, TheCsvExportReadsBackThroughACsvParser)
{
    std::vector<AnswerRow> rows = {row(1'773'000'000'123), row(2000, Outcome::Unanswered)};
    // The port holds a comma, quotes and a line feed, so the export must quote the field and
    // double its quotes.
    rows[0].port = "Keys, \"the big one\"\nsecond line";
    rows[1].input = Input::ComputerKeyboard;
    rows[1].port.clear();
    std::ostringstream out;
    writeCsv(rows, out);
    const auto records = parseCsv(out.str());
    // One header record plus one record per row.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], CsvColumns);
    for (const auto& r : records)
        EXPECT_EQ(r.size(), CsvColumns.size());
    // The time is written as a date and time with milliseconds; the 2000 ms row below reads back
    // as two seconds past the epoch.
    EXPECT_EQ(records[1][0], "2026-03-08 20:00:00.123");
    EXPECT_EQ(records[1][1], "chords");
    // The pitch list is one field with commas inside, so it only parses back whole if the export
    // quotes it.
    EXPECT_EQ(records[1][4], "48,52,55");
    EXPECT_EQ(records[1][7], "60,64,67");
    EXPECT_EQ(records[1][8], "right");
    EXPECT_EQ(records[1][9], "1234");
    EXPECT_EQ(records[1][10], "midi");
    EXPECT_EQ(records[1][11], "Keys, \"the big one\"\nsecond line");
    EXPECT_EQ(records[2][0], "1970-01-01 00:00:02.000");
    // An unanswered row has no answer pitches, so the field is empty, and its response time shows
    // as -1.
    EXPECT_EQ(records[2][7], "");
    EXPECT_EQ(records[2][8], "unanswered");
    EXPECT_EQ(records[2][9], "-1");
    EXPECT_EQ(records[2][10], "computer keyboard");
    EXPECT_EQ(CsvColumns.back(), "tempo");
    EXPECT_EQ(records[1][12], "steady");
    EXPECT_EQ(records[1][13], "72");
}

TEST(PitchList, ReadsBackWhatItWroteAndRefusesTheRest)
{
    EXPECT_EQ(pitchListText({60, 64, 67}), "60,64,67");
    EXPECT_EQ(pitchListFrom("60,64,67"), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(pitchListFrom(""), std::vector<int>{});
    // Each bad form — a trailing or leading comma, a letter, an empty item or a leading space —
    // gives an empty list, the same as empty text.
    for (const char* bad : {"60,", ",60", "6x", "60,,64", " 60"})
        EXPECT_TRUE(pitchListFrom(bad).empty()) << bad;
}

// The troubles with the file, as the window words them.
TEST(HistoryNotices, EachTroubleIsToldInThePlayersWords)
{
    using Kind = HistoryNotice::Kind;
    // The ending shared by the three notices saying the file cannot be written.
    const std::string kept = ". This session's answers are kept and written when it can be.";
    // In the table, a notice's second field is the file name, the third the reason shown in
    // brackets, and the fourth the moved-aside name. Only MovedAside uses the fourth.
    const struct {
        HistoryNotice notice;
        std::string text;
    } rows[] = {
        {{Kind::CannotWrite, "history.sqlite", "disk I/O error", {}},
         "The practice history history.sqlite cannot be written (disk I/O error)" + kept},
        {{Kind::DamagedNotMovable, "history.sqlite", {}, {}},
         "The practice history history.sqlite cannot be written (it is damaged and cannot be "
         "moved aside)" +
             kept},
        {{Kind::NotBegunAnew, "history.sqlite", {}, {}},
         "The practice history history.sqlite cannot be written (it could not be begun anew)" +
             kept},
        {{Kind::MovedAside, "history.sqlite", "file is not a database",
          "history.sqlite.damaged-2026-03-04"},
         "The practice history history.sqlite was damaged (file is not a database). It was moved "
         "aside as history.sqlite.damaged-2026-03-04 and a new one begun."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(shell::historyNoticeText(row.notice), row.text);
}

} // namespace
} // namespace history
