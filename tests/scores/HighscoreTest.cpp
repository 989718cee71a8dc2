/*
 * Tests the score store end to end. They cover the fixed file layout of 72 records of 504 bytes,
 * and the load-time checks that move a damaged file aside under a dated, unused name and tell the
 * player once. They also cover saving through a temporary file, folding a run's current counters
 * into the stored ones, the statistics texts, and the resets. The Highscore fixture supplies the
 * TempFolder folder, a store whose notices reach recording message boxes, and helpers that read
 * raw little-endian counters and list the moved-aside files. Most tests write a table with
 * encodeScores, build a store that loads it, and compare encoded bytes, so every counter is
 * checked at once.
 */
#include "TempFolder.h"
#include "platform/Files.h"
#include "platform/testing/Recorders.h"
#include "scores/ScoreStore.h"
#include "shell/ErrorTexts.h"
#include "shell/StatisticsTexts.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <random>
#include <system_error>

namespace scores {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The statistics window's texts of a stored record.
std::string noteText(const ScoreStore& s, int mode, int key, int clef)
{
    // The key is passed as well because note names are spelled by key: the same pitch class reads
    // as a sharp in one key and a flat in another, as the StatTexts cases show.
    return shell::noteTableText(s.storedRecord(mode, key, clef), key).toStdString();
}
std::string intervalText(const ScoreStore& s, int mode, int key, int clef)
{
    return shell::intervalTableText(s.storedRecord(mode, key, clef)).toStdString();
}
std::string chordText(const ScoreStore& s, int mode, int key, int clef)
{
    return shell::chordTableText(s.storedRecord(mode, key, clef)).toStdString();
}
std::string timeText(const ScoreStore& s, int mode, int key, int clef)
{
    return shell::timeScoreText(s.storedRecord(mode, key, clef)).toStdString();
}

// Each test gets its own folder, so files written by one test are not seen by another; store() can
// be called many times, and each call loads the file afresh like a restart.
class Highscore : public testsupport::TempFolder {
protected:
    // Every test assumes the store keeps its scores under this name in the folder it is given.
    std::filesystem::path file() const { return folder / "keyscore.dat"; }
    // A store that tells its notices in the window's words.
    ScoreStore store()
    {
        // Constructing the store loads the file before any notices are set. The tests still see a
        // damage message right after store(), so a notice raised while loading reaches the boxes
        // once setNotices is called.
        ScoreStore s(folder);
        s.setNotices(&notices);
        return s;
    }

    // Reads four bytes at offset as a little-endian 32-bit value. The loop starts at the highest
    // byte, so bytes 01 00 00 00 give 1. The cast back to signed makes EC FF FF FF read as -20;
    // bytes.at throws if the counter runs past the end.
    static std::int32_t counterAt(const Bytes& bytes, std::size_t offset)
    {
        std::uint32_t u = 0;
        for (int i = 3; i >= 0; --i)
            u = u << 8 | bytes.at(offset + static_cast<std::size_t>(i));
        return static_cast<std::int32_t>(u);
    }
    // A pitch-class answer in mode 1, key C, treble.
    static void answer(ScoreStore& s, int pitchClass, bool right)
    {
        // Arguments are mode, key, clef, item type (1 for notes), item and whether it was right;
        // the item here is the pitch class.
        s.updateCurrentScore(1, 0, 1, 1, pitchClass, right);
    }
    // The damaged score files moved aside into the folder, by name.
    std::vector<std::filesystem::path> movedAside() const
    {
        std::vector<std::filesystem::path> found;
        // Only names starting with the moved-aside prefix are kept, so the live keyscore.dat and
        // the temporary save file are never counted.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("keyscore.dat.damaged-"))
                found.push_back(entry.path());
        // Sorted so that index 0 is a stable choice; a name with a -2 suffix sorts after the bare
        // dated name.
        std::sort(found.begin(), found.end());
        return found;
    }
    // The local date as the name of a moved file carries it.
    static std::string today()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // localtime_r is the POSIX form of the local-time conversion; the file name uses the local
        // date, not UTC.
        localtime_r(&now, &local);
        char text[16];
        // YYYY-MM-DD is ten characters plus the terminator, well within the 16-byte buffer.
        std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        return text;
    }

    platform::testing::RecordingMessageBoxes messages;
    // Built from messages, so it must be declared after it; members are initialised in declaration
    // order.
    shell::ScoreNoticeBoxes notices{messages};
};

// --- The file ---------------------------------------------------------------------

// Every counter of the table gets its own value, from its place in the
// file, within what a whole score file holds: no negative count, asked =
// right + wrong, best times 1..9999.
ScoreTable distinctTable()
{
    // The counter runs across all 72 records in file order, so no two counters share a value. A
    // misplaced offset in encode or decode then shows up as a wrong number rather than passing by
    // chance.
    ScoreTable table;
    std::int32_t next = 1;
    const auto fill = [&](auto& stats) {
        for (ItemStat& s : stats.items) {
            s.right = next++;
            s.wrong = next++;
            s.asked = s.right + s.wrong;
        }
    };
    for (int m = 1; m <= 2; ++m)
        for (int k = 0; k <= 11; ++k)
            for (int c = 1; c <= 3; ++c) {
                ScoreRecord& r = table[m][k][c];
                fill(r.noteStats);
                fill(r.intervalStats);
                fill(r.chordStats);
                r.rightTotal = next++;
                r.wrongTotal = next++;
                // next % 9999 + 1 keeps every best time in 1..9999. For example, next 9999 gives 1
                // and next 9998 gives 9999.
                r.bestTime = next++ % 9999 + 1;
            }
    return table;
}

