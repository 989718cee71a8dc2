#pragma once

// The sprite pack: every picture the program draws, read once from
// keyresources.dat into an ordered list of 32-bit bitmaps, and the builder
// that makes the pack from the BMP images under Resources/Images/.

#include "gfx/Bitmap32List.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace resources {

// Errors of reading the pack. What went wrong is in kind() and its details;
// what() says it in English for logs and tests, and the window words it
// for the player.
class PackError : public std::runtime_error {
public:
    enum class Kind : std::uint8_t {
        CannotOpen,      // "Cannot open file %s": path()
        InvalidFormat,   // "Invalid stream format"
        StreamRead,      // "Stream read error": the file ends too soon
        MissingProperty, // "Error reading %s.%s: Property does not exist"
    };
    PackError(Kind kind, const std::string& text, std::string detail = {},
              std::string property = {})
        : std::runtime_error(text),
          kind_(kind),
          detail_(std::move(detail)),
          property_(std::move(property))
    {
    }
    Kind kind() const { return kind_; }
    // The file that would not open (CannotOpen), or the object whose
    // property is missing (MissingProperty).
    const std::string& detail() const { return detail_; }
    const std::string& property() const { return property_; }

private:
    Kind kind_;
    std::string detail_;
    std::string property_;
};
// The file could not be opened.
class OpenFileError : public PackError {
public:
    explicit OpenFileError(const std::filesystem::path& path)
        : PackError(Kind::CannotOpen, "Cannot open file " + path.string(), path.string())
    {
    }
};
// The file is not a pack, or a damaged one.
class ReadError : public PackError {
public:
    using PackError::PackError;
};

constexpr std::string_view PackFileName = "keyresources.dat";
constexpr std::string_view ImagesFolder = "Resources/Images";
constexpr int SpriteCount = 59;

// The denser packs drawn for high-density screens: the same sprites in the
// same order and format, every one exactly `scale` times as wide and high.
constexpr int MaxPackScale = 3;
// "keyresources@2x.dat" for 2; the seed pack's name for 1.
std::string packFileNameFor(int scale);
// Reads `folder`/keyresources@<scale>x.dat and checks it against the 1x
// sprites `base`: as many sprites, each `scale` times the size. Returns an
// empty list when the file is missing, unreadable or does not match, so the
// caller falls back to `base` without a word.
gfx::Bitmap32List readDensePack(const std::filesystem::path& folder, int scale,
                                const gfx::Bitmap32List& base);

// One row of the sprite index table: the image file's name without ".bmp";
// sprites with a mask take their alpha from "<name>-neg.bmp".
struct SpriteFile {
    std::string_view name;
    bool masked;
};

// clang-format off
constexpr std::array<SpriteFile, SpriteCount> SpriteFiles{{
    {"cmajor_treble", false}, {"desmajor_treble", false}, {"dmajor_treble", false},
    {"esmajor_treble", false}, {"emajor_treble", false}, {"fmajor_treble", false},
    {"gesmajor_treble", false}, {"gmajor_treble", false}, {"asmajor_treble", false},
    {"amajor_treble", false}, {"besmajor_treble", false}, {"bmajor_treble", false},
    {"cmajor_bass", false}, {"desmajor_bass", false}, {"dmajor_bass", false},
    {"esmajor_bass", false}, {"emajor_bass", false}, {"fmajor_bass", false},
    {"gesmajor_bass", false}, {"gmajor_bass", false}, {"asmajor_bass", false},
    {"amajor_bass", false}, {"besmajor_bass", false}, {"bmajor_bass", false},
    {"4thnote", true}, {"4thnoteflip", true}, {"4thnote-down", true},
    {"4thnoteflip-down-1", true}, {"4thnoteflip-down-2", true},
    {"flat", true}, {"sharp", true}, {"natural", true}, {"doubleflat", true},
    {"tripleflat", true}, {"doublesharp", true},
    {"ledgerlines1", true}, {"ledgerlines2", true}, {"ledgerlines3", true},
    {"pointer", false}, {"right", false}, {"wrong", false}, {"eye", false},
    {"clefs", false}, {"intervalbars", false},
    {"blackkey", true}, {"white-c", true}, {"white-d", true}, {"white-e", true},
    {"white-f", true}, {"white-g", true}, {"white-a", true}, {"white-b", true},
    {"I", false}, {"II", false}, {"III", false}, {"IV", false}, {"V", false},
    {"VI", false}, {"VII", false},
}};
// clang-format on

