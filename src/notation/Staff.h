#pragma once

// The musical vocabulary shared by the drawable items, the exercise engine
// and the statistics: pitch, clef and key numbering, the key and spelling
// tables, and the staff geometry (Staff).

#include "gfx/Bitmap32List.h"
#include "gfx/Image32.h"
#include "music/Clef.h"
#include "music/Key.h"
#include "music/Pitch.h"
#include "platform/Clock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace notation {

// Pitches, keys and their spelling are music values (music/); the staff
// draws them, and speaks of them by the same names.
using music::containsPitch;
using music::includePitch;
using music::inPitchSetRange;
using music::octaveOf;
using music::pitchBit;
using music::pitchClassOf;
using music::PitchSet;
using music::PitchSetHigh;
using music::PitchSetLow;

// --- Clef -----------------------------------------------------------------

// Staff clef, as the staff and the items use it: the grand staff's upper
// and lower staves, or the one staff of a single clef (alto, tenor, treble
// 8vb, bass 8vb) the staff shows instead.
constexpr int TrebleClef = 1;
constexpr int BassClef = 2;
constexpr int SingleClef = 3;

// Clef setting of an exercise: 0 treble only, 1 bass only, 2 both.
constexpr std::array<std::string_view, 3> ClefNames{"Treble clef", "Bass clef",
                                                    "Treble & Bass Clef"};

using music::BlackKeys;
using music::FlatLetters;
using music::FlatNoteNames;
using music::GFlatMajor;
using music::KeyRecord;
using music::KeyTable;
using music::noteNameIn;
using music::ScaleMasks;
using music::SharpKeys;
using music::SharpLetters;
using music::SharpNoteNames;
using music::SignatureCount;
using music::WhiteKeyNumbers;

// --- Vertical geometry ----------------------------------------------------
// Positions are y pixels of the staff picture. The root position of a pitch
// is the top edge of its stem-up notehead sprite; 5 px per diatonic step.

constexpr int TrebleTableLow = 53;  // F3
constexpr int TrebleTableHigh = 88; // E6
constexpr int BassTableLow = 36;    // C2
constexpr int BassTableHigh = 67;   // G4
constexpr float TrebleMiddleC = 95;
constexpr float BassMiddleC = 135;

// y = (95 or 135) - 5 * (7 * (octave - 4) + letter - 1), by the letter of the
// given spelling. Holds for any pitch; the tables below are this rule over
// the staff ranges.
constexpr float rootPositionByRule(int clef, bool sharpSpelling, int pitch)
{
    const int pc = pitchClassOf(pitch);
    const int letter = sharpSpelling ? SharpLetters[static_cast<std::size_t>(pc)]
                                     : FlatLetters[static_cast<std::size_t>(pc)];
    const float base = clef == TrebleClef ? TrebleMiddleC : BassMiddleC;
    return base - static_cast<float>(5 * (7 * (octaveOf(pitch) - 4) + letter - 1));
}

// A table of root positions over the pitches low..high; read it by pitch.
template <int Low, int High> struct RootPositionTable {
    std::array<float, High - Low + 1> y{};
    static constexpr int low = Low;
    static constexpr int high = High;
    constexpr float operator[](int pitch) const { return y[static_cast<std::size_t>(pitch - Low)]; }
};

template <int Low, int High>
constexpr RootPositionTable<Low, High> makeRootPositions(int clef, bool sharpSpelling)
{
    RootPositionTable<Low, High> t;
    for (int p = Low; p <= High; ++p)
        t.y[static_cast<std::size_t>(p - Low)] = rootPositionByRule(clef, sharpSpelling, p);
    return t;
}

using TreblePositions = RootPositionTable<TrebleTableLow, TrebleTableHigh>;
using BassPositions = RootPositionTable<BassTableLow, BassTableHigh>;

constexpr TreblePositions TrebleFlatPositions =
    makeRootPositions<TrebleTableLow, TrebleTableHigh>(TrebleClef, false);
