#pragma once

// Keys: the twelve major keys by signature index, their relative minors,
// which are written with sharps, their scales, and how each key spells the
// twelve pitch classes.

#include "music/Pitch.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace music {

// Signature index 0..11: the major keys by tonic in chromatic order from C.
// Key index 0..23: 12 + s is the relative minor of major key s.
constexpr int SignatureCount = 12;
constexpr int GFlatMajor = 6;

// The tonic of major key s's relative minor, as it is written.
constexpr std::array<std::string_view, 12> MinorTonics{"A",  "Bb", "B", "C",  "C#", "D",
                                                       "Eb", "E",  "F", "F#", "G",  "G#"};

// 1 if the key is spelled with sharps, 0 with flats (C counts as a flat key).
constexpr std::array<int, 12> SharpKeys{0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1};

// Bit p set if pitch class p belongs to the key's major scale.
constexpr std::array<std::uint16_t, 12> ScaleMasks{0xab5, 0x56b, 0xad6, 0x5ad, 0xb5a, 0x6b5,
                                                   0xd6a, 0xad5, 0x5ab, 0xb56, 0x6ad, 0xd5a};

struct KeyRecord {
    std::string_view name;       // tonic of the major key
    std::array<int, 12> altered; // 1 where the signature alters the pitch class
};

// G flat major also marks pitch class 11: it is written C flat.
constexpr std::array<KeyRecord, 12> KeyTable{{
    {"C", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Db", {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0}},
    {"D", {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"Eb", {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {"E", {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0}},
    {"F", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    {"Gb", {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1}},
    {"G", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"Ab", {0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {"A", {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0}},
    {"Bb", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0}},
    {"B", {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0}},
}};

// --- Note names and letters, by pitch class ---------------------------------
// Letters here are numbered 1 = C .. 7 = B.

constexpr std::array<std::string_view, 12> FlatNoteNames{"C",  "Db", "D",  "Eb", "E",  "F",
                                                         "Gb", "G",  "Ab", "A",  "Bb", "B"};
constexpr std::array<std::string_view, 12> SharpNoteNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<int, 12> FlatLetters{1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7, 7};
constexpr std::array<int, 12> SharpLetters{1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7};
constexpr std::array<int, 12> BlackKeys{0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
constexpr std::array<int, 12> WhiteKeyNumbers{1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7};

// True when the pitch belongs to the major scale of signature index s.
constexpr bool inScale(int s, int pitch)
{
    return (ScaleMasks[static_cast<std::size_t>(s)] >> pitchClassOf(pitch) & 1u) != 0;
}

// Semitones above the tonic of each scale degree 1..7.
constexpr std::array<int, 8> DegreeSteps{-1, 0, 2, 4, 5, 7, 9, 11};

// Distance of a pitch above the tonic of signature index s, 0..11.
constexpr int stepAboveTonic(int s, int pitch) { return pitchClassOf(pitch - s); }

// The name of a pitch class in the spelling of signature index s.
constexpr std::string_view noteNameIn(int s, int pitchClass)
{
    return SharpKeys[static_cast<std::size_t>(s)] == 1
               ? SharpNoteNames[static_cast<std::size_t>(pitchClass)]
               : FlatNoteNames[static_cast<std::size_t>(pitchClass)];
}

// How the key of signature index s writes `pitch`: black keys with the
// key's side (sharps or flats), white keys natural; in G flat major pitch
// class 11 is C flat, a letter above B. Throws std::out_of_range for s
// outside 0..11.
SpelledPitch spellInKey(int s, int pitch);

// A pitch written with a sharp (the letter below) or a flat (the letter
// above) when it is a black key; a white key natural.
SpelledPitch spellWithSigns(int pitch, bool sharps);

// The alteration the signature of signature index s gives every note of
// `letter`: +1 a sharp, -1 a flat, 0 none.
int signatureAlteration(int s, Letter letter);

} // namespace music
