#pragma once

// Pitches as music has them: a MIDI note number for what sounds, and a
// spelling (letter, alteration, octave) for how it is written. Plain values;
// nothing here knows of staves or pictures.

#include <array>
#include <cstdint>
#include <string>

namespace music {

// A pitch is a MIDI note number (60 = middle C, C4).
constexpr int pitchClassOf(int pitch) { return ((pitch % 12) + 12) % 12; }
constexpr int octaveOf(int pitch) { return (pitch >= 0 ? pitch / 12 : (pitch - 11) / 12) - 1; }

// The keys of an 88-key piano, A0 to C8.
constexpr int LowestPianoKey = 21;
constexpr int HighestPianoKey = 108;

// The pitches a question shows: bit `pitch` for every MIDI note number
// 0..127. Pitches outside that range are never entered.
__extension__ using PitchSet = unsigned __int128;
constexpr int PitchSetLow = 0;
constexpr int PitchSetHigh = 127;

constexpr bool inPitchSetRange(int pitch) { return pitch >= PitchSetLow && pitch <= PitchSetHigh; }
constexpr PitchSet pitchBit(int pitch) { return inPitchSetRange(pitch) ? PitchSet{1} << pitch : 0; }
constexpr void includePitch(PitchSet& set, int pitch) { set |= pitchBit(pitch); }
constexpr bool containsPitch(PitchSet set, int pitch) { return (set & pitchBit(pitch)) != 0; }

// The letters of the note names, C to B.
enum class Letter : std::uint8_t { C = 0, D, E, F, G, A, B };
constexpr int LetterCount = 7;
// Semitones of each natural note above the C of its octave.
constexpr std::array<int, LetterCount> NaturalSemitones{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<char, LetterCount> LetterNames{'C', 'D', 'E', 'F', 'G', 'A', 'B'};

// A written note: its letter, its alteration in semitones (-2 double flat ..
// +2 double sharp) and the octave of its letter (C4 is middle C; B♯3 sounds
// as C4, C♭4 as B3).
struct SpelledPitch {
    Letter letter = Letter::C;
    int alteration = 0;
    int octave = 4;

    // The MIDI note number it sounds.
    constexpr int pitch() const
    {
        return 12 * (octave + 1) + NaturalSemitones[static_cast<std::size_t>(letter)] + alteration;
    }
    // Diatonic steps from C0: what a staff position is counted in.
    constexpr int diatonicIndex() const { return LetterCount * octave + static_cast<int>(letter); }
    bool operator==(const SpelledPitch&) const = default;
};

// The natural note `diatonicIndex` steps above C0 (0 or more).
constexpr SpelledPitch naturalAt(int diatonicIndex)
{
    return {static_cast<Letter>(diatonicIndex % LetterCount), 0, diatonicIndex / LetterCount};
}

// "C4", "F#3", "Bb2", "C##5": the letter, # or b per semitone, the octave.
std::string spelledName(const SpelledPitch& p);

} // namespace music