TEST_F(Highscore, FileKeepsEveryCounterAtItsDocumentedOffset)
{
    ScoreTable t;
    // Distinct values in the corners and in each section.
    t[1][0][1].noteStats[0] = {1, 2, 3};
    t[1][0][1].noteStats[11] = {4, 5, 6};
    t[1][0][1].intervalStats[1] = {7, 8, 9};
    t[1][0][1].intervalStats[15] = {10, 11, 12};
    t[1][0][1].chordStats[1] = {13, 14, 15};
    t[1][0][1].chordStats[14] = {16, 17, 18};
    t[1][0][1].rightTotal = 19;
    // A negative total is encoded as it is; only loading checks the ranges.
    t[1][0][1].wrongTotal = -20;
    t[1][0][1].bestTime = 21;
    t[2][11][3].noteStats[5] = {22, 23, 24};
    t[2][11][3].bestTime = 95;
    t[1][11][3].chordStats[7] = {25, 26, 27};
    t[2][0][2].intervalStats[8] = {28, 29, 30};

    const Bytes bytes = encodeScores(t);
    // 2 modes × 12 keys × 3 clefs = 72 records, and 72 × 504 = 36288.
    ASSERT_EQ(bytes.size(), 36288u);
    struct Cell {
        int m, k, c;
        std::size_t offset;
        std::int32_t value;
    };
    // Within a record each item is right, wrong, asked at +0, +4, +8. Notes 0..11 fill 0..143.
    // Intervals start at 144 with interval 1, so interval 15 sits at 144 + 14 × 12 = 312. Chords
    // start at 324 with chord 1, so chord 14 sits at 480. The totals sit at 492 and 496 and the
    // best time at 500.
    for (const Cell& cell :
         {Cell{1, 0, 1, 0, 1}, Cell{1, 0, 1, 4, 2}, Cell{1, 0, 1, 8, 3}, Cell{1, 0, 1, 132, 4},
          Cell{1, 0, 1, 144, 7}, Cell{1, 0, 1, 312, 10}, Cell{1, 0, 1, 324, 13},
          Cell{1, 0, 1, 480, 16}, Cell{1, 0, 1, 488, 18}, Cell{1, 0, 1, 492, 19},
          Cell{1, 0, 1, 496, -20}, Cell{1, 0, 1, 500, 21}, Cell{2, 11, 3, 60, 22},
          Cell{2, 11, 3, 68, 24}, Cell{2, 11, 3, 500, 95}, Cell{1, 11, 3, 312 + 12 * 7 + 4, 26},
          Cell{2, 0, 2, 132 + 12 * 8 + 8, 30}}) {
        EXPECT_EQ(counterAt(bytes, recordOffset(cell.m, cell.k, cell.c) + cell.offset), cell.value)
            << cell.m << "/" << cell.k << "/" << cell.c << " +" << cell.offset;
    }
    // Records run mode by mode, then key, then clef fastest. Record (2, 11, 3) is therefore number
    // 36 + 11 × 3 + 2 = 71, the last one.
    EXPECT_EQ(recordOffset(2, 11, 3), 36288u - 504u);
    EXPECT_EQ(recordOffset(2, 0, 1), 36u * 504u);
    // An untouched record: zeros and no best time.
    EXPECT_EQ(counterAt(bytes, recordOffset(1, 5, 2) + 500), 9999);
    EXPECT_EQ(counterAt(bytes, recordOffset(1, 5, 2) + 492), 0);
}

TEST_F(Highscore, SavedTableLoadsBackUnchanged)
{
    const ScoreTable table = distinctTable();
    writeBytes(file(), encodeScores(table));
    ScoreStore s = store();
    // The loaded table is compared through its encoding, which covers every counter and best time
    // in one comparison.
    EXPECT_EQ(encodeScores(s.storedScores()), encodeScores(table));
    s.updateHighScore(); // nothing current to fold: the same bytes again
    EXPECT_EQ(readBytes(file()), encodeScores(table));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Highscore, NoFileIsWrittenBeforeTheFirstRunEnds)
{
    ScoreStore s = store();
    std::string text;
    text = noteText(s, 1, 0, 1);
    EXPECT_EQ(text, "NOTES\r\nNo scores yet...");
    // Answers only change the current counters; the file is written only when updateHighScore
    // folds them in.
    answer(s, 0, true);
    EXPECT_FALSE(std::filesystem::exists(file()));
    s.updateHighScore();
    EXPECT_EQ(std::filesystem::file_size(file()), 36288u);
}

// --- A damaged file ------------------------------------------------------------------

TEST_F(Highscore, RandomBytesOfTheRightSizeAreMovedAsideWithOneMessage)
{
    // The fixed seed gives the same bytes on every run; the test relies on them failing the
    // counter checks, and their size alone would pass.
    std::mt19937 random(36288);
    Bytes bytes(ScoreFileSize);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    writeBytes(file(), bytes);
    const std::string date = today();

    ScoreStore s = store();
    const std::vector<std::filesystem::path> moved = movedAside();
    ASSERT_EQ(moved.size(), 1u);
    // Named after the day; a test running over midnight sees the next one.
    const std::string name = moved[0].filename().string();
    // The date is taken both before and after loading, so a run that crosses midnight still
    // matches one of them.
    EXPECT_TRUE(name == "keyscore.dat.damaged-" + date || name == "keyscore.dat.damaged-" + today())
        << name;
    EXPECT_EQ(readBytes(moved[0]), bytes);
    EXPECT_FALSE(std::filesystem::exists(file()));
    ASSERT_EQ(messages.messages().size(), 1u);
    const std::string& text = messages.messages()[0];
    // The single message names both the place the old file was kept and the score file's own name.
    EXPECT_NE(text.find(moved[0].string()), std::string::npos) << text;
    EXPECT_NE(text.find("keyscore.dat"), std::string::npos) << text;

    // Scoring starts afresh; the next save writes a new file beside the old one.
    EXPECT_EQ(encodeScores(s.storedScores()), encodeScores(ScoreTable{}));
    std::string statText;
    statText = timeText(s, 1, 0, 1);
    EXPECT_EQ(statText, "Score and time: No scores yet...");
    answer(s, 0, true);
    s.updateHighScore();
    // The new file loads with the one answer, the moved file keeps its bytes, and no second
    // message is raised.
    EXPECT_EQ(store().storedScores()[1][0][1].rightTotal, 1);
    EXPECT_EQ(readBytes(moved[0]), bytes);
    EXPECT_EQ(messages.messages().size(), 1u);
}

