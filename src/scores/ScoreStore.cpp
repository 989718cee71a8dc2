/*
 * Keeps two score tables, one for the current run and one loaded from and saved to the score file,
 * and moves answers from the first into the second. The constructor clears the current table, then
 * loads the stored one. A missing file starts with default records. A file that cannot be opened
 * gives an all-zero table. A short file, or one that scoreTableFault refuses, is moved aside and
 * reported. Answers enter the current table through updateCurrentScore and updateCurrentItem;
 * updateHighScore adds them to the stored table, capped at MaxCount, clears them and saves.
 * encodeScores and decodeScores share the order of forEachRecord and forEachCounter, which fixes
 * the file layout; notices wait in untold_ until setNotices gives them a listener.
 */
#include "scores/ScoreStore.h"

#include "platform/Clock.h"
#include "platform/Files.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace scores {

namespace {

// Every counter of a record in file order.
template <class Record, class Visit> void forEachCounter(Record& r, Visit visit)
{
    // Each ItemStat gives three counters in the order right, wrong, asked; 12 + 15 + 14 = 41 items
    // give 123 counters, and the three record fields bring this to the 126 that the header's
    // static_assert checks.
    const auto stat = [&](auto& s) {
        visit(s.right);
        visit(s.wrong);
        visit(s.asked);
    };
    for (auto& s : r.noteStats.items)
        stat(s);
    for (auto& s : r.intervalStats.items)
        stat(s);
    for (auto& s : r.chordStats.items)
        stat(s);
    visit(r.rightTotal);
    visit(r.wrongTotal);
    visit(r.bestTime);
}

// Every record in file order: scoreMode, then key, then clefNo.
template <class Table, class Visit> void forEachRecord(Table& table, Visit visit)
{
    // Visits 2 × 12 × 3 = 72 records, scoreMode outermost and clefNo innermost, so record (m, k,
    // c) lands at recordOffset(m, k, c), and 72 × 504 bytes make the 36288-byte file.
    for (auto& byKey : table.items)
        for (auto& byClef : byKey.items)
            for (auto& record : byClef.items)
                visit(record);
}

void clearTable(ScoreTable& table)
{
    forEachRecord(table, [](ScoreRecord& r) { r.clear(); });
}

// Round n / d to the nearest integer, halves away from zero; d > 0.
std::int64_t roundedQuotient(std::int64_t n, std::int64_t d)
{
    // Rounds the magnitude in integers as (2|n| + d) / 2d, for example n = 200, d = 3 gives 403 /
    // 6 = 67, and n = 50, d = 100 gives 200 / 200 = 1, a half rounded up; the sign is put back
    // afterwards.
    const std::int64_t magnitude = ((n < 0 ? -n : n) * 2 + d) / (2 * d);
    return n < 0 ? -magnitude : magnitude;
}

// A run's count added to a kept one, stopping at MaxCount: the file never
// holds what it would be refused for.
std::int32_t addCount(std::int32_t kept, std::int32_t run)
{
    // The sum is taken in 64 bits so that two large counters cannot overflow before the clamp; for
    // example 99,999,990 + 20 = 100,000,010 is stored as 100,000,000, and a negative sum becomes
    // 0.
    const std::int64_t sum = std::int64_t{kept} + run;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, MaxCount));
}

// Today's local date, "2026-03-04": the mark of a damaged file moved aside.
std::string todayText() { return platform::isoDate(platform::SystemClock().now()); }

void checkRecordIndex(std::int32_t scoreMode, std::int32_t key, std::int32_t clefNo)
{
    // OffsetArray's operator[] does no bounds check, so every public accessor calls this before
    // indexing; scoreMode is limited to 1..2 through ScoreTable::contains.
    if (!ScoreTable::contains(scoreMode) || key < 0 || key > 11 || clefNo < 1 || clefNo > 3)
        throw std::out_of_range("Score record out of range: mode " + std::to_string(scoreMode) +
                                ", key " + std::to_string(key) + ", clef " +
                                std::to_string(clefNo));
}

} // namespace

