/*
 * Checks KeySignature, which on construction puts C major's treble and bass signatures on the
 * image's first two layers and later swaps their sprites in place. In the cases shown, the bass
 * sprite is the treble one plus 12 (0/12, 7/19, 11/23), drawn at left 40 with tops 70 and 170.
 */
#include "StaffFixture.h"
#include "notation/KeySignature.h"

namespace notation {
namespace {

class KeyTest : public StaffFixture {};

TEST_F(KeyTest, StartsWithCMajorOnTheFirstTwoLayers)
{
    const KeySignature key(staff);
    ASSERT_EQ(image.layerCount(), 2);
    EXPECT_EQ(key.getTrebleLayerIndex(), 0);
    EXPECT_EQ(key.getBassLayerIndex(), 1);
    expectSpriteAt(image.layer(0), 0, 40, 70);
    expectSpriteAt(image.layer(1), 12, 40, 170);
    EXPECT_TRUE(image.layer(0).visible());
    EXPECT_TRUE(image.layer(1).visible());
    EXPECT_EQ(key.getCurrentKey(), 0);
}

TEST_F(KeyTest, DrawKeyShowsBothSignaturesInOneRepaint)
{
    KeySignature key(staff);
    repaints = 0;
    key.show(staff, 7);
    EXPECT_EQ(repaints, 1);
    expectSpriteAt(image.layer(0), 7, 40, 70);
    expectSpriteAt(image.layer(1), 19, 40, 170);
    EXPECT_EQ(key.getCurrentKey(), 7);
}

TEST_F(KeyTest, SetCurrentKeyDoesNotRedraw)
{
    KeySignature key(staff);
    key.show(staff, 7);
    repaints = 0;
    // setCurrentKey only records the key; the layers keep showing the signature from show().
    key.setCurrentKey(3);
    EXPECT_EQ(key.getCurrentKey(), 3);
    EXPECT_EQ(repaints, 0);
    expectSpriteAt(image.layer(0), 7, 40, 70);
}

TEST_F(KeyTest, LaterLayersComingAndGoingLeaveTheSignatureLayersInPlace)
{
    KeySignature key(staff);
    gfx::OwnedLayer a(image.addLayer());
    gfx::OwnedLayer b(image.addLayer());
    // c is added after a and b and stays; removing a and b must not move the signature layers or
    // touch c.
    gfx::BitmapLayer& c = image.addLayer();
    gfx::setSprite(c, sprite(24), 275, 95, true);
    a.reset();
    b.reset();
    key.show(staff, 11);
    expectSpriteAt(image.layer(0), 11, 40, 70);
    expectSpriteAt(image.layer(1), 23, 40, 170);
    expectSpriteAt(c, 24, 275, 95); // untouched
}

TEST_F(KeyTest, UnknownSignatureIsRejected)
{
    KeySignature key(staff);
    EXPECT_THROW(key.show(staff, 12), std::out_of_range);
    EXPECT_THROW(key.show(staff, -1), std::out_of_range);
    // A rejected index leaves the current key at 0.
    EXPECT_EQ(key.getCurrentKey(), 0);
}

} // namespace
} // namespace notation