TEST_F(Highscore, AShortFileIsMovedAsideNotDeleted)
{
    // Covers an empty file, a single byte and one byte short of a whole file; each is rejected for
    // its length alone.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, ScoreFileSize - 1}) {
        SCOPED_TRACE(size);
        // Earlier iterations' moved files are removed so that exactly one is found for this size.
        for (const auto& old : movedAside())
            std::filesystem::remove(old);
        const Bytes bytes(size, 7);
        writeBytes(file(), bytes);
        // Each size uses its own recorder, so the message count and text are checked for this size
        // alone.
        platform::testing::RecordingMessageBoxes told;
        ScoreStore s(folder);
        shell::ScoreNoticeBoxes toldNotices(told);
        s.setNotices(&toldNotices);
        const std::vector<std::filesystem::path> moved = movedAside();
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(readBytes(moved[0]), bytes);
        EXPECT_FALSE(std::filesystem::exists(file()));
        ASSERT_EQ(told.messages().size(), 1u);
        // An empty file gets its own wording; any other short file reports its length against
        // 36288.
        EXPECT_EQ(told.messages()[0],
                  "Your score file keyscore.dat is damaged (" +
                      (size == 0
                           ? std::string("it is empty")
                           : "it is " + std::to_string(size) + " bytes long instead of 36288") +
                      "), so your scores start afresh.\n\nThe old file has been kept as:\n" +
                      moved[0].string());
        // After a rejected file, the best time reads as none (9999), and the next save writes a
        // whole file.
        EXPECT_EQ(s.storedBestTime(1, 0, 1), 9999);
        s.updateHighScore();
        EXPECT_EQ(std::filesystem::file_size(file()), 36288u);
        std::filesystem::remove(file());
    }
}

TEST_F(Highscore, AWholeFileWithLegalCountersLoadsSilently)
{
    ScoreTable t = distinctTable();
    // Legal although they look odd: no best time written as 0 or 9999, and
    // totals that no longer match the per-item counters after a reset.
    t[1][0][1].bestTime = 0;
    t[1][0][2].bestTime = 9999;
    t[1][0][3].rightTotal = 0;
    t[1][0][3].wrongTotal = 0;
    t[2][3][1].noteStats = {};
    t[2][3][2].chordStats[14] = {0, 0, 0};
    // MaxCount itself is legal; the damage cases reject MaxCount + 1.
    t[2][11][3].rightTotal = MaxCount;
    t[2][11][3].intervalStats[15] = {MaxCount, 0, MaxCount};
    writeBytes(file(), encodeScores(t));

    const ScoreStore s = store();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(movedAside().empty());
    EXPECT_EQ(encodeScores(s.storedScores()), encodeScores(t));
}

// The first build counted a chord judged twice (two rights, one asked) and
// left half-run questions asked and never answered: such files are the
// player's scores, read and kept as they are.
TEST_F(Highscore, AFirstBuildFileWithUnevenCountsIsReadAsItIs)
{
    ScoreTable t;
    ScoreRecord& chords = t[2][4][3];
    // Loading checks only the sign and range of each counter, not that asked equals right + wrong.
    chords.chordStats[1] = {2, 0, 1};  // judged twice
    chords.chordStats[14] = {3, 1, 9}; // a run left half way
    chords.rightTotal = 5;
    chords.wrongTotal = 1;
    chords.bestTime = 187;
    ScoreRecord& notes = t[1][0][1];
    notes.noteStats[0] = {0, 0, 2}; // asked, never answered
    notes.noteStats[7] = {4, 0, 4};
    notes.rightTotal = 4;
    writeBytes(file(), encodeScores(t));

    ScoreStore s = store();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(movedAside().empty());
    EXPECT_EQ(encodeScores(s.storedScores()), encodeScores(t));
    std::string text;
    text = chordText(s, 2, 4, 3);
    // Never above 100 %, however the counts fell.
    EXPECT_NE(text.find(": 100.00%"), std::string::npos) << text;
    EXPECT_NE(text.find(": 33.33%"), std::string::npos) << text;
    EXPECT_EQ(text.find("200"), std::string::npos) << text;
    text = noteText(s, 1, 0, 1);
    // Note 0 was asked twice and never answered right, so it shows 0 / 2 = 0.00%.
    EXPECT_NE(text.find(": 0.00%"), std::string::npos) << text;

    // A run folded in adds to them, and the file is still read silently.
    s.updateCurrentScore(2, 4, 3, 3, 14, true);
    s.updateHighScore();
    const ScoreStore again = store();
    EXPECT_TRUE(messages.messages().empty());
    const ItemStat kept = again.storedScores()[2][4][3].chordStats[14];
    EXPECT_EQ(kept.right, 4);
    EXPECT_EQ(kept.wrong, 1);
    EXPECT_EQ(kept.asked, 10);
}

// One damaged-file case: the record to spoil and the change applied to it in an otherwise legal
// distinctTable.
struct Damage {
    const char* name;
    int m, k, c; // the record damaged
    std::function<void(ScoreRecord&)> apply;
};
// gtest prints a parameter through PrintTo, so failures name the case instead of dumping its
// bytes.
void PrintTo(const Damage& row, std::ostream* os) { *os << row.name; }

class DamagedCounters : public Highscore, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedCounters, AreRejectedAndTheFileMovedAside)
{
    const Damage& d = GetParam();
    ScoreTable t = distinctTable();
    d.apply(t[d.m][d.k][d.c]);
    const Bytes bytes = encodeScores(t);
    writeBytes(file(), bytes);

    const ScoreStore s = store();
    EXPECT_EQ(messages.messages().size(), 1u);
    const std::vector<std::filesystem::path> moved = movedAside();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(readBytes(moved[0]), bytes);
    // A single bad counter rejects the whole file; none of its other, legal records are kept.
    EXPECT_EQ(encodeScores(s.storedScores()), encodeScores(ScoreTable{}));
}

