/*
 * Checks where NoteItem puts a note's head, accidental and ledger sprites on the fixture's grand
 * staff, and how it picks, draws, moves, clears and describes that note. Every test builds its
 * note through the NoteTest helper on the shared staff, and most read the result back from
 * record(). The parameter tables cover the sprite choices: each row gives a key, a clef and a
 * pitch, and the expected sprite index and position. NoteOnStaff creates a B flat 3 before each
 * test and then counts repaints. The later tests check the image's layers as the note is drawn,
 * shown, moved, cleared and destroyed.
 */
#include "StaffFixture.h"
#include "notation/KeySignature.h"
#include "notation/NoteItem.h"

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace notation {
namespace {

// Keys are given by their tonic's pitch class, so the same numbers index the 0 to 11 key tables.
constexpr int C = 0, Db = 1, D = 2, F = 5, Gb = 6, G = 7, Bb = 10;
constexpr int T = TrebleClef, B = BassClef;

class NoteTest : public StaffFixture {
protected:
    // Passing -1 as the pitch asks NoteItem to choose one at random, as the pitch-picking tests
    // below rely on. inKeyOnly limits that choice to the key's scale.
    NoteItem note(int key, int clef, int pitch, bool inKeyOnly = false)
    {
        return NoteItem(staff, key, clef, pitch, inKeyOnly);
    }
};

// --- Head -------------------------------------------------------------------------

struct HeadCase {
    // Used as the test's name suffix and by PrintTo, so a failing row is reported by this name
    // instead of by its raw fields.
    const char* name;
    int key, clef, pitch;
    // Whether the stem points down.
    bool down;
    // Expected head top in pixels. It is not the note's height on the staff: stem-down C5 reports
    // 90 while stem-up B4, a step lower, reports 65.
    float top;
};
// Lets gtest print the case by name rather than as a byte dump.
void PrintTo(const HeadCase& row, std::ostream* os) { *os << row.name; }

class Heads : public NoteTest, public ::testing::WithParamInterface<HeadCase> {};

TEST_P(Heads, StemDirectionSpriteAndTop)
{
    const HeadCase& c = GetParam();
    const NoteItem n = note(c.key, c.clef, c.pitch);
    const auto& head = n.record().element.head;
    EXPECT_EQ(n.record().upsideDown, c.down);
    // The head's sprite follows the stem direction alone: 24 for up and 26 for down, whatever the
    // key or clef.
    EXPECT_EQ(head.spriteIndex, c.down ? 26 : 24);
    EXPECT_EQ(head.top, c.top);
    // Every head starts at the staff's note column, x 275.
    EXPECT_EQ(head.left, 275);
    EXPECT_FALSE(n.record().element.shifted);
    EXPECT_EQ(n.getPitch(), c.pitch);
    EXPECT_EQ(n.getPitchClass(), c.pitch % 12);
    // A single pitch gives a set holding just its own bit.
    EXPECT_EQ(n.getPitchSet(), pitchBit(c.pitch));
}

// The last row has the same pitch as B4 but is written C flat in G flat. Its head is drawn 5 px
// higher (60 against 65), yet its stem stays up as B4's does.
INSTANTIATE_TEST_SUITE_P(Note, Heads,
                         ::testing::Values(HeadCase{"B4MiddleLineStemUp", C, T, 71, false, 65},
                                           HeadCase{"C5StemDown", C, T, 72, true, 90},
                                           HeadCase{"LowestTrebleF3", C, T, 53, false, 115},
                                           HeadCase{"HighestTrebleE6", C, T, 88, true, 45},
                                           HeadCase{"D3MiddleLineStemUp", C, B, 50, false, 165},
                                           HeadCase{"EFlat3StemDown", C, B, 51, true, 190},
                                           HeadCase{"LowestBassC2", C, B, 36, false, 205},
                                           HeadCase{"HighestBassG4", C, B, 67, true, 145},
                                           HeadCase{"CFlatInGFlatStemFollowsThePitch", Gb, T, 71,
                                                    false, 60}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Accidentals -------------------------------------------------------------------

struct AccidentalCase {
    const char* name;
    int key, clef, pitch;
    int sprite; // -1: none
    float top, left;
};
void PrintTo(const AccidentalCase& row, std::ostream* os) { *os << row.name; }

class Accidentals : public NoteTest, public ::testing::WithParamInterface<AccidentalCase> {};

// When the pitch is in the key, the accidental slot stays empty (sprite -1). Otherwise the key
// picks a flat (29), a sharp (30) or a natural (31), always at x 265, 10 px left of the head.
TEST_P(Accidentals, ChosenByTheKeyAndPlacedBesideTheHead)
{
    const AccidentalCase& c = GetParam();
    const NoteItem n = note(c.key, c.clef, c.pitch);
    const auto& acc = n.record().element.accidental;
    EXPECT_EQ(acc.spriteIndex, c.sprite);
    // An empty slot keeps no meaningful position, so top and left are compared only when a sprite
    // is expected.
    if (c.sprite != -1) {
        EXPECT_EQ(acc.top, c.top);
        EXPECT_EQ(acc.left, c.left);
    }
}

// With the stem up, the sign sits 22 px below the head's top: D flat 4 has its head at 90 and its
// flat at 112. The rows marked None are pitches that the key's signature already spells.
INSTANTIATE_TEST_SUITE_P(
    Note, Accidentals,
    ::testing::Values(AccidentalCase{"DFlatInCMajor", C, T, 61, 29, 112, 265},
                      AccidentalCase{"FNaturalInDMajor", D, T, 65, 31, 106, 265},
                      AccidentalCase{"CSharpInDMajorNone", D, T, 61, -1, 0, 0},
                      AccidentalCase{"DSharpInDMajor", D, T, 63, 30, 115, 265},
                      AccidentalCase{"BNaturalInFMajor", F, T, 71, 31, 91, 265},
                      AccidentalCase{"CFlatInGFlatMajorNone", Gb, T, 71, -1, 0, 0},
                      AccidentalCase{"FNaturalInGMajorBass", G, B, 53, 31, 181, 265},
                      AccidentalCase{"DFlatStemDownSameHeight", C, T, 73, 29, 77, 265},
                      AccidentalCase{"BNaturalInBFlatMajor", Bb, T, 71, 31, 91, 265},
                      AccidentalCase{"GFlatInDFlatMajorNone", Db, B, 42, -1, 0, 0},
                      AccidentalCase{"ANaturalInDFlatMajor", Db, B, 45, 31, 206, 265}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Ledger lines --------------------------------------------------------------------

struct LedgerCase {
    const char* name;
    int key, clef, pitch;
    int sprite; // -1: none
    float top;
};
void PrintTo(const LedgerCase& row, std::ostream* os) { *os << row.name; }

class Ledgers : public NoteTest, public ::testing::WithParamInterface<LedgerCase> {};

// Sprites 35, 36 and 37 carry one, two and three lines, and 86 carries four. Above the treble
// staff the top rises 10 px for each extra line (60, 50, 40). Below a staff the top stays fixed
// (120 treble, 220 bass), because the sprite hangs downward from the staff.
TEST_P(Ledgers, ByHowFarTheHeadLiesOutsideTheStaff)
{
    const LedgerCase& c = GetParam();
    const NoteItem n = note(c.key, c.clef, c.pitch);
    const auto& ledger = n.record().ledger;
    EXPECT_EQ(ledger.spriteIndex, c.sprite);
    if (c.sprite != -1) {
        EXPECT_EQ(ledger.top, c.top);
        // Ledger sprites sit at x 270, 5 px left of the head.
        EXPECT_EQ(ledger.left, 270);
    }
}

// Pitches beyond the fourth ledger line still get the four-line sprite at the same top, as A6 and
// E1 show. The last rows show that the written letter decides the ledger: C flat 4 is on middle
// C's line, and D flat 4 needs none.
INSTANTIATE_TEST_SUITE_P(Note, Ledgers,
                         ::testing::Values(LedgerCase{"A5OneAbove", C, T, 81, 35, 60},
                                           LedgerCase{"C6TwoAbove", C, T, 84, 36, 50},
                                           LedgerCase{"E6ThreeAbove", C, T, 88, 37, 40},
                                           LedgerCase{"C4OneBelow", C, T, 60, 35, 120},
                                           LedgerCase{"A3TwoBelow", C, T, 57, 36, 120},
                                           LedgerCase{"F3ThreeBelow", C, T, 53, 37, 120},
                                           LedgerCase{"C4OneAboveBass", C, B, 60, 35, 160},
                                           LedgerCase{"E4TwoAboveBass", C, B, 64, 36, 150},
                                           LedgerCase{"G4ThreeAboveBass", C, B, 67, 37, 140},
                                           LedgerCase{"E2OneBelowBass", C, B, 40, 35, 220},
                                           LedgerCase{"C2TwoBelowBass", C, B, 36, 36, 220},
                                           LedgerCase{"A1ThreeBelowBass", C, B, 33, 37, 220},
                                           // The four-line sprite of later packs.
                                           LedgerCase{"G6FourAbove", C, T, 91, 86, 30},
                                           LedgerCase{"A6BeyondTheFourth", C, T, 93, 86, 30},
                                           LedgerCase{"F1FourBelowBass", C, B, 29, 86, 220},
                                           LedgerCase{"E1BeyondTheFourth", C, B, 28, 86, 220},
                                           LedgerCase{"CSharp4InASharpKeyOnC", D, T, 61, 35, 120},
                                           LedgerCase{"DFlat4InAFlatKeyOnD", C, T, 61, -1, 0},
                                           LedgerCase{"CFlat4InGFlatOnC", Gb, T, 59, 35, 120},
                                           LedgerCase{"CFlat4InGFlatAboveBass", Gb, B, 59, 35,
                                                      160}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(NoteTest, NoLedgerLinesInsideEitherStaff)
{
    for (int key : {C, D, Gb}) {
        // Treble pitches 62 to 79 lie between D4 and G5, all on or between the staff's lines in
        // each tested key.
        for (int p = 62; p <= 79; ++p)
            EXPECT_FALSE(note(key, T, p).record().ledger.filled())
                << "treble " << p << " key " << key;
        // B3 lies in the space above the bass staff, except in G-flat where it is
        // written C-flat on middle C's ledger (a table case above).
        for (int p = 41; p <= (key == Gb ? 58 : 59); ++p)
            EXPECT_FALSE(note(key, B, p).record().ledger.filled())
                << "bass " << p << " key " << key;
    }
}

// --- Picking the pitch ------------------------------------------------------------------

TEST_F(NoteTest, InKeyOnlyPicksOnlyScalePitchesWithinTheRange)
{
    // Collects the distinct pitches drawn, so the count at the end shows that the random choice
    // covers the range rather than repeating a few pitches.
    std::set<int> picked;
    for (int i = 0; i < 300; ++i) {
        // Even iterations use the treble clef and odd ones the bass clef. Treble picks must fall
        // in 53 to 88 and bass picks in 36 to 67.
        const NoteItem n = note(C, i % 2 == 0 ? T : B, -1, true);
        const int p = n.getPitch();
        EXPECT_EQ(BlackKeys[static_cast<std::size_t>(p % 12)], 0) << p;
        EXPECT_GE(p, i % 2 == 0 ? 53 : 36);
        EXPECT_LE(p, i % 2 == 0 ? 88 : 67);
        EXPECT_EQ(n.getPitchSet(), pitchBit(p));
        picked.insert(p);
    }
    // 30 is a loose floor. The treble range alone holds 21 white keys, and the bass range holds
    // 19.
    EXPECT_GT(picked.size(), 30u);
}

TEST_F(NoteTest, RandomNotesDrawOnFromTheStaffsSeed)
{
    // Reseeded once, as a run is: the notes differ from each other, and the
    // same seed gives the same notes again.
    const auto notes = [this] {
        // The fake clock is not advanced between the two calls, so each reseed yields the same
        // seed, and the second list must equal the first.
        staff.reseedFromClock();
        std::vector<int> pitches;
        for (int i = 0; i < 20; ++i)
            pitches.push_back(note(C, T, -1).getPitch());
        return pitches;
    };
    const std::vector<int> first = notes();
    EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 3u);
    EXPECT_EQ(notes(), first);
    // Reseeding must read the clock without waiting on it, so the fake clock records no sleeps.
    EXPECT_TRUE(clock.sleeps().empty());
}

// A pitch passed in explicitly is kept as it is, even when it lies outside the scale or the clef's
// random range.
TEST_F(NoteTest, AGivenPitchTheLoopCouldNeverAcceptIsTakenAsItIs)
{
    EXPECT_EQ(note(C, T, 61, true).getPitch(), 61); // outside the scale
    EXPECT_EQ(note(C, T, 40).getPitch(), 40);       // below the treble range
    EXPECT_EQ(note(C, B, 90, true).getPitch(), 90); // above the bass range
}

TEST_F(NoteTest, BadKeyOrClefIsRejected)
{
    // Keys are valid only in 0 to 11, so 12 throws.
    EXPECT_THROW(note(12, T, 60), std::out_of_range);
    // 0 is neither TrebleClef nor BassClef, so it throws.
    EXPECT_THROW(note(C, 0, 60), std::out_of_range);
}

// --- Drawing and the life on the staff --------------------------------------------------

class NoteOnStaff : public NoteTest {
protected:
    // B flat 3 in C major: head, flat and one ledger line below the treble staff.
    void SetUp() override
    {
        // Rebuilt for every test. The counter is reset after it so that only the test body's
        // repaints are counted.
        bFlat = std::make_unique<NoteItem>(staff, C, T, 58, false);
        repaints = 0;
    }

    // Constructed before bFlat, so the signatures hold layers 0 and 1 and the note's layers start
    // at 2.
    KeySignature key{staff};
    std::unique_ptr<NoteItem> bFlat;
};

TEST_F(NoteOnStaff, DrawNoteCreatesHeadAccidentalAndLedgerInOneRepaint)
{
    // Drawing adds the head, accidental and ledger as layers 2, 3 and 4 together, with a single
    // repaint, and leaves them hidden.
    bFlat->draw(staff, false);
    EXPECT_EQ(repaints, 1);
    ASSERT_EQ(image.layerCount(), 5);
    expectSpriteAt(image.layer(2), 24, 275, 100);
    expectSpriteAt(image.layer(3), 29, 265, 122);
    expectSpriteAt(image.layer(4), 35, 270, 120);
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(image.layer(i).visible());
}

TEST_F(NoteOnStaff, SetVisibleShowsExactlyTheFilledSlots)
{
    bFlat->draw(staff, false);
    NoteItem plain(staff, C, T, 67, false); // G4: head only
    plain.draw(staff, false);
    repaints = 0;
    // G4 has only a head, so drawing it added just layer 5. Showing it must leave bFlat's three
    // layers hidden.
    plain.setVisible(staff);
    EXPECT_EQ(repaints, 1);
    ASSERT_EQ(image.layerCount(), 6);
    EXPECT_TRUE(image.layer(5).visible());
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(image.layer(i).visible()) << "layer " << i;

    // Making bFlat visible too means all six layers show, including the two signature layers.
    bFlat->setVisible(staff);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(image.layer(i).visible()) << "layer " << i;
}

TEST_F(NoteOnStaff, MoveNoteShiftsEveryPictureLeftAndKeepsTops)
{
    bFlat->draw(staff, true);
    repaints = 0;
    // Each move shifts the note 5 px left and repaints once: 275 - 10 × 5 = 225. The accidental
    // and ledger keep their offsets of 10 and 5 px from the head.
    for (int i = 0; i < 10; ++i)
        bFlat->move(staff, 5);
    EXPECT_EQ(repaints, 10);
    EXPECT_EQ(bFlat->getLeft(), 225);
    expectSpriteAt(image.layer(2), 24, 225, 100);
    expectSpriteAt(image.layer(3), 29, 215, 122);
    expectSpriteAt(image.layer(4), 35, 220, 120);
    // The record's stored positions move along with the layers.
    EXPECT_EQ(bFlat->record().ledger.left, 220);
}

TEST_F(NoteOnStaff, ClearNoteRemovesOnlyTheNotesLayers)
{
    // E2 in the bass has a head and one ledger line, so it takes layers 2 and 3. bFlat's three
    // layers follow from 4 onward.
    NoteItem other(staff, C, B, 40, false);
    other.draw(staff, true);
    bFlat->draw(staff, true);
    repaints = 0;
    bFlat->clearNote();
    EXPECT_EQ(repaints, 1);
    // Removing bFlat's layers shifts the rest down, so the other note's head ends up at index 2.
    ASSERT_EQ(image.layerCount(), 4); // signatures and the other note's head and ledger
    EXPECT_FALSE(bFlat->record().ledger.filled());
    expectSpriteAt(image.layer(2), 24, 275, 195);

    // Destroying the note after clearNote removes no further layers.
    bFlat.reset(); // destroying after clearNote frees nothing twice
    EXPECT_EQ(image.layerCount(), 4);
    // The signature still writes to layers 0 and 1 after the note's layers were removed. Key 2
    // shows sprites 2 and 14.
    key.show(staff, 2);
    expectSpriteAt(image.layer(0), 2, 40, 70);
    expectSpriteAt(image.layer(1), 14, 40, 170);
}

TEST_F(NoteOnStaff, DestroyingADrawnNoteRemovesItsLayers)
{
    bFlat->draw(staff, true);
    bFlat.reset();
    // Only the two signature layers remain once a drawn note is destroyed.
    EXPECT_EQ(image.layerCount(), 2);
}

// --- Diagnostics ------------------------------------------------------------------------

TEST_F(NoteTest, DebugInfoOfMiddleC)
{
    const NoteItem n = note(C, T, 60);
    std::string text;
    n.debugInfo(text);
    // Lines end with CR LF. The ledger lines appear only because middle C needs a ledger line.
    EXPECT_EQ(text, "Clef: 1\r\n"
                    "Upside down: no\r\n"
                    "Notes:  [60] \r\n"
                    "Names:  [C] \r\n"
                    "Images:  [24] \r\n"
                    "Position:  [95] \r\n"
                    "Left:  [275] \r\n"
                    "Ledger Image:  [35] \r\n"
                    "Ledger Top:  [120] \r\n"
                    "Ledger Left:  [270] \r\n");
}

TEST_F(NoteTest, DebugInfoSpellsByKeyAndWritesShortestFloats)
{
    // D major is a sharp key, so pitch 54 is named F#. The pitch lies inside the bass staff, so
    // the debug text has no ledger lines.
    NoteItem n = note(D, B, 54); // F sharp 3, stem down
    n.draw(staff, true);
    // 275 - 12.5 = 262.5. Left is printed with its fraction and no trailing zeros.
    n.move(staff, 12.5);
    std::string text;
    n.debugInfo(text);
    EXPECT_EQ(text, "Clef: 2\r\n"
                    "Upside down: yes\r\n"
                    "Notes:  [54] \r\n"
                    "Names:  [F#] \r\n"
                    "Images:  [26] \r\n"
                    "Position:  [185] \r\n"
                    "Left:  [262.5] \r\n");
}

} // namespace
} // namespace notation

namespace notation {
namespace {

// A black key outside the key written against the key's side: on the letter
// below with a sharp or the letter above with a flat. A white key takes its
// natural sign whatever is asked.
TEST_F(NoteTest, ANoteOutsideTheKeyTakesTheSpellingAsked)
{
    // spelling is 1 for a sharp and -1 for a flat, passed as NoteItem's sixth argument.
    struct Case {
        int key, pitch, spelling;
        int sprite;
        float top; // the head's top, stem up
    };
    // C♯4 sits on middle C (root 95), D♭4 a step higher (90); in D major
    // E♭4 sits on E (85), D♯4 on D (90); F4 is F natural (80) either way.
    for (const Case& c : {Case{C, 61, 1, SharpSprite, 95}, Case{C, 61, -1, FlatSprite, 90},
                          Case{D, 63, -1, FlatSprite, 85}, Case{D, 63, 1, SharpSprite, 90},
                          Case{D, 65, -1, NaturalSprite, 80}, Case{F, 61, 1, SharpSprite, 95}}) {
        // The head's top shows which letter was chosen: a flat moves the head up one staff step (5
        // px), for example from 95 to 90.
        const NoteItem n(staff, c.key, T, c.pitch, false, c.spelling);
        EXPECT_EQ(n.record().element.accidental.spriteIndex, c.sprite)
            << c.key << " " << c.pitch << " " << c.spelling;
        EXPECT_EQ(n.record().element.head.top, c.top) << c.key << " " << c.pitch;
    }
    // In the key the asked spelling is ignored: F♯ in D major has no sign.
    const NoteItem inKey(staff, D, T, 66, false, -1);
    // The record keeps 0 when the pitch is in the key, whatever spelling was asked.
    EXPECT_EQ(inKey.record().spelling, 0);
    EXPECT_FALSE(inKey.record().element.accidental.filled());
}

} // namespace
} // namespace notation
