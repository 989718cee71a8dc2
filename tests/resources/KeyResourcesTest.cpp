/*
 * Exercises SpritePack, which loads sprites from a pack file in a folder. When made with unloaded,
 * it instead builds them with loadImages from BMP files under ImagesFolder and writes the pack.
 * The WorkFolder fixture gives each test an empty temporary folder and can fill it with small
 * generated images whose size and colour come from the sprite's index, so each built sprite can be
 * matched to its files. The tests cover a missing and a broken pack, a full build and reload, the
 * appended clef sprites, builds that stop on a missing or undecodable image, and the shipped data
 * folder.
 */
#include "resources/Bmp.h"
#include "resources/SpritePack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace resources {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's contents if it already exists.
void writeBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A fresh working folder per test, removed afterwards.
class WorkFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The random number keeps the folders of same-named tests apart; the images subfolder is
        // created up front, since writeImages writes straight into it.
        folder = fs::temp_directory_path() / ("tessaly-" + std::string(info->name()) + "-" +
                                              std::to_string(std::random_device{}()));
        fs::create_directories(folder / ImagesFolder);
    }
    // Runs after a failed test too, removing everything the test wrote.
    void TearDown() override { fs::remove_all(folder); }

    // Sprite i: (i + 2) × 3 pixels of a colour made from i; unmasked sprites
    // are 32-bit with alpha 77, masked ones get a mask of grey level i.
    // The first `count` sprites' images: the 59 of the first versions, or
    // with the clef sprites appended later.
    void writeImages(int count = SpriteCount)
    {
        for (int i = 0; i < count; ++i) {
            const SpriteFile& s = spriteFileAt(i);
            const auto c = static_cast<unsigned>(i);
            const auto base = folder / ImagesFolder / std::string(s.name);
            // A masked sprite gets a 24-bit colour image plus a "-neg.bmp" mask whose grey level i
            // becomes its alpha. Sprite i is i + 2 pixels wide, so each sprite differs in size.
            if (s.masked) {
                saveBmp(gfx::Bitmap32(i + 2, 3, gfx::color32(c, 2 * c, 3 * c)),
                        base.string() + ".bmp", 24);
                saveBmp(gfx::Bitmap32(i + 2, 3, gfx::color32(c, c, c)), base.string() + "-neg.bmp",
                        24);
            } else {
                saveBmp(gfx::Bitmap32(i + 2, 3, gfx::color32(c, 2 * c, 3 * c, 77)),
                        base.string() + ".bmp", 32);
            }
        }
    }
    // The pixel each built sprite must have. Masked sprite 5 gives colour 5, 10, 15 with alpha 5
    // from its mask; an unmasked sprite keeps alpha 77 from its 32-bit file.
    static gfx::Color32 expectedPixel(int i)
    {
        const auto c = static_cast<unsigned>(i);
        return gfx::color32(c, 2 * c, 3 * c, spriteFileAt(i).masked ? c : 77);
    }

    fs::path folder;
};

// With no pack file in the folder, the constructor throws OpenFileError whose text holds the full
// path of keyresources.dat.
TEST_F(WorkFolder, MissingPackNamesTheFullPath)
{
    try {
        SpritePack resources(folder);
        FAIL() << "loaded";
    } catch (const OpenFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file " + (folder / "keyresources.dat").string());
    }
}

TEST_F(WorkFolder, BrokenPackIsAReadError)
{
    // The bytes start like a resource header and then stop, so the failure is a ReadError, not an
    // open error.
    writeBytes(folder / PackFileName, {0xFF, 10, 0});
    EXPECT_THROW(SpritePack{folder}, ReadError);
}

TEST_F(WorkFolder, LoadImagesBuildsThePackFromTheImages)
{
    writeImages();
    SpritePack built = SpritePack::unloaded(folder);
    std::string why;
    ASSERT_TRUE(built.loadImages(&why)) << why;

    ASSERT_EQ(built.imgVorlanta.count(), SpriteCount);
    for (int i = 0; i < SpriteCount; ++i) {
        const gfx::Bitmap32& b = built.imgVorlanta.bitmap(i);
        EXPECT_EQ(b.width(), i + 2);
        // (i + 1, 2) is the bottom-right pixel of an (i + 2) × 3 sprite.
        EXPECT_EQ(b.pixel(i + 1, 2), expectedPixel(i))
            << SpriteFiles[static_cast<std::size_t>(i)].name;
    }

    // loadImages has written the pack, and its bytes must be exactly what writePack makes of the
    // built list.
    const auto pack = fileBytes(folder / PackFileName);
    EXPECT_EQ(pack, writePack(built.imgVorlanta));
    // Bytes 19 to 22 hold the little-endian length of what follows the 23-byte resource header: 1
    // + 2 + 14 for the zero-terminated name + 2, then these 4.
    const std::uint32_t length = pack[19] | pack[20] << 8 | pack[21] << 16 | pack[22] << 24;
    EXPECT_EQ(length, pack.size() - 23);

    // Loading the written pack back must give every sprite unchanged.
    SpritePack loaded(folder);
    ASSERT_EQ(loaded.imgVorlanta.count(), SpriteCount);
    for (int i = 0; i < SpriteCount; ++i)
        EXPECT_EQ(loaded.imgVorlanta.bitmap(i), built.imgVorlanta.bitmap(i)) << i;
}

