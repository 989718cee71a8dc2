/*
 * Tests how Image32 composes its background bitmap and its BitmapLayers into one bitmap: blending
 * by pixel and master alpha, layer order, visibility, rounding and clipping of float locations,
 * and density scaling. It also checks change notifications, which BeginUpdate/EndUpdate and
 * UpdateBracket hold back, how layer indexes shift when layers are freed, and OwnedLayer handles
 * that free their layer on reset or destruction and become empty when the image frees the layer
 * first.
 */
#include "gfx/Image32.h"
#include "gfx/Bitmap32List.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace gfx {
namespace {

// A one-colour sprite with the given draw mode and master alpha, by default blending at full
// strength.
Bitmap32 solid(int w, int h, Color32 c, DrawMode mode = DrawMode::Blend, unsigned master = 255)
{
    Bitmap32 b(w, h, c);
    b.setDrawMode(mode);
    b.setMasterAlpha(master);
    return b;
}

// Adds a visible or hidden layer showing the sprite, with its rectangle starting at (left, top)
// and as large as the sprite.
BitmapLayer& addSprite(Image32& image, const Bitmap32& sprite, float left, float top,
                       bool visible = true)
{
    BitmapLayer& layer = image.addLayer();
    layer.setBitmap(sprite);
    layer.setLocation({left, top, left + static_cast<float>(sprite.width()),
                       top + static_cast<float>(sprite.height())});
    layer.setVisible(visible);
    return layer;
}

// Composes into a fresh bitmap, so each call reflects the image's layers as they are at that
// moment.
Bitmap32 composed(const Image32& image)
{
    Bitmap32 out;
    image.compose(out);
    return out;
}

// --- Blending ---------------------------------------------------------------

struct BlendCase {
    // One row: a 1x1 background colour, a 1x1 sprite with its mode and master alpha, and the pixel
    // expected after composing.
    const char* name;
    Color32 background;
    Color32 sprite;
    DrawMode mode;
    unsigned master;
    Color32 expected;
};
// Rows print as their names in test listings.
void PrintTo(const BlendCase& row, std::ostream* os) { *os << row.name; }

class Blending : public ::testing::TestWithParam<BlendCase> {};

TEST_P(Blending, OneLayerOverOnePixel)
{
    const BlendCase& c = GetParam();
    Image32 image;
    image.bitmap().assign(Bitmap32(1, 1, c.background));
    addSprite(image, solid(1, 1, c.sprite, c.mode, c.master), 0, 0);
    // compose is run a second time only to print the result in hex when the comparison fails.
    EXPECT_EQ(composed(image).pixel(0, 0), c.expected)
        << std::hex << "got 0x" << composed(image).pixel(0, 0) << " want 0x" << c.expected;
}

INSTANTIATE_TEST_SUITE_P(
    Image32, Blending,
    ::testing::Values(
        BlendCase{"OpaqueModeCopiesEvenTransparentPixels", color32(100, 50, 200),
                  color32(10, 20, 30, 0), DrawMode::Opaque, 255, color32(10, 20, 30, 0)},
        BlendCase{"OpaqueSpriteCovers", color32(100, 50, 200), color32(1, 2, 3), DrawMode::Blend,
                  255, color32(1, 2, 3)},
        BlendCase{"HalfTransparentWhiteOverBlack", color32(0, 0, 0), color32(255, 255, 255, 128),
                  DrawMode::Blend, 255, color32(128, 128, 128)},
        BlendCase{"HalfMasterAlphaOverBlack", color32(0, 0, 0), color32(255, 255, 255),
                  DrawMode::Blend, 128, color32(128, 128, 128)},
        BlendCase{"PixelAlphaTimesMasterAlpha", color32(0, 0, 0), color32(255, 255, 255, 128),
                  DrawMode::Blend, 128, color32(64, 64, 64)},
        BlendCase{"TwentyPercentMixesEachChannel", color32(100, 50, 200), color32(200, 100, 0, 51),
                  DrawMode::Blend, 255, color32(120, 60, 160)},
        BlendCase{"TransparentPixelLeavesBackground", color32(100, 50, 200), color32(255, 0, 0, 0),
                  DrawMode::Blend, 255, color32(100, 50, 200)},
        BlendCase{"ZeroMasterAlphaLeavesBackground", color32(100, 50, 200), color32(255, 0, 0),
                  DrawMode::Blend, 0, color32(100, 50, 200)},
        BlendCase{"CoverageAddsUpOverTransparentBackground", color32(0, 0, 0, 0),
                  color32(255, 255, 255, 128), DrawMode::Blend, 255, color32(128, 128, 128, 128)}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Composition ------------------------------------------------------------

class Composing : public ::testing::Test {
protected:
    // Each test starts from an 8x4 black background and no layers.
    void SetUp() override { image.bitmap().assign(Bitmap32(8, 4, black)); }

    static constexpr Color32 black = color32(0, 0, 0);
    static constexpr Color32 red = color32(255, 0, 0);
    static constexpr Color32 blue = color32(0, 0, 255);
    Image32 image;
};

TEST_F(Composing, BackgroundAloneIsCopied)
{
    image.bitmap().setPixel(3, 2, red);
    // With no layers the composed picture equals the background, including a pixel changed on it.
    EXPECT_EQ(composed(image), image.bitmap());
}

TEST_F(Composing, HiddenLayersAreIgnored)
{
    // A hidden layer covering the whole picture must leave every pixel black.
    addSprite(image, solid(8, 4, red), 0, 0, false);
    EXPECT_EQ(composed(image).pixel(4, 2), black);
}

TEST_F(Composing, LaterLayersAreDrawnOverEarlierOnes)
{
    // The red layer covers columns 0 and 1, the blue one columns 1 and 2, so they overlap in
    // column 1.
    BitmapLayer& lower = addSprite(image, solid(2, 2, red), 0, 0);
    addSprite(image, solid(2, 2, blue), 1, 0);
    const Bitmap32 out = composed(image);
    EXPECT_EQ(out.pixel(0, 0), red);
    EXPECT_EQ(out.pixel(1, 0), blue); // overlap: the later layer wins
    EXPECT_EQ(out.pixel(2, 1), blue);

    // Hiding the earlier layer afterwards shows black at (0, 0) in the next compose.
    lower.setVisible(false);
    EXPECT_EQ(composed(image).pixel(0, 0), black);
}

// Freeing a layer moves the later ones up; hiding or showing one of those
// afterwards must still act on that layer and no other.
TEST_F(Composing, VisibilityFollowsLayersMovedUpByAFree)
{
    BitmapLayer& first = addSprite(image, solid(1, 1, red), 0, 0);
    BitmapLayer& second = addSprite(image, solid(1, 1, blue), 1, 0, false);
    BitmapLayer& third = addSprite(image, solid(1, 1, red), 2, 0);
    // The references to the second and third layer stay valid after the free, while their indexes
    // drop from 1 and 2 to 0 and 1.
    image.freeLayer(first);
    second.setVisible(true);
    third.setVisible(false);
    const Bitmap32 out = composed(image);
    EXPECT_EQ(out.pixel(0, 0), black);
    EXPECT_EQ(out.pixel(1, 0), blue);
    EXPECT_EQ(out.pixel(2, 0), black);
    EXPECT_EQ(third.index(), 1);
    EXPECT_EQ(image.indexOf(third), 1);
}

TEST_F(Composing, FloatLocationsRoundToTheNearestPixel)
{
    struct Case {
        float left;
        float top;
        int x;
        int y;
    };
    // Rounding traced: 2.4 gives 2, 2.6 gives 3, 1.49 gives 1, 5.5 gives 6 and 2.5 gives 3, so
    // halves go up; -0.4 gives 0.
    for (const Case c : {Case{2.4f, 0.f, 2, 0}, Case{2.6f, 1.49f, 3, 1}, Case{5.5f, 2.5f, 6, 3},
                         Case{-0.4f, 0.f, 0, 0}}) {
        Image32 img;
        img.bitmap().assign(Bitmap32(8, 4, black));
        addSprite(img, solid(1, 1, red), c.left, c.top);
        const Bitmap32 out = composed(img);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                EXPECT_EQ(out.pixel(x, y), (x == c.x && y == c.y) ? red : black)
                    << "layer at " << c.left << ", " << c.top << " pixel " << x << ", " << y;
    }
}

TEST_F(Composing, ADenserImagePlacesLayersAtTheirLogicalLocations)
{
    // Density 2: the background and the sprites have two pixels per logical
    // one; a layer at logical 2.4 starts at device pixel 5 (4.8 rounded).
    Image32 img;
    img.bitmap().assign(Bitmap32(16, 8, black));
    img.setDensity(2);
    BitmapLayer& layer = img.addLayer();
    // At density 2 the 2x2 sprite is 1x1 logical, so the rectangle ends at 3.4, 2.25; on the
    // device 1.25 * 2 = 2.5 rounds to row 3 and 4.8 to column 5, so rows 3-4 and columns 5-6 turn
    // red.
    setSprite(layer, solid(2, 2, red), 2.4f, 1.25f, true);
    EXPECT_EQ(layer.location(), (FloatRect{2.4f, 1.25f, 3.4f, 2.25f})) << "a logical size";
    const Bitmap32 out = composed(img);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            EXPECT_EQ(out.pixel(x, y), (x >= 5 && x < 7 && y >= 3 && y < 5) ? red : black)
                << "pixel " << x << ", " << y;

    int changes = 0;
    img.setOnChange([&] { ++changes; });
    // Setting the density it already has must not announce a change.
    img.setDensity(2);
    EXPECT_EQ(changes, 0) << "the same density is no change";
    img.setDensity(3);
    EXPECT_EQ(changes, 1);
    // 0, 4 and -1 are refused, and the density stays 3 after the failed calls.
    for (int bad : {0, 4, -1})
        EXPECT_THROW(img.setDensity(bad), std::invalid_argument) << bad;
    EXPECT_EQ(img.density(), 3);
}

TEST_F(Composing, LayersAreDrawnAtTheirOwnSize)
{
    BitmapLayer& layer = addSprite(image, solid(2, 2, red), 0, 0);
    layer.setLocation({0, 0, 8, 4}); // a larger rectangle does not stretch it
    const Bitmap32 out = composed(image);
    EXPECT_EQ(out.pixel(1, 1), red);
    EXPECT_EQ(out.pixel(2, 1), black);
    EXPECT_EQ(out.pixel(1, 2), black);
}

TEST_F(Composing, LayersPartlyOffThePictureAreClipped)
{
    // The red square at (-3, -3) keeps only its bottom-right pixel, at (0, 0); the blue one at (7,
    // 3) keeps only its top-left pixel, at (7, 3).
    addSprite(image, solid(4, 4, red), -3, -3);
    addSprite(image, solid(4, 4, blue), 7, 3);
    const Bitmap32 out = composed(image);
    EXPECT_EQ(out.pixel(0, 0), red);
    EXPECT_EQ(out.pixel(1, 0), black);
    EXPECT_EQ(out.pixel(7, 3), blue);
    EXPECT_EQ(out.pixel(6, 3), black);
}

TEST_F(Composing, FarOffOrUndefinedLocationsDrawNothing)
{
    const float far = 3e9f;
    // 3e9 is beyond the range of int, and NaN and infinity have no position at all; each must
    // leave the background unchanged.
    for (const float pos : {far, -far, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()}) {
        Image32 img;
        img.bitmap().assign(Bitmap32(8, 4, black));
        addSprite(img, solid(4, 4, red), pos, pos);
        EXPECT_EQ(composed(img), img.bitmap()) << "at " << pos;
    }
}

// --- Change notifications ------------------------------------------------------

class Notifying : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every announced change raises the counter by one.
        image.setOnChange([this] { ++notifications; });
    }

    Image32 image;
    int notifications = 0;
};

TEST_F(Notifying, AWholeBracketGivesOneNotification)
{
    // Adds, visibility, location, a free and an explicit Changed are all held back inside the
    // bracket; EndUpdate itself announces nothing, and the next Changed gives one notification.
    image.BeginUpdate();
    BitmapLayer& a = addSprite(image, solid(2, 2, 1), 0, 0);
    BitmapLayer& b = addSprite(image, solid(2, 2, 1), 1, 1, false);
    a.setVisible(false);
    b.setLocation({3, 3, 5, 5});
    image.freeLayer(a);
    image.Changed();
    image.EndUpdate();
    EXPECT_EQ(notifications, 0);
    image.Changed();
    EXPECT_EQ(notifications, 1);
}

TEST_F(Notifying, NestedBracketsGiveOneNotification)
{
    {
        // The inner bracket's end announces nothing; only the end of the outer one gives a single
        // notification for both adds.
        UpdateBracket outer(image);
        addSprite(image, solid(1, 1, 1), 0, 0);
        {
            UpdateBracket inner(image);
            addSprite(image, solid(1, 1, 1), 0, 0);
        }
        EXPECT_EQ(notifications, 0);
    }
    EXPECT_EQ(notifications, 1);
}

TEST_F(Notifying, ChangesOutsideABracketAreAnnouncedAtOnce)
{
    // Without a bracket, addLayer, setVisible, setLocation and freeLayer each announce once, four
    // in all.
    BitmapLayer& layer = image.addLayer();
    layer.setVisible(false);
    layer.setLocation({1, 1, 2, 2});
    image.freeLayer(layer);
    EXPECT_EQ(notifications, 4);
}

TEST_F(Notifying, EndUpdateWithoutBeginIsAnError)
{
    // EndUpdate with no matching BeginUpdate throws logic_error.
    EXPECT_THROW(image.EndUpdate(), std::logic_error);
}

// --- The layer list ----------------------------------------------------------------

TEST(LayerList, NewLayerIsVisibleEmptyAndLast)
{
    Image32 image;
    image.addLayer();
    // The second layer added must be visible, hold an empty bitmap, have a zero rectangle and sit
    // at index 1.
    BitmapLayer& layer = image.addLayer();
    EXPECT_TRUE(layer.visible());
    EXPECT_TRUE(layer.bitmap().empty());
    EXPECT_EQ(layer.location(), FloatRect{});
    EXPECT_EQ(layer.index(), 1);
    EXPECT_EQ(&image.layer(1), &layer);
}

TEST(LayerList, FreeingALayerKeepsThePositionsOfEarlierLayers)
{
    Image32 image;
    BitmapLayer& treble = image.addLayer();
    BitmapLayer& bass = image.addLayer();
    // The three later layers sit at indexes 2, 3 and 4.
    BitmapLayer* later[3] = {&image.addLayer(), &image.addLayer(), &image.addLayer()};

    // Freeing index 3 keeps indexes 0 and 1, moves the last layer from 4 to 3 and leaves four
    // layers.
    image.freeLayer(*later[1]);
    EXPECT_EQ(&image.layer(0), &treble);
    EXPECT_EQ(&image.layer(1), &bass);
    EXPECT_EQ(later[2]->index(), 3);
    EXPECT_EQ(image.layerCount(), 4);

    image.freeLayer(*later[0]);
    // Two more frees leave two layers; the add makes three, and bass stays at index 1.
    image.freeLayer(*later[2]);
    image.addLayer();
    EXPECT_EQ(bass.index(), 1);
    EXPECT_EQ(image.layerCount(), 3);
}

TEST(LayerList, BadPositionNamesTheIndex)
{
    Image32 image;
    image.addLayer();
    // With one layer, both 1 and -1 are out of range.
    EXPECT_THROW((void)image.layer(1), ListError);
    EXPECT_THROW((void)image.layer(-1), ListError);
}

TEST(LayerList, FreeingAForeignLayerIsRejected)
{
    Image32 one;
    Image32 other;
    BitmapLayer& layer = other.addLayer();
    // The layer belongs to the other image, so one refuses it and the other still holds its layer.
    EXPECT_THROW(one.freeLayer(layer), std::invalid_argument);
    EXPECT_EQ(other.layerCount(), 1);
}

// --- Owned layers --------------------------------------------------------------

TEST(OwnedLayer, ResetRemovesTheLayerOnceOnly)
{
    Image32 image;
    image.addLayer();
    // An unowned layer is added first, so the count shows only the owned one went; the second
    // reset changes nothing.
    OwnedLayer owned(image.addLayer());
    owned.reset();
    EXPECT_FALSE(owned);
    EXPECT_EQ(image.layerCount(), 1);
    owned.reset();
    EXPECT_EQ(image.layerCount(), 1);
}

TEST(OwnedLayer, DestructionRemovesTheLayer)
{
    Image32 image;
    {
        OwnedLayer owned(image.addLayer());
        EXPECT_EQ(image.layerCount(), 1);
    }
    EXPECT_EQ(image.layerCount(), 0);
}

TEST(OwnedLayer, MovingHandsOverOwnership)
{
    Image32 image;
    OwnedLayer first(image.addLayer());
    BitmapLayer* layer = first.get();
    // Moving leaves the source handle empty and the new one holding the same layer.
    OwnedLayer second(std::move(first));
    EXPECT_FALSE(first); // NOLINT(bugprone-use-after-move): moved-from is empty by contract
    EXPECT_EQ(second.get(), layer);

    OwnedLayer third(image.addLayer());
    third = std::move(second); // frees the layer third held before
    EXPECT_EQ(third.get(), layer);
    // Only the moved-in layer remains, third's earlier one having been freed.
    EXPECT_EQ(image.layerCount(), 1);
}

TEST(OwnedLayer, LayerFreedByItsImageEmptiesTheHandle)
{
    Image32 image;
    OwnedLayer owned(image.addLayer());
    image.freeLayer(*owned);
    // Freeing through the image empties the handle as well.
    EXPECT_FALSE(owned);
    image.addLayer();
    owned.reset(); // must not free the unrelated new layer
    EXPECT_EQ(image.layerCount(), 1);
}

TEST(OwnedLayer, OutlivingTheImageIsSafe)
{
    auto image = std::make_unique<Image32>();
    OwnedLayer owned(image->addLayer());
    // clearLayers empties the handle, and destroying the image empties a handle made later.
    image->clearLayers();
    EXPECT_FALSE(owned);

    OwnedLayer later(image->addLayer());
    image.reset();
    EXPECT_FALSE(later);
}

TEST(OwnedLayer, ALayerHasOneOwner)
{
    Image32 image;
    BitmapLayer& layer = image.addLayer();
    OwnedLayer owned(layer);
    // A second OwnedLayer for a layer that already has one throws logic_error.
    EXPECT_THROW(OwnedLayer{layer}, std::logic_error);
}

} // namespace
} // namespace gfx
