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

#include <cstdlib>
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
        {Clef::Treble, {Letter::E, 0, 4}, -4, 0},
        {Clef::Treble, {Letter::F, 0, 5}, 4, 0},
        {Clef::Treble, {Letter::C, 0, 4}, -6, -1},
        {Clef::Treble, {Letter::A, 0, 5}, 6, 1},
        {Clef::Treble, {Letter::B, 0, 5}, 7, 1},
        {Clef::Treble, {Letter::E, 0, 6}, 10, 3},
        {Clef::Treble, {Letter::F, 0, 3}, -10, -3},
        {Clef::Bass, {Letter::G, 0, 2}, -4, 0},
        {Clef::Bass, {Letter::A, 0, 3}, 4, 0},
        {Clef::Bass, {Letter::C, 0, 4}, 6, 1},
        {Clef::Bass, {Letter::C, 0, 2}, -8, -2},
        {Clef::Bass, {Letter::D, 1, 3}, 0, 0},
        // Alto: lines F3 A3 C4 E4 G4; tenor: D3 F3 A3 C4 E4.
        {Clef::Alto, {Letter::C, 0, 4}, 0, 0},
        {Clef::Alto, {Letter::F, 0, 3}, -4, 0},
        {Clef::Alto, {Letter::G, 0, 4}, 4, 0},
        {Clef::Alto, {Letter::B, 0, 4}, 6, 1},
        {Clef::Alto, {Letter::D, 0, 3}, -6, -1},
        {Clef::Tenor, {Letter::D, 0, 3}, -4, 0},
        {Clef::Tenor, {Letter::C, 0, 4}, 2, 0},
        {Clef::Tenor, {Letter::E, 0, 4}, 4, 0},
        {Clef::Tenor, {Letter::B, 0, 4}, 8, 2},
        {Clef::Tenor, {Letter::B, 0, 2}, -6, -1},
        // The octave clefs are written as their plain clefs.
        {Clef::Treble8vb, {Letter::E, 0, 4}, -4, 0},
        {Clef::Treble8vb, {Letter::G, 0, 6}, 12, 4},
        {Clef::Bass8vb, {Letter::G, 0, 2}, -4, 0},
        {Clef::Bass8vb, {Letter::F, 0, 1}, -12, -4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(music::stepsAboveMiddleLine(c.clef, c.written), c.steps)
            << music::clefInfo(c.clef).name << " " << music::spelledName(c.written);
        EXPECT_EQ(music::ledgerLinesFor(c.clef, c.written), c.ledgers)
            << music::clefInfo(c.clef).name << " " << music::spelledName(c.written);
    }
}

TEST(Clefs, OctaveClefsSoundAnOctaveBelowWhatTheyShow)
{
    const SpelledPitch middleLine{Letter::B, 0, 4};
    EXPECT_EQ(music::soundingPitch(Clef::Treble, middleLine), 71);
    EXPECT_EQ(music::soundingPitch(Clef::Treble8vb, middleLine), 59);
    EXPECT_EQ(music::soundingPitch(Clef::Bass8vb, {Letter::D, 0, 3}), 38);
    EXPECT_EQ(music::soundingPitch(Clef::Alto, {Letter::C, 0, 4}), 60);
}