TEST_F(WorkFolder, TheAppendedClefSpritesAreBuiltWhenTheImagesHaveThem)
{
    writeImages(FullSpriteCount);
    SpritePack built = SpritePack::unloaded(folder);
    std::string why;
    ASSERT_TRUE(built.loadImages(&why)) << why;
    ASSERT_EQ(built.imgVorlanta.count(), FullSpriteCount);
    // Checks the first and last original sprites and the first and last appended ones.
    for (const int i : {0, SpriteCount - 1, SpriteCount, FullSpriteCount - 1})
        EXPECT_EQ(built.imgVorlanta.bitmap(i).pixel(i + 1, 2), expectedPixel(i)) << i;

    // Begun but not all there: a damaged folder, not an older one.
    fs::remove(folder / ImagesFolder / "ledgerlines4-neg.bmp");
    // With one appended file gone, the build fails and names that file rather than falling back to
    // the shorter sprite set.
    SpritePack partial = SpritePack::unloaded(folder);
    EXPECT_FALSE(partial.loadImages(&why));
    EXPECT_NE(why.find("ledgerlines4-neg.bmp"), std::string::npos) << why;
}

TEST_F(WorkFolder, LoadImagesStopsAtAMissingImageAndWritesNothing)
{
    writeImages();
    const std::vector<std::uint8_t> oldPack{1, 2, 3};
    writeBytes(folder / PackFileName, oldPack);
    fs::remove(folder / ImagesFolder / "flat-neg.bmp"); // sprite 29's mask

    SpritePack built = SpritePack::unloaded(folder);
    std::string why;
    // The build stops at the missing mask and names it.
    EXPECT_FALSE(built.loadImages(&why));
    EXPECT_NE(why.find("flat-neg.bmp"), std::string::npos) << why;
    EXPECT_EQ(built.imgVorlanta.count(), 29); // the sprites before it stay
    // The old pack is left byte for byte, so a failed build does not overwrite it.
    EXPECT_EQ(fileBytes(folder / PackFileName), oldPack);
}

TEST_F(WorkFolder, UndecodableImageStopsTheBuild)
{
    writeImages();
    // A file holding only the 'BM' signature and two more bytes cannot be decoded.
    writeBytes(folder / ImagesFolder / "cmajor_treble.bmp", {'B', 'M', 0, 0});
    SpritePack built = SpritePack::unloaded(folder);
    EXPECT_FALSE(built.loadImages());
    // The list holds no sprites and no pack file is created.
    EXPECT_EQ(built.imgVorlanta.count(), 0);
    EXPECT_FALSE(fs::exists(folder / PackFileName));
}

TEST_F(WorkFolder, ShippedPackIsWhatTheShippedImagesBuild)
{
    // Keeps data/keyresources.dat and data/Resources/Images/ from drifting apart.
    const fs::path data = TESSALY_DATA_DIR;
    fs::copy(data / ImagesFolder, folder / ImagesFolder, fs::copy_options::recursive);
    SpritePack built = SpritePack::unloaded(folder);
    std::string why;
    ASSERT_TRUE(built.loadImages(&why)) << why;
    EXPECT_EQ(built.imgVorlanta.count(), FullSpriteCount);
    // The rebuilt pack must equal the shipped one byte for byte.
    EXPECT_EQ(fileBytes(folder / PackFileName), fileBytes(data / PackFileName));

    // The shipped pack must also load into the same bitmaps that the images build.
    const SpritePack shipped(data);
    ASSERT_EQ(shipped.imgVorlanta.count(), FullSpriteCount);
    for (int i = 0; i < FullSpriteCount; ++i)
        EXPECT_EQ(shipped.imgVorlanta.bitmap(i), built.imgVorlanta.bitmap(i)) << i;
}

} // namespace
} // namespace resources
