/*
 * Checks that Bitmap32 keeps pixels only when its size is unchanged, stores rows top first, copies
 * size, pixels and draw settings, rejects negative sides and clips drawing at every edge, and that
 * Bitmap32List keeps item addresses while it grows and names a bad index in its error.
 */
#include "gfx/Bitmap32.h"
#include "gfx/Bitmap32List.h"

#include <gtest/gtest.h>

#include <string>

namespace gfx {
namespace {

TEST(Bitmap32, ResizingDropsPixelsButSameSizeKeepsThem)
{
    Bitmap32 b(3, 2, color32(1, 2, 3));
    // Setting the same 3x2 size keeps the pixels; 2x3 has the same six pixels, yet every one is
    // cleared to 0.
    b.setSize(3, 2);
    EXPECT_EQ(b.pixel(2, 1), color32(1, 2, 3));
    b.setSize(2, 3);
    EXPECT_EQ(b.width(), 2);
    EXPECT_EQ(b.height(), 3);
    for (Color32 c : b.bits())
        EXPECT_EQ(c, 0u);
}

TEST(Bitmap32, RowsAreStoredTopFirst)
{
    Bitmap32 b(2, 2);
    // With width 2, pixel (1, 0) sits at index 1 and (0, 1) at index 2, that is y * width + x.
    b.setPixel(1, 0, 0xAABBCCDD);
    b.setPixel(0, 1, 0x11223344);
    EXPECT_EQ(b.bits()[1], 0xAABBCCDDu);
    EXPECT_EQ(b.bits()[2], 0x11223344u);
    EXPECT_EQ(b.scanLine(1)[0], 0x11223344u);
}

TEST(Bitmap32, CopyTakesSizePixelsAndDrawSettings)
{
    Bitmap32 src(2, 1, color32(9, 8, 7, 6));
    src.setDrawMode(DrawMode::Blend);
    src.setMasterAlpha(100);
    Bitmap32 dst(5, 5);
    // dst began 5x5, so equality with the 2x1 source shows its size was taken as well.
    dst.assign(src);
    EXPECT_EQ(dst, src);
    EXPECT_EQ(dst.drawMode(), DrawMode::Blend);
    EXPECT_EQ(dst.masterAlpha(), 100u);
}

TEST(Bitmap32, NegativeSizeIsRejected)
{
    Bitmap32 b;
    EXPECT_THROW(b.setSize(-1, 4), std::invalid_argument);
    EXPECT_THROW(b.setSize(4, -1), std::invalid_argument);
}

TEST(Bitmap32, ZeroSidedBitmapIsEmptyAndDrawsNothing)
{
    Bitmap32 target(2, 2, color32(0, 0, 0));
    // A bitmap with zero width counts as empty even though its height is 5.
    Bitmap32 sprite(0, 5);
    EXPECT_TRUE(sprite.empty());
    sprite.drawTo(target, 0, 0);
    EXPECT_EQ(target.pixel(0, 0), color32(0, 0, 0));
}

TEST(Bitmap32, DrawingIsClippedAtEveryEdge)
{
    Bitmap32 target(4, 4, color32(0, 0, 0));
    Bitmap32 sprite(3, 3, color32(255, 255, 255));
    sprite.drawTo(target, -2, -2); // only its bottom-right pixel lands, at (0, 0)
    sprite.drawTo(target, 3, 3);   // only its top-left pixel lands, at (3, 3)
    sprite.drawTo(target, 10, 0);  // entirely outside
    sprite.drawTo(target, 0, -10);
    // Exactly two white pixels show the two drawings wholly outside added nothing.
    int white = 0;
    for (Color32 c : target.bits())
        white += c == color32(255, 255, 255) ? 1 : 0;
    EXPECT_EQ(white, 2);
    EXPECT_EQ(target.pixel(0, 0), color32(255, 255, 255));
    EXPECT_EQ(target.pixel(3, 3), color32(255, 255, 255));
}

TEST(Bitmap32List, ReadsItemsByPositionAndKeepsTheirAddresses)
{
    Bitmap32List list;
    // The reference is taken before 100 more adds; the address check shows adding never moves
    // earlier items.
    Bitmap32& first = list.add();
    first.setSize(1, 1);
    for (int i = 0; i < 100; ++i)
        list.add();
    EXPECT_EQ(list.count(), 101);
    EXPECT_EQ(&list.bitmap(0), &first);
}

TEST(Bitmap32List, BadPositionNamesTheIndex)
{
    Bitmap32List list;
    list.add();
    list.add();
    // 2 is one past the end of the two-item list and -1 is below it; each must give a ListError
    // carrying the index.
    for (int bad : {2, 59, -1}) {
        try {
            (void)list.bitmap(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const ListError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "List index out of bounds (" + std::to_string(bad) + ")");
            EXPECT_EQ(e.index(), bad);
        }
    }
}

} // namespace
} // namespace gfx
