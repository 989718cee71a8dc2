/*
 * Tests Staff on its own, using an in-memory sprite list, a fake clock and an empty image. It
 * covers the root-position table per signature, clef and pitch; the geometry and pitch ranges
 * chosen by layout and treble range; the background picture; construction errors; and the
 * clock-seeded random draws. Each test builds its own Staff from the fixture's members. The
 * reseeding tests add twin staffs on separate fake clocks and compare their draw sequences.
 */
#include "notation/Staff.h"
#include "platform/testing/FakeClock.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <set>
#include <string>

namespace notation {
namespace {

// A sprite list in memory: every sprite 1 × 1 except the two staff pictures,
// which are told apart by size and colour.
gfx::Bitmap32List makeSprites(int count = 59)
{
    // Sprites default to 1 × 1, while the two staff pictures get distinct sizes and colours so a
    // bitmap comparison can tell which became the background. The guards let a shorter list leave
    // them out, which the missing-picture test relies on.
    gfx::Bitmap32List sprites;
    for (int i = 0; i < count; ++i)
        sprites.add().setSize(1, 1);
    if (count > ClefsSprite)
        sprites.bitmap(ClefsSprite).assign(gfx::Bitmap32(600, 300, gfx::color32(1, 1, 1)));
    if (count > IntervalBarsSprite)
        sprites.bitmap(IntervalBarsSprite).assign(gfx::Bitmap32(313, 300, gfx::color32(2, 2, 2)));
    return sprites;
}

class StaffTest : public ::testing::Test {
protected:
    gfx::Bitmap32List sprites = makeSprites();
    platform::testing::FakeClock clock;
    gfx::Image32 image;
};

// --- Root positions ---------------------------------------------------------------

struct RootCase {
    const char* name;
    int s;
    int clef;
    int pitch;
    // Expected head top in pixels.
    float y;
};
// Rows print as their names in test listings.
void PrintTo(const RootCase& row, std::ostream* os) { *os << row.name; }

class RootPositions : public StaffTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootPositions, InTheKeysSpelling)
{
    const Staff staff(image, sprites, clock, 2, 2);
    const RootCase& c = GetParam();
    // Each diatonic step moves 5 px: treble C4 is 95 and E4 is 85. One step past the table's top,
    // pitch 89 gives 10, continuing on from E6 at 15.
    EXPECT_EQ(staff.getRootPosition(c.s, c.clef, c.pitch), c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Staff, RootPositions,
    ::testing::Values(
        RootCase{"MiddleCTreble", 0, 1, 60, 95}, RootCase{"MiddleCBass", 0, 2, 60, 135},
        RootCase{"LowestTrebleF3", 0, 1, 53, 115}, RootCase{"HighestTrebleE6", 0, 1, 88, 15},
        RootCase{"LowestBassC2", 0, 2, 36, 205}, RootCase{"HighestBassG4", 0, 2, 67, 115},
        RootCase{"TrebleLineE4", 0, 1, 64, 85}, RootCase{"TrebleLineF5", 0, 1, 77, 45},
        RootCase{"BassLineG2", 0, 2, 43, 185}, RootCase{"BassLineA3", 0, 2, 57, 145},
        RootCase{"DFlatOnDInC", 0, 1, 61, 90}, RootCase{"CSharpOnCInD", 2, 1, 61, 95},
        RootCase{"BFlatOnBInF", 5, 1, 70, 65}, RootCase{"FSharpOnFInGBass", 7, 2, 54, 155},
        RootCase{"GFlatCFlatTreble", 6, 1, 71, 60}, RootCase{"GFlatCFlatBass", 6, 2, 47, 170},
        RootCase{"GFlatB3WrittenOnC4", 6, 1, 59, 95},
        RootCase{"GFlatOtherPitchClassesFlat", 6, 1, 70, 65},
        RootCase{"GFlatCFlatAtTopOfTable", 6, 1, 83, 25},
        RootCase{"OutsideTheTableFollowsTheRule", 0, 1, 89, 10},
        RootCase{"BelowTheBassTable", 0, 2, 35, 210}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(StaffTest, BadSignatureOrClefIsRejected)
{
    const Staff staff(image, sprites, clock, 2, 2);
    EXPECT_THROW((void)staff.getRootPosition(12, 1, 60), std::out_of_range);
    EXPECT_THROW((void)staff.getRootPosition(-1, 1, 60), std::out_of_range);
    EXPECT_THROW((void)staff.getRootPosition(0, 3, 60), std::out_of_range);
}

// --- Construction -------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    int layout;
    // Selects the treble top: 1 gives 84 and 2 gives 88.
    int trebleRange;
    bool narrow;
    int trebleHigh;
    // noteLeft, accidentalLeftUp, accidentalLeftUpShifted, accidentalLeftDownShifted,
    // accidentalLeftDown, ledgerLeft, shiftedNoteLeftUp, shiftedNoteLeftDown
    std::array<float, 8> x;
    // Sprite index expected to become the image's own bitmap.
    int background;
};
// Rows print as their names in test listings.
void PrintTo(const LayoutCase& row, std::ostream* os) { *os << row.name; }

class Layouts : public StaffTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, SetGeometryRangesAndPicture)
{
    const LayoutCase& c = GetParam();
    const Staff staff(image, sprites, clock, c.layout, c.trebleRange);
    EXPECT_EQ(staff.narrow, c.narrow);
    EXPECT_EQ(staff.trebleHigh, c.trebleHigh);
    EXPECT_EQ(staff.trebleLow, 53);
    EXPECT_EQ(staff.bassHigh, 67);
    EXPECT_EQ(staff.bassLow, 36);
    const std::array<float, 8> x{staff.noteLeft,
                                 staff.accidentalLeftUp,
                                 staff.accidentalLeftUpShifted,
                                 staff.accidentalLeftDownShifted,
                                 staff.accidentalLeftDown,
                                 staff.ledgerLeft,
                                 staff.shiftedNoteLeftUp,
                                 staff.shiftedNoteLeftDown};
    EXPECT_EQ(x, c.x);
    // The two pictures differ in size and colour, so equality shows which one was chosen.
    EXPECT_EQ(image.bitmap(), sprites.bitmap(c.background));
    EXPECT_EQ(image.layerCount(), 0); // the picture is the image's own bitmap, not a layer
}

// The layout alone sets narrowness, geometry and picture, while trebleRange alone sets the treble
// top: rows one and three differ only in trebleHigh.
INSTANTIATE_TEST_SUITE_P(Staff, Layouts,
                         ::testing::Values(LayoutCase{"WideWithTrebleToC6",
                                                      1,
                                                      1,
                                                      false,
                                                      84,
                                                      {545, 535, 535, 525, 535, 540, 556, 534},
                                                      ClefsSprite},
                                           LayoutCase{"NarrowWithTrebleToE6",
                                                      2,
                                                      2,
                                                      true,
                                                      88,
                                                      {275, 265, 265, 255, 265, 270, 286, 264},
                                                      IntervalBarsSprite},
                                           LayoutCase{"WideWithTrebleToE6",
                                                      1,
                                                      2,
                                                      false,
                                                      88,
                                                      {545, 535, 535, 525, 535, 540, 556, 534},
                                                      ClefsSprite}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(StaffTest, SettingTheStaffPictureRepaintsOnce)
{
    int notifications = 0;
    image.setOnChange([&] { ++notifications; });
    const Staff staff(image, sprites, clock, 2, 2);
    // Building the staff sets the picture, giving exactly one change notification.
    EXPECT_EQ(notifications, 1);
}

TEST_F(StaffTest, UnknownLayoutOrRangeIsRejected)
{
    EXPECT_THROW(Staff(image, sprites, clock, 3, 2), std::invalid_argument);
    // Layout 3 and treble range 0 are outside the accepted values.
    EXPECT_THROW(Staff(image, sprites, clock, 2, 0), std::invalid_argument);
}

TEST_F(StaffTest, MissingStaffPictureReportsItsIndex)
{
    const gfx::Bitmap32List few = makeSprites(40);
    try {
        // With only 40 sprites, the staff picture's index is past the end, and the list's error
        // names that index.
        const Staff staff(image, few, clock, 2, 2);
        FAIL() << "no error";
    } catch (const gfx::ListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (43)");
    }
}

// --- Random numbers --------------------------------------------------------------------

TEST_F(StaffTest, RandomBetweenStaysInsideItsBoundsAndReachesBoth)
{
    Staff staff(image, sprites, clock, 2, 2);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i)
        seen.insert(staff.randomBetween(1, 2));
    // randomBetween includes both bounds: with 1 and 2, both show up in 400 draws.
    EXPECT_EQ(seen, (std::set<int>{1, 2}));

    std::set<int> wide;
    for (int i = 0; i < 2000; ++i) {
        const int r = staff.randomBetween(53, 88);
        ASSERT_GE(r, 53);
        ASSERT_LE(r, 88);
        wide.insert(r);
    }
    // 53 to 88 inclusive is 36 values, and 2000 draws hit every one.
    EXPECT_EQ(wide.size(), 36u);
}

TEST_F(StaffTest, DrawsNeverPause)
{
    Staff staff(image, sprites, clock, 2, 2);
    // Equal bounds give that value.
    EXPECT_EQ(staff.randomBetween(5, 5), 5);
    for (int i = 0; i < 2000; ++i)
        staff.randomBetween(0, 10);
    // No draw made the fake clock sleep.
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(StaffTest, BoundsInEitherOrderGiveTheSameRange)
{
    Staff staff(image, sprites, clock, 2, 2);
    for (int i = 0; i < 100; ++i) {
        // Reversed bounds still keep every result between 7 and 9.
        const int r = staff.randomBetween(9, 7);
        EXPECT_GE(r, 7);
        EXPECT_LE(r, 9);
    }
}

TEST_F(StaffTest, ReseedingAtTheSameTimeRepeatsTheDraws)
{
    Staff staff(image, sprites, clock, 2, 2);
    platform::testing::FakeClock twin;
    gfx::Image32 twinImage;
    // The twin staff has its own fresh fake clock; equal draws after reseeding show that equal
    // clock times give the same sequence.
    Staff twinStaff(twinImage, sprites, twin, 2, 2);

    staff.reseedFromClock();
    twinStaff.reseedFromClock();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(staff.randomBetween(0, 1000), twinStaff.randomBetween(0, 1000));
}

TEST_F(StaffTest, TheSameTimeSeedsTheSameDrawsAndALaterOneOthers)
{
    // Reseeds, then takes 20 draws so that sequences can be compared whole.
    const auto draws = [](Staff& staff) {
        staff.reseedFromClock();
        std::vector<int> out;
        for (int i = 0; i < 20; ++i)
            out.push_back(staff.randomBetween(0, 1'000'000));
        return out;
    };
    Staff staff(image, sprites, clock, 2, 2);
    const std::vector<int> first = draws(staff);
    // More than one distinct value rules out a generator returning a constant.
    EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 1u);

    platform::testing::FakeClock same;
    gfx::Image32 other;
    Staff again(other, sprites, same, 2, 2);
    EXPECT_EQ(draws(again), first);
    // Advancing the fixture's clock by 1 ms is enough to change the seeded sequence.
    clock.advanceMs(1);
    EXPECT_NE(draws(staff), first);
}

} // namespace
} // namespace notation
