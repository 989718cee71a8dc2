// How notes are named, as vorlanta.ini keeps it: NoteNames and
// OctaveNumbers come back as written, a value that makes no sense falls
// back alone to its default, and every other line of the file stays.

#include "app/NoteNaming.h"
#include "app/Settings.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using music::NamingStyle;

// Works on the settings file in the temp folder as raw bytes, so tests write and check exact line
// endings and line order rather than parsed values.
class NoteNamingFile : public testsupport::TempFolder {
protected:
    std::filesystem::path ini() const { return folder / SettingsFileName; }
    void put(const std::string& text) const
    {
        // Writes the text byte for byte, so the "\r\n" endings the cases give reach the parser
        // unchanged.
        writeBytes(ini(), std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::string onDisk() const
    {
        const auto bytes = readBytes(ini());
        return {bytes.begin(), bytes.end()};
    }
    // Parses the file anew on each call, so it always reflects the latest write by a Settings
    // object; with no file it yields the default NoteNaming, as the first check shows.
    NoteNaming read() const { return readNoteNaming(platform::IniFile(ini())); }
};

TEST_F(NoteNamingFile, EveryStyleWithAndWithoutOctavesComesBackAsWritten)
{
    EXPECT_EQ(read(), NoteNaming{}) << "no file: English, no octave numbers";
    EXPECT_EQ(NoteNaming{}.style, NamingStyle::English);
    EXPECT_FALSE(NoteNaming{}.octaveNumbers);
    // Covers every style with octave numbers both off and on; the settings object lives in its own
    // block, so the file is read back only after it is gone, and a fresh Settings must load the
    // same choice.
    for (const NamingStyle style : music::NamingStyles)
        for (const bool octaves : {false, true}) {
            const NoteNaming chosen{style, octaves};
            {
                Settings settings(folder, 0, 4);
                settings.rememberNoteNaming(chosen);
                EXPECT_EQ(settings.noteNaming, chosen);
            }
            EXPECT_EQ(read(), chosen) << music::namingStyleKey(style) << " " << octaves;
            EXPECT_EQ(Settings(folder, 0, 4).noteNaming, chosen);
        }
    // These look at the file left by the last loop pass, whose octave value is true and is stored
    // as 1.
    EXPECT_NE(onDisk().find("NoteNames=Solfege"), std::string::npos) << onDisk();
    EXPECT_NE(onDisk().find("OctaveNumbers=1"), std::string::npos) << onDisk();
}

TEST_F(NoteNamingFile, TheKeysJoinTheSectionAndLeaveTheRestAsItWas)
{
    // The comment line, the other key and the NoteNames line under [Other] must all survive; the
    // expected text shows NoteNames replaced in place and OctaveNumbers added right after it
    // within the same section.
    put("; mine\r\n[Tessaly - Notes]\r\nSkin=2\r\nNoteNames=German\r\n[Other]\r\nNoteNames=x\r\n");
    EXPECT_EQ(read(), (NoteNaming{NamingStyle::German, false}));
    Settings settings(folder, 0, 4);
    settings.rememberNoteNaming({NamingStyle::Solfege, true});
    EXPECT_EQ(onDisk(), "; mine\r\n[Tessaly - Notes]\r\nSkin=2\r\nNoteNames=Solfege\r\n"
                        "OctaveNumbers=1\r\n[Other]\r\nNoteNames=x\r\n");
}

struct Written {
    const char* name;
    const char* text; // the section's lines
    NoteNaming read;
};
// Makes gtest name a row by its name field in failure output instead of dumping its bytes.
void PrintTo(const Written& row, std::ostream* os) { *os << row.name; }

class NoteNamingValues : public NoteNamingFile, public ::testing::WithParamInterface<Written> {};

TEST_P(NoteNamingValues, ReadAsTheyMeanOrAsTheDefault)
{
    put(std::string("[Tessaly - Notes]\r\n") + GetParam().text);
    EXPECT_EQ(read(), GetParam().read);
}

// The rows show that a style is matched in any letter case, and anything else falls back to
// English while OctaveNumbers is still read; only 1, blanks trimmed, turns octaves on, and 2, yes
// or -1 leave them off.
INSTANTIATE_TEST_SUITE_P(
    NoteNaming, NoteNamingValues,
    ::testing::Values(
        Written{"GermanWithOctaves",
                "NoteNames=German\r\nOctaveNumbers=1\r\n",
                {NamingStyle::German, true}},
        Written{"StyleInAnyCase", "NoteNames=sOLFEGE\r\n", {NamingStyle::Solfege, false}},
        Written{"UnknownStyleIsEnglish",
                "NoteNames=Dutch\r\nOctaveNumbers=1\r\n",
                {NamingStyle::English, true}},
        Written{"StyleByNumberIsEnglish", "NoteNames=1\r\n", {NamingStyle::English, false}},
        Written{"StyleAsTheMenuWordsItIsEnglish",
                "NoteNames=German (C D E \xE2\x80\xA6 H)\r\n",
                {NamingStyle::English, false}},
        Written{"EmptyStyleIsEnglish",
                "NoteNames=\r\nOctaveNumbers=1\r\n",
                {NamingStyle::English, true}},
        Written{
            "OctavesTwo", "NoteNames=German\r\nOctaveNumbers=2\r\n", {NamingStyle::German, false}},
        Written{"OctavesInWords",
                "NoteNames=German\r\nOctaveNumbers=yes\r\n",
                {NamingStyle::German, false}},
        Written{"OctavesNegative", "OctaveNumbers=-1\r\n", {NamingStyle::English, false}},
        Written{"OctavesWithBlanks", "OctaveNumbers = 1 \r\n", {NamingStyle::English, true}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace app
