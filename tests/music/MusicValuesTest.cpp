// Music values checked against what a musician reads: how each key spells
// its notes, what its signature alters, how intervals and chords are
// spelled, and where a written note stands on a staff. The staff drawing is
// checked against the same values, so the two cannot drift apart.

#include "music/Clef.h"
#include "music/Intervals.h"
#include "music/Key.h"
#include "notation/Staff.h"
#include "notation/WrittenPitch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using music::Clef;
using music::Letter;
using music::SpelledPitch;

TEST(SpelledPitches, SoundWhatTheyAreWritten)
{
    struct Case {
        SpelledPitch written;
        int pitch;
        const char* name;
    };
    const Case cases[] = {
        {{Letter::C, 0, 4}, 60, "C4"},   {{Letter::A, 0, 4}, 69, "A4"},
        {{Letter::B, 1, 3}, 60, "B#3"},  {{Letter::C, -1, 4}, 59, "Cb4"},
        {{Letter::F, 2, 5}, 79, "F##5"}, {{Letter::B, -2, 2}, 45, "Bbb2"},
        {{Letter::E, 0, 2}, 40, "E2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.written.pitch(), c.pitch) << c.name;
        EXPECT_EQ(music::spelledName(c.written), c.name);
    }
}

TEST(Keys, SpellEveryPitchOnTheirSideAndSoundIt)
{
    struct Case {
        int signature;
        int pitch;
        const char* name;
    };
    const Case cases[] = {
        {0, 61, "Db4"}, {0, 66, "Gb4"}, {2, 61, "C#4"}, {2, 66, "F#4"}, {11, 70, "A#4"},
        {5, 70, "Bb4"}, {6, 71, "Cb5"}, {6, 59, "Cb4"}, {6, 66, "Gb4"}, {7, 64, "E4"},
        {3, 63, "Eb4"}, {9, 56, "G#3"}, {1, 36, "C2"},  {4, 87, "D#6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(music::spelledName(music::spellInKey(c.signature, c.pitch)), c.name)
            << "key " << c.signature << ", pitch " << c.pitch;
    for (int s = 0; s < music::SignatureCount; ++s)
        for (int p = 21; p <= 108; ++p) {
            const SpelledPitch w = music::spellInKey(s, p);
            EXPECT_EQ(w.pitch(), p) << "key " << s << ", pitch " << p;
            EXPECT_LE(std::abs(w.alteration), 1) << "key " << s << ", pitch " << p;
        }
    EXPECT_THROW(music::spellInKey(12, 60), std::out_of_range);
    EXPECT_THROW(music::spellInKey(-1, 60), std::out_of_range);
}

TEST(Keys, SignaturesAlterTheLettersAMusicianReadsInThem)
{
    for (int s = 0; s < music::SignatureCount; ++s) {
        const auto& expected = notation::testing::Signatures[s];
        for (int l = 0; l < music::LetterCount; ++l) {
            const char letter = music::LetterNames[static_cast<std::size_t>(l)];
            const bool altered = expected.letters.find(letter) != std::string_view::npos;
            EXPECT_EQ(music::signatureAlteration(s, static_cast<Letter>(l)),
                      altered ? expected.alteration : 0)
                << "key " << s << ", letter " << letter;
        }
    }
}

TEST(Intervals, AreSpelledByTheirNumberAndSoundTheirSemitones)
{
    struct Case {
        SpelledPitch root;
        int kind;
        const char* upper;
    };
    const Case cases[] = {
        {{Letter::C, 0, 4}, 4, "E4"},    // major third
        {{Letter::E, 0, 4}, 3, "G4"},    // minor third
        {{Letter::C, 1, 4}, 10, "A4"},   // minor sixth
        {{Letter::F, 0, 4}, 6, "B4"},    // augmented fourth
        {{Letter::B, 0, 4}, 7, "F5"},    // diminished fifth
        {{Letter::C, 0, 4}, 12, "A#4"},  // augmented sixth
        {{Letter::E, -1, 4}, 9, "B4"},   // augmented fifth
        {{Letter::B, 0, 3}, 1, "C4"},    // minor second across the octave
        {{Letter::G, -1, 3}, 15, "Gb4"}, // octave
    };
    for (const Case& c : cases) {
        const music::IntervalKind k = music::IntervalKinds[static_cast<std::size_t>(c.kind)];
        const SpelledPitch upper = music::spellAbove(c.root, k.semitones, k.number);
        EXPECT_EQ(music::spelledName(upper), c.upper) << music::IntervalNames[c.kind];
        EXPECT_EQ(upper.pitch() - c.root.pitch(), k.semitones);
    }
}

TEST(Chords, SpellEachNoteByItsDegree)
{
    const auto names = [](const SpelledPitch& root, int kind) {
        const auto notes = music::spellChord(root, kind);
        std::string text;
        const int count = music::ChordKinds[static_cast<std::size_t>(kind)].count;
        for (int e = 0; e < count; ++e)
            text += (e ? " " : "") + music::spelledName(notes[static_cast<std::size_t>(e)]);
        return text;
    };
    EXPECT_EQ(names({Letter::C, 0, 4}, 1), "C4 E4 G4");
    EXPECT_EQ(names({Letter::A, 0, 3}, 2), "A3 C4 E4");
    EXPECT_EQ(names({Letter::G, 0, 3}, 9), "G3 B3 D4 F4");
    EXPECT_EQ(names({Letter::B, 0, 3}, 11), "B3 D4 F4 Ab4"); // a seventh, never a sixth
    EXPECT_EQ(names({Letter::E, -1, 4}, 3), "Eb4 G4 B4");
    EXPECT_EQ(names({Letter::D, 0, 4}, 6), "D4 G4 A4");
}

TEST(Clefs, PlaceNotesOnTheirLinesAndLedgerLines)
{
    struct Case {
        Clef clef;
        SpelledPitch written;
        int steps;
        int ledgers;
    };
    const Case cases[] = {
        {Clef::Treble, {Letter::E, 0, 4}, -4, 0},   {Clef::Treble, {Letter::F, 0, 5}, 4, 0},
        {Clef::Treble, {Letter::C, 0, 4}, -6, -1},  {Clef::Treble, {Letter::A, 0, 5}, 6, 1},
        {Clef::Treble, {Letter::B, 0, 5}, 7, 1},    {Clef::Treble, {Letter::E, 0, 6}, 10, 3},
        {Clef::Treble, {Letter::F, 0, 3}, -10, -3}, {Clef::Bass, {Letter::G, 0, 2}, -4, 0},
        {Clef::Bass, {Letter::A, 0, 3}, 4, 0},      {Clef::Bass, {Letter::C, 0, 4}, 6, 1},
        {Clef::Bass, {Letter::C, 0, 2}, -8, -2},    {Clef::Bass, {Letter::D, 1, 3}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(music::stepsAboveMiddleLine(c.clef, c.written), c.steps)
            << music::clefInfo(c.clef).name << " " << music::spelledName(c.written);
        EXPECT_EQ(music::ledgerLinesFor(c.clef, c.written), c.ledgers)
            << music::clefInfo(c.clef).name << " " << music::spelledName(c.written);
    }
}

TEST(Clefs, TheStaffDrawsEachSpelledNoteWhereItsClefPutsIt)
{
    // The staff's root positions: 5 px per step, middle C at 95 (treble) and
    // 135 (bass). Every pitch of its ranges, in every key, must stand where
    // the music values put the key's spelling of it.
    for (const Clef clef : {Clef::Treble, Clef::Bass}) {
        const int staffClef = music::clefInfo(clef).staffNumber;
        const float middleC =
            staffClef == notation::TrebleClef ? notation::TrebleMiddleC : notation::BassMiddleC;
        const int cSteps = music::stepsAboveMiddleLine(clef, {Letter::C, 0, 4});
        for (int s = 0; s < music::SignatureCount; ++s)
            for (int p = 36; p <= 88; ++p) {
                const int steps = music::stepsAboveMiddleLine(clef, music::spellInKey(s, p));
                EXPECT_EQ(notation::rootPositionByRule(staffClef, music::SharpKeys[s] == 1, p) -
                              (s == music::GFlatMajor && p % 12 == 11 ? 5.0f : 0.0f),
                          middleC - 5.0f * static_cast<float>(steps - cSteps))
                    << "key " << s << ", pitch " << p;
            }
    }
}

} // namespace