std::vector<std::uint8_t> encodeScores(const ScoreTable& table)
{
    std::vector<std::uint8_t> bytes;
    // The output is exactly ScoreFileSize bytes: 9072 counters of 4 bytes each.
    bytes.reserve(ScoreFileSize);
    forEachRecord(table, [&](const ScoreRecord& r) {
        forEachCounter(r, [&](std::int32_t v) {
            // The value goes through an unsigned type so the shifts are well defined and a
            // negative count keeps its two's-complement bits; bytes go out lowest first, so 258 is
            // written as 02 01 00 00.
            const auto u = static_cast<std::uint32_t>(v);
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<std::uint8_t>(u >> shift));
        });
    });
    return bytes;
}

void decodeScores(std::span<const std::uint8_t> bytes, ScoreTable& table)
{
    // The loop below indexes without checks, so the size is tested up front; any bytes beyond
    // ScoreFileSize are ignored.
    if (bytes.size() < ScoreFileSize)
        throw std::invalid_argument("A score table needs 36288 bytes");
    std::size_t at = 0;
    forEachRecord(table, [&](ScoreRecord& r) {
        forEachCounter(r, [&](std::int32_t& v) {
            // Rebuilds each counter lowest byte first, and the conversion back to int32 restores
            // negative values, so FF FF FF FF reads as -1.
            const std::uint32_t u = std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                                    std::uint32_t{bytes[at + 2]} << 16 |
                                    std::uint32_t{bytes[at + 3]} << 24;
            v = static_cast<std::int32_t>(u);
            at += 4;
        });
    });
}

std::optional<ScoreFileFault> scoreTableFault(const ScoreTable& table)
{
    std::optional<ScoreFileFault> fault;
    forEachRecord(table, [&](const ScoreRecord& r) {
        // Only the first fault in file order is kept, and later records are skipped.
        if (fault)
            return;
        // The best time is tested before the counters, so a record with both a bad time and a
        // negative count reports BestTimeOutOfRange; once it passes, it lies within 0..9999 and
        // cannot trip the counter tests below.
        if (r.bestTime < 0 || r.bestTime > NoBestTime) {
            fault = ScoreFileFault{.kind = ScoreFileFault::Kind::BestTimeOutOfRange};
            return;
        }
        bool negative = false;
        bool tooMany = false;
        forEachCounter(r, [&](std::int32_t v) {
            negative = negative || v < 0;
            tooMany = tooMany || v > MaxCount;
        });
        // Within one record, a negative count is reported ahead of a count above MaxCount.
        if (negative)
            fault = ScoreFileFault{.kind = ScoreFileFault::Kind::CountBelowZero};
        else if (tooMany)
            fault = ScoreFileFault{.kind = ScoreFileFault::Kind::CountAboveMax};
    });
    return fault;
}

std::filesystem::path moveAside(const std::filesystem::path& file, const std::string& date,
                                const RenameFile& rename)
{
    // The first candidate is the plain name; further candidates end in "-2", "-3" and so on, up to
    // 9999 tries.
    const std::string name = file.filename().string() + ".damaged-" + date;
    for (int n = 1; n <= 9999; ++n) {
        const std::filesystem::path to =
            file.parent_path() / (n == 1 ? name : name + "-" + std::to_string(n));
        std::error_code error;
        // Uses symlink_status rather than status, so that a dangling link counts as a taken name
        // and is never renamed over.
        const std::filesystem::file_status status = std::filesystem::symlink_status(to, error);
        if (status.type() != std::filesystem::file_type::not_found) {
            // A status other than not_found together with an error means the name could not be
            // checked, so the search ends with a throw instead of a rename.
            if (error)
                throw std::filesystem::filesystem_error("Cannot look for a free name", to, error);
            continue; // taken, by a file, a folder or a link
        }
        // rename_, when set, takes the place of std::filesystem::rename; a throw from either
        // reaches the caller.
        if (rename)
            rename(file, to);
        else
            std::filesystem::rename(file, to);
        return to;
    }
    // Reached only when all 9999 candidate names are taken.
    throw std::filesystem::filesystem_error("No free name to move the file to", file,
                                            std::make_error_code(std::errc::file_exists));
}

