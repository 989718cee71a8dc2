#pragma once

// Clefs as values: which line a clef fixes to which note, and whether the
// staff sounds an octave away from what it shows. Today's exercises use
// the treble and the bass clef; another clef is one more row of the table.

#include "music/Pitch.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace music {

enum class Clef : std::uint8_t { Treble = 0, Bass = 1 };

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
};

constexpr std::array<ClefInfo, 2> Clefs{{
    {Clef::Treble, "Treble clef", {Letter::B, 0, 4}, 0, 1},
    {Clef::Bass, "Bass clef", {Letter::D, 0, 3}, 0, 2},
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

} // namespace music
