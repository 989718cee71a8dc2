/*
 * Tests sound::checkSoundFont and sound::findSoundFont on files written into the fixture's
 * temporary folder. The first test gives the checker several inputs: RIFF headers whose declared
 * size or form is right or wrong, an empty file, plain text, a missing path and a directory. The
 * second builds three folders and expects the search to take the first folder that holds a font,
 * preferring TimGM6mb.sf2 within it.
 */
#include "sound/SoundFonts.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using sound::SoundFontCheck;

void writeFile(const fs::path& file, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the test reads the file back.
    std::ofstream(file, std::ios::binary) << bytes;
}

// A RIFF header of the sfbk form saying `riffSize`, then `body`.
std::string riff(std::uint32_t riffSize, const std::string& form, const std::string& body)
{
    std::string bytes = "RIFF";
    // The size goes out least significant byte first, as RIFF stores it: 104 becomes the bytes
    // 104, 0, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((riffSize >> shift) & 0xFFU);
    return bytes + form + body;
}

using SoundFonts = testsupport::TempFolder;

TEST_F(SoundFonts, CheckTellsASoundFontFromWhatIsNot)
{
    const std::string body(100, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        SoundFontCheck expected;
    };
    // 104 is exactly the four form bytes plus the 100-byte body, so only the first case is whole;
    // 5000 claims far more than the file holds.
    const Case cases[] = {
        {"whole.sf2", riff(104, "sfbk", body), SoundFontCheck::Usable},
        {"cut-short.sf2", riff(5000, "sfbk", body), SoundFontCheck::NotSoundFont},
        {"wave.sf2", riff(104, "WAVE", body), SoundFontCheck::NotSoundFont},
        {"empty.sf2", "", SoundFontCheck::NotSoundFont},
        {"text.sf2", "not a soundfont at all", SoundFontCheck::NotSoundFont},
    };
    for (const Case& c : cases) {
        writeFile(folder / c.name, c.bytes);
        EXPECT_EQ(sound::checkSoundFont(folder / c.name), c.expected) << c.name;
    }
    EXPECT_EQ(sound::checkSoundFont(folder / "none.sf2"), SoundFontCheck::Missing);
    // A directory exists but cannot be read as a file, and the checker must report that apart from
    // a missing path.
    EXPECT_EQ(sound::checkSoundFont(folder), SoundFontCheck::Unreadable);
}

TEST_F(SoundFonts, FindPrefersTheKnownPianoThenTakesAnyFontOfTheFirstFolderThatHasOne)
{
    const fs::path empty = folder / "empty";
    const fs::path other = folder / "other";
    const fs::path later = folder / "later";
    for (const fs::path& f : {empty, other, later})
        fs::create_directories(f);
    writeFile(other / "b.sf3", "x");
    writeFile(other / "a.sf2", "x");
    writeFile(other / "notes.txt", "x");
    writeFile(other / "zero.sf2", "");
    writeFile(later / "TimGM6mb.sf2", "x");

    // A font in an earlier folder wins over the known piano in a later one, and the empty folder
    // is passed over.
    EXPECT_EQ(sound::findSoundFont({empty, other, later}), other / "a.sf2");
    writeFile(other / "TimGM6mb.sf2", "x");
    EXPECT_EQ(sound::findSoundFont({empty, other, later}), other / "TimGM6mb.sf2");
    EXPECT_FALSE(sound::findSoundFont({empty, folder / "missing"}).has_value());
}

} // namespace