constexpr TreblePositions TrebleSharpPositions =
    makeRootPositions<TrebleTableLow, TrebleTableHigh>(TrebleClef, true);
constexpr BassPositions BassFlatPositions =
    makeRootPositions<BassTableLow, BassTableHigh>(BassClef, false);
constexpr BassPositions BassSharpPositions =
    makeRootPositions<BassTableLow, BassTableHigh>(BassClef, true);

// A set of root positions, values 0..255.
class PositionSet {
public:
    constexpr PositionSet(std::initializer_list<int> values)
    {
        for (int v : values)
            words_[static_cast<std::size_t>(v >> 6)] |= std::uint64_t{1} << (v & 63);
    }
    constexpr bool contains(float y) const
    {
        const int v = static_cast<int>(y);
        if (static_cast<float>(v) != y || v < 0 || v > 255)
            return false;
        return (words_[static_cast<std::size_t>(v >> 6)] >> (v & 63) & 1u) != 0;
    }

private:
    std::array<std::uint64_t, 4> words_{};
};

// Root positions at which each letter (0 = C .. 6 = B) stands within the
// staff ranges.
constexpr std::array<PositionSet, 7> TrebleLetterPositions{{{25, 60, 95},
                                                            {20, 55, 90},
                                                            {15, 50, 85},
                                                            {45, 80, 115},
                                                            {40, 75, 110},
                                                            {35, 70, 105},
                                                            {30, 65, 100}}};
constexpr std::array<PositionSet, 7> BassLetterPositions{{{135, 170, 205},
                                                          {130, 165, 200},
                                                          {125, 160, 195},
                                                          {120, 155, 190},
                                                          {115, 150, 185},
                                                          {145, 180},
                                                          {140, 175}}};

// Vertical distance between two heads of interval number n (2 second ..
// 8 octave); read by n.
constexpr std::array<float, 9> StepOffsets{0, 0, 5, 10, 15, 20, 25, 30, 35};

// Top y of the ledger-line sprite, by ledger case 1..14 (1..3 above the
// treble staff, 4..6 below it, 7..9 above the bass staff, 10..12 below it;
// 13 four lines above the treble staff, 14 four below the bass staff, from
// the packs that have the four-line sprite).
constexpr std::array<float, 15> LedgerTops{0,   40,  50,  60,  120, 120, 120, 140,
                                           150, 160, 220, 220, 220, 30,  220};

// --- The single staff -----------------------------------------------------
// Drawn by the staff itself, five lines from x 10 to the right edge with
// the clef's sprite over them. Its lines lie at y 130 .. 170, between where the grand staff's two
// staves are, so that four ledger lines fit above and below it.
constexpr float SingleMiddleLine = 150;
// The root position of a head on the middle line.
constexpr float SingleMiddleRoot = SingleMiddleLine - 35;
constexpr float SingleSignatureTop = 120;

// --- Sprites the staff uses -----------------------------------------------
constexpr int ClefsSprite = 42;        // whole staff, layout 1
constexpr int IntervalBarsSprite = 43; // whole staff, layout 2
// Sprites later packs append after the first 59: the key signatures on
// the alto and the tenor staff (12 each, by signature index), the single
// staff's clefs and four ledger lines. A pack without them offers no
// single clef. Each clef sprite's top lies at its row of the staff; its
// left edge on the staff's.
constexpr int AltoSignatureSprites = 59;
constexpr int TenorSignatureSprites = 71;
constexpr int CClefSprite = 83;    // top 125 for alto (its line 150), 115 for tenor (140)
constexpr int GClef8vbSprite = 84; // top 105 (its line, G, at 160)
constexpr int FClef8vbSprite = 85; // top 125 (its line, F, at 140)
constexpr int FourLedgerLinesSprite = 86;
constexpr int SingleClefSpriteEnd = 87;

