/*
 * Builds the list of soundfont folders: the user's data folder, then four system folders. It picks
 * a default font from those folders and checks a file's RIFF header before the synthesizer reads
 * it. findSoundFont walks the folders in order. In each folder it tries the preferred names first,
 * then any other .sf2 or .sf3 file, so folder order outweighs name preference. checkSoundFont
 * reads only the 12-byte header and the file size; it never parses the chunks.
 */
#include "sound/SoundFonts.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace sound {

namespace fs = std::filesystem;

std::vector<fs::path> standardSoundFontFolders()
{
    std::vector<fs::path> folders;
    // The user folder is added only when HOME is set and non-empty. A non-empty XDG_DATA_HOME
    // replaces HOME/.local/share. For example, HOME=/home/u with no XDG_DATA_HOME gives
    // /home/u/.local/share/soundfonts.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        const char* data = std::getenv("XDG_DATA_HOME");
        const fs::path dataHome =
            data != nullptr && *data != '\0' ? fs::path(data) : fs::path(home) / ".local/share";
        folders.push_back(dataHome / "soundfonts");
    }
    for (const char* folder : {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3",
                               "/usr/share/soundfonts", "/usr/local/share/soundfonts"})
        folders.emplace_back(folder);
    return folders;
}

namespace {

bool isSoundFontName(const fs::path& file)
{
    // Lowercased so "Piano.SF2" matches. extension() keeps the leading dot, and a name without an
    // extension yields an empty string, which matches nothing.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".sf2" || extension == ".sf3";
}

// A regular file (a link followed) that is not empty.
bool isFontFile(const fs::path& file)
{
    std::error_code error;
    // On error, file_size returns static_cast<uintmax_t>(-1), which passes the > 0 test. The final
    // !error check is what rejects that case.
    return fs::is_regular_file(file, error) && fs::file_size(file, error) > 0 && !error;
}

} // namespace

std::optional<fs::path> findSoundFont(const std::vector<fs::path>& folders)
{
    // TimGM6mb first: small, loaded in milliseconds, and its piano is the
    // one the program is tuned and tested with.
    static constexpr std::array Preferred{"TimGM6mb.sf2", "default-GM.sf2", "default-GM.sf3",
                                          "FluidR3_GM.sf2", "MuseScore_General.sf3"};
    // A preferred font in a later folder loses to any font in an earlier folder.
    for (const fs::path& folder : folders) {
        for (const char* name : Preferred) {
            if (isFontFile(folder / name))
                return folder / name;
        }
        std::error_code error;
        std::vector<fs::path> fonts;
        // A folder that cannot be opened sets error at construction and is skipped. An error
        // partway through stops the walk but keeps the fonts already gathered.
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (isSoundFontName(it->path()) && isFontFile(it->path()))
                fonts.push_back(it->path());
        }
        if (!fonts.empty())
            return *std::min_element(fonts.begin(), fonts.end());
    }
    return std::nullopt;
}

SoundFontCheck checkSoundFont(const fs::path& file)
{
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // Tested before error, so a missing file reports Missing whatever error holds.
    if (status.type() == fs::file_type::not_found)
        return SoundFontCheck::Missing;
    if (error || !fs::is_regular_file(status))
        return SoundFontCheck::Unreadable;
    // The size is taken before the file is opened. A failure of either gives Unreadable.
    const std::uintmax_t size = fs::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in)
        return SoundFontCheck::Unreadable;
    std::array<unsigned char, 12> header{};
    // A file shorter than 12 bytes fails this read and counts as NotSoundFont, not Unreadable.
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return SoundFontCheck::NotSoundFont;
    const auto tag = [&](std::size_t at, const char* text) {
        return std::equal(header.begin() + static_cast<std::ptrdiff_t>(at),
                          header.begin() + static_cast<std::ptrdiff_t>(at + 4), text);
    };
    // tag compares four bytes at the given offset: the chunk id at 0 and the form type at 8.
    if (!tag(0, "RIFF") || !tag(8, "sfbk"))
        return SoundFontCheck::NotSoundFont;
    // The chunk size is little-endian in bytes 4 to 7. For example, bytes E8 03 00 00 give 1000.
    const std::uintmax_t riffSize =
        static_cast<std::uintmax_t>(header[4]) | static_cast<std::uintmax_t>(header[5]) << 8 |
        static_cast<std::uintmax_t>(header[6]) << 16 | static_cast<std::uintmax_t>(header[7]) << 24;
    // The RIFF size counts what follows its own eight bytes; a file cut
    // short is refused here rather than half read.
    if (riffSize + 8 > size || riffSize < 4)
        return SoundFontCheck::NotSoundFont;
    return SoundFontCheck::Usable;
}

} // namespace sound
