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

void KeySignature::show(Staff& staff, int key)
{
    if (key < 0 || key >= SignatureCount)
        throw std::out_of_range("Key signature index out of range: " + std::to_string(key));
    gfx::Image32& image = staff.image();
    {
        gfx::UpdateBracket bracket(image);
        gfx::setSprite(image.layer(trebleLayerIndex), staff.picture(key), KeySignatureLeft,
                       TrebleSignatureTop, true);
        gfx::setSprite(image.layer(bassLayerIndex), staff.picture(key + BassSignatureSprites),
                       KeySignatureLeft, BassSignatureTop, true);
    }
    currentKey = key;
}

} // namespace notation