// --- Staff ----------------------------------------------------------

// The staff geometry bound to the staff image. Items receive it in every
// operation that draws; it also carries what they draw with (the sprite
// list) and the random generator every pitch picker shares.
class Staff {
public:
    // layout 1 (wide, heads enter at x 545) or 2 (narrow, at x 275);
    // trebleRange 1 (up to C6) or 2 (up to E6). Sets sprite 42 (layout 1) or
    // 43 (layout 2) as the image's own bitmap. Throws std::invalid_argument
    // for another layout or range, and ListError if the sprite is missing.
    Staff(gfx::Image32& image, const gfx::Bitmap32List& sprites, platform::Clock& clock, int layout,
          int trebleRange);
    // The same staff drawn with `pictures`, the sprites at `density` times
    // the pixels per side (1..3), for a high-density screen. Geometry still
    // comes from `sprites`; the image gets the density. Throws
    // std::invalid_argument when the two lists do not match.
    Staff(gfx::Image32& image, const gfx::Bitmap32List& sprites, const gfx::Bitmap32List& pictures,
          int density, platform::Clock& clock, int layout, int trebleRange);

    const bool narrow;
    const int trebleHigh;
    const int trebleLow = TrebleTableLow;
    const int bassHigh = BassTableHigh;
    const int bassLow = BassTableLow;
    const float noteLeft;
    const float accidentalLeftUp;
    const float accidentalLeftUpShifted;
    const float accidentalLeftDownShifted;
    const float accidentalLeftDown;
    const float ledgerLeft;
    const float shiftedNoteLeftUp;
    const float shiftedNoteLeftDown;

    gfx::Image32& image() const { return image_; }
    // The sprites in logical pixels: their sizes are the staff's geometry.
    const gfx::Bitmap32List& sprites() const { return sprites_; }
    const gfx::Bitmap32& sprite(int index) const { return sprites_.bitmap(index); }
    // What a layer shows for sprite `index`: the sprite at the image's density.
    const gfx::Bitmap32& picture(int index) const { return pictures_.bitmap(index); }
    platform::Clock& clock() const { return clock_; }

    // The root position of the pitch on staff `clef` in the spelling of
    // signature index s. In G flat major pitch class 11 is written C flat, on
    // the C above. Outside the staff ranges the same rule is extended. On
    // the single staff (SingleClef) a clef with an 8 below writes the pitch
    // an octave above its sound. Throws std::out_of_range for s outside
    // 0..11, a clef other than 1..3, or SingleClef while the grand staff
    // is shown.
    float getRootPosition(int s, int clef, int pitch) const;
    // The same for a note written with a sharp (spelling +1: the letter
    // below) or a flat (-1: the letter above) whatever the key's side; 0 as
    // the key writes it.
    float getRootPosition(int s, int clef, int pitch, int spelling) const;

    // Whether the pack holds the single clefs' pictures (and with them the
    // four ledger lines).
    bool offersSingleClefs() const { return sprites_.count() >= SingleClefSpriteEnd; }
    // Shows the grand staff (none) or one staff of the given clef (treble
    // and bass mean the grand staff, as they always have). Throws
    // std::invalid_argument for a single clef the pack has no pictures of.
    void showClef(std::optional<music::Clef> clef);
    // The single staff's clef, or none while the grand staff is shown.
    std::optional<music::Clef> singleClef() const { return single_; }

    // A uniform integer in low..high (either order), drawn at once from the
    // staff's generator.
    int randomBetween(int low, int high);
    // Reseeds the random generator from the time of day in milliseconds
    // (UTC): once per run, so a fake clock makes a run reproducible.
    void reseedFromClock();

private:
    gfx::Image32& image_;
    const gfx::Bitmap32List& sprites_;
    const gfx::Bitmap32List& pictures_;
    platform::Clock& clock_;
    std::mt19937 random_;
    std::optional<music::Clef> single_;
};

} // namespace notation
