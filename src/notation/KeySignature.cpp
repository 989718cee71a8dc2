/*
 * Creates the two key-signature layers and redraws them whenever the key changes. The constructor
 * adds a treble layer and then a bass layer inside one update bracket and keeps their indexes. It
 * then calls show for key 0. show is the one place that checks for a single-clef staff: in that
 * case it moves that clef's signature into the treble layer and hides the bass layer.
 */
#include "notation/KeySignature.h"

#include <stdexcept>
#include <string>

namespace notation {

KeySignature::KeySignature(Staff& staff)
{
    gfx::Image32& image = staff.image();
    {
        // Collects both layer additions into one update of the image.
        gfx::UpdateBracket bracket(image);
        gfx::BitmapLayer& treble = image.addLayer();
        gfx::setSprite(treble, staff.picture(0), KeySignatureLeft, TrebleSignatureTop, true);
        trebleLayerIndex = treble.index();
        gfx::BitmapLayer& bass = image.addLayer();
        gfx::setSprite(bass, staff.picture(BassSignatureSprites), KeySignatureLeft,
                       BassSignatureTop, true);
        bassLayerIndex = bass.index();
    }
    // Redrawing through show applies the single-staff choice, which the constructor's own
    // grand-staff sprites do not.
    currentKey = 0;
    show(staff, currentKey);
}

// Maps a key to its clef's sprite row, for example alto key 3 gives AltoSignatureSprites + 3.
// Treble and Treble8vb fall out of the switch to the treble row, which is the key itself.
int singleSignatureSprite(music::Clef clef, int key)
{
    switch (clef) {
    case music::Clef::Alto:
        return AltoSignatureSprites + key;
    case music::Clef::Tenor:
        return TenorSignatureSprites + key;
    case music::Clef::Bass:
    case music::Clef::Bass8vb:
        return BassSignatureSprites + key;
    case music::Clef::Treble:
    case music::Clef::Treble8vb:
        break;
    }
    return key;
}

void KeySignature::show(Staff& staff, int key)
{
    if (key < 0 || key >= SignatureCount)
        throw std::out_of_range("Key signature index out of range: " + std::to_string(key));
    gfx::Image32& image = staff.image();
    {
        gfx::UpdateBracket bracket(image);
        // One staff shows its clef's signature in the upper layer and
        // hides the lower one.
        const std::optional<music::Clef> single = staff.singleClef();
        gfx::setSprite(image.layer(trebleLayerIndex),
                       staff.picture(single ? singleSignatureSprite(*single, key) : key),
                       KeySignatureLeft, single ? SingleSignatureTop : TrebleSignatureTop, true);
        // The bass layer always receives the bass sprite, but it is visible only when the staff
        // has no single clef.
        gfx::setSprite(image.layer(bassLayerIndex), staff.picture(key + BassSignatureSprites),
                       KeySignatureLeft, BassSignatureTop, !single);
    }
    currentKey = key;
}

} // namespace notation