// The sprites later packs append after those 59: the key signatures on the
// alto and tenor staves, the clefs of the single staff (the C clef, the G
// and F clefs with an 8 below) and four ledger lines. A pack or
// an images folder without them is read as before and offers no single
// clef.
constexpr int ClefSpriteCount = 28;
constexpr int FullSpriteCount = SpriteCount + ClefSpriteCount;
// clang-format off
constexpr std::array<SpriteFile, ClefSpriteCount> ClefSpriteFiles{{
    {"cmajor_alto", false}, {"desmajor_alto", false}, {"dmajor_alto", false},
    {"esmajor_alto", false}, {"emajor_alto", false}, {"fmajor_alto", false},
    {"gesmajor_alto", false}, {"gmajor_alto", false}, {"asmajor_alto", false},
    {"amajor_alto", false}, {"besmajor_alto", false}, {"bmajor_alto", false},
    {"cmajor_tenor", false}, {"desmajor_tenor", false}, {"dmajor_tenor", false},
    {"esmajor_tenor", false}, {"emajor_tenor", false}, {"fmajor_tenor", false},
    {"gesmajor_tenor", false}, {"gmajor_tenor", false}, {"asmajor_tenor", false},
    {"amajor_tenor", false}, {"besmajor_tenor", false}, {"bmajor_tenor", false},
    {"cclef", true}, {"gclef8vb", true}, {"fclef8vb", true}, {"ledgerlines4", true},
}};
// clang-format on

// Every sprite file in pack order: the first 59, then the appended ones.
const SpriteFile& spriteFileAt(int index);

// Gives `colour` the mask's size and, at every pixel, alpha = the mask's
// intensity (R × 61 + G × 174 + B × 21) >> 8, keeping its own red, green and
// blue (its colours are lost when the sizes differ).
void alphaFromMask(gfx::Bitmap32& colour, const gfx::Bitmap32& mask);

// Reads a whole pack into `list` (emptied first when the pack holds an item).
// Throws ReadError with the reader's texts.
void readPack(std::span<const std::uint8_t> pack, gfx::Bitmap32List& list);
// Header and object stream of `list`, as loadImages writes them.
std::vector<std::uint8_t> writePack(const gfx::Bitmap32List& list);

class SpritePack {
public:
    // Reads `folder`/keyresources.dat (by default from the current working
    // directory). Throws OpenFileError or ReadError; the message names the
    // file and the problem.
    explicit SpritePack(const std::filesystem::path& folder = std::filesystem::current_path());

    // An empty sprite list bound to `folder`, for building a pack there.
    static SpritePack unloaded(const std::filesystem::path& folder);

    // Appends the 59 sprites built from `folder`/Resources/Images/, and the
    // appended clef sprites when the folder has the first of them, and
    // writes the pack to `folder`/keyresources.dat. Stops at the first
    // image that cannot be loaded, keeping the sprites appended so far, and
    // writes the pack only when every image loaded. Returns whether the
    // pack was written; `why` receives the reason when it was not.
    bool loadImages(std::string* why = nullptr);

    const std::filesystem::path& packPath() const { return packPath_; }

    gfx::Bitmap32List imgVorlanta;

private:
    struct NoLoad {};
    SpritePack(const std::filesystem::path& folder, NoLoad);

    std::filesystem::path folder_;
    std::filesystem::path packPath_;
};

} // namespace resources