std::string wholePercent(std::int64_t right, std::int64_t total)
{
    // right 2 of total 3 gives roundedQuotient(200, 3) = 67, so "67%"; total must be above zero.
    return std::to_string(roundedQuotient(right * 100, total)) + "%";
}

std::string percentTwoDecimals(std::int64_t right, std::int64_t total)
{
    // right 2 of total 3 gives (40000 + 3) / 6 = 6667, so "66.67%"; when cents is below 10 a zero
    // is padded in, so 6605 becomes "66.05%".
    const std::int64_t hundredths = roundedQuotient(right * 10000, total);
    const std::int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
    const std::int64_t cents = magnitude % 100;
    std::string text = hundredths < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += cents < 10 ? ".0" : ".";
    text += std::to_string(cents);
    text += '%';
    return text;
}

ScoreStore::ScoreStore(std::filesystem::path folder, RenameFile rename)
    : ScoreStore(std::move(folder), std::move(rename), ScoreFileName)
{
}

ScoreStore::ScoreStore(std::filesystem::path folder, RenameFile rename, const std::string& fileName)
    : path_(std::move(folder) / fileName),
      rename_(std::move(rename))
{
    // The current table is cleared before the load, and any notice raised while loading is queued
    // in untold_, because notices_ is still null during construction.
    clearCurrentScores();
    loadScores();
}

void ScoreStore::loadScores()
{
    std::error_code error;
    // A file that surely does not exist is a fresh start. If exists() itself fails, the code goes
    // on to try opening the file.
    if (!std::filesystem::exists(path_, error) && !error) {
        clearStoredScores();
        return;
    }
    // Only the first ScoreFileSize bytes are read, so any extra bytes in a longer file are
    // ignored.
    std::vector<std::uint8_t> bytes(ScoreFileSize);
    std::size_t got = 0;
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in || std::filesystem::is_directory(path_, error)) {
            // The file is there but cannot be read: go on with an all-zero
            // table (best times too; zero counts as none when folding) and
            // leave the file alone, so that nothing in it is lost.
            storedScores_ = ScoreTable{};
            // ScoreTable{} gives each record its member default NoBestTime, so the best times are
            // zeroed here to make the table all zero.
            forEachRecord(storedScores_, [](ScoreRecord& r) { r.bestTime = 0; });
            return;
        }
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        got = static_cast<std::size_t>(in.gcount());
    }
    // Zero bytes read is reported as Empty; a 100-byte file, for example, is reported as Short
    // with size 100.
    if (got < ScoreFileSize) {
        setAsideDamagedFile(got == 0
                                ? ScoreFileFault{.kind = ScoreFileFault::Kind::Empty}
                                : ScoreFileFault{.kind = ScoreFileFault::Kind::Short, .size = got});
        return;
    }
    ScoreTable table;
    decodeScores(bytes, table);
    if (const std::optional<ScoreFileFault> fault = scoreTableFault(table)) {
        setAsideDamagedFile(*fault);
        return;
    }
    // A table is adopted only after scoreTableFault accepts it, so the stored table never holds
    // values it would refuse.
    storedScores_ = table;
}

void ScoreStore::setAsideDamagedFile(const ScoreFileFault& fault)
{
    // The stored scores reset to defaults whether or not the move succeeds.
    clearStoredScores();
    ScoreFileNotice notice;
    notice.kind = ScoreFileNotice::Kind::SetAside;
    notice.file = path_;
    notice.fault = fault;
    try {
        // Only filesystem_error is caught here; any other exception leaves the constructor.
        notice.movedTo = moveAside(path_, todayText(), rename_);
    } catch (const std::filesystem::filesystem_error& e) {
        // Kept where it is rather than lost: no save replaces it until it
        // can be moved aside.
        damagedFileInPlace_ = true;
        notice.kind = ScoreFileNotice::Kind::LeftInPlace;
        notice.systemReason = e.code().message();
    }
    tell(std::move(notice));
}

