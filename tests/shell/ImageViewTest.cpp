/*
 * Checks that ImageView shows what an Image32 composes, and only after the image announces a
 * change. The fixture binds a 40×30 all-white image to a view of the same size, so picture pixels
 * and widget pixels coincide. Tests change the image inside an update bracket, with a bare
 * BeginUpdate/EndUpdate, or by a direct pixel edit, then read the view's own picture back. Further
 * tests check the premultiplied pixel format of that picture, the mouse signals, and that a
 * destroyed view leaves the image usable.
 */
#include "shell/ImageView.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace shell {
namespace {

// Fully opaque white is the background every test starts from and compares untouched pixels
// against.
constexpr gfx::Color32 white = gfx::color32(255, 255, 255);
constexpr gfx::Color32 red = gfx::color32(255, 0, 0);

// The image is filled and sized before setImage, so the view's first picture is already the 40×30
// white one.
class ImageViewTest : public ::testing::Test {
protected:
    // Giving the view the image's own size keeps mouse positions equal to picture pixels in the
    // press/release test.
    void SetUp() override
    {
        image.bitmap().assign(gfx::Bitmap32(40, 30, white));
        view.resize(40, 30);
        view.setImage(&image);
    }

    // Reads from the view's composed copy, not from the image's bitmap, so a pixel only changes
    // here once the view has recomposed.
    gfx::Color32 shown(int x, int y) const { return view.picture().pixel(x, y); }

    gfx::Image32 image;
    // Declared after image, so it is destroyed first and never outlives the image it is bound to.
    ImageView view;
};

TEST_F(ImageViewTest, ShowsTheComposedPicture)
{
    {
        // Here the closing brace of the block ends the bracket, and the picture is recomposed by
        // then, unlike with the bare EndUpdate in the next test.
        gfx::UpdateBracket bracket(image);
        gfx::BitmapLayer& layer = image.addLayer();
        gfx::Bitmap32 dot(2, 2, red);
        dot.setDrawMode(gfx::DrawMode::Blend);
        layer.setBitmap(dot);
        // A location of {10, 5, 12, 7} for a 2×2 dot covers columns 10–11 and rows 5–6, so (11, 6)
        // is red and (12, 6) is still white: right and bottom edges are exclusive.
        layer.setLocation({10, 5, 12, 7});
    }
    EXPECT_EQ(view.picture().size(), QSize(40, 30));
    EXPECT_EQ(shown(10, 5), red);
    EXPECT_EQ(shown(11, 6), red);
    EXPECT_EQ(shown(12, 6), white);
}

TEST_F(ImageViewTest, RecomposesOnlyWhenTheImageAnnouncesAChange)
{
    // The bare begin/end pair, with no announcement of its own, is what the next checks rely on.
    image.BeginUpdate();
    gfx::BitmapLayer& layer = image.addLayer();
    layer.setBitmap(gfx::Bitmap32(1, 1, red));
    layer.setLocation({3, 3, 4, 4});
    image.EndUpdate();
    EXPECT_EQ(shown(3, 3), white); // bracket closed, change not yet announced

    // Only this explicit announcement makes the view recompose and show the layer.
    image.Changed();
    EXPECT_EQ(shown(3, 3), red);

    image.bitmap().setPixel(0, 0, red); // edited without an announcement
    EXPECT_EQ(shown(0, 0), white);
}

// The picture is kept premultiplied, so painting it needs no conversion;
// read back as a colour, a partly covered pixel is what was composed.
TEST_F(ImageViewTest, ThePictureIsPremultiplied)
{
    // A fully transparent pixel is stored as all zero bits once premultiplied.
    image.bitmap().setPixel(1, 1, gfx::color32(0, 0, 0, 0));
    image.bitmap().setPixel(2, 1, gfx::color32(255, 0, 0, 128));
    image.Changed();
    const QImage& picture = view.picture();
    ASSERT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    const auto* row = reinterpret_cast<const gfx::Color32*>(picture.constScanLine(1));
    EXPECT_EQ(row[0], white);
    EXPECT_EQ(row[1], 0u);
    // Red 255 at alpha 128 is stored as 255 × 128 / 255 = 128 red.
    EXPECT_EQ(row[2], gfx::color32(128, 0, 0, 128));
    // pixelColor undoes the premultiplication, giving back the composed colour.
    EXPECT_EQ(picture.pixelColor(2, 1).rgba(), gfx::color32(255, 0, 0, 128));
}

TEST_F(ImageViewTest, ReportsMousePressAndReleaseInPicturePixels)
{
    QSignalSpy downs(&view, &ImageView::mouseDown);
    QSignalSpy ups(&view, &ImageView::mouseUp);
    // Because the view is as large as the image, these widget positions are also the picture
    // pixels expected in the signals.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(12, 25));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(13, 26));
    ASSERT_EQ(downs.count(), 1);
    ASSERT_EQ(ups.count(), 1);
    // Each signal carries the button first, then x and y.
    EXPECT_EQ(downs[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(downs[0][1].toInt(), 12);
    EXPECT_EQ(downs[0][2].toInt(), 25);
    EXPECT_EQ(ups[0][1].toInt(), 13);
    EXPECT_EQ(ups[0][2].toInt(), 26);
}

// The image outlives the view. A bracketed change after the view is gone must not reach it, and
// the test passes by running through without a crash.
TEST(ImageViewLifetime, ADestroyedViewNoLongerListens)
{
    gfx::Image32 image;
    image.bitmap().assign(gfx::Bitmap32(4, 4, white));
    {
        ImageView view;
        view.setImage(&image);
    }
    gfx::UpdateBracket bracket(image);
    image.addLayer();
}

} // namespace
} // namespace shell
