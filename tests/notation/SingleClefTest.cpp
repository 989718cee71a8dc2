#include "StaffFixture.h"
#include "notation/KeySignature.h"
#include "notation/NoteElement.h"
#include "notation/NoteItem.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>

namespace notation {
namespace {

using music::Clef;

// The single staff's lines lie at y 130 (top), 140, 150, 160 and 170; a
// ledger line every 10 px beyond them. The places below are where an
// engraver writes each note on that clef's staff.
struct PlaceCase {
    const char* name;
    Clef clef;
    int key, pitch; // the pitch as it sounds
    float centre;   // the head's centre
    int ledgers;    // above (+) or below (-) the staff
};
void PrintTo(const PlaceCase& row, std::ostream* os) { *os << row.name; }

class SingleClefPlaces : public StaffFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SingleClefPlaces, HeadAndLedgerLinesWhereTheClefPutsThem)
{
    const PlaceCase& c = GetParam();
    staff.showClef(c.clef);
    const NoteItem n(staff, c.key, SingleClef, c.pitch, false);
    const NoteItem::NoteRecord& note = n.record();
    // Above the middle line the stem points down; on it and below, up.
    EXPECT_EQ(note.upsideDown, c.centre < 150);
    EXPECT_EQ(note.element.head.top, c.centre - (note.upsideDown ? 5.0f : 35.0f));
    EXPECT_EQ(n.getPitch(), c.pitch);
    const SpriteSlot& ledger = note.ledger;
    if (c.ledgers == 0) {
        EXPECT_FALSE(ledger.filled());
        return;
    }
    const int lines = c.ledgers > 0 ? c.ledgers : -c.ledgers;
    EXPECT_EQ(ledger.spriteIndex, lines == 4 ? FourLedgerLinesSprite : LedgerSpriteBase + lines);
    // The sprite's lines lie 10, 20, .. px below its top.
    EXPECT_EQ(ledger.top, c.ledgers > 0 ? 120.0f - 10.0f * static_cast<float>(lines) : 170.0f);
    EXPECT_EQ(ledger.left, 270);
}

constexpr int C = 0, Eb = 3, Gb = 6;

INSTANTIATE_TEST_SUITE_P(
    SingleClef, SingleClefPlaces,
    ::testing::Values(
        // Alto: lines F3 A3 C4 E4 G4.
        PlaceCase{"AltoMiddleCOnTheMiddleLine", Clef::Alto, C, 60, 150, 0},
        PlaceCase{"AltoG4TopLine", Clef::Alto, C, 67, 130, 0},
        PlaceCase{"AltoF3BottomLine", Clef::Alto, C, 53, 170, 0},
        PlaceCase{"AltoA4SpaceAbove", Clef::Alto, C, 69, 125, 0},
        PlaceCase{"AltoB4OneLedgerAbove", Clef::Alto, C, 71, 120, 1},
        PlaceCase{"AltoB5AboveTheFourthLedger", Clef::Alto, C, 83, 85, 4},
        PlaceCase{"AltoE2OnTheFourthLedgerBelow", Clef::Alto, C, 40, 210, -4},
        PlaceCase{"AltoD2BelowTheFourthLedger", Clef::Alto, C, 38, 215, -4},
        PlaceCase{"AltoD3OneLedgerBelow", Clef::Alto, C, 50, 180, -1},
        PlaceCase{"AltoCFlat5InGFlatOnTheC", Clef::Alto, Gb, 71, 115, 1},
        // Tenor: lines D3 F3 A3 C4 E4.
        PlaceCase{"TenorMiddleCOnTheFourthLine", Clef::Tenor, C, 60, 140, 0},
        PlaceCase{"TenorA3MiddleLine", Clef::Tenor, C, 57, 150, 0},
        PlaceCase{"TenorEFlat4TopLineInEFlat", Clef::Tenor, Eb, 63, 130, 0},
        PlaceCase{"TenorBFlat2OneLedgerBelow", Clef::Tenor, Eb, 46, 180, -1},
        PlaceCase{"TenorG4OneLedgerAbove", Clef::Tenor, C, 67, 120, 1},
        PlaceCase{"TenorB4TwoLedgersAbove", Clef::Tenor, C, 71, 110, 2},
        // Treble 8vb: written an octave above the sound, lines E G B D F.
        PlaceCase{"Treble8vbMiddleCWrittenInTheThirdSpace", Clef::Treble8vb, C, 60, 145, 0},
        PlaceCase{"Treble8vbE3WrittenOnTheBottomLine", Clef::Treble8vb, C, 52, 170, 0},
        PlaceCase{"Treble8vbA5AboveTheFourthLedger", Clef::Treble8vb, C, 81, 85, 4},
        PlaceCase{"Treble8vbG5OnTheFourthLedger", Clef::Treble8vb, C, 79, 90, 4},
        PlaceCase{"Treble8vbF2OnTheThirdLedgerBelow", Clef::Treble8vb, C, 41, 200, -3},
        PlaceCase{"Treble8vbC2BelowTheFourthLedger", Clef::Treble8vb, C, 36, 215, -4},
        // Bass 8vb: lines G2 B2 D3 F3 A3, written an octave above the sound.
        PlaceCase{"Bass8vbD2WrittenOnTheMiddleLine", Clef::Bass8vb, C, 38, 150, 0},
        PlaceCase{"Bass8vbMiddleCAboveTheFourthLedger", Clef::Bass8vb, C, 60, 85, 4},
        PlaceCase{"Bass8vbA1BottomSpace", Clef::Bass8vb, C, 33, 165, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(StaffFixture, TheSingleStaffReplacesTheGrandStaffPictureAndBack)
{
    ASSERT_TRUE(staff.offersSingleClefs());
    const gfx::Bitmap32 grand = image.bitmap();
    staff.showClef(Clef::Tenor);
    EXPECT_EQ(staff.singleClef(), Clef::Tenor);
    const gfx::Bitmap32& single = image.bitmap();
    ASSERT_EQ(single.width(), grand.width());
    ASSERT_EQ(single.height(), grand.height());
    const gfx::Color32 black = gfx::color32(0, 0, 0), white = gfx::color32(255, 255, 255);
    for (int y = 0; y < single.height(); ++y) {
        // Five lines at 130 .. 170 and nothing of the grand staff's.
        const bool line = y >= 130 && y <= 170 && y % 10 == 0;
        ASSERT_EQ(single.pixel(200, y), line ? black : white) << y;
    }
    // The C clef's two bars and their ink stand on the fourth line, from
    // the space above the top line to the one below the third.
    const auto inkInRow = [&](int y) {
        int ink = 0;
        for (int x = 10; x < 40; ++x)
            ink += single.pixel(x, y) != white && single.pixel(x, y) != black ? 1 : 0;
        return ink;
    };
    EXPECT_EQ(inkInRow(118), 0);
    EXPECT_GT(inkInRow(125), 0);
    EXPECT_GT(inkInRow(155), 0);
    EXPECT_EQ(inkInRow(163), 0);
    // Treble and bass are the grand staff's, as they always were.
    staff.showClef(Clef::Bass);
    EXPECT_FALSE(staff.singleClef());
    EXPECT_EQ(image.bitmap(), grand);
    // The single staff's place is not asked for while the grand staff shows.
    EXPECT_THROW((void)staff.getRootPosition(0, SingleClef, 60), std::out_of_range);
    EXPECT_THROW(NoteItem(staff, 0, SingleClef, 60, false), std::out_of_range);
}

TEST_F(StaffFixture, AnOlderPackWithoutTheClefSpritesOffersNoSingleClef)
{
    gfx::Bitmap32List older;
    for (int i = 0; i < SingleClefSpriteEnd - 33; ++i)
        older.add().assign(sprite(i));
    gfx::Image32 olderImage;
    Staff olderStaff(olderImage, older, clock, 2, 2);
    EXPECT_FALSE(olderStaff.offersSingleClefs());
    EXPECT_THROW(olderStaff.showClef(Clef::Alto), std::invalid_argument);
    EXPECT_NO_THROW(olderStaff.showClef(Clef::Treble));
}

struct SignatureCase {
    Clef clef;
    int key;
    int sprite;
};

TEST_F(StaffFixture, TheSingleStaffShowsItsClefsSignatureAndHidesTheLowerOne)
{
    KeySignature signature(staff);
    for (const SignatureCase& c : {SignatureCase{Clef::Alto, 2, AltoSignatureSprites + 2},
                                   SignatureCase{Clef::Tenor, 11, TenorSignatureSprites + 11},
                                   SignatureCase{Clef::Treble8vb, 3, 3},
                                   SignatureCase{Clef::Bass8vb, 5, BassSignatureSprites + 5}}) {
        staff.showClef(c.clef);
        signature.show(staff, c.key);
        const gfx::BitmapLayer& upper = image.layer(signature.getTrebleLayerIndex());
        EXPECT_EQ(upper.location().left, 40);
        EXPECT_EQ(upper.location().top, 120);
        EXPECT_EQ(upper.location().bottom - upper.location().top,
                  static_cast<float>(sprite(c.sprite).height()));
        const auto shown = upper.bitmap().bits();
        const auto drawn = sprite(c.sprite).bits();
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), drawn.begin(), drawn.end()))
            << static_cast<int>(c.clef);
        EXPECT_TRUE(upper.visible());
        EXPECT_FALSE(image.layer(signature.getBassLayerIndex()).visible());
    }
    staff.showClef(std::nullopt);
    signature.show(staff, 7);
    expectSpriteAt(image.layer(0), 7, 40, 70);
    expectSpriteAt(image.layer(1), 19, 40, 170);
    EXPECT_TRUE(image.layer(1).visible());
}

} // namespace
} // namespace notation
