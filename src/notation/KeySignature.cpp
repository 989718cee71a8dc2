#include "notation/KeySignature.h"

#include <stdexcept>
#include <string>

namespace notation {

KeySignature::KeySignature(Staff& staff)
{
    gfx::Image32& image = staff.image();
    {
        gfx::UpdateBracket bracket(image);
        gfx::BitmapLayer& treble = image.addLayer();
        gfx::setSprite(treble, staff.picture(0), KeySignatureLeft, TrebleSignatureTop, true);
        trebleLayerIndex = treble.index();
        gfx::BitmapLayer& bass = image.addLayer();
        gfx::setSprite(bass, staff.picture(BassSignatureSprites), KeySignatureLeft,
                       BassSignatureTop, true);
        bassLayerIndex = bass.index();
    }
    currentKey = 0;
    show(staff, currentKey);
}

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
        if (const std::optional<music::Clef> single = staff.singleClef()) {
            // One staff: its signature in the upper layer, the lower one
            // hidden.
            gfx::setSprite(image.layer(trebleLayerIndex),
                           staff.picture(singleSignatureSprite(*single, key)), KeySignatureLeft,
                           SingleSignatureTop, true);
            gfx::setSprite(image.layer(bassLayerIndex), staff.picture(key + BassSignatureSprites),
                           KeySignatureLeft, BassSignatureTop, false);
        } else {
            gfx::setSprite(image.layer(trebleLayerIndex), staff.picture(key), KeySignatureLeft,
                           TrebleSignatureTop, true);
            gfx::setSprite(image.layer(bassLayerIndex), staff.picture(key + BassSignatureSprites),
                           KeySignatureLeft, BassSignatureTop, true);
        }
    }
    currentKey = key;
}

} // namespace notation