void ScoreStore::setNotices(ScoreNotices* notices)
{
    notices_ = notices;
    if (notices_ == nullptr)
        return;
    // The queue is swapped out first, so untold_ is empty while listeners run and each queued
    // notice is delivered once, in order.
    std::vector<ScoreFileNotice> untold;
    untold.swap(untold_);
    for (const ScoreFileNotice& notice : untold)
        notices_->tell(notice);
}

void ScoreStore::tell(ScoreFileNotice notice)
{
    if (notices_ != nullptr)
        notices_->tell(notice);
    else
        untold_.push_back(std::move(notice));
}

void ScoreStore::saveScores()
{
    if (damagedFileInPlace_) {
        std::error_code error;
        // Anything at path_, including a link, counts as present; if nothing is there, no move is
        // needed and only the flag is cleared.
        if (std::filesystem::exists(std::filesystem::symlink_status(path_, error))) {
            std::filesystem::path to;
            try {
                to = moveAside(path_, todayText(), rename_);
            } catch (const std::filesystem::filesystem_error& e) {
                // The flag stays set, so replaceFile is not reached and the next save tries the
                // move again.
                throw platform::FileError("Cannot move aside the damaged file " + path_.string(),
                                          path_, e.code().message());
            }
            ScoreFileNotice notice;
            notice.kind = ScoreFileNotice::Kind::MovedAtLast;
            notice.file = path_;
            notice.movedTo = to;
            tell(std::move(notice));
        }
        damagedFileInPlace_ = false; // moved, or gone by other hands
    }
    // beforeRename_ is handed to replaceFile so that tests can interrupt between writing and
    // renaming.
    platform::replaceFile(path_, encodeScores(storedScores_), beforeRename_);
}

void ScoreStore::clearStoredScores() { clearTable(storedScores_); }
void ScoreStore::clearCurrentScores() { clearTable(currentScores_); }
void ScoreStore::discardCurrentScores() { clearCurrentScores(); }

void ScoreStore::updateCurrentScore(std::int32_t scoreMode, std::int32_t key, std::int32_t clefNo,
                                    std::int32_t itemType, std::int32_t itemId, bool right)
{
    checkRecordIndex(scoreMode, key, clefNo);
    ScoreRecord& r = currentScores_[scoreMode][key][clefNo];
    if (right)
        ++r.rightTotal;
    else
        ++r.wrongTotal;
    // The item counters are updated through updateCurrentItem, which checks the indices again.
    updateCurrentItem(scoreMode, key, clefNo, itemType, itemId, right);
}

void ScoreStore::updateCurrentItem(std::int32_t scoreMode, std::int32_t key, std::int32_t clefNo,
                                   std::int32_t itemType, std::int32_t itemId, bool right)
{
    checkRecordIndex(scoreMode, key, clefNo);
    ScoreRecord& r = currentScores_[scoreMode][key][clefNo];
    ItemStat* s = nullptr;
    // Each itemType has its own id range, so itemType 2 with itemId 0 misses intervalStats (1..15)
    // and changes no item.
    if (itemType == 1 && r.noteStats.contains(itemId))
        s = &r.noteStats[itemId];
    else if (itemType == 2 && r.intervalStats.contains(itemId))
        s = &r.intervalStats[itemId];
    else if (itemType == 3 && r.chordStats.contains(itemId))
        s = &r.chordStats[itemId];
    if (s == nullptr)
        return;
    if (right)
        ++s->right;
    else
        ++s->wrong;
    // asked grows for every answer, right or wrong.
    ++s->asked;
}

std::int32_t ScoreStore::currentPercent(std::int32_t scoreMode, std::int32_t key,
                                        std::int32_t clefNo) const
{
    checkRecordIndex(scoreMode, key, clefNo);
    const ScoreRecord& r = currentScores_[scoreMode][key][clefNo];
    // right 7 and wrong 3 give (1400 + 10) / 20 = 70 percent.
    const std::int64_t total = std::int64_t{r.rightTotal} + r.wrongTotal;
    return total < 1 ? 0
                     : static_cast<std::int32_t>(
                           roundedQuotient(r.rightTotal * std::int64_t{100}, total));
}

