#pragma once

#include "notation/NoteElement.h"
#include "notation/Staff.h"

#include <string>

namespace notation {

// One question of the note-naming exercises: a single note in a key on the
// treble or bass staff. Construction picks and spells the pitch and places
// every sprite; drawing puts them on the staff image as layers the note owns.
// Destroying a note removes whatever layers it still has.
class NoteItem {
public:
    // pitch -1 picks one at random within the staff's range (only from the
    // key's scale when inKeyOnly). A given pitch is taken as it is, even
    // outside the range or the scale.
    NoteItem(Staff& staff, int key, int clef, int pitch, bool inKeyOnly);
    // A given note outside the key on a black key, written with a sharp
    // (spelling +1) or a flat (-1) whatever the key's side; 0: as the key
    // writes it (the key's side, or a natural sign).
    NoteItem(Staff& staff, int key, int clef, int pitch, bool inKeyOnly, int spelling);

    // Creates the layers of the head, the accidental and the ledger lines.
    void draw(Staff& staff, bool visible);
    // Shows the item, or hides it again.
    void setVisible(Staff& staff, bool visible = true);
    // Moves every picture dx pixels to the left.
    void move(Staff& staff, float dx);
    // Removes the note's layers from the staff image.
    void clearNote();

    // Diagnostic text, one "\r\n"-ended line per field.
    void debugInfo(std::string& text) const;

    float getLeft() const { return note.element.head.left; }
    PitchSet getPitchSet() const { return note.pitchSet; }
    int getPitchClass() const { return pitchClassOf(note.element.pitch); }
    int getPitch() const { return note.element.pitch; }

    // The record, for whoever needs to look inside (tests, diagnostics).
    struct NoteRecord {
        int key = 0;
        int clef = TrebleClef;
        NoteElement element;
        PitchSet pitchSet = 0;
        SpriteSlot ledger;
        bool upsideDown = false;
        int spelling = 0;
    };
    const NoteRecord& record() const { return note; }

private:
    void pickPitch(Staff& staff);
    void chooseAccidental();

    NoteRecord note;
    bool inKeyOnly;
};

} // namespace notation