// The last argument names each instantiated test after its Damage row.
INSTANTIATE_TEST_SUITE_P(
    Highscore, DamagedCounters,
    ::testing::Values(
        Damage{"NegativeRightTotal", 1, 0, 1, [](ScoreRecord& r) { r.rightTotal = -1; }},
        Damage{"NegativeWrongTotal", 2, 11, 3, [](ScoreRecord& r) { r.wrongTotal = -30; }},
        // asked = right + wrong still holds: only the sign is wrong.
        Damage{"NegativeNoteRight", 1, 5, 2,
               [](ScoreRecord& r) {
                   r.noteStats[3] = {-1, 4, 3};
               }},
        Damage{"NegativeChordWrong", 2, 0, 1,
               [](ScoreRecord& r) {
                   r.chordStats[14] = {5, -2, 3};
               }},
        Damage{"NegativeIntervalAsked", 1, 7, 3,
               [](ScoreRecord& r) {
                   r.intervalStats[1] = {0, 0, -1};
               }},
        Damage{"RightTotalAboveAnyPlausibleCount", 1, 0, 1,
               [](ScoreRecord& r) { r.rightTotal = MaxCount + 1; }},
        Damage{"NoteAskedAboveAnyPlausibleCount", 2, 11, 3,
               [](ScoreRecord& r) {
                   // asked is far above MaxCount while right and wrong stay legal.
                   r.noteStats[4] = {3, 4, std::numeric_limits<std::int32_t>::max()};
               }},
        Damage{"ChordWrongAboveAnyPlausibleCount", 2, 4, 2,
               [](ScoreRecord& r) {
                   r.chordStats[1] = {0, 1'000'000'000, 1'000'000'000};
               }},
        Damage{"BestTime10000", 1, 0, 1, [](ScoreRecord& r) { r.bestTime = 10000; }},
        Damage{"NegativeBestTime", 2, 11, 3, [](ScoreRecord& r) { r.bestTime = -1; }}),
    [](const auto& row) { return std::string(row.param.name); });

// The damage lies in the first 36288 bytes, yet the whole 40000-byte file, tail included, is what
// gets moved.
TEST_F(Highscore, ALongerFileWithDamagedCountersIsMovedAsideWhole)
{
    ScoreTable t = distinctTable();
    t[1][2][3].noteStats[1].asked = -5;
    Bytes bytes = encodeScores(t);
    bytes.resize(40000, 0xAB);
    writeBytes(file(), bytes);
    store();
    ASSERT_EQ(movedAside().size(), 1u);
    EXPECT_EQ(readBytes(movedAside()[0]), bytes);
    EXPECT_EQ(messages.messages().size(), 1u);
}

TEST_F(Highscore, MovingAsideNeverTakesANameInUse)
{
    writeBytes(file(), {1, 2, 3});
    writeBytes(folder / "keyscore.dat.damaged-2026-03-04", {4});
    writeBytes(folder / "keyscore.dat.damaged-2026-03-04-2", {5});
    // moveAside tries the dated name, then -2, -3 and so on, and takes the first free one; here
    // the bare name and -2 are taken.
    const std::filesystem::path to = moveAside(file(), "2026-03-04");
    EXPECT_EQ(to, folder / "keyscore.dat.damaged-2026-03-04-3");
    EXPECT_EQ(readBytes(to), (Bytes{1, 2, 3}));
    EXPECT_EQ(readBytes(folder / "keyscore.dat.damaged-2026-03-04"), Bytes{4});
    EXPECT_EQ(readBytes(folder / "keyscore.dat.damaged-2026-03-04-2"), Bytes{5});
    EXPECT_FALSE(std::filesystem::exists(file()));

    // The same day again: the next free name.
    writeBytes(file(), {6});
    EXPECT_EQ(moveAside(file(), "2026-03-04"), folder / "keyscore.dat.damaged-2026-03-04-4");
    // A damaged file found twice on one day keeps both.
    writeBytes(file(), Bytes(10, 1));
    // These loads use today's date rather than the one above; whatever it is, each move takes a
    // free name, which brings the total to six.
    store();
    writeBytes(file(), Bytes(20, 2));
    store();
    EXPECT_EQ(movedAside().size(), 6u);
}

TEST_F(Highscore, ADamagedFileThatCannotBeMovedIsNeverSavedOver)
{
    const Bytes bytes(100, 9);
    writeBytes(file(), bytes);
    bool renameFails = true;
    // The second argument replaces the rename used to move a damaged file aside; while renameFails
    // is set it throws as a refused permission would.
    ScoreStore s(folder, [&](const std::filesystem::path& from, const std::filesystem::path& to) {
        if (renameFails)
            throw std::filesystem::filesystem_error(
                "rename", from, to, std::make_error_code(std::errc::permission_denied));
        std::filesystem::rename(from, to);
    });
    s.setNotices(&notices);
    ASSERT_EQ(messages.messages().size(), 1u);
    const std::string& text = messages.messages()[0];
    EXPECT_NE(text.find(file().string()), std::string::npos) << text;
    // The message carries the system's reason for the failed move as well as the file's path.
    EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
    EXPECT_EQ(encodeScores(s.storedScores()), encodeScores(ScoreTable{}));

    // Neither a run end nor a reset writes over it while it cannot be moved.
    answer(s, 5, true);
    // A file that could not be moved aside is still the player's; saving would destroy it, so both
    // the fold and the reset refuse with FileError.
    EXPECT_THROW(s.updateHighScore(), platform::FileError);
    EXPECT_THROW(s.resetNoteStats(1, 0, 1), platform::FileError);
    EXPECT_EQ(readBytes(file()), bytes);
    EXPECT_TRUE(movedAside().empty());
    EXPECT_EQ(s.storedScores()[1][0][1].rightTotal, 1); // kept in memory

    // Once it can be moved, the next save moves it aside and says where.
    renameFails = false;
    // With the rename working, the save first moves the old file aside, then writes the folded
    // scores and tells where the old file went.
    s.updateHighScore();
    ASSERT_EQ(movedAside().size(), 1u);
    EXPECT_EQ(readBytes(movedAside()[0]), bytes);
    EXPECT_EQ(store().storedScores()[1][0][1].rightTotal, 1);
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_NE(messages.messages()[1].find(movedAside()[0].string()), std::string::npos)
        << messages.messages()[1];
}

