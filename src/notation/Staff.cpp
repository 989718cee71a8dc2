/*
 * Builds the staff's geometry and picture and answers where a pitch sits on it. The constructor
 * checks layout, treble range, density and pictures, fixes the horizontal positions from the
 * layout, sets the image's density, puts up the grand staff through showClef and seeds the
 * generator. showClef either copies the grand staff's picture into the image or draws a single
 * staff of the same size, and records the clef that getRootPosition then demands for SingleClef.
 * Grand-staff positions come from the precomputed tables or, outside their span, from the rule the
 * tables were built from.
 */
#include "notation/Staff.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

namespace notation {

namespace {

int checkedLayout(int layout)
{
    if (layout != 1 && layout != 2)
        throw std::invalid_argument("Staff layout must be 1 or 2");
    return layout;
}

int trebleHighFor(int trebleRange)
{
    if (trebleRange != 1 && trebleRange != 2)
        throw std::invalid_argument("Treble range must be 1 or 2");
    return trebleRange == 1 ? 84 : 88;
}

template <class Table> float lookUp(const Table& table, int clef, bool sharp, int pitch)
{
    // The tables are this same rule evaluated over their span, so both branches give the same
    // value.
    if (pitch < Table::low || pitch > Table::high)
        return rootPositionByRule(clef, sharp, pitch);
    return table[pitch];
}

const gfx::Bitmap32List& checkedPictures(const gfx::Bitmap32List& sprites,
                                         const gfx::Bitmap32List& pictures, int density)
{
    if (density < 1 || density > 3)
        throw std::invalid_argument("Staff density must be 1, 2 or 3");
    if (pictures.count() != sprites.count())
        throw std::invalid_argument("The staff's pictures do not match its sprites");
    // Every picture must be exactly density times its sprite on both sides: at density 2 a 20 by
    // 10 sprite needs a 40 by 20 picture. Returning the list lets the check run inside the
    // initializer of pictures_.
    for (int i = 0; i < sprites.count(); ++i)
        if (pictures.bitmap(i).width() != density * sprites.bitmap(i).width() ||
            pictures.bitmap(i).height() != density * sprites.bitmap(i).height())
            throw std::invalid_argument("The staff's pictures do not match its sprites");
    return pictures;
}

} // namespace

// The sprites serve as their own pictures, at density 1.
Staff::Staff(gfx::Image32& image, const gfx::Bitmap32List& sprites, platform::Clock& clock,
             int layout, int trebleRange)
    : Staff(image, sprites, sprites, 1, clock, layout, trebleRange)
{
}

// narrow is declared before the positions, so noteLeft can read it: layout 1 gives 545, hence
// accidentals at 535 (525 when shifted with the stem down), ledgers at 540 and shifted heads at
// 556 or 534.
Staff::Staff(gfx::Image32& image, const gfx::Bitmap32List& sprites,
             const gfx::Bitmap32List& pictures, int density, platform::Clock& clock, int layout,
             int trebleRange)
    : narrow(checkedLayout(layout) == 2),
      trebleHigh(trebleHighFor(trebleRange)),
      noteLeft(narrow ? 275.0f : 545.0f),
      accidentalLeftUp(noteLeft - 10),
      accidentalLeftUpShifted(noteLeft - 10),
      accidentalLeftDownShifted(noteLeft - 20),
      accidentalLeftDown(noteLeft - 10),
      ledgerLeft(noteLeft - 5),
      shiftedNoteLeftUp(noteLeft + 11),
      shiftedNoteLeftDown(noteLeft - 11),
      image_(image),
      sprites_(sprites),
      pictures_(checkedPictures(sprites, pictures, density)),
      clock_(clock)
{
    gfx::UpdateBracket bracket(image_);
    // The density goes on the image before showClef, which reads it back when it draws a single
    // staff.
    image_.setDensity(density);
    showClef(std::nullopt);
    reseedFromClock();
}

namespace {

// The single staff at the pictures' density: white, five black lines one
// logical pixel thick from x 10, and the clef's sprite over them.
void drawSingleStaff(gfx::Bitmap32& target, int width, int height, int density,
                     const gfx::Bitmap32& clef, int clefTop)
{
    target.setSize(width, height);
    target.fill(gfx::color32(255, 255, 255));
    for (int line = 0; line < 5; ++line) {
        // Line n's top is logical y 130 + 10n, scaled by the density and drawn density rows thick:
        // at density 2 the top line fills rows 260 and 261. Rows past the height are skipped and
        // the start column is clamped to the width.
        const int top = density * (130 + 10 * line);
        for (int y = top; y < top + density && y < height; ++y) {
            const std::span<gfx::Color32> row = target.scanLine(y);
            std::fill(row.begin() + std::min(10 * density, width), row.end(),
                      gfx::color32(0, 0, 0));
        }
    }
    // Draw mode and alpha are set on this local bitmap, never on the list's picture.
    gfx::Bitmap32 sprite = clef;
    sprite.setDrawMode(gfx::DrawMode::Blend);
    sprite.setMasterAlpha(255);
    sprite.drawTo(target, 0, density * clefTop);
}

} // namespace

void Staff::showClef(std::optional<music::Clef> clef)
{
    // Treble and bass mean the grand staff, so single_ only ever holds a single clef.
    if (clef == music::Clef::Treble || clef == music::Clef::Bass)
        clef.reset();
    // Thrown before single_ changes, so a refused clef leaves the shown staff and getRootPosition
    // as they were.
    if (clef && !offersSingleClefs())
        throw std::invalid_argument("The sprite pack holds no single-clef staves");
    single_ = clef;
    gfx::UpdateBracket bracket(image_);
    // The grand staff's picture is a copy of its sprite, shown under every
    // layer; the single staff is drawn the same size.
    const gfx::Bitmap32& grand = pictures_.bitmap(narrow ? IntervalBarsSprite : ClefsSprite);
    if (!clef) {
        image_.bitmap().assign(grand);
        return;
    }
    // Any clef not listed below keeps the C clef at top 125; tops are logical and get scaled by
    // the density when drawn.
    int sprite = CClefSprite;
    int top = 125;
    switch (*clef) {
    case music::Clef::Tenor:
        top = 115;
        break;
    case music::Clef::Treble8vb:
        sprite = GClef8vbSprite;
        top = 105;
        break;
    case music::Clef::Bass8vb:
        sprite = FClef8vbSprite;
        break;
    default:
        break;
    }
    drawSingleStaff(image_.bitmap(), grand.width(), grand.height(), image_.density(),
                    pictures_.bitmap(sprite), top);
}

float Staff::getRootPosition(int s, int clef, int pitch) const
{
    return getRootPosition(s, clef, pitch, 0);
}

float Staff::getRootPosition(int s, int clef, int pitch, int spelling) const
{
    if (s < 0 || s >= SignatureCount)
        throw std::out_of_range("Signature index out of range: " + std::to_string(s));
    // SingleClef passes only while a single clef is shown, which is what makes dereferencing
    // single_ below valid.
    if (clef != TrebleClef && clef != BassClef && (clef != SingleClef || !single_))
        throw std::out_of_range("Staff clef out of range: " + std::to_string(clef));

    // C flat in G flat major sits on the C above its sounding B.
    if (spelling == 0 && s == GFlatMajor && pitchClassOf(pitch) == 11)
        pitch += 1;
    // After the C flat step, pitch 71 in G flat major is placed as 72, the C above. A nonzero
    // spelling picks the side itself; otherwise the signature's side chooses the letter table.
    const bool sharp = spelling != 0 ? spelling > 0 : SharpKeys[static_cast<std::size_t>(s)] == 1;
    if (clef == SingleClef) {
        // By the written note's steps from the clef's middle line; a clef
        // with an 8 below writes the note an octave above its sound.
        const music::SpelledPitch written =
            music::spellWithSigns(pitch - 12 * music::clefInfo(*single_).soundingOctaves, sharp);
        // Five pixels per written step from the middle line's root 115: two steps above gives 105,
        // one below gives 120.
        return SingleMiddleRoot -
               5.0f * static_cast<float>(music::stepsAboveMiddleLine(*single_, written));
    }
    if (clef == TrebleClef)
        return lookUp(sharp ? TrebleSharpPositions : TrebleFlatPositions, clef, sharp, pitch);
    return lookUp(sharp ? BassSharpPositions : BassFlatPositions, clef, sharp, pitch);
}

int Staff::randomBetween(int low, int high)
{
    // Swapping makes the bounds order-free and the distribution includes both ends:
    // randomBetween(84, 53) returns 53..84. Each call advances the staff's one generator.
    if (high < low)
        std::swap(low, high);
    return low + std::uniform_int_distribution<int>(0, high - low)(random_);
}

void Staff::reseedFromClock()
{
    // The milliseconds are cast to the generator's seed type.
    random_.seed(static_cast<std::mt19937::result_type>(clock_.timeOfDayMs()));
}

} // namespace notation
