// The score file: any keyscore.dat must load (a short or damaged one moved
// aside whole, with one message and a fresh table), give its statistics
// texts, take answers and save back as a whole 36288-byte file; and a
// 36288-byte image must decode and encode back to the same bytes.

#include "TempFolder.h"
#include "platform/testing/Recorders.h"
#include "scores/ScoreStore.h"
#include "shell/StatisticsTexts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fuzzing::check;
using scores::ScoreFileSize;

// The image a damaged file must load as: the encoding of a default table.
std::vector<std::uint8_t> emptyTableImage() { return scores::encodeScores(scores::ScoreTable{}); }

// A short image must be refused with std::invalid_argument. A longer one must decode and encode
// back to exactly ScoreFileSize bytes, equal to its first ScoreFileSize bytes, since std::equal
// reads only as many input bytes as the image holds.
void checkCodec(std::span<const std::uint8_t> bytes)
{
    scores::ScoreTable table;
    if (bytes.size() < ScoreFileSize) {
        bool thrown = false;
        try {
            scores::decodeScores(bytes, table);
        } catch (const std::invalid_argument&) {
            thrown = true;
        }
        check(thrown, "decodeScores took a short image");
        return;
    }
    scores::decodeScores(bytes, table);
    const auto image = scores::encodeScores(table);
    check(image.size() == ScoreFileSize, "encodeScores gave the wrong size");
    check(std::equal(image.begin(), image.end(), bytes.begin()),
          "decode and encode changed the image");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    checkCodec(bytes);

    const auto& folder = fuzzing::scratchFolder();
    const auto file = folder / scores::ScoreFileName;
    // The input becomes the score file in the scratch folder, which the store below is built on.
    fuzzing::writeFile(file, bytes);

    scores::ScoreStore store(folder);
    struct Notices final : scores::ScoreNotices {
        std::size_t told = 0;
        void tell(const scores::ScoreFileNotice&) override { ++told; }
    } notices;
    // Set before the table is first asked for, so any notice from reading the file is counted.
    store.setNotices(&notices);

    const auto loaded = scores::encodeScores(store.storedScores());
    // The file counts as sound only if it holds a whole image and its table shows no fault; a
    // 100-byte file, for example, is damaged without decoding.
    bool sound = size >= ScoreFileSize;
    if (sound) {
        scores::ScoreTable table;
        scores::decodeScores(bytes, table);
        sound = !scores::scoreTableFault(table).has_value();
    }
    if (!sound) {
        check(notices.told == 1, "a damaged file loaded without one notice");
        check(!std::filesystem::exists(file), "a damaged file was left in place");
        check(loaded == emptyTableImage(), "a damaged file did not give a fresh table");
        // Kept whole beside; removed here so that the folder does not fill up.
        bool kept = false;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("keyscore.dat.damaged-")) {
                const std::string moved = fuzzing::readFile(entry.path());
                // Bytes are compared as unsigned values against the whole input; any one matching
                // moved file is enough, and every moved file is removed.
                kept = kept || std::equal(moved.begin(), moved.end(), bytes.begin(), bytes.end(),
                                          [](char a, std::uint8_t b) {
                                              return static_cast<std::uint8_t>(a) == b;
                                          });
                std::filesystem::remove(entry.path());
            }
        }
        check(kept, "a damaged file was not kept whole");
    } else {
        check(notices.told == 0, "a whole file gave a notice");
        // Only the leading bytes of the input are compared with the loaded table's image.
        check(std::equal(loaded.begin(), loaded.end(), bytes.begin()),
              "the table loaded is not the file");
    }

    // Two m values, twelve k values and three c values visit all 72 records; the texts are
    // discarded, and only building them is exercised.
    for (int m = 1; m <= 2; ++m)
        for (int k = 0; k <= 11; ++k)
            for (int c = 1; c <= 3; ++c) {
                const scores::ScoreRecord& record = store.storedRecord(m, k, c);
                (void)shell::noteTableText(record, k);
                (void)shell::intervalTableText(record);
                (void)shell::chordTableText(record);
                (void)shell::timeScoreText(record);
            }

    // One answer into every record, of a kind taken from the file's bytes,
    // so that folding meets whatever counters the file holds.
    for (int m = 1; m <= 2; ++m)
        for (int k = 0; k <= 11; ++k)
            for (int c = 1; c <= 3; ++c) {
                const std::size_t at = scores::recordOffset(m, k, c);
                // The record's own byte in the file, or 0 past its end. For example, pick 0xC5
                // (197) gives 1 + 197 % 3 = 3 and 197 / 3 % 16 = 1, sets the flag from bit 0x80,
                // sets best time 197 & 0x3F = 5, and skips the reset because 0xC5 & 0x30 is 0.
                const std::uint8_t pick = at < size ? data[at] : 0;
                store.updateCurrentScore(m, k, c, 1 + pick % 3, pick / 3 % 16, (pick & 0x80) != 0);
                if ((pick & 0x40) != 0)
                    store.setCurrentBestTime(m, k, c, pick & 0x3F);
                if ((pick & 0x30) == 0x30)
                    store.resetTimeScore(m, k, c);
                store.updateCaption(m, k, c);
            }

    // After updateHighScore the file on disk must be a whole image, equal to the store's table.
    store.updateHighScore();
    const std::string saved = fuzzing::readFile(file);
    check(saved.size() == ScoreFileSize, "the saved file is not 36288 bytes");
    const auto stored = scores::encodeScores(store.storedScores());
    check(std::equal(stored.begin(), stored.end(),
                     reinterpret_cast<const std::uint8_t*>(saved.data())),
          "the saved file is not the stored table");
    return 0;
}