// Bytes past 36288 are ignored when every counter in the first 36288 is legal; the next save
// writes the exact size and drops the tail.
TEST_F(Highscore, ALongerFileLoadsAndIsSavedAtTheRightSize)
{
    Bytes bytes = encodeScores(distinctTable());
    bytes.resize(40000, 0xAB);
    writeBytes(file(), bytes);
    ScoreStore s = store();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(encodeScores(s.storedScores()), encodeScores(distinctTable()));
    s.updateHighScore();
    EXPECT_EQ(std::filesystem::file_size(file()), 36288u);
}

TEST_F(Highscore, AFileThatCannotBeReadIsLeftAlone)
{
    // A folder in the file's place stands in for a file that will not open.
    std::filesystem::create_directories(file() / "x");
    // A read that fails, as opposed to a file that reads as damaged, raises no message and moves
    // nothing.
    ScoreStore s = store();
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(std::filesystem::is_directory(file() / "x"));
    // All zero, best times included; zero counts as none at the next fold.
    EXPECT_EQ(s.storedBestTime(1, 3, 2), 0);
    EXPECT_EQ(encodeScores(s.storedScores()), Bytes(36288, 0));
}

// --- Saving fails ---------------------------------------------------------------------

TEST_F(Highscore, AFailedSaveIsReportedAndKeepsTheFoldAndTheOldFile)
{
    // The first run saves one right answer for pitch class 2, so the file holds rightTotal 1.
    ScoreStore first = store();
    answer(first, 2, true);
    first.updateHighScore();
    const Bytes old = readBytes(file());

    ScoreStore s = store();
    answer(s, 4, true);
    answer(s, 4, false);
    // The save writes a temporary file beside the score file and renames it into place; a
    // directory at the temporary path stops it from being created.
    std::filesystem::create_directory(platform::temporaryFor(file())); // blocks the write
    try {
        s.updateHighScore();
        FAIL() << "the failed save was not reported";
    } catch (const platform::FileError& e) {
        // The error names the score file itself, not the temporary path it failed to create.
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + file().string());
        EXPECT_EQ(e.path(), file());
        EXPECT_FALSE(e.reason().empty());
    }
    EXPECT_EQ(readBytes(file()), old);
    // The fold stands in memory; the current counters are spent.
    EXPECT_EQ(s.storedScores()[1][0][1].noteStats[4].asked, 2);
    EXPECT_EQ(s.storedScores()[1][0][1].rightTotal, 2);
    EXPECT_EQ(s.currentScores()[1][0][1].noteStats[4].asked, 0);

    // Once the way is clear the next run end saves everything.
    std::filesystem::remove(platform::temporaryFor(file()));
    // The retry writes the whole stored table, so the earlier run's right answer and this run's
    // answers all reach the file.
    s.updateHighScore();
    ScoreStore again = store();
    EXPECT_EQ(again.storedScores()[1][0][1].rightTotal, 2);
    EXPECT_EQ(again.storedScores()[1][0][1].wrongTotal, 1);
}

TEST_F(Highscore, ACrashBetweenWritingAndRenamingLeavesTheOldFileReadable)
{
    ScoreStore first = store();
    answer(first, 7, true);
    first.updateHighScore();

    ScoreStore s = store();
    answer(s, 9, false);
    // The hook runs after the temporary file is written and before the rename; throwing from it
    // leaves the rename undone.
    s.setBeforeRenameHook([] { throw std::runtime_error("power cut"); });
    EXPECT_THROW(s.updateHighScore(), std::runtime_error);

    ScoreStore after = store();
    EXPECT_TRUE(messages.messages().empty());
    // The restart loads the first run's file with no message: the half-finished save left it
    // intact and added no note 9 answer.
    EXPECT_EQ(after.storedScores()[1][0][1].noteStats[7].right, 1);
    EXPECT_EQ(after.storedScores()[1][0][1].noteStats[9].asked, 0);
}

// --- Counting and folding -------------------------------------------------------------

TEST_F(Highscore, TwoRunsCountTheirOwnPercentagesAndAddUpInTheStore)
{
    ScoreStore s = store();
    EXPECT_EQ(s.currentPercent(1, 0, 1), 0);
    // Pitch classes 0, 1, 2 repeat, and the first eight answers are right, so the run scores 8 /
    // 10 = 80.
    for (int i = 0; i < 10; ++i)
        answer(s, i % 3, i < 8);
    EXPECT_EQ(s.currentPercent(1, 0, 1), 80);
    s.updateHighScore();
    EXPECT_EQ(s.storedScores()[1][0][1].rightTotal, 8);
    EXPECT_EQ(s.storedScores()[1][0][1].wrongTotal, 2);
    const ItemStat c = s.storedScores()[1][0][1].noteStats[0];
    EXPECT_EQ(c.asked, 4); // answers 0, 3, 6, 9
    EXPECT_EQ(c.right, 3);

    // Folding clears the current counters, so a new run starts from 0.
    EXPECT_EQ(s.currentPercent(1, 0, 1), 0);
    for (int i = 0; i < 10; ++i)
        answer(s, 11, i % 2 == 0);
    // The second run gives five rights and five wrongs for pitch class 11; the store adds them to
    // the first run's totals, 8 + 5 = 13 and 2 + 5 = 7.
    EXPECT_EQ(s.currentPercent(1, 0, 1), 50);
    s.updateHighScore();
    const ScoreRecord& r = s.storedScores()[1][0][1];
    EXPECT_EQ(r.rightTotal, 13);
    EXPECT_EQ(r.wrongTotal, 7);
    EXPECT_EQ(r.noteStats[0].asked, 4);
    EXPECT_EQ(r.noteStats[11].asked, 10);
    EXPECT_EQ(r.noteStats[11].right, 5);
}

