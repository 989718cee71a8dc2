#pragma once

// How the program names notes to the player, as vorlanta.ini keeps it: the
// naming style (English letters, German letters, fixed-do solfège) and
// whether a name carries its octave in scientific numbering (C4 is middle
// C). Names are for the eye only: the score file and the history keep
// notes as they always have, whatever is chosen here.

#include "music/NoteNames.h"

#include <optional>
#include <string_view>

namespace platform {
class IniFile;
}

namespace app {

struct NoteNaming {
    music::NamingStyle style = music::NamingStyle::English;
    bool octaveNumbers = false;

    // How music::noteName writes a name for the player: Unicode signs, the
    // octave when chosen.
    music::NameForm form() const { return {.withOctave = octaveNumbers, .unicode = true}; }
    bool operator==(const NoteNaming&) const = default;
};

// The style a "NoteNames" value names, in any case ("german"); nothing for
// any other text.
std::optional<music::NamingStyle> namingStyleFromText(std::string_view text);

// Reads "NoteNames" (English, German or Solfege; anything else is English)
// and "OctaveNumbers" (0 or 1; anything else is 0).
NoteNaming readNoteNaming(const platform::IniFile& file);
// Sets both keys in memory; the caller writes the file.
void writeNoteNaming(platform::IniFile& file, const NoteNaming& naming);

} // namespace app
