/*
 * Sprite-slot primitives for drawing, moving, showing and freeing are composed into element-level
 * and then item-level operations. The item-level ones each wrap their work in one UpdateBracket on
 * the staff image. placeAccidental and placeLedger compute slot positions and sprite indexes
 * before an item is drawn. The bracketed helpers build the shared diagnostic text.
 */
#include "notation/NoteElement.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>

namespace notation {

void drawSlot(const Staff& staff, SpriteSlot& slot, bool visible)
{
    // An empty slot gets no layer, so later move, show and free calls find nothing to act on.
    if (!slot.filled())
        return;
    gfx::BitmapLayer& layer = staff.image().addLayer();
    // The slot keeps the layer so that move, show and clear can reach it later.
    slot.layer = gfx::OwnedLayer(layer);
    gfx::setSprite(layer, staff.picture(slot.spriteIndex), slot.left, slot.top, visible);
}

void moveSlot(SpriteSlot& slot, float dx)
{
    if (!slot.filled())
        return;
    // left changes even when the slot has no layer yet, so a move before drawing shifts where
    // drawSlot will later place the sprite.
    slot.left -= dx;
    if (!slot.layer)
        return;
    const gfx::FloatRect r = slot.layer->location();
    // The layer keeps its width and vertical extent. For example, left 100 with width 20 and dx 5
    // gives a layer spanning 95 to 115.
    slot.layer->setLocation({slot.left, r.top, slot.left + (r.right - r.left), r.bottom});
}

void showSlot(SpriteSlot& slot, bool visible)
{
    if (slot.filled() && slot.layer)
        slot.layer->setVisible(visible);
}

void freeSlot(SpriteSlot& slot) { slot.layer.reset(); }

void drawElements(const Staff& staff, std::span<NoteElement> elements, bool visible)
{
    // Only the head and accidental are drawn here and in showElements; the extra slot is moved and
    // freed but never drawn or shown by these helpers.
    for (NoteElement& e : elements) {
        drawSlot(staff, e.head, visible);
        drawSlot(staff, e.accidental, visible);
    }
}

void moveElements(std::span<NoteElement> elements, float dx)
{
    for (NoteElement& e : elements) {
        moveSlot(e.head, dx);
        moveSlot(e.accidental, dx);
        moveSlot(e.extra, dx);
    }
}

void showElements(std::span<NoteElement> elements, bool visible)
{
    for (NoteElement& e : elements) {
        showSlot(e.head, visible);
        showSlot(e.accidental, visible);
    }
}

void freeElements(std::span<NoteElement> elements)
{
    for (NoteElement& e : elements) {
        freeSlot(e.head);
        freeSlot(e.accidental);
        freeSlot(e.extra);
    }
}

void drawItem(const Staff& staff, std::span<NoteElement> elements, SpriteSlot& ledger, bool visible)
{
    gfx::UpdateBracket bracket(staff.image());
    drawElements(staff, elements, visible);
    drawSlot(staff, ledger, visible);
}

void showItem(const Staff& staff, std::span<NoteElement> elements, SpriteSlot& ledger, bool visible)
{
    gfx::UpdateBracket bracket(staff.image());
    showElements(elements, visible);
    showSlot(ledger, visible);
}

void moveItem(const Staff& staff, std::span<NoteElement> elements, SpriteSlot& ledger, float dx)
{
    gfx::UpdateBracket bracket(staff.image());
    moveElements(elements, dx);
    moveSlot(ledger, dx);
}

void clearItem(std::span<NoteElement> elements, SpriteSlot& ledger)
{
    // One repaint for the whole item, when it has layers to remove. Every
    // element draws its head, so the first head tells whether it was drawn.
    std::optional<gfx::UpdateBracket> bracket;
    // The bracket comes from the first head's own image, and only when that head has a layer; an
    // item that was never drawn is cleared without one.
    if (!elements.empty())
        if (gfx::BitmapLayer* head = elements.front().head.layer.get())
            bracket.emplace(head->image());
    freeElements(elements);
    freeSlot(ledger);
    // Emptying the ledger's sprite index makes a later drawItem skip it, while the element slots
    // keep their sprite indexes.
    ledger.spriteIndex = -1;
}

void placeAccidental(const Staff& staff, const SpriteSlot& head, bool shifted, bool upsideDown,
                     SpriteSlot& accidental)
{
    if (!accidental.filled())
        return;
    float drop = 22; // flat, double flat, triple flat
    switch (accidental.spriteIndex) {
    case SharpSprite:
        drop = 25;
        break;
    case NaturalSprite:
        drop = 26;
        break;
    case DoubleSharpSprite:
        drop = 31;
        break;
    default:
        break;
    }
    // A stem-down head's top already includes StemDownDrop, so it is subtracted to measure from
    // the root position. A sharp on a stem-up head at 95 lands at 120, and on the same note
    // stem-down (head at 125) it also lands at 125 + 25 - 30 = 120.
    accidental.top = head.top + drop - (upsideDown ? StemDownDrop : 0);
    if (upsideDown)
        accidental.left = shifted ? staff.accidentalLeftDownShifted : staff.accidentalLeftDown;
    else
        accidental.left = shifted ? staff.accidentalLeftUpShifted : staff.accidentalLeftUp;
    if (accidental.spriteIndex == DoubleFlatSprite)
        accidental.left -= 5;
    else if (accidental.spriteIndex == TripleFlatSprite)
        accidental.left -= 10;
}

namespace {

// With above set, a rule holds when the highest head's top is at or above limit (highest <=
// limit), otherwise when the lowest head's top is at or below it; smaller y is higher on the
// staff.
struct LedgerRule {
    int clef;
    bool above; // tests the highest head, else the lowest
    float limit;
    int lines;
    int ledgerCase;
};

// Applied in order; a later rule that holds overrides an earlier one.
constexpr std::array<LedgerRule, 14> LedgerRules{{
    {TrebleClef, true, 35, 1, 3},
    {TrebleClef, true, 25, 2, 2},
    {TrebleClef, true, 15, 3, 1},
    {TrebleClef, false, 95, 1, 4},
    {TrebleClef, false, 105, 2, 5},
    {TrebleClef, false, 115, 3, 6},
    {BassClef, true, 135, 1, 9},
    {BassClef, true, 125, 2, 8},
    {BassClef, true, 115, 3, 7},
    {BassClef, false, 195, 1, 10},
    {BassClef, false, 205, 2, 11},
    {BassClef, false, 215, 3, 12},
    // The outer sides of the grand staff reach a fourth line (G6, F1).
    {TrebleClef, true, 5, 4, 13},
    {BassClef, false, 225, 4, 14},
}};

// The sprite of 1..4 ledger lines: three in the first packs, four appended
// by later ones.
int ledgerSprite(int lines)
{
    // The maximum line count uses its own sprite instead of LedgerSpriteBase + lines.
    return lines == music::MaxLedgerLines ? FourLedgerLinesSprite : LedgerSpriteBase + lines;
}

// The single staff's ledger lines: one for each line a head stands on or
// beyond, above the top line (y 130) or below the bottom one (y 170), up to
// four. The sprite's lines lie 10, 20, .. px below its top.
void placeSingleLedger(const Staff& staff, float highest, float lowest, SpriteSlot& ledger)
{
    constexpr float HeadRow = 35; // a root position's head centre below it
    // For example, highest 80 gives top 115, which counts as above: beyond is 15, so 1 line with
    // the sprite top at 110. Lowest 160 gives bottom 195, beyond 25, so 2 lines with the top at
    // 170. When the highest head is above, the lowest head is not examined.
    const float top = highest + HeadRow;
    const float bottom = lowest + HeadRow;
    const bool above = top <= 120;
    const float beyond = above ? 130 - top : bottom - 170;
    // The cast truncates, so a distance under 10 px, or a negative one, yields no lines.
    const int lines = std::min(static_cast<int>(beyond / 10), music::MaxLedgerLines);
    if (lines <= 0) {
        ledger.spriteIndex = -1;
        return;
    }
    ledger.spriteIndex = ledgerSprite(lines);
    ledger.top = above ? 120 - 10 * static_cast<float>(lines) : 170;
    ledger.left = staff.ledgerLeft;
}

} // namespace

void placeLedger(const Staff& staff, int clef, float highest, float lowest, SpriteSlot& ledger)
{
    if (clef == SingleClef) {
        placeSingleLedger(staff, highest, lowest, ledger);
        return;
    }
    const LedgerRule* chosen = nullptr;
    // Every rule for the clef is tested and the last one that holds wins. A treble highest of 12
    // matches the limits 35, 25 and 15, giving 3 lines; a highest of 3 also matches 5, giving 4.
    // Because treble's below rules come after its first three above rules, an item out on both
    // sides gets the below lines unless its highest head reaches 5.
    for (const LedgerRule& rule : LedgerRules) {
        if (rule.clef != clef)
            continue;
        if (rule.above ? highest <= rule.limit : lowest >= rule.limit)
            chosen = &rule;
    }
    if (chosen == nullptr) {
        ledger.spriteIndex = -1;
        return;
    }
    ledger.spriteIndex = ledgerSprite(chosen->lines);
    ledger.top = LedgerTops[static_cast<std::size_t>(chosen->ledgerCase)];
    ledger.left = staff.ledgerLeft;
}

std::string bracketed(int value) { return " [" + std::to_string(value) + "] "; }

std::string bracketed(float value)
{
    std::array<char, 32> buf{};
    // to_chars without a format writes the shortest text that reads back to the same float, such
    // as 95 or 262.5.
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return " [" + std::string(buf.data(), result.ptr) + "] ";
}

std::string elementLines(int s, std::span<const NoteElement> elements)
{
    std::string notes = "Notes: ", names = "Names: ", images = "Images: ", position = "Position: ",
                left = "Left: ";
    for (const NoteElement& e : elements) {
        notes += bracketed(e.pitch);
        // The name is the pitch class spelled in signature s, so the same pitch can read
        // differently in different keys.
        names += " [" + std::string(noteNameIn(s, pitchClassOf(e.pitch))) + "] ";
        images += bracketed(e.head.spriteIndex);
        position += bracketed(e.head.top);
        left += bracketed(e.head.left);
    }
    return notes + "\r\n" + names + "\r\n" + images + "\r\n" + position + "\r\n" + left + "\r\n";
}

std::string ledgerLines(const SpriteSlot& ledger)
{
    if (!ledger.filled())
        return {};
    return "Ledger Image: " + bracketed(ledger.spriteIndex) + "\r\n" +
           "Ledger Top: " + bracketed(ledger.top) + "\r\n" +
           "Ledger Left: " + bracketed(ledger.left) + "\r\n";
}

} // namespace notation
