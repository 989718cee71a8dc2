#pragma once

// Interval and chord kinds, and how a note a given interval above another
// is spelled: the letter counts the interval's number, the alteration makes
// up the semitones.

#include "music/Pitch.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace music {

struct IntervalKind {
    int semitones; // of the upper note above the root
    int number;    // letters spanned, both ends counted: 2 second .. 8 octave
};

// Interval kinds 1..15 (index 0 is unused).
constexpr int IntervalKindCount = 15;
constexpr std::array<IntervalKind, 16> IntervalKinds{{{0, 0},
                                                      {1, 2},
                                                      {2, 2},
                                                      {3, 3},
                                                      {4, 3},
                                                      {5, 4},
                                                      {6, 4},
                                                      {6, 5},
                                                      {7, 5},
                                                      {8, 5},
                                                      {8, 6},
                                                      {9, 6},
                                                      {10, 6},
                                                      {10, 7},
                                                      {11, 7},
                                                      {12, 8}}};
constexpr std::array<std::string_view, 16> IntervalNames{"",
                                                         "Minor Second",
                                                         "Major Second",
                                                         "Minor Third",
                                                         "Major Third",
                                                         "Perfect Fourth",
                                                         "Augmented Fourth",
                                                         "Diminished Fifth",
                                                         "Perfect Fifth",
                                                         "Augmented Fifth",
                                                         "Minor Sixth",
                                                         "Major Sixth",
                                                         "Augmented Sixth",
                                                         "Minor Seventh",
                                                         "Major Seventh",
                                                         "Perfect Octave"};

// Semitones of the major or perfect interval of each interval number 2..7;
// read by interval number.
constexpr std::array<int, 9> AlterationReference{0, 0, 2, 4, 5, 7, 9, 11, 0};

// Semitones above the major or perfect interval of `degree`: -1 minor or
// diminished, 0 major or perfect, +1 augmented, -2 for a diminished seventh.
// The root (degree 1) and the octave (degree 8) are never altered.
constexpr int alterationOf(int semitones, int degree)
{
    if (degree < 2 || degree > 7)
        return 0;
    return semitones - AlterationReference[static_cast<std::size_t>(degree)];
}

// The note `semitones` above `root` written `number` letters up (both ends
// counted: 2 a second .. 8 an octave): C4 and a major third give E4, E4
// and a minor third G4, C♯4 and a minor sixth A4.
constexpr SpelledPitch spellAbove(const SpelledPitch& root, int semitones, int number)
{
    SpelledPitch upper = naturalAt(root.diatonicIndex() + number - 1);
    upper.alteration = root.pitch() + semitones - upper.pitch();
    return upper;
}

struct ChordKind {
    int count;                    // elements in use, 3 or 4
    std::array<int, 4> semitones; // of each element above the root, in root position
    std::array<int, 4> degrees;   // interval number of each element above the root
};

