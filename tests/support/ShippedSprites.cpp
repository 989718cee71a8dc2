/*
 * Gives tests the data folder fixed at build time by TESSALY_DATA_DIR, and the sprite pack read
 * from it once.
 */
#include "ShippedSprites.h"

#include "resources/SpritePack.h"

namespace testsupport {

std::filesystem::path dataFolder() { return TESSALY_DATA_DIR; }

const gfx::Bitmap32List& shippedSprites()
{
    static const resources::SpritePack pack(dataFolder());
    return pack.imgVorlanta;
}

} // namespace testsupport
