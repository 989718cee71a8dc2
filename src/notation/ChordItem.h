#pragma once

#include "music/Intervals.h"
#include "notation/NoteElement.h"
#include "notation/Staff.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace notation {

using music::chordAllowed;
using music::ChordKind;
using music::ChordKindCount;
using music::ChordKinds;
using music::ChordNames;
using music::ChordOrder3;
using music::ChordOrder4;

// One question of the chord exercises: three or four heads of a chord kind
// on a root of the key's scale whose degree allows that kind, in root
// position or an inversion, spelled in the key, with accidentals moved clear
// of each other and of heads across the stem. Owns the layers it draws until
// cleared or destroyed.
class ChordItem {
public:
    // degreeFilter -1 takes any scale degree, else the root's degree must be
    // 1..7. root -1 picks the root at random. Throws std::out_of_range
    // for a signature, clef, kind, inversion or degree filter out of range,
    // and std::invalid_argument for arguments no root can satisfy: inversion
    // 3 of a three-note chord, or a degree that does not carry the kind.
    // A given root (not -1) is taken when it passes the same tests, else
    // std::invalid_argument.
    ChordItem(Staff& staff, int signature, int clef, int kind, int inversion, int degreeFilter,
              int root = -1);

    void draw(Staff& staff, bool visible);
    // Shows the item, or hides it again.
    void setVisible(Staff& staff, bool visible = true);
    // Moves every picture dx pixels to the left.
    void move(Staff& staff, float dx);
    void clearChord();

    // Diagnostic text, one "\r\n"-ended line per field.
    std::string debugInfo() const;

    float getLeft() const { return chord.elements[0].head.left; }
    PitchSet getPitchSet() const { return chord.pitchSet; }
    int getRoot() const { return chord.root; }
    int getBass() const { return chord.bass; }
    int getKind() const { return chord.kind; }

    struct ChordRecord {
        int bass = -1;
        int root = -1;
        int kind = 0;
        int signature = 0;
        int clef = TrebleClef;
        std::array<NoteElement, 4> elements;
        PitchSet pitchSet = 0;
        int count = 3;
        SpriteSlot ledger;
        int inversion = 0;
        bool upsideDown = false;
        int degreeFilter = -1;
    };
    const ChordRecord& record() const { return chord; }

    // The elements in use, lowest pitch first.
    std::array<int, 4> order() const;

private:
    std::span<NoteElement> used()
    {
        return std::span(chord.elements).first(static_cast<std::size_t>(chord.count));
    }
    std::span<const NoteElement> used() const
    {
        return std::span(chord.elements).first(static_cast<std::size_t>(chord.count));
    }
    void choosePitches(Staff& staff, int givenRoot);
    void chooseHeads();
    void placeHeads(const Staff& staff);
    void chooseAccidentals();
    void placeAccidentals(const Staff& staff);
    void staggerAccidentals(const Staff& staff);
    void placeLedger(const Staff& staff);

    ChordRecord chord;
};

// True when accidental `upper` (of the higher element) reaches down into
// accidental `lower` and the two overlap sideways, by their sprites' sizes.
bool accidentalsOverlap(const Staff& staff, const SpriteSlot& lower, const SpriteSlot& upper);

} // namespace notation
