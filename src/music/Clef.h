#pragma once

// Clefs as values: which line a clef fixes to which note, whether the staff
// sounds an octave away from what it shows, where a key signature's sharps
// and flats stand on it, and how far above and below it notes may go.

#include "music/Key.h"
#include "music/Pitch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace music {

enum class Clef : std::uint8_t {
    Treble = 0,
    Bass = 1,
    Alto = 2,      // C clef on the middle line: viola
    Tenor = 3,     // C clef on the fourth line: cello, bassoon, trombone
    Treble8vb = 4, // treble clef with an 8 below: guitar, tenor voice
    Bass8vb = 5,   // bass clef with an 8 below: double bass, bass guitar
};
constexpr int ClefCount = 6;

struct ClefInfo {
    Clef clef;
    std::string_view name;
    // The note written on the staff's middle line.
    SpelledPitch middleLine;
    // Octaves between what the staff shows and what it sounds (-1 for a
    // clef with an 8 below it).
    int soundingOctaves;
    // The staff number the drawing and the score file know the clef by.
    int staffNumber;
    // A key signature's accidentals each stand on the one place of their
    // letter between this note and the sixth above it: the lowest place a
    // sharp, and a flat, may take on this staff.
    SpelledPitch lowestSharp;
    SpelledPitch lowestFlat;
};

constexpr std::array<ClefInfo, ClefCount> Clefs{{
    {Clef::Treble, "Treble clef", {Letter::B, 0, 4}, 0, 1, {Letter::A, 0, 4}, {Letter::F, 0, 4}},
    {Clef::Bass, "Bass clef", {Letter::D, 0, 3}, 0, 2, {Letter::A, 0, 2}, {Letter::F, 0, 2}},
    {Clef::Alto, "Alto clef", {Letter::C, 0, 4}, 0, 3, {Letter::A, 0, 3}, {Letter::F, 0, 3}},
    // Sharps low, from the F of the second line, so that none stands
    // above the staff.
    {Clef::Tenor, "Tenor clef", {Letter::A, 0, 3}, 0, 4, {Letter::F, 0, 3}, {Letter::F, 0, 3}},
    {Clef::Treble8vb,
     "Treble clef 8vb",
     {Letter::B, 0, 4},
     -1,
     5,
     {Letter::A, 0, 4},
     {Letter::F, 0, 4}},
    {Clef::Bass8vb,
     "Bass clef 8vb",
     {Letter::D, 0, 3},
     -1,
     6,
     {Letter::A, 0, 2},
     {Letter::F, 0, 2}},
}};

constexpr const ClefInfo& clefInfo(Clef clef) { return Clefs[static_cast<std::size_t>(clef)]; }

// Staff steps (lines and spaces) of a written note above the clef's middle
// line; negative below it. The staff's five lines are -4, -2, 0, 2, 4.
constexpr int stepsAboveMiddleLine(Clef clef, const SpelledPitch& written)
{
    return written.diatonicIndex() - clefInfo(clef).middleLine.diatonicIndex();
}

// Ledger lines a written note needs: above the staff (positive) or below
// it (negative), 0 on the staff.
constexpr int ledgerLinesFor(Clef clef, const SpelledPitch& written)
{
    const int steps = stepsAboveMiddleLine(clef, written);
    if (steps >= 6)
        return (steps - 4) / 2;
    if (steps <= -6)
        return -((-steps - 4) / 2);
    return 0;
}

// The pitch a written note sounds on this clef's staff.
constexpr int soundingPitch(Clef clef, const SpelledPitch& written)
{
    return written.pitch() + 12 * clefInfo(clef).soundingOctaves;
}

// The order a key signature writes its sharps and its flats in.
constexpr std::array<Letter, LetterCount> SharpOrder{Letter::F, Letter::C, Letter::G, Letter::D,
                                                     Letter::A, Letter::E, Letter::B};
constexpr std::array<Letter, LetterCount> FlatOrder{Letter::B, Letter::E, Letter::A, Letter::D,
                                                    Letter::G, Letter::C, Letter::F};

// A key signature on one staff: each accidental, left to right, as the
// steps above the middle line it stands on; `alteration` is +1 for sharps,
// -1 for flats, 0 for none (C major).
struct SignaturePlaces {
    int alteration = 0;
    int count = 0;
    std::array<int, LetterCount> steps{};
};

// Where the `count` sharps (alteration +1) or flats (-1) of a key
// signature stand on `clef`'s staff.
constexpr SignaturePlaces signaturePlaces(Clef clef, int alteration, int count)
{
    SignaturePlaces places;
    if (alteration == 0 || count <= 0)
        return places;
    places.alteration = alteration > 0 ? 1 : -1;
    places.count = std::min(count, LetterCount);
    const ClefInfo& info = clefInfo(clef);
    const SpelledPitch lowest = places.alteration > 0 ? info.lowestSharp : info.lowestFlat;
    const int low = lowest.diatonicIndex() - info.middleLine.diatonicIndex();
    const auto& order = places.alteration > 0 ? SharpOrder : FlatOrder;
    for (int i = 0; i < places.count; ++i) {
        const int letterSteps =
            static_cast<int>(order[static_cast<std::size_t>(i)]) - static_cast<int>(lowest.letter);
        places.steps[static_cast<std::size_t>(i)] = low + (letterSteps + LetterCount) % LetterCount;
    }
    return places;
}

// The key signature of signature index s (0..11) on `clef`'s staff.
constexpr SignaturePlaces keySignaturePlaces(Clef clef, int s)
{
    int count = 0;
    for (const int altered : KeyTable.at(static_cast<std::size_t>(s)).altered)
        count += altered;
    return signaturePlaces(clef, SharpKeys.at(static_cast<std::size_t>(s)) == 1 ? 1 : -1, count);
}

// How far the notes of a run may go from the staff: the highest and lowest
// steps above the middle line a note may stand on with at most `ledgerLines`
// ledger lines (0: on the staff and the spaces just above and below it).
constexpr int MaxLedgerLines = 4;
constexpr int highestStepWith(int ledgerLines) { return 5 + 2 * ledgerLines; }
constexpr int lowestStepWith(int ledgerLines) { return -highestStepWith(ledgerLines); }

// True when a written note needs no more than `above` ledger lines above
// the staff and `below` below it.
constexpr bool withinLedgerLines(Clef clef, const SpelledPitch& written, int above, int below)
{
    const int steps = stepsAboveMiddleLine(clef, written);
    return steps <= highestStepWith(above) && steps >= lowestStepWith(below);
}

} // namespace music
