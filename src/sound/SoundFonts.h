#pragma once

// Finding a General MIDI soundfont where the distributions put them, and
// telling a soundfont file from anything else before the synthesizer reads
// it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sound {

// The folders the distributions install soundfonts in, in the order they
// are searched.
std::vector<std::filesystem::path> standardSoundFontFolders();

// The soundfont to use when the player chose none: in the first folder that
// has one, a font the program knows to hold a good piano (TimGM6mb.sf2,
// the distribution's default-GM link), else the first .sf2 or .sf3 by name.
// None when no folder has one.
std::optional<std::filesystem::path>
findSoundFont(const std::vector<std::filesystem::path>& folders);

enum class SoundFontCheck : std::uint8_t {
    Usable,       // a RIFF file of the sfbk form, whole as its header says
    Missing,      // no such file
    Unreadable,   // there, but cannot be read (a folder, no permission)
    NotSoundFont, // something else, or cut short
};

// Looks at the file's header only (a few bytes and the size); the
// synthesizer reads the rest.
SoundFontCheck checkSoundFont(const std::filesystem::path& file);

} // namespace sound
