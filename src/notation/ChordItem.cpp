/*
 * Builds one chord on a staff and holds its sprites. The constructor checks its arguments, then
 * runs a fixed pipeline: pick pitches and stem direction, choose head sprites, place heads by
 * degree from the root's position, spell accidentals against the placed heads, place them, push
 * overlapping ones left, and lay out ledger lines. Each step reads what earlier ones set (stem
 * direction, head tops, accidental tops), so the order must hold. Drawing, showing, moving and
 * clearing act on the used elements and the chord's ledger.
 */
#include "notation/ChordItem.h"

#include "notation/Accidentals.h"

#include <stdexcept>

namespace notation {

namespace {

using music::DegreeSteps;
using music::inScale;
using music::stepAboveTonic;

std::array<int, 4> pitchesFor(int kind, int inversion, int r)
{
    return music::chordPitches(kind, inversion, r);
}

bool allInRange(const std::array<int, 4>& pitches, int low, int high)
{
    // A pitch of -1 is not judged.
    for (int p : pitches)
        if (p != -1 && (p < low || p > high))
            return false;
    return true;
}

// Which head sits on the other side of the stem: the degree of the shifted
// head with stems up and with stems down (0: none), by kind group and
// inversion.
struct ShiftedHead {
    int up;
    int down;
};
// One entry per inversion 0..3. A degree of 0 matches no element, since chooseHeads shifts only a
// head whose degree equals it.
constexpr std::array<ShiftedHead, 4> NoShift{{{0, 0}, {0, 0}, {0, 0}, {0, 0}}};
constexpr std::array<ShiftedHead, 4> Sus2Shift{{{2, 2}, {0, 0}, {2, 1}, {0, 0}}};
constexpr std::array<ShiftedHead, 4> Sus4Shift{{{4, 4}, {5, 5}, {0, 0}, {0, 0}}};
constexpr std::array<ShiftedHead, 4> SixthShift{{{5, 5}, {5, 6}, {6, 6}, {0, 0}}};
constexpr std::array<ShiftedHead, 4> SeventhShift{{{0, 0}, {7, 7}, {7, 7}, {1, 7}}};

// Kinds below 5 get no shifted head, and kinds 9 and up share one table.
const std::array<ShiftedHead, 4>& shiftsOf(int kind)
{
    if (kind == 5)
        return Sus2Shift;
    if (kind == 6)
        return Sus4Shift;
    if (kind == 7 || kind == 8)
        return SixthShift;
    if (kind >= 9)
        return SeventhShift;
    return NoShift;
}

} // namespace

ChordItem::ChordItem(Staff& staff, int signature, int clef, int kind, int inversion,
                     int degreeFilter, int root)
{
    // All checks come before any member is set, so a bad argument throws std::out_of_range or
    // std::invalid_argument before any work is done.
    if (signature < 0 || signature >= SignatureCount)
        throw std::out_of_range("Key signature index out of range: " + std::to_string(signature));
    if (clef != TrebleClef && clef != BassClef)
        throw std::out_of_range("Staff clef out of range: " + std::to_string(clef));
    if (kind < 1 || kind > ChordKindCount)
        throw std::out_of_range("Chord kind out of range: " + std::to_string(kind));
    if (inversion < 0 || inversion > 3)
        throw std::out_of_range("Chord inversion out of range: " + std::to_string(inversion));
    if (degreeFilter != -1 && (degreeFilter < 1 || degreeFilter > 7))
        throw std::out_of_range("Scale degree out of range: " + std::to_string(degreeFilter));
    const std::string name(ChordNames[static_cast<std::size_t>(kind)]);
    // Three-note kinds take inversions 0..2 only.
    if (inversion == 3 && ChordKinds[static_cast<std::size_t>(kind)].count == 3)
        throw std::invalid_argument("A " + name + " chord has no third inversion");
    if (degreeFilter != -1 &&
        !chordAllowed(DegreeSteps[static_cast<std::size_t>(degreeFilter)], kind))
        throw std::invalid_argument("No " + name + " chord is built on scale degree " +
                                    std::to_string(degreeFilter));

    chord.kind = kind;
    chord.signature = signature;
    chord.clef = clef;
    chord.inversion = inversion;
    chord.degreeFilter = degreeFilter;
    chord.count = ChordKinds[static_cast<std::size_t>(kind)].count;
    // All three slots of each element start at the staff's note column; shifted heads and
    // accidentals move from there later.
    for (NoteElement& e : chord.elements)
        for (SpriteSlot* slot : {&e.head, &e.accidental, &e.extra})
            slot->left = staff.noteLeft;

    choosePitches(staff, root);
    chooseHeads();
    placeHeads(staff);
    chooseAccidentals();
    placeAccidentals(staff);
    staggerAccidentals(staff);
    placeLedger(staff);
}

void ChordItem::choosePitches(Staff& staff, int givenRoot)
{
    const bool treble = chord.clef == TrebleClef;
    const int low = treble ? staff.trebleLow : staff.bassLow;
    const int high = treble ? staff.trebleHigh : staff.bassHigh;
    const ChordKind& k = ChordKinds[static_cast<std::size_t>(chord.kind)];

    // A root passes when it is in the key's scale, the degree number of its scale step matches the
    // filter (if any), and that step may carry this chord kind.
    const auto passesRootTests = [&](int r) {
        const int g = stepAboveTonic(chord.signature, r);
        return inScale(chord.signature, r) &&
               (chord.degreeFilter == -1 ||
                WhiteKeyNumbers[static_cast<std::size_t>(g)] == chord.degreeFilter) &&
               chordAllowed(g, chord.kind);
    };
    // The attempts below only end on an acceptable root; make sure there is
    // one on this staff before starting them.
    bool possible = false;
    // Stops at the first root whose whole chord fits between low and high.
    for (int r = low; r <= high && !possible; ++r)
        possible =
            passesRootTests(r) && allInRange(pitchesFor(chord.kind, chord.inversion, r), low, high);
    if (!possible)
        throw std::invalid_argument("No " +
                                    std::string(ChordNames[static_cast<std::size_t>(chord.kind)]) +
                                    " chord in this inversion fits this key and staff");
    // A given root is checked up front because the loop below retries that same root; once it
    // passes here, the loop returns on its first pass.
    if (givenRoot != -1 &&
        !(passesRootTests(givenRoot) &&
          allInRange(pitchesFor(chord.kind, chord.inversion, givenRoot), low, high)))
        throw std::invalid_argument("Chord root " + std::to_string(givenRoot) + " cannot carry a " +
                                    std::string(ChordNames[static_cast<std::size_t>(chord.kind)]) +
                                    " chord in this inversion in this key and staff");

    for (;;) {
        chord.pitchSet = 0;
        for (NoteElement& e : chord.elements) {
            e.pitch = -1;
            e.degree = -1;
        }
        // chord.root is set before the tests, so it can briefly hold a rejected root; on return it
        // always names the accepted one.
        const int r = givenRoot != -1 ? givenRoot : staff.randomBetween(low, high);
        chord.root = r;
        if (!passesRootTests(r))
            continue;
        const std::array<int, 4> pitches = pitchesFor(chord.kind, chord.inversion, r);
        for (std::size_t i = 0; i < static_cast<std::size_t>(k.count); ++i) {
            chord.elements[i].pitch = pitches[i];
            chord.elements[i].degree = k.degrees[i];
            includePitch(chord.pitchSet, pitches[i]);
        }
        // The bass is the element at the inversion's index, so element 0 in root position and
        // element 1 in first inversion. Stems turn down when it lies above 71 (B4) in treble or 50
        // (D3) in bass.
        chord.bass = chord.elements[static_cast<std::size_t>(chord.inversion)].pitch;
        // The stems follow the lowest note.
        chord.upsideDown = treble ? chord.bass > 71 : chord.bass > 50;
        if (allInRange(pitches, low, high))
            return;
    }
}

void ChordItem::chooseHeads()
{
    // Needs upsideDown from choosePitches. Sus2Shift in inversion 2, for example, shifts degree 2
    // with stems up but degree 1 with stems down.
    const ShiftedHead shift = shiftsOf(chord.kind)[static_cast<std::size_t>(chord.inversion)];
    const int shiftedDegree = chord.upsideDown ? shift.down : shift.up;
    for (NoteElement& e : used()) {
        e.shifted = shiftedDegree != 0 && e.degree == shiftedDegree;
        if (chord.upsideDown)
            e.head.spriteIndex = e.shifted ? NoteDownShiftedSprite : NoteDownSprite;
        else
            e.head.spriteIndex = e.shifted ? NoteUpShiftedSprite : NoteUpSprite;
    }
}

void ChordItem::placeHeads(const Staff& staff)
{
    // Every head is placed from the root's position by its degree, so each
    // stands on its chord letter; the accidentals then make it sound.
    const int rootPitch = chord.elements[0].pitch - (chord.inversion == 1 ? 12 : 0);
    const float y0 = staff.getRootPosition(chord.signature, chord.clef, rootPitch);
    auto& e = chord.elements;
    for (NoteElement& element : used()) {
        // A smaller top stands higher, so each degree rises StepOffsets above the root's position.
        element.head.top = y0 - StepOffsets[static_cast<std::size_t>(element.degree)];
        if (element.shifted)
            element.head.left =
                chord.upsideDown ? staff.shiftedNoteLeftDown : staff.shiftedNoteLeftUp;
    }
    // Seven diatonic steps at the five units per step that writtenHead reads.
    constexpr float Octave = 35;
    switch (chord.inversion) {
    case 1:
        e[0].head.top = y0 - Octave;
        break;
    case 2:
        // Second inversion moves element 2 down an octave, and element 3 too in four-note chords;
        // third inversion moves only element 3.
        e[2].head.top += Octave;
        if (chord.count == 4)
            e[3].head.top += Octave;
        break;
    case 3:
        e[3].head.top += Octave;
        break;
    default:
        break;
    }
    // The drop is added last, once every top is final. writtenHead, letterAt and placeLedger
    // subtract it again to read stem-up positions.
    if (chord.upsideDown)
        for (NoteElement& element : used())
            element.head.top += StemDownDrop;
}

void ChordItem::chooseAccidentals()
{
    const ChordKind& k = ChordKinds[static_cast<std::size_t>(chord.kind)];
    for (std::size_t i = 0; i < static_cast<std::size_t>(chord.count); ++i) {
        NoteElement& e = chord.elements[i];
        // The alteration is taken against the degree's major or perfect interval. Head tops must
        // already be placed, since spellAccidental checks the sign against where each head stands.
        const int alteration = alterationOf(k.semitones[i], k.degrees[i]);
        e.accidental.spriteIndex = spellAccidental(chord.signature, chord.clef, e.pitch, alteration,
                                                   e.head.top, chord.upsideDown);
    }
}

void ChordItem::placeAccidentals(const Staff& staff)
{
    for (NoteElement& e : used())
        placeAccidental(staff, e.head, e.shifted, chord.upsideDown, e.accidental);
}

std::array<int, 4> ChordItem::order() const
{
    const auto i = static_cast<std::size_t>(chord.inversion);
    return chord.count == 4 ? ChordOrder4[i] : ChordOrder3[i];
}

bool accidentalsOverlap(const Staff& staff, const SpriteSlot& lower, const SpriteSlot& upper)
{
    const gfx::Bitmap32& a = staff.sprite(lower.spriteIndex);
    const gfx::Bitmap32& b = staff.sprite(upper.spriteIndex);
    // Only an upper sign above a lower one is tested: if upper's bottom is at or above lower's top
    // they are clear; otherwise they collide when their horizontal spans meet.
    if (upper.top + static_cast<float>(b.height()) <= lower.top)
        return false;
    if (lower.left > upper.left)
        return upper.left + static_cast<float>(b.width()) > lower.left;
    return lower.left + static_cast<float>(a.width()) > upper.left;
}

void ChordItem::staggerAccidentals(const Staff& staff)
{
    const std::array<int, 4> ordered = order();
    const auto at = [&](int i) -> NoteElement& {
        return chord.elements[static_cast<std::size_t>(ordered[static_cast<std::size_t>(i)])];
    };
    // A top of 0 or less counts as no accidental placed.
    const auto hasAccidental = [](const NoteElement& e) { return e.accidental.top > 0; };
    const int n = chord.count;

    if (chord.upsideDown) {
        // A stem-down head left of the stem would sit on the accidental of
        // the note a second above it (or be sat on by its own).
        for (int i = 0; i + 1 < n; ++i) {
            NoteElement& low = at(i);
            NoteElement& high = at(i + 1);
            // 10 units is two diatonic steps at five units each, so a third or closer counts. The
            // accidental then moves 9 units left.
            if (hasAccidental(high) && low.shifted && low.head.top - high.head.top <= 10)
                high.accidental.left -= 9;
        }
        for (int i = 0; i + 1 < n; ++i) {
            NoteElement& low = at(i);
            NoteElement& high = at(i + 1);
            if (hasAccidental(low) && high.shifted && low.head.top - high.head.top <= 10)
                low.accidental.left -= 9;
        }
    }

    constexpr std::array<std::pair<int, int>, 5> Pairs{{{0, 1}, {1, 2}, {0, 2}, {2, 3}, {1, 3}}};
    // Neighbours first, then next-but-one, in sounding order. Three-note chords use only the first
    // three pairs, which stay within indices 0..2.
    for (std::size_t p = 0; p < (n == 4 ? 5u : 3u); ++p) {
        NoteElement& low = at(Pairs[p].first);
        NoteElement& high = at(Pairs[p].second);
        if (!hasAccidental(low) || !hasAccidental(high))
            continue;
        // Each pass moves the upper sign 2 units left, so the loop ends at the latest once its
        // right edge passes left of the lower sign's left edge.
        while (accidentalsOverlap(staff, low.accidental, high.accidental))
            high.accidental.left -= 2;
    }
}

void ChordItem::placeLedger(const Staff& staff)
{
    // Lowest and highest are chosen by pitch, not by top.
    const NoteElement* lowest = nullptr;
    const NoteElement* highest = nullptr;
    for (const NoteElement& e : used()) {
        if (lowest == nullptr || e.pitch < lowest->pitch)
            lowest = &e;
        if (highest == nullptr || e.pitch > highest->pitch)
            highest = &e;
    }
    // Ledger lines are laid out from stem-up tops, so the drop that placeHeads added is taken off
    // again.
    const float drop = chord.upsideDown ? StemDownDrop : 0;
    notation::placeLedger(staff, chord.clef, highest->head.top - drop, lowest->head.top - drop,
                          chord.ledger);
}

void ChordItem::draw(Staff& staff, bool visible) { drawItem(staff, used(), chord.ledger, visible); }

void ChordItem::setVisible(Staff& staff, bool visible)
{
    showItem(staff, used(), chord.ledger, visible);
}

void ChordItem::move(Staff& staff, float dx) { moveItem(staff, used(), chord.ledger, dx); }

void ChordItem::clearChord() { clearItem(used(), chord.ledger); }

std::string ChordItem::debugInfo() const
{
    std::string text = "Clef: " + std::to_string(chord.clef) + "\r\n";
    text += "Chord: " + std::string(ChordNames[static_cast<std::size_t>(chord.kind)]) + "\r\n";
    text += "Inversion: " + std::to_string(chord.inversion) + "\r\n";
    text += std::string("Upside down: ") + (chord.upsideDown ? "yes" : "no") + "\r\n";
    text += elementLines(chord.signature, used());
    text += ledgerLines(chord.ledger);
    return text;
}

} // namespace notation
