#pragma once

// A run's questions, generated as values: the settings and a seed go in,
// the questions come out (which staff, which pitches, what kind). Nothing
// is drawn here; the same settings and seed give the same questions.

#include "practice/RunSettings.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace practice {

// The pitches each staff asks questions in, lowest and highest.
struct StaffRanges {
    int trebleLow = 53;
    int trebleHigh = 88;
    int bassLow = 36;
    int bassHigh = 67;
};

// What a voice of a question holds.
enum class ItemKind : std::uint8_t { Note = 0, Interval = 1, Chord = 2, None = 3 };

// Staff numbers a voice is written on.
constexpr int TrebleStaff = 1;
constexpr int BassStaff = 2;

// One voice of a question: a note, an interval or a chord on one staff.
struct QuestionVoice {
    ItemKind kind = ItemKind::None;
    int staff = TrebleStaff;
    // A note's pitch; an interval's lower note; a chord's root (which the
    // first inversion puts an octave up).
    int pitch = -1;
    int intervalKind = 0;
    int chordKind = 0;
    int inversion = 0;
    int degree = -1; // the chord's scale degree 1..7 in a progression; -1 any
    bool inKeyOnly = false;
    // A note outside the key on a black key: written with a sharp (+1) or
    // a flat (-1) whatever the key's side; 0: as the key writes it.
    int spelling = 0;

    // The pitches it sounds, lowest first.
    std::vector<int> pitches() const;
    bool operator==(const QuestionVoice&) const = default;
};

// One question: voice 1 (index 0) and voice 2; an unused voice is None.
// Notes and intervals of one staff are voice 1 on the treble staff and
// voice 2 on the bass staff; a progression's chord is voice 1 and its bass
// interval voice 2; a scale on both staves fills both.
struct Question {
    std::array<QuestionVoice, 2> voices;
    int degree = 0; // a progression's numeral 1..7; 0 for none

    // Every pitch of both voices, lowest first, each once.
    std::vector<int> pitches() const;
    bool operator==(const Question&) const = default;
};

// The random numbers of one run: the generator's and nobody else's.
class RunRandom {
public:
    explicit RunRandom(std::uint32_t seed)
        : engine_(seed)
    {
    }
    // A uniform integer in low..high (either order).
    int between(int low, int high);

private:
    std::mt19937 engine_;
};

// The sounding pitches a staff of `clef` may ask at most: its notes to
// four ledger lines and the space beyond them, above and below, with the
// sign a note there may take; no lower than a piano goes (the bass clef
// 8vb stops at A0, on its third line below). A single clef's staff goes
// that far; the grand staff's outer sides when four lines are chosen.
struct PitchReach {
    int low = 0;
    int high = 0;
};
PitchReach staffReach(music::Clef clef);

// Whether `pitch`, spelled as `key` writes it, stands on a single clef's
// staff within `above` and `below` ledger lines (the clefs 8vb written an
// octave above the sound).
bool withinSingleStaff(music::Clef clef, int key, int pitch, int above, int below);

// The questions of a run of valid `settings` (RunSettings::validate), one
// per question, question 1 first. `key` is the run's signature index (C for
// notes in C). Throws std::invalid_argument when a chord the settings ask
// for fits nowhere on its staff.
std::vector<Question> generateQuestions(const RunSettings& settings, std::uint32_t seed,
                                        const StaffRanges& ranges);

} // namespace practice