void ScoreStore::updateHighScore()
{
    // These loops cover all 72 records; each record is folded on its own, so the loop order does
    // not matter.
    for (int m = 1; m <= 2; ++m)
        for (int c = 1; c <= 3; ++c)
            for (int k = 0; k <= 11; ++k) {
                ScoreRecord& s = storedScores_[m][k][c];
                ScoreRecord& n = currentScores_[m][k][c];
                s.rightTotal = addCount(s.rightTotal, n.rightTotal);
                s.wrongTotal = addCount(s.wrongTotal, n.wrongTotal);
                // The current totals are zeroed so that a second fold cannot add them again.
                n.rightTotal = 0;
                n.wrongTotal = 0;
                // A 0 from an unreadable file means no time, so it becomes NoBestTime first.
                // Stored 0 with current 45 gives 9999, then 45.
                if (s.bestTime == 0)
                    s.bestTime = NoBestTime;
                // The smaller time wins; the current best time itself is not reset here.
                if (n.bestTime < s.bestTime)
                    s.bestTime = n.bestTime;
                const auto fold = [](auto& stored, auto& current) {
                    // Both arrays have the same type, so one index i covers both.
                    for (std::size_t i = 0; i < stored.items.size(); ++i) {
                        ItemStat& to = stored.items[i];
                        ItemStat& from = current.items[i];
                        to.right = addCount(to.right, from.right);
                        to.wrong = addCount(to.wrong, from.wrong);
                        to.asked = addCount(to.asked, from.asked);
                        from = ItemStat{};
                    }
                };
                fold(s.noteStats, n.noteStats);
                fold(s.intervalStats, n.intervalStats);
                fold(s.chordStats, n.chordStats);
            }
    // The fold above has already changed both tables in memory before this save can throw.
    saveScores();
}

std::int32_t ScoreStore::storedBestTime(std::int32_t scoreMode, std::int32_t key,
                                        std::int32_t clefNo) const
{
    checkRecordIndex(scoreMode, key, clefNo);
    // Returned as stored: after an unreadable file this can be 0 rather than NoBestTime.
    return storedScores_[scoreMode][key][clefNo].bestTime;
}

void ScoreStore::setCurrentBestTime(std::int32_t scoreMode, std::int32_t key, std::int32_t clefNo,
                                    std::int32_t seconds)
{
    checkRecordIndex(scoreMode, key, clefNo);
    // The value is stored as given; updateHighScore keeps it only if it is below the stored time.
    currentScores_[scoreMode][key][clefNo].bestTime = seconds;
}

const ScoreRecord& ScoreStore::storedRecord(std::int32_t scoreMode, std::int32_t key,
                                            std::int32_t clefNo) const
{
    checkRecordIndex(scoreMode, key, clefNo);
    return storedScores_[scoreMode][key][clefNo];
}

void ScoreStore::resetNoteStats(std::int32_t scoreMode, std::int32_t key, std::int32_t clefNo)
{
    checkRecordIndex(scoreMode, key, clefNo);
    // Resets only the note items to zero; the totals and best time stay as they are.
    storedScores_[scoreMode][key][clefNo].noteStats = {};
    saveScores();
}

void ScoreStore::resetIntervalStats(std::int32_t scoreMode, std::int32_t key, std::int32_t clefNo)
{
    checkRecordIndex(scoreMode, key, clefNo);
    storedScores_[scoreMode][key][clefNo].intervalStats = {};
    saveScores();
}

void ScoreStore::resetChordStats(std::int32_t scoreMode, std::int32_t key, std::int32_t clefNo)
{
    checkRecordIndex(scoreMode, key, clefNo);
    storedScores_[scoreMode][key][clefNo].chordStats = {};
    saveScores();
}

void ScoreStore::resetTimeScore(std::int32_t scoreMode, std::int32_t key, std::int32_t clefNo)
{
    checkRecordIndex(scoreMode, key, clefNo);
    ScoreRecord& s = storedScores_[scoreMode][key][clefNo];
    // Resets totals and best time only; the item statistics remain.
    s.rightTotal = 0;
    s.wrongTotal = 0;
    s.bestTime = NoBestTime;
    saveScores();
}

} // namespace scores