TEST_F(Highscore, AnswersLandByItemTypeAndOnlyInTheirRecord)
{
    ScoreStore s = store();
    s.updateCurrentScore(2, 5, 3, 2, 15, true);   // interval, mode 2, F major, both staves
    s.updateCurrentScore(1, 11, 2, 3, 14, false); // chord
    // Item type 9 and chord 15 fall outside what the record holds, yet both still count in the
    // totals, which gives 2 right of 3 for the record.
    s.updateCurrentScore(1, 11, 2, 9, 1, true);   // unknown type: totals only
    s.updateCurrentScore(1, 11, 2, 3, 15, true);  // chord kind out of range: totals only
    const auto& cur = s.currentScores();
    EXPECT_EQ(cur[2][5][3].intervalStats[15].right, 1);
    EXPECT_EQ(cur[2][5][3].rightTotal, 1);
    EXPECT_EQ(cur[1][11][2].chordStats[14].wrong, 1);
    EXPECT_EQ(cur[1][11][2].chordStats[14].asked, 1);
    EXPECT_EQ(cur[1][11][2].rightTotal, 2);
    EXPECT_EQ(cur[1][11][2].wrongTotal, 1);
    // 2 / 3 = 66.7 rounds to 67.
    EXPECT_EQ(s.currentPercent(1, 11, 2), 67);
    EXPECT_EQ(cur[1][0][1].rightTotal, 0);

    // Mode, key and clef are range-checked: mode 1..2, key 0..11, clef 1..3.
    EXPECT_THROW(s.updateCurrentScore(1, 12, 1, 1, 0, true), std::out_of_range); // a minor key
    EXPECT_THROW(s.currentPercent(3, 0, 1), std::out_of_range);
    EXPECT_THROW(s.currentPercent(1, 0, 0), std::out_of_range);
}

TEST_F(Highscore, PercentageRoundsHalvesUp)
{
    ScoreStore s = store();
    answer(s, 0, true);
    for (int i = 0; i < 7; ++i)
        answer(s, 0, false);
    // 1 right of 8 is exactly 12.5, and the half rounds up to 13.
    EXPECT_EQ(s.currentPercent(1, 0, 1), 13); // 12.5
    ScoreStore t = store();
    answer(t, 0, true);
    answer(t, 0, false);
    answer(t, 0, false);
    EXPECT_EQ(t.currentPercent(1, 0, 1), 33);
}

TEST_F(Highscore, BestTimesKeepTheFastestRun)
{
    ScoreStore s = store();
    // 9999 is the value for no best time yet, so any real time beats it.
    EXPECT_EQ(s.storedBestTime(1, 0, 1), 9999);
    s.setCurrentBestTime(1, 0, 1, 95);
    s.updateHighScore();
    EXPECT_EQ(s.storedBestTime(1, 0, 1), 95);
    // A slower run is not written by the session; folding again changes nothing.
    s.updateHighScore();
    EXPECT_EQ(s.storedBestTime(1, 0, 1), 95);

    // A stored 0 counts as none.
    ScoreTable zeroTimes;
    zeroTimes[1][0][1].bestTime = 0;
    zeroTimes[1][0][2].bestTime = 0;
    writeBytes(file(), encodeScores(zeroTimes));
    ScoreStore z = store();
    z.setCurrentBestTime(1, 0, 2, 300);
    z.updateHighScore();
    // After the fold, a record whose stored 0 had no run against it reads 9999, and 300 replaced
    // the other 0 instead of losing to it.
    EXPECT_EQ(z.storedBestTime(1, 0, 1), 9999);
    EXPECT_EQ(z.storedBestTime(1, 0, 2), 300);
}

// A file may hold counters at the top of their range; an answer must not
// take them past it (found by fuzz/score_file, when they could reach the
// top of the 32-bit range and wrap).
TEST_F(Highscore, CountersAtTheTopOfTheirRangeStayThere)
{
    // Each counter the answers below touch starts at MaxCount; after the fold they are expected to
    // stay there instead of passing it.
    constexpr std::int32_t Max = MaxCount;
    ScoreTable full;
    ScoreRecord& r = full[2][7][3];
    r.rightTotal = Max;
    r.wrongTotal = Max;
    r.noteStats[1] = {Max, 0, Max};
    r.intervalStats[15] = {Max, 0, Max};
    r.chordStats[14] = {0, Max, Max};
    writeBytes(file(), encodeScores(full));

    ScoreStore s = store();
    s.updateCurrentScore(2, 7, 3, 1, 1, true);
    s.updateCurrentScore(2, 7, 3, 1, 1, false);
    s.updateCurrentScore(2, 7, 3, 2, 15, true);
    s.updateCurrentScore(2, 7, 3, 3, 14, false);
    s.updateHighScore();

    // Saturated counters are still a whole file: it loads again as it is.
    const ScoreStore reloaded = store();
    EXPECT_TRUE(messages.messages().empty());
    const ScoreRecord& kept = reloaded.storedScores()[2][7][3];
    EXPECT_EQ(kept.rightTotal, Max);
    EXPECT_EQ(kept.wrongTotal, Max);
    EXPECT_EQ(kept.noteStats[1].right, Max);
    // wrong starts at 0, so it can still grow to 1, while right and asked beside it stay at
    // MaxCount.
    EXPECT_EQ(kept.noteStats[1].wrong, 1);
    EXPECT_EQ(kept.noteStats[1].asked, Max);
    EXPECT_EQ(kept.intervalStats[15].right, Max);
    EXPECT_EQ(kept.intervalStats[15].asked, Max);
    EXPECT_EQ(kept.chordStats[14].wrong, Max);
    EXPECT_EQ(kept.chordStats[14].asked, Max);
    std::string text;
    text = noteText(reloaded, 2, 7, 3);
    // Max right of Max asked reads as 100.00%.
    EXPECT_NE(text.find("100.00%"), std::string::npos) << text;
}

// --- Statistics texts ------------------------------------------------------------------

enum class Text { Notes, Intervals, Chords, Time };

// One statistics-text case: the key, how to fill record (1, key, 3), which text to read and the
// exact expected string.
struct StatCase {
    const char* name;
    int key;
    std::function<void(ScoreRecord&)> fill;
    Text which;
    const char* expected;
};
void PrintTo(const StatCase& row, std::ostream* os) { *os << row.name; }

class StatTexts : public Highscore, public ::testing::WithParamInterface<StatCase> {};