// Where a key signature's sharps and flats stand, as an engraver places
// them: all seven of each on every clef, as written notes, left to right.
// A key signature of n takes the first n.
TEST(Clefs, KeySignaturesStandWhereEngraversPutThem)
{
    struct Places {
        Clef clef;
        const char* sharps;
        const char* flats;
    };
    const Places places[] = {
        {Clef::Treble, "F5 C5 G5 D5 A4 E5 B4", "B4 E5 A4 D5 G4 C5 F4"},
        {Clef::Bass, "F3 C3 G3 D3 A2 E3 B2", "B2 E3 A2 D3 G2 C3 F2"},
        {Clef::Alto, "F4 C4 G4 D4 A3 E4 B3", "B3 E4 A3 D4 G3 C4 F3"},
        // The tenor clef's sharps go low: F on the second line, not above
        // the staff, and each after it within the staff.
        {Clef::Tenor, "F3 C4 G3 D4 A3 E4 B3", "B3 E4 A3 D4 G3 C4 F3"},
        {Clef::Treble8vb, "F5 C5 G5 D5 A4 E5 B4", "B4 E5 A4 D5 G4 C5 F4"},
        {Clef::Bass8vb, "F3 C3 G3 D3 A2 E3 B2", "B2 E3 A2 D3 G2 C3 F2"},
    };
    // Signature index 0..11 (C, Db, D, Eb, E, F, Gb, G, Ab, A, Bb, B):
    // sharps positive, flats negative.
    const int accidentals[] = {0, -5, 2, -3, 4, -1, -6, 1, -4, 3, -2, 5};
    for (const Places& p : places) {
        const music::ClefInfo& info = music::clefInfo(p.clef);
        for (int s = 0; s < music::SignatureCount; ++s) {
            const int n = accidentals[s];
            const std::string expected = std::string(n >= 0 ? p.sharps : p.flats)
                                             .substr(0, n == 0 ? 0 : 3 * std::abs(n) - 1);
            const music::SignaturePlaces placed = music::keySignaturePlaces(p.clef, s);
            std::string names;
            for (int i = 0; i < placed.count; ++i) {
                // The written note on that place of the staff.
                const SpelledPitch note = music::naturalAt(
                    info.middleLine.diatonicIndex() + placed.steps[static_cast<std::size_t>(i)]);
                names += (names.empty() ? "" : " ") + music::spelledName(note);
                EXPECT_EQ(music::signatureAlteration(s, note.letter), placed.alteration)
                    << info.name << ", key " << s << ": " << music::spelledName(note);
            }
            EXPECT_EQ(names, expected) << info.name << ", key " << s;
            EXPECT_EQ(placed.alteration, n > 0 ? 1 : n < 0 ? -1 : 0) << info.name << ", key " << s;
        }
    }
}

TEST(Clefs, ARangeOfLedgerLinesTakesTheNotesOnThemAndTheSpaceBeyond)
{
    struct Case {
        Clef clef;
        int ledgerLines;
        SpelledPitch highestIn, lowestIn; // the first notes beyond are out
    };
    const Case cases[] = {
        {Clef::Treble, 0, {Letter::G, 0, 5}, {Letter::D, 0, 4}},
        {Clef::Treble, 1, {Letter::B, 0, 5}, {Letter::B, 0, 3}},
        {Clef::Treble, 4, {Letter::A, 0, 6}, {Letter::C, 0, 3}},
        {Clef::Bass, 4, {Letter::C, 0, 5}, {Letter::E, 0, 1}},
        {Clef::Alto, 1, {Letter::C, 0, 5}, {Letter::C, 0, 3}},
        {Clef::Tenor, 2, {Letter::C, 0, 5}, {Letter::F, 0, 2}},
        {Clef::Treble8vb, 4, {Letter::A, 0, 6}, {Letter::C, 0, 3}},
    };
    for (const Case& c : cases) {
        const auto step = [](SpelledPitch p, int by) {
            return music::naturalAt(p.diatonicIndex() + by);
        };
        const std::string what =
            std::string(music::clefInfo(c.clef).name) + ", " + std::to_string(c.ledgerLines);
        const int n = c.ledgerLines;
        EXPECT_TRUE(music::withinLedgerLines(c.clef, c.highestIn, n, n)) << what;
        EXPECT_TRUE(music::withinLedgerLines(c.clef, c.lowestIn, n, n)) << what;
        EXPECT_FALSE(music::withinLedgerLines(c.clef, step(c.highestIn, 1), n, n)) << what;
        EXPECT_FALSE(music::withinLedgerLines(c.clef, step(c.lowestIn, -1), n, n)) << what;
        // The extremes need exactly that many ledger lines, sharp or flat.
        EXPECT_EQ(music::ledgerLinesFor(c.clef, {c.highestIn.letter, 1, c.highestIn.octave}), n);
        EXPECT_EQ(music::ledgerLinesFor(c.clef, {c.lowestIn.letter, -1, c.lowestIn.octave}), -n);
        // Above and below are chosen apart.
        EXPECT_TRUE(music::withinLedgerLines(c.clef, c.highestIn, n, 0)) << what;
        EXPECT_EQ(music::withinLedgerLines(c.clef, c.lowestIn, n, 0), n == 0) << what;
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
