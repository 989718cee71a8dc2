/*
 * Exercises IntervalItem, which spells a two-note interval from a key-signature index, a clef, an
 * interval kind and a root pitch, then draws it as layers on the staff image. With a root of -1 it
 * picks a random root. Most tests read the item's record: head and accidental sprites with their
 * tops and lefts, the ledger slot, and whether stems point down. Sweeps over every key, clef, kind
 * and root that roots() yields check that each written head plus its sign sounds the intended
 * pitch. The on-staff tests build a KeySignature first, so the interval's layers start at index 2,
 * and they draw before showing, moving or clearing.
 */
#include "StaffFixture.h"
#include "WrittenPitch.h"
#include "notation/Accidentals.h"
#include "notation/IntervalItem.h"
#include "notation/KeySignature.h"

#include <set>

namespace notation {
namespace {

// Key-signature indices passed as the key argument to IntervalItem and used to index ScaleMasks.
constexpr int C = 0, Eb = 3, E = 4, F = 5, G = 7, Bmaj = 11;
// Short clef names; debugInfo further down reports the treble clef as 1.
constexpr int T = TrebleClef, B = BassClef;

class IntervalTest : public StaffFixture {
protected:
    // A root of -1 leaves the choice to IntervalItem, which draws a random root; the random-root
    // tests read the pick back from record().root.
    IntervalItem interval(int key, int clef, int kind, int root = -1)
    {
        return IntervalItem(staff, key, clef, kind, root);
    }
    // Valid roots of a kind on a staff: in the scale, upper note in range.
    std::vector<int> roots(int key, int clef, int kind) const
    {
        const int low = clef == T ? staff.trebleLow : staff.bassLow;
        const int high = clef == T ? staff.trebleHigh : staff.bassHigh;
        std::vector<int> result;
        // The loop bound keeps the upper note in range: with the treble top at 88 (E6), an octave
        // of 12 semitones allows roots up to 76, which is why 77 is rejected further down. Bit r %
        // 12 of the key's ScaleMasks entry marks the root's pitch class as in the scale. The B
        // major augmented sixths on pitch class 10 are dropped because the constructor refuses
        // them; the misspelling count adds those three back by hand.
        for (int r = low; r + IntervalKinds[static_cast<std::size_t>(kind)].semitones <= high; ++r)
            if ((ScaleMasks[static_cast<std::size_t>(key)] >> (r % 12) & 1u) != 0 &&
                !(key == Bmaj && kind == 12 && r % 12 == 10))
                result.push_back(r);
        return result;
    }
};

// --- Construction cases -----------------------------------------------------------

struct Element {
    int pitch;
    int sprite;
    // Expected head top and left, compared exactly as floats.
    float top, left;
    int accidental; // -1 none
};
// One row per spelled interval: the arguments given to interval(), whether stems should point
// down, and the expected root and upper note.
struct IntervalCase {
    const char* name;
    int key, clef, kind, root;
    bool down;
    Element lower, upper;
};
// gtest prints a parameter through this, so rows show by name rather than as raw bytes.
void PrintTo(const IntervalCase& row, std::ostream* os) { *os << row.name; }

class IntervalCases : public IntervalTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalCases, PitchesHeadsAndAccidentals)
{
    const IntervalCase& c = GetParam();
    const IntervalItem i = interval(c.key, c.clef, c.kind, c.root);
    const auto& r = i.record();
    EXPECT_EQ(r.upsideDown, c.down);
    EXPECT_EQ(i.getPitchSet(), pitchBit(c.lower.pitch) | pitchBit(c.upper.pitch));
    EXPECT_EQ(i.getKind(), c.kind);
    // Element 0 is the root and element 1 the upper note, matching lower and upper in the row.
    for (std::size_t k = 0; k < 2; ++k) {
        const Element& want = k == 0 ? c.lower : c.upper;
        const NoteElement& e = r.elements[k];
        SCOPED_TRACE(k == 0 ? "root" : "upper note");
        EXPECT_EQ(e.pitch, want.pitch);
        EXPECT_EQ(e.head.spriteIndex, want.sprite);
        EXPECT_EQ(e.head.top, want.top);
        EXPECT_EQ(e.head.left, want.left);
        // Layout 2's noteLeft is 275, so any other left means the head was moved aside, as with
        // the minor second's upper head at 286.
        EXPECT_EQ(e.shifted, want.left != 275);
        EXPECT_EQ(e.accidental.spriteIndex, want.accidental);
    }
}

// Layout 2: noteLeft 275, shifted heads at 286 (stems up) and 264 (down).
INSTANTIATE_TEST_SUITE_P(
    Interval, IntervalCases,
    ::testing::Values(
        IntervalCase{"MajorThirdOnMiddleC",
                     C,
                     T,
                     4,
                     60,
                     false,
                     {60, 24, 95, 275, -1},
                     {64, 24, 85, 275, -1}},
        IntervalCase{
            "OctaveOnMiddleC", C, T, 15, 60, false, {60, 24, 95, 275, -1}, {72, 24, 60, 275, -1}},
        IntervalCase{"MinorSecondFlatsTheD",
                     C,
                     T,
                     1,
                     60,
                     false,
                     {60, 24, 95, 275, -1},
                     {61, 25, 90, 286, 29}},
        IntervalCase{"StemDownSecondPutsTheRootLeft",
                     C,
                     T,
                     1,
                     72,
                     true,
                     {72, 28, 90, 264, -1},
                     {73, 26, 85, 275, 29}},
        IntervalCase{
            "B4KeepsStemsUp", C, T, 8, 71, false, {71, 24, 65, 275, -1}, {78, 24, 45, 275, 30}},
        IntervalCase{
            "C5TurnsStemsDown", C, T, 4, 72, true, {72, 26, 90, 275, -1}, {76, 26, 80, 275, -1}},
        IntervalCase{
            "D3KeepsStemsUp", C, B, 3, 50, false, {50, 24, 165, 275, -1}, {53, 24, 155, 275, -1}},
        IntervalCase{"EFlat3TurnsStemsDown",
                     Eb,
                     B,
                     4,
                     51,
                     true,
                     {51, 26, 190, 275, -1},
                     {55, 26, 180, 275, -1}},
        IntervalCase{"AugmentedFourthInFNaturalsTheB",
                     F,
                     T,
                     6,
                     65,
                     false,
                     {65, 24, 80, 275, -1},
                     {71, 24, 65, 275, 31}},
        IntervalCase{"DiminishedFifthInGFlatsTheG",
                     G,
                     T,
                     7,
                     60,
                     false,
                     {60, 24, 95, 275, -1},
                     {66, 24, 75, 275, 29}},
        IntervalCase{"MinorThirdInEOnTheSignaturesFSharp",
                     E,
                     T,
                     3,
                     63,
                     false,
                     {63, 24, 90, 275, -1},
                     {66, 24, 80, 275, -1}},
        IntervalCase{"MinorThirdInEStemsDown",
                     E,
                     T,
                     3,
                     75,
                     true,
                     {75, 26, 85, 275, -1},
                     {78, 26, 75, 275, -1}},
        // The rules alone would write these on a head sounding another pitch.
        IntervalCase{"PerfectFourthOnF3IsBFlat",
                     C,
                     T,
                     5,
                     53,
                     false,
                     {53, 24, 115, 275, -1},
                     {58, 24, 100, 275, 29}},
        IntervalCase{"AugmentedFourthOnF3IsBNatural",
                     C,
                     T,
                     6,
                     53,
                     false,
                     {53, 24, 115, 275, -1},
                     {59, 24, 100, 275, -1}},
        IntervalCase{"AugmentedFifthOnB3IsFDoubleSharp",
                     C,
                     T,
                     9,
                     59,
                     false,
                     {59, 24, 100, 275, -1},
                     {67, 24, 80, 275, 34}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(IntervalTest, AccidentalsStandBesideTheirHeads)
{
    // Stems up: the column is 10 px left of the head, the sign's drop below
    // the head's top.
    const IntervalItem up = interval(C, T, 1, 60);
    const SpriteSlot& flat = up.record().elements[1].accidental;
    // The flat's top is the head's top, 90, plus the sign's drop of 22, giving 112, the same spot
    // the draw test finds on layer 4.
    EXPECT_EQ(flat.top, 90 + 22);
    // The second's upper head is shifted, so its sign takes the shifted stems-up column, 265 in
    // layout 2.
    EXPECT_EQ(flat.left, staff.accidentalLeftUpShifted);

    // Stems down, second: the upper note's sign clears the root's head, which
    // sits left of the stem.
    const IntervalItem down = interval(C, T, 1, 72);
    const SpriteSlot& nudged = down.record().elements[1].accidental;
    // Stems-down head tops sit 30 lower than their stems-up tops, and the sign is placed from the
    // stems-up top: 85 + 22 − 30 = 77.
    EXPECT_EQ(nudged.top, 85 + 22 - 30);
    // Nine pixels further left than the plain stems-down column: 265 − 9 = 256 in layout 2.
    EXPECT_EQ(nudged.left, staff.accidentalLeftDown - 9);

    const IntervalItem natural = interval(F, T, 6, 65);
    // A natural drops 26 rather than 22 below its head: 65 + 26 = 91.
    EXPECT_EQ(natural.record().elements[1].accidental.top, 65 + 26);
}

TEST_F(IntervalTest, DoubleFlatsStandFiveFurtherLeft)
{
    int seen = 0;
    for (int key = 0; key < SignatureCount; ++key)
        for (int clef : {T, B})
            for (int kind = 1; kind <= IntervalKindCount; ++kind)
                for (int root : roots(key, clef, kind)) {
                    const IntervalItem i = interval(key, clef, kind, root);
                    for (const NoteElement& e : i.record().elements) {
                        if (e.accidental.spriteIndex != DoubleFlatSprite)
                            continue;
                        ++seen;
                        const bool down = i.record().upsideDown;
                        // Same vertical rule as the flat: a drop of 22 from the stems-up top.
                        EXPECT_EQ(e.accidental.top, e.head.top + 22 - (down ? 30 : 0));
                        const float column =
                            down ? staff.accidentalLeftDown : staff.accidentalLeftUp;
                        // Five pixels left of the column, or that plus the 9-pixel nudge when the
                        // sign must clear the other head.
                        EXPECT_TRUE(e.accidental.left == column - 5 ||
                                    e.accidental.left == column - 5 - 9)
                            << e.accidental.left;
                    }
                }
    // Without this check, a sweep that met no double flat would pass without checking anything.
    EXPECT_GT(seen, 0);
}

// --- Ledger lines ------------------------------------------------------------------

TEST_F(IntervalTest, LedgerLinesCoverTheHeadOutsideTheStaff)
{
    const IntervalItem third = interval(C, T, 4, 60);
    // C4 lies below the treble staff, so the third gets the one-line ledger at top 120; the draw
    // test finds it on layer 5 at left 270.
    EXPECT_EQ(third.record().ledger.spriteIndex, 35);
    EXPECT_EQ(third.record().ledger.top, 120);
    EXPECT_EQ(third.record().ledger.left, staff.ledgerLeft);

    // C2, the lowest bass root, gets the same ledger sprite and top for every kind, so the ledger
    // follows the note below the staff whatever the upper note is.
    for (int kind = 1; kind <= IntervalKindCount; ++kind) {
        const IntervalItem low = interval(C, B, kind, 36);
        EXPECT_EQ(low.record().ledger.spriteIndex, 36) << kind;
        EXPECT_EQ(low.record().ledger.top, 220) << kind;
    }
    // Stems down: the ledger rule looks at the stem-up tops. A5 over C6 needs
    // two lines above.
    const IntervalItem high = interval(C, T, 3, 81);
    EXPECT_TRUE(high.record().upsideDown);
    EXPECT_EQ(high.record().ledger.spriteIndex, 36);
    EXPECT_EQ(high.record().ledger.top, 50);

    // D4 and the A4 seven semitones above both lie inside the treble staff, so the ledger slot
    // stays empty.
    const IntervalItem inside = interval(C, T, 8, 62);
    EXPECT_FALSE(inside.record().ledger.filled());
}

// --- Every interval ------------------------------------------------------------------

TEST_F(IntervalTest, EveryIntervalSoundsWhatItIsAndStaysInRange)
{
    using testing::writtenPitch;
    for (int key = 0; key < SignatureCount; ++key)
        for (int clef : {T, B}) {
            const int low = clef == T ? staff.trebleLow : staff.bassLow;
            const int high = clef == T ? staff.trebleHigh : staff.bassHigh;
            for (int kind = 1; kind <= IntervalKindCount; ++kind) {
                std::vector<int> given = roots(key, clef, kind);
                // Random roots too, a few times each.
                given.insert(given.end(), {-1, -1, -1});
                for (int root : given) {
                    const IntervalItem i = interval(key, clef, kind, root);
                    const auto& r = i.record();
                    // Reports r.root rather than the loop value, so a random draw shows which root
                    // was picked.
                    SCOPED_TRACE(::testing::Message() << "key " << key << " clef " << clef
                                                      << " kind " << kind << " root " << r.root);
                    EXPECT_EQ(r.elements[1].pitch - r.elements[0].pitch,
                              IntervalKinds[static_cast<std::size_t>(kind)].semitones);
                    PitchSet expected = 0;
                    for (const NoteElement& e : r.elements) {
                        EXPECT_GE(e.pitch, low);
                        EXPECT_LE(e.pitch, high);
                        includePitch(expected, e.pitch);
                        // Heads drawn with stems down sit 30 lower, so 30 is taken off to give
                        // writtenPitch the stems-up top.
                        const float top = e.head.top - (r.upsideDown ? 30 : 0);
                        // Reading the head's position in this clef and key together with its sign
                        // must give back the sounding pitch.
                        EXPECT_EQ(writtenPitch(clef, top, key, e.accidental.spriteIndex), e.pitch);
                    }
                    EXPECT_EQ(i.getPitchSet(), expected);
                    // Each diatonic step is 5 pixels: a third (number 3) puts the heads 10 apart,
                    // as with 95 and 85 on middle C, and an octave 35 apart, as with 95 and 60.
                    EXPECT_EQ(r.elements[0].head.top - r.elements[1].head.top, 5 * (r.number - 1));
                }
            }
        }
}

TEST_F(IntervalTest, TheRulesAloneMisspellOnlyFourthsFifthsAndSixthsThatAreMended)
{
    // The accidental rules as written put some upper notes on a head that
    // sounds another pitch; the interval writes the sign that makes the
    // head sound right instead. Everything else keeps the rules' sign.
    std::set<int> misspeltKinds;
    int misspelt = 0, combinations = 0;
    for (int key = 0; key < SignatureCount; ++key)
        for (int clef : {T, B})
            for (int kind = 1; kind <= IntervalKindCount; ++kind)
                for (int root : roots(key, clef, kind)) {
                    ++combinations;
                    const IntervalItem i = interval(key, clef, kind, root);
                    const auto& r = i.record();
                    bool wrong = false;
                    for (const NoteElement& e : r.elements) {
                        // The alteration the kind asks of this note, derived from the kind's
                        // semitones and the element's degree.
                        const int alteration = alterationOf(
                            IntervalKinds[static_cast<std::size_t>(kind)].semitones, e.degree);
                        // The sign the plain rules would choose for this head in this key and
                        // clef.
                        const int byRules = accidentalByRules(key, clef, e.pitch, alteration,
                                                              e.head.top, r.upsideDown);
                        const float top = e.head.top - (r.upsideDown ? 30 : 0);
                        // A rules sign that makes the head sound another pitch marks the
                        // combination as misspelt; otherwise the item must have used exactly that
                        // sign.
                        if (testing::writtenPitch(clef, top, key, byRules) != e.pitch)
                            wrong = true;
                        else
                            EXPECT_EQ(e.accidental.spriteIndex, byRules);
                    }
                    if (wrong) {
                        ++misspelt;
                        misspeltKinds.insert(kind);
                    }
                }
    // Only these four kinds ever hit such a case.
    EXPECT_EQ(misspeltKinds, (std::set<int>{5, 6, 9, 12}));
    // Counting the three augmented sixths on A sharp in B major left out of
    // roots(): they are misspelt by the rules too.
    EXPECT_EQ(misspelt + 3, 200);
    // roots() yields 5709 combinations; the three left out bring the total to 5712.
    EXPECT_EQ(combinations + 3, 5712);
}

// --- Given roots that can never be accepted --------------------------------------------

TEST_F(IntervalTest, ImpossibleArgumentsAreRejectedBeforeAnyAttempt)
{
    EXPECT_THROW(interval(C, T, 4, 61), std::invalid_argument);  // not in C major
    EXPECT_THROW(interval(C, T, 15, 77), std::invalid_argument); // octave above E6
    EXPECT_THROW(interval(C, T, 4, 48), std::invalid_argument);  // below the treble range
    // A sharp 3 in B major: its augmented sixth would be F triple sharp.
    EXPECT_THROW(interval(Bmaj, T, 12, 58), std::invalid_argument);
    // Kinds 0 and 16, key 12 and clef 3 fall outside the tables and throw out_of_range rather than
    // invalid_argument.
    EXPECT_THROW(interval(C, T, 0, 60), std::out_of_range);
    EXPECT_THROW(interval(C, T, 16, 60), std::out_of_range);
    EXPECT_THROW(interval(12, T, 4, 60), std::out_of_range);
    EXPECT_THROW(interval(C, 3, 4, 60), std::out_of_range);
    // The fake clock recorded no sleep for any of these calls.
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(IntervalTest, RandomRootsSkipAnUpperNoteNoSignCanWrite)
{
    // Two hundred random draws never land on pitch class 10 (A sharp), the root the constructor
    // refuses for this kind in B major.
    for (int n = 0; n < 200; ++n)
        EXPECT_NE(interval(Bmaj, T, 12).record().root % 12, 10);
}

TEST_F(IntervalTest, RandomRootsComeFromTheScale)
{
    std::set<int> picked;
    for (int n = 0; n < 100; ++n) {
        const IntervalItem i = interval(Eb, B, 8);
        const int root = i.record().root;
        // The bit for the root's pitch class must be set in E flat's scale mask.
        EXPECT_NE(ScaleMasks[Eb] >> (root % 12) & 1u, 0u) << root;
        picked.insert(root);
    }
    // More than ten distinct roots shows the draws spread over the range rather than repeating a
    // few.
    EXPECT_GT(picked.size(), 10u);
}

// --- On the staff ------------------------------------------------------------------------

class IntervalOnStaff : public IntervalTest {
protected:
    // Built with the fixture, it takes image layers 0 and 1 first, so the interval's layers begin
    // at 2.
    KeySignature key{staff};
};

TEST_F(IntervalOnStaff, DrawStacksHeadsAccidentalsAndLedgerInOneRepaint)
{
    IntervalItem i = interval(C, T, 1, 60); // C4, D flat 4 with one ledger line
    repaints = 0;
    // draw(staff, false) adds the layers hidden, with a single repaint.
    i.draw(staff, false);
    EXPECT_EQ(repaints, 1);
    // Two signature layers, then four for the interval in this order: root head, upper head, flat
    // and ledger.
    ASSERT_EQ(image.layerCount(), 2 + 4);
    const auto& r = i.record();
    expectSpriteAt(image.layer(2), 24, 275, 95);
    expectSpriteAt(image.layer(3), 25, 286, 90);
    // The flat sits at the shifted stems-up column 265 and at 90 + 22.
    expectSpriteAt(image.layer(4), 29, 265, 112);
    expectSpriteAt(image.layer(5), 35, 270, 120);
    for (int l = 2; l < 6; ++l)
        EXPECT_FALSE(image.layer(l).visible());
    // The accidental slot keeps a handle to the layer it was drawn on.
    EXPECT_EQ(r.elements[1].accidental.layer.get(), &image.layer(4));

    // Showing all four layers costs one more repaint.
    i.setVisible(staff);
    for (int l = 2; l < 6; ++l)
        EXPECT_TRUE(image.layer(l).visible());
    EXPECT_EQ(repaints, 2);
}

TEST_F(IntervalOnStaff, MoveAndClear)
{
    IntervalItem i = interval(C, T, 1, 60);
    i.draw(staff, true);
    repaints = 0;
    // Each move shifts every layer 2.5 px left and repaints once. Four moves take 10 px off: 275
    // becomes 265 for the item, 286 becomes 276 for the upper head and 270 becomes 260 for the
    // ledger, with tops unchanged.
    for (int n = 0; n < 4; ++n)
        i.move(staff, 2.5f);
    EXPECT_EQ(repaints, 4);
    EXPECT_EQ(i.getLeft(), 265);
    EXPECT_EQ(image.layer(3).location().left, 276);
    EXPECT_EQ(image.layer(3).location().top, 90);
    EXPECT_EQ(image.layer(5).location().left, 260);

    // Clearing removes the four interval layers in one repaint and leaves the key signature alone.
    // The ledger slot empties, but the upper note's accidental sprite index stays in the record.
    i.clearInterval();
    EXPECT_EQ(repaints, 5);
    EXPECT_EQ(image.layerCount(), 2);
    EXPECT_EQ(key.getCurrentKey(), 0);
    EXPECT_FALSE(i.record().ledger.filled());
    EXPECT_EQ(i.record().elements[1].accidental.spriteIndex, 29);
}

TEST_F(IntervalOnStaff, DestroyingADrawnIntervalTakesItsLayersAlong)
{
    {
        IntervalItem i = interval(C, T, 4, 60);
        i.draw(staff, true);
        // A major third on C4 has no signs, so drawing adds three layers: two heads and a ledger.
        EXPECT_EQ(image.layerCount(), 5);
    }
    // The item's destructor removed its layers with it.
    EXPECT_EQ(image.layerCount(), 2);
}

TEST_F(IntervalTest, DebugInfoOfTheMajorThirdOnMiddleC)
{
    // Each line ends in CRLF and lists values as " [v] "; the ledger left, 270, is layout 2's
    // ledgerLeft.
    EXPECT_EQ(interval(C, T, 4, 60).debugInfo(), "Clef: 1\r\n"
                                                 "Interval: Major Third\r\n"
                                                 "Upside down: no\r\n"
                                                 "Notes:  [60]  [64] \r\n"
                                                 "Names:  [C]  [E] \r\n"
                                                 "Images:  [24]  [24] \r\n"
                                                 "Position:  [95]  [85] \r\n"
                                                 "Left:  [275]  [275] \r\n"
                                                 "Ledger Image:  [35] \r\n"
                                                 "Ledger Top:  [120] \r\n"
                                                 "Ledger Left:  [270] \r\n");
}

TEST_F(IntervalTest, TheStaffTakesExactlyTheRootsWhoseSpellingCanBeWritten)
{
    // The generator picks roots by the music values' spelling; the staff
    // must draw every root they accept and refuse every other.
    for (int key = 0; key < SignatureCount; ++key)
        for (const int clef : {T, B})
            for (int kind = 1; kind <= IntervalKindCount; ++kind) {
                const int low = clef == T ? staff.trebleLow : staff.bassLow;
                const int high = clef == T ? staff.trebleHigh : staff.bassHigh;
                const int semitones = IntervalKinds[static_cast<std::size_t>(kind)].semitones;
                // Unlike roots(), this loop keeps the B major A-sharp roots, so the refused
                // augmented sixths are checked against intervalWritable too.
                for (int r = low; r + semitones <= high; ++r) {
                    if (!music::inScale(key, r))
                        continue;
                    bool drawn = true;
                    try {
                        // Construction with an explicit root either succeeds or throws
                        // invalid_argument, and the outcome must match the music rules' own
                        // answer.
                        IntervalItem(staff, key, clef, kind, r);
                    } catch (const std::invalid_argument&) {
                        drawn = false;
                    }
                    EXPECT_EQ(music::intervalWritable(key, kind, r), drawn)
                        << "key " << key << ", clef " << clef << ", kind " << kind << ", root "
                        << r;
                }
            }
}

} // namespace
} // namespace notation
