#pragma once

#include "music/Intervals.h"
#include "notation/NoteElement.h"
#include "notation/Staff.h"

#include <array>
#include <string>
#include <string_view>

namespace notation {

using music::IntervalKind;
using music::IntervalKindCount;
using music::IntervalKinds;
using music::IntervalNames;

// One question of the interval exercises: a root and the note a given
// interval above it on one staff, spelled in the key, with the ledger lines
// they need. Like NoteItem it owns the layers it draws until cleared or
// destroyed.
class IntervalItem {
public:
    // root -1 picks a random root within the staff's range whose pitch class
    // is in the key's scale and whose upper note stays in range. Throws
    // std::out_of_range for a signature, clef or kind out of range, and
    // std::invalid_argument for a given root that can never be accepted
    // (outside the scale, outside the range, its upper note out of range, or
    // an upper note no single sign can write on its letter). Random roots
    // skip the last kind as well.
    IntervalItem(Staff& staff, int signature, int clef, int kind, int root);

    void draw(Staff& staff, bool visible);
    // Shows the item, or hides it again.
    void setVisible(Staff& staff, bool visible = true);
    // Moves every picture dx pixels to the left.
    void move(Staff& staff, float dx);
    void clearInterval();

    // Diagnostic text, one "\r\n"-ended line per field.
    std::string debugInfo() const;

    float getLeft() const { return interval.elements[0].head.left; }
    PitchSet getPitchSet() const { return interval.pitchSet; }
    int getKind() const { return interval.kind; }

    struct IntervalRecord {
        int root = -1;
        int number = 0;
        int kind = 0;
        int signature = 0;
        int clef = TrebleClef;
        std::array<NoteElement, 2> elements;
        PitchSet pitchSet = 0;
        SpriteSlot ledger;
        bool upsideDown = false;
    };
    const IntervalRecord& record() const { return interval; }

private:
    void choosePitches(Staff& staff);
    void chooseHeads();
    void placeHeads(const Staff& staff);
    void chooseAccidentals();
    void placeAccidentals(const Staff& staff);
    void nudgeAccidentals();
    void placeLedger(const Staff& staff);

    IntervalRecord interval;
};

} // namespace notation