TEST_P(StatTexts, ReadCharacterForCharacter)
{
    const StatCase& c = GetParam();
    ScoreTable t;
    c.fill(t[1][c.key][3]);
    writeBytes(file(), encodeScores(t));
    const ScoreStore s = store();
    // Preset so that the test fails if no case of the switch assigns it.
    std::string text = "previous content";
    switch (c.which) {
    case Text::Notes:
        text = noteText(s, 1, c.key, 3);
        break;
    case Text::Intervals:
        text = intervalText(s, 1, c.key, 3);
        break;
    case Text::Chords:
        text = chordText(s, 1, c.key, 3);
        break;
    case Text::Time:
        text = timeText(s, 1, c.key, 3);
        break;
    }
    EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Highscore, StatTexts,
    ::testing::Values(
        StatCase{"NeverPlayedNotes", 0, [](ScoreRecord&) {}, Text::Notes,
                 "NOTES\r\nNo scores yet..."},
        StatCase{"NeverPlayedTime", 0, [](ScoreRecord&) {}, Text::Time,
                 "Score and time: No scores yet..."},
        StatCase{"NeverPlayedChords", 0, [](ScoreRecord&) {}, Text::Chords,
                 "CHORDS\r\nNo scores yet..."},
        StatCase{"NotesOnlyThoseAsked", 0,
                 [](ScoreRecord& r) {
                     // Only items that were asked get a line; each line is name, tab, colon and a
                     // percentage with two decimals, ending in CR LF.
                     r.noteStats[0] = {3, 1, 4};
                     r.noteStats[2] = {2, 0, 2};
                 },
                 Text::Notes, "NOTES\r\n\r\nC\t: 75.00%\r\nD\t: 100.00%\r\n"},
        StatCase{"SharpKeySpellsCSharp", 2,
                 [](ScoreRecord& r) {
                     // Key 2 spells pitch class 1 with a sharp and key 3 spells it with a flat; 2
                     // / 3 gives 66.67% and 1 / 8 gives 12.50%.
                     r.noteStats[1] = {2, 1, 3};
                 },
                 Text::Notes, "NOTES\r\n\r\nC\u266F\t: 66.67%\r\n"},
        StatCase{"FlatKeySpellsDFlat", 3,
                 [](ScoreRecord& r) {
                     r.noteStats[1] = {1, 7, 8};
                 },
                 Text::Notes, "NOTES\r\n\r\nD\u266D\t: 12.50%\r\n"},
        StatCase{"IntervalsByName", 0,
                 [](ScoreRecord& r) {
                     r.intervalStats[1] = {1, 0, 1};
                     // The interval index 15 names the perfect octave and 1 the minor second; 0 of
                     // 2 right shows 0.00%.
                     r.intervalStats[15] = {0, 2, 2};
                 },
                 Text::Intervals,
                 "INTERVALS\r\n\r\nMinor Second\t: 100.00%\r\nPerfect Octave\t: 0.00%\r\n"},
        StatCase{"ChordTabsLineUp", 0,
                 [](ScoreRecord& r) {
                     // Chord 1 is Major, 3 Augmented, 11 Fully-Dim Seventh and 14 Minor Major
                     // Seventh. The number of tabs differs per name so that the colons line up.
                     r.chordStats[1] = {1, 0, 1};
                     r.chordStats[3] = {1, 1, 2};
                     r.chordStats[11] = {2, 1, 3};
                     r.chordStats[14] = {1, 2, 3};
                 },
                 Text::Chords,
                 "CHORDS\r\n\r\nMajor\t\t\t: 100.00%\r\nAugmented\t\t: 50.00%\r\n"
                 "Fully-Dim Seventh\t\t: 66.67%\r\nMinor Major Seventh\t: 33.33%\r\n"},
        StatCase{"TotalAndBestTime", 0,
                 [](ScoreRecord& r) {
                     // The total is rightTotal over rightTotal + wrongTotal: 21 / 30 = 70.00%.
                     r.rightTotal = 21;
                     r.wrongTotal = 9;
                     r.bestTime = 95;
                 },
                 Text::Time,
                 "Total\t\t: 70.00%\r\nBest Time\t: 95 sec.\r\n(runs with at least 90% right)"},
        StatCase{"NoRightAnswersIsZeroPercent", 0, [](ScoreRecord& r) { r.wrongTotal = 3; },
                 Text::Time,
                 "Total\t\t: 0.00%\r\nBest Time\t: none yet\r\n(runs with at least 90% right)"},
        StatCase{"ABestTimeOfZeroIsNone", 0,
                 [](ScoreRecord& r) {
                     // A stored best time of 0 reads as none yet too.
                     r.rightTotal = 1;
                     r.bestTime = 0;
                 },
                 Text::Time,
                 "Total\t\t: 100.00%\r\nBest Time\t: none yet\r\n(runs with at least 90% right)"},
        StatCase{"TheLongestBestTime", 0,
                 [](ScoreRecord& r) {
                     r.rightTotal = 9;
                     r.wrongTotal = 1;
                     // 9998 is the largest time shown as seconds, since 9999 means none.
                     r.bestTime = 9998;
                 },
                 Text::Time,
                 "Total\t\t: 90.00%\r\nBest Time\t: 9998 sec.\r\n(runs with at least 90% right)"},
        // Such records never load (the file is moved aside); the texts
        // must not divide by zero all the same.
        StatCase{"DamagedTotalsShowNoScores", 0,
                 [](ScoreRecord& r) {
                     r.rightTotal = 5;
                     r.wrongTotal = -5;
                 },
                 Text::Time, "Score and time: No scores yet..."},
        StatCase{"DamagedItemsShowNoScores", 0,
                 [](ScoreRecord& r) {
                     // Note 0 was never asked and note 1 has a negative count; neither gets a
                     // line, and the whole text reads as no scores.
                     r.noteStats[0] = {4, 0, 0};
                     r.noteStats[1] = {0, 0, -3};
                 },
                 Text::Notes, "NOTES\r\nNo scores yet..."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Percentages, RoundHalvesAwayFromZero)
{
    // percentTwoDecimals takes right and asked. 1 / 8 is exactly 12.5%, and 1 / 20000 is exactly
    // 0.005%, which rounds away from zero to 0.01%.
    EXPECT_EQ(percentTwoDecimals(1, 8), "12.50%");
    EXPECT_EQ(percentTwoDecimals(2, 3), "66.67%");
    EXPECT_EQ(percentTwoDecimals(1, 3), "33.33%");
    EXPECT_EQ(percentTwoDecimals(1, 16), "6.25%");
    EXPECT_EQ(percentTwoDecimals(1, 40000), "0.00%"); // 0.0025
    EXPECT_EQ(percentTwoDecimals(1, 20000), "0.01%"); // 0.005
    // A negative count keeps its sign and rounds away from zero the same way.
    EXPECT_EQ(percentTwoDecimals(-1, 8), "-12.50%");
    EXPECT_EQ(wholePercent(1, 8), "13%");
    EXPECT_EQ(wholePercent(7, 8), "88%"); // 87.5
    EXPECT_EQ(wholePercent(2, 3), "67%");
    // 1 / 200 is exactly 0.5% and rounds up to 1%; 1 / 201 falls just below the half and rounds to
    // 0%.
    EXPECT_EQ(wholePercent(1, 200), "1%"); // 0.5
    EXPECT_EQ(wholePercent(1, 201), "0%");
    // The largest 32-bit count times 100 exceeds the 32-bit range, and the result must still read
    // 100%.
    EXPECT_EQ(wholePercent(2147483647, 2147483647), "100%");
}

// --- Resets ----------------------------------------------------------------------------

TEST_F(Highscore, ResetsAreSavedAtOnceAndSurviveARestart)
{
    ScoreTable t;
    ScoreRecord& r = t[1][4][2];
    r.noteStats[3] = {1, 1, 2};
    r.intervalStats[5] = {1, 0, 1};
    r.chordStats[9] = {0, 1, 1};
    r.rightTotal = 4;
    r.wrongTotal = 2;
    r.bestTime = 61;
    t[1][4][3].noteStats[3] = {9, 9, 18};
    writeBytes(file(), encodeScores(t));

    ScoreStore s = store();
    // The answer lives only in the current counters, which the resets below leave alone.
    s.updateCurrentScore(1, 4, 2, 1, 3, true); // not yet folded
    // Each reset clears its own section of one record; resetTimeScore clears both totals and sets
    // the best time back to 9999.
    s.resetNoteStats(1, 4, 2);
    s.resetIntervalStats(1, 4, 2);
    s.resetChordStats(1, 4, 2);
    s.resetTimeScore(1, 4, 2);
    const ScoreRecord& after = s.storedScores()[1][4][2];
    EXPECT_EQ(after.noteStats[3].asked, 0);
    EXPECT_EQ(after.intervalStats[5].asked, 0);
    EXPECT_EQ(after.chordStats[9].asked, 0);
    EXPECT_EQ(after.rightTotal, 0);
    EXPECT_EQ(after.bestTime, 9999);
    // Record (1, 4, 3) differs only by clef and keeps its counters.
    EXPECT_EQ(s.storedScores()[1][4][3].noteStats[3].asked, 18); // another record
    EXPECT_EQ(s.currentScores()[1][4][2].noteStats[3].asked, 1);
    std::string text;
    text = timeText(s, 1, 4, 2);
    EXPECT_EQ(text, "Score and time: No scores yet...");

    // A restart sees the resets; the answer not yet folded is not saved by them.
    const ScoreRecord restarted = store().storedScores()[1][4][2];
    EXPECT_EQ(restarted.noteStats[3].asked, 0);
    EXPECT_EQ(restarted.intervalStats[5].asked, 0);
    EXPECT_EQ(restarted.chordStats[9].asked, 0);
    EXPECT_EQ(restarted.rightTotal, 0);
    EXPECT_EQ(restarted.bestTime, 9999);
    EXPECT_EQ(store().storedScores()[1][4][3].noteStats[3].asked, 18);
    EXPECT_TRUE(messages.messages().empty());

    // A run end stores the answer on top of the reset.
    s.updateHighScore();
    const ScoreRecord saved = store().storedScores()[1][4][2];
    // The fold adds the current answer to the cleared record: asked 1 and rightTotal 1.
    EXPECT_EQ(saved.noteStats[3].asked, 1);
    EXPECT_EQ(saved.rightTotal, 1);
}

TEST_F(Highscore, OneResetAloneSurvivesARestart)
{
    // Each reset saves by itself, not only the last of a series.
    ScoreTable t;
    t[1][0][1].noteStats[2] = {3, 1, 4};
    t[1][0][1].rightTotal = 3;
    t[1][0][1].wrongTotal = 1;
    writeBytes(file(), encodeScores(t));
    // Each store() here is a fresh load, so each check reads what the previous reset wrote to
    // disk.
    store().resetNoteStats(1, 0, 1);
    EXPECT_EQ(store().storedScores()[1][0][1].noteStats[2].asked, 0);
    // Resetting the notes leaves the totals; only resetTimeScore clears them, as the next two
    // lines show.
    EXPECT_EQ(store().storedScores()[1][0][1].rightTotal, 3);
    store().resetTimeScore(1, 0, 1);
    EXPECT_EQ(store().storedScores()[1][0][1].rightTotal, 0);
}

TEST_F(Highscore, AResetThatCannotBeSavedStandsInMemoryAndSaysWhy)
{
    ScoreTable t;
    t[1][0][1].rightTotal = 8;
    t[1][0][1].bestTime = 70;
    writeBytes(file(), encodeScores(t));
    const Bytes onDisk = readBytes(file());
    ScoreStore s = store();
    // The same block as in the failed save: the temporary file cannot be created, so the reset's
    // save fails.
    std::filesystem::create_directory(platform::temporaryFor(file())); // blocks the write
    try {
        s.resetTimeScore(1, 0, 1);
        FAIL() << "the failed save was not reported";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.path(), file());
        EXPECT_FALSE(e.reason().empty());
    }
    // The reset has already been applied in memory when the save fails; the file on disk keeps its
    // old bytes.
    EXPECT_EQ(s.storedScores()[1][0][1].rightTotal, 0);
    EXPECT_EQ(s.storedBestTime(1, 0, 1), 9999);
    EXPECT_EQ(readBytes(file()), onDisk);
}

} // namespace
} // namespace scores
