/*
 * Reads and writes the player's note naming in the settings section: the style as its key text,
 * matched without regard to case against each style in music::NamingStyles, and the octave flag as
 * "1" or "0". A missing or unknown style leaves NoteNaming's default, and only the exact text "1"
 * turns octave numbers on.
 */
#include "app/NoteNaming.h"

#include "app/PracticeChoice.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cctype>

namespace app {

namespace {

constexpr std::string_view NoteNamesKey = "NoteNames";
constexpr std::string_view OctaveNumbersKey = "OctaveNumbers";

bool sameText(std::string_view a, std::string_view b)
{
    // Unequal lengths fail at once; otherwise the texts are compared character by character after
    // std::tolower, so letter case is ignored as tolower sees it.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<music::NamingStyle> namingStyleFromText(std::string_view text)
{
    for (const music::NamingStyle style : music::NamingStyles)
        if (sameText(text, music::namingStyleKey(style)))
            return style;
    return std::nullopt;
}

NoteNaming readNoteNaming(const platform::IniFile& file)
{
    NoteNaming naming;
    if (const auto style = namingStyleFromText(file.ReadString(SettingsSection, NoteNamesKey, "")))
        naming.style = *style;
    naming.octaveNumbers = file.ReadString(SettingsSection, OctaveNumbersKey, "0") == "1";
    return naming;
}

void writeNoteNaming(platform::IniFile& file, const NoteNaming& naming)
{
    file.WriteString(SettingsSection, NoteNamesKey, music::namingStyleKey(naming.style));
    file.WriteString(SettingsSection, OctaveNumbersKey, naming.octaveNumbers ? "1" : "0");
}

} // namespace app
