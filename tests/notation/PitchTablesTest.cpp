// Cross-checks of the read-only tables against each other and against the
// rules they encode, so that a mistyped entry shows up.

#include "notation/Staff.h"

#include <gtest/gtest.h>

namespace notation {
namespace {

constexpr std::uint16_t CMajorMask = 0xab5;

// Rotates only the low 12 bits, one per pitch class. Bits pushed past bit 11 wrap round to bit 0,
// so rotating by 1 moves bit 11 to bit 0.
std::uint16_t rotateLeft12(std::uint16_t mask, int by)
{
    // Widened to unsigned first so that the shifts are done on an unsigned value and not on a
    // promoted int.
    const unsigned m = mask;
    return static_cast<std::uint16_t>(((m << by) | (m >> (12 - by))) & 0xfffu);
}

TEST(PitchTables, EveryScaleMaskIsTheMajorScaleOfItsTonic)
{
    for (int s = 0; s < 12; ++s)
        EXPECT_EQ(ScaleMasks[s], s == 0 ? CMajorMask : rotateLeft12(CMajorMask, s)) << "key " << s;
}

TEST(PitchTables, KeyTableAltersTheBlackKeysOfTheScale)
{
    for (int s = 0; s < 12; ++s) {
        for (int pc = 0; pc < 12; ++pc) {
            const bool inScale = (ScaleMasks[s] >> pc & 1u) != 0;
            // Only pitch classes that are both in the scale and black keys count as altered by the
            // key.
            int expected = inScale && BlackKeys[pc] == 1 ? 1 : 0;
            // G flat major spells B as C flat, the one white key that a key table alters.
            if (s == GFlatMajor && pc == 11)
                expected = 1; // C flat
            EXPECT_EQ(KeyTable[s].altered[pc], expected) << "key " << s << " pitch class " << pc;
        }
    }
}

TEST(PitchTables, KeyNamesAgreeWithTonicAndSpelling)
{
    for (int s = 0; s < 12; ++s) {
        EXPECT_EQ(KeyTable[s].name, FlatNoteNames[s]) << "key " << s;
        // The relative minor's tonic lies three semitones below, in the key's spelling.
        const std::string_view minorTonic = music::MinorTonics[static_cast<std::size_t>(s)];
        // Adding 9 mod 12 is the same as going three semitones down: key 0 gives 9, and key 3
        // gives 0.
        const int pc = (s + 9) % 12;
        EXPECT_TRUE(minorTonic == FlatNoteNames[pc] || minorTonic == SharpNoteNames[pc])
            << minorTonic;
    }
}

TEST(PitchTables, SharpKeysAreTheKeysWhoseSignatureHasSharps)
{
    // D, E, G, A and B major are written with sharps; the rest with flats.
    for (int s = 0; s < 12; ++s)
        EXPECT_EQ(SharpKeys[s], (s == 2 || s == 4 || s == 7 || s == 9 || s == 11) ? 1 : 0);
}

TEST(PitchTables, LettersMatchTheNotesNames)
{
    constexpr std::string_view letters = "CDEFGAB";
    for (int pc = 0; pc < 12; ++pc) {
        // Letter numbers run from 1 to 7, hence the -1 before indexing "CDEFGAB".
        EXPECT_EQ(letters[static_cast<std::size_t>(FlatLetters[pc] - 1)], FlatNoteNames[pc][0]);
        EXPECT_EQ(letters[static_cast<std::size_t>(SharpLetters[pc] - 1)], SharpNoteNames[pc][0]);
        // Black-key names have two characters, a letter and its sign. White-key names have one.
        EXPECT_EQ(BlackKeys[pc], FlatNoteNames[pc].size() == 2 ? 1 : 0);
        // Black keys have no white-key number (0). White keys reuse their letter number.
        EXPECT_EQ(WhiteKeyNumbers[pc], BlackKeys[pc] == 1 ? 0 : FlatLetters[pc]);
    }
}

TEST(PitchTables, LetterPositionsAreWhereEachLetterStandsOnTheStaff)
{
    constexpr std::array<int, 7> whiteKey{0, 2, 4, 5, 7, 9, 11};
    for (int letter = 0; letter < 7; ++letter) {
        // Tries every whole y from 0 to 255. The letter's position set must contain y exactly when
        // some table pitch of that letter sits at y.
        for (int y = 0; y <= 255; ++y) {
            bool treble = false;
            for (int p = TrebleTableLow; p <= TrebleTableHigh; ++p)
                treble |= pitchClassOf(p) == whiteKey[letter] &&
                          TrebleFlatPositions[p] == static_cast<float>(y);
            bool bass = false;
            for (int p = BassTableLow; p <= BassTableHigh; ++p)
                bass |= pitchClassOf(p) == whiteKey[letter] &&
                        BassFlatPositions[p] == static_cast<float>(y);
            EXPECT_EQ(TrebleLetterPositions[letter].contains(static_cast<float>(y)), treble)
                << "letter " << letter << " y " << y;
            EXPECT_EQ(BassLetterPositions[letter].contains(static_cast<float>(y)), bass)
                << "letter " << letter << " y " << y;
        }
    }
    // Positions are matched exactly, so a half-pixel y is not included.
    EXPECT_FALSE(TrebleLetterPositions[0].contains(95.5f));
}

TEST(PitchTables, StepOffsetsAndLedgerTops)
{
    // Each step is 5 px: n = 2 gives 5 and n = 8 gives 35. Indexes 0 and 1 are not checked.
    for (int n = 2; n <= 8; ++n)
        EXPECT_EQ(StepOffsets[n], 5.0f * static_cast<float>(n - 1));
    constexpr std::array<float, 14> tops{40,  50,  60,  120, 120, 120, 140,
                                         150, 160, 220, 220, 220, 30,  220};
    // LedgerTops is indexed from 1 to 14. Index 0 is not checked.
    for (int c = 1; c <= 14; ++c)
        EXPECT_EQ(LedgerTops[c], tops[c - 1]) << "case " << c;
}

TEST(PitchSets, HoldEveryMidiNoteAndNothingElse)
{
    PitchSet set = 0;
    // -1 and 128 lie outside 0 to 127, and includePitch must ignore them.
    for (const int p : {0, 21, 60, 64, 127, -1, 128})
        includePitch(set, p);
    EXPECT_EQ(set, (PitchSet{1} << 0) | (PitchSet{1} << 21) | (PitchSet{1} << 60) |
                       (PitchSet{1} << 64) | (PitchSet{1} << 127));
    EXPECT_TRUE(containsPitch(set, 64)); // the first bit of the upper half
    EXPECT_TRUE(containsPitch(set, 127));
    EXPECT_FALSE(containsPitch(set, 63));
    EXPECT_FALSE(containsPitch(set, 128));
    EXPECT_FALSE(containsPitch(set, -1));
}

} // namespace
} // namespace notation