// Chord kinds 1..14 (index 0 is unused).
constexpr int ChordKindCount = 14;
constexpr std::array<ChordKind, 15> ChordKinds{{
    {0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {3, {0, 4, 7, -1}, {1, 3, 5, -1}}, // Major
    {3, {0, 3, 7, -1}, {1, 3, 5, -1}}, // Minor
    {3, {0, 4, 8, -1}, {1, 3, 5, -1}}, // Augmented
    {3, {0, 3, 6, -1}, {1, 3, 5, -1}}, // Diminished
    {3, {0, 2, 7, -1}, {1, 2, 5, -1}}, // Sus2
    {3, {0, 5, 7, -1}, {1, 4, 5, -1}}, // Sus4
    {4, {0, 4, 7, 9}, {1, 3, 5, 6}},   // Sixth
    {4, {0, 3, 7, 9}, {1, 3, 5, 6}},   // Minor Sixth
    {4, {0, 4, 7, 10}, {1, 3, 5, 7}},  // Seventh
    {4, {0, 3, 6, 10}, {1, 3, 5, 7}},  // Half-Dim Seventh
    {4, {0, 3, 6, 9}, {1, 3, 5, 7}},   // Fully-Dim Seventh
    {4, {0, 3, 7, 10}, {1, 3, 5, 7}},  // Minor Seventh
    {4, {0, 4, 7, 11}, {1, 3, 5, 7}},  // Major Seventh
    {4, {0, 3, 7, 11}, {1, 3, 5, 7}},  // Minor Major Seventh
}};
constexpr std::array<std::string_view, 15> ChordNames{"",
                                                      "Major",
                                                      "Minor",
                                                      "Augmented",
                                                      "Diminished",
                                                      "Sus2",
                                                      "Sus4",
                                                      "Sixth",
                                                      "Minor Sixth",
                                                      "Seventh",
                                                      "Half-Dim Seventh",
                                                      "Fully-Dim Seventh",
                                                      "Minor Seventh",
                                                      "Major Seventh",
                                                      "Minor Major Seventh"};

// The chord kinds that may stand on a root g semitones above the tonic of
// the major key: bit k for kind k. Only the seven scale steps allow any.
constexpr std::uint16_t chordKindSet(std::initializer_list<int> kinds)
{
    std::uint16_t set = 0;
    for (int k : kinds)
        set = static_cast<std::uint16_t>(set | 1u << k);
    return set;
}
constexpr std::array<std::uint16_t, 12> AllowedChords{chordKindSet({1, 3, 4, 5, 6, 7, 9, 11, 13}),
                                                      0,
                                                      chordKindSet({2, 4, 5, 6, 8, 11, 12, 14}),
                                                      0,
                                                      chordKindSet({2, 4, 6, 8, 11, 12, 14}),
                                                      chordKindSet({1, 3, 4, 5, 7, 9, 11, 13}),
                                                      0,
                                                      chordKindSet({1, 3, 4, 5, 6, 7, 9, 11, 13}),
                                                      0,
                                                      chordKindSet({2, 4, 5, 6, 8, 11, 12, 14}),
                                                      0,
                                                      chordKindSet({4, 10, 11})};

constexpr bool chordAllowed(int g, int kind)
{
    return (AllowedChords[static_cast<std::size_t>(g)] >> kind & 1u) != 0;
}

// The elements from the lowest pitch to the highest, by inversion; the first
// table for three elements, the second for four.
constexpr std::array<std::array<int, 4>, 3> ChordOrder3{
    {{0, 1, 2, -1}, {1, 2, 0, -1}, {2, 0, 1, -1}}};
constexpr std::array<std::array<int, 4>, 4> ChordOrder4{
    {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}}};

// The pitch of each element of a chord of `kind` on root r in `inversion`
// (0 root position .. 3), in element order (root, third, fifth, seventh or
// sixth); -1 for an element not in use. An inversion moves the root up an
// octave (first), or the fifth and seventh down (second), or the seventh
// down (third).
constexpr std::array<int, 4> chordPitches(int kind, int inversion, int r)
{
    const ChordKind& k = ChordKinds[static_cast<std::size_t>(kind)];
    std::array<int, 4> p{-1, -1, -1, -1};
    for (std::size_t i = 0; i < static_cast<std::size_t>(k.count); ++i)
        p[i] = r + k.semitones[i];
    switch (inversion) {
    case 1:
        p[0] += 12;
        break;
    case 2:
        p[2] -= 12;
        if (k.count == 4)
            p[3] -= 12;
        break;
    case 3:
        p[3] -= 12;
        break;
    default:
        break;
    }
    return p;
}

// True when a note of interval `kind` above `root`, written on the letter
// the interval's number names above the key's spelling of the root, needs
// a sign there is (triple flat .. double sharp). An augmented sixth on A
// sharp would need F triple sharp: no such question is asked.
bool intervalWritable(int s, int kind, int root);

// The chord's notes in root position over `root`, each spelled by its
// degree above the root (a seventh chord's seventh is a seventh, never a
// sixth); the unused fourth element of a triad is left as the root.
constexpr std::array<SpelledPitch, 4> spellChord(const SpelledPitch& root, int kind)
{
    const ChordKind& k = ChordKinds[static_cast<std::size_t>(kind)];
    std::array<SpelledPitch, 4> notes{root, root, root, root};
    for (int e = 1; e < k.count; ++e)
        notes[static_cast<std::size_t>(e)] = spellAbove(
            root, k.semitones[static_cast<std::size_t>(e)], k.degrees[static_cast<std::size_t>(e)]);
    return notes;
}

} // namespace music
