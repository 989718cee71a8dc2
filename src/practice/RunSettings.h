#pragma once

// What a run is made of, as one value: the exercise, the key, the staves and
// the exercise's own choices. A run is prepared from it.

#include "music/Clef.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace practice {

// The kinds of interval or chord a run may draw: bit k for kind k.
using KindFilter = std::bitset<104>;

// The exercises. The values are the ones the first build numbered its
// eight with; the weak-spot drill came later.
enum class ExerciseKind : std::uint8_t {
    NotesInC = 0,   // note naming in C major, whatever the key asked
    NotesInKey = 1, // note naming in the run's key
    Intervals = 2,
    Chords = 3,
    Mixed = 4,       // notes, intervals and chords
    Progression = 5, // a chord progression over a bass line, with degrees
    MajorScales = 6,
    MinorScales = 7,
    WeakSpots = 8, // single notes drawn from the practice history, scored nowhere
};
constexpr int ExerciseKindCount = 9;

// Which staves the questions go on.
enum class ClefSetting : std::uint8_t {
    Treble = 0,
    Bass = 1,
    Both = 2, // each question on one staff or the other, or on both
    // One staff of its own clef, for the exercises of single notes.
    Alto = 3,
    Tenor = 4,
    Treble8vb = 5,
    Bass8vb = 6,
};
constexpr int ClefSettingCount = 7;
// The clef settings of the grand staff and score file of the first
// versions; the others came later.
constexpr int GrandStaffSettingCount = 3;

// The clef of a setting that shows one staff of its own (alto, tenor,
// treble 8vb, bass 8vb); none for the grand staff's settings.
constexpr std::optional<music::Clef> singleClefOf(ClefSetting setting)
{
    switch (setting) {
    case ClefSetting::Alto:
        return music::Clef::Alto;
    case ClefSetting::Tenor:
        return music::Clef::Tenor;
    case ClefSetting::Treble8vb:
        return music::Clef::Treble8vb;
    case ClefSetting::Bass8vb:
        return music::Clef::Bass8vb;
    default:
        return std::nullopt;
    }
}

// Whether an exercise can be asked on a clef setting: the single-staff
// clefs ask single notes (in C, in a key, the weak-spot drill) and scales.
constexpr bool clefServes(ClefSetting setting, ExerciseKind kind)
{
    return !singleClefOf(setting) || kind == ExerciseKind::NotesInC ||
           kind == ExerciseKind::NotesInKey || kind == ExerciseKind::MajorScales ||
           kind == ExerciseKind::MinorScales || kind == ExerciseKind::WeakSpots;
}

// The first index of the score table: minor scales keep their own scores.
enum class ScoreMode : std::int32_t { Main = 1, MinorScales = 2 };

// Wrong settings for a run: nothing was generated or cleared.
class RunSetupError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// How far the notes of a run may go from one staff: ledger lines above and
// below it, 0..music::MaxLedgerLines; AnyLedgerLines: as far as the staff
// is drawn.
constexpr std::int8_t AnyLedgerLines = -1;
struct LedgerRange {
    std::int8_t above = AnyLedgerLines;
    std::int8_t below = AnyLedgerLines;
    bool operator==(const LedgerRange&) const = default;
};

// How the questions move across the staff.
enum class Pace : std::uint8_t {
    // Faster while the player keeps up, slower as the asked question
    // drifts: the speed of the first versions.
    Adaptive = 0,
    // At a tempo the player sets: a question reaches the pace line on every
    // beat, whatever the answers.
    Steady = 1,
    // At the tempo too, but the staff stops while the asked question waits
    // at the pace line, and goes on once it is answered right.
    Wait = 2,
};
constexpr int PaceCount = 3;
// Questions per minute.
constexpr std::int32_t MinTempo = 10;
constexpr std::int32_t MaxTempo = 120;

struct PaceSettings {
    Pace pace = Pace::Adaptive;
    std::int32_t tempo = 60; // questions per minute, Steady and Wait
    // The choices of a Steady run; the other paces ignore them.
    bool lateIsMiss = false; // a question still unanswered at the line is missed
    bool countIn = false;    // four clicks before the first question reaches the line
    bool metronome = false;  // a click as each question reaches the line
    bool readAhead = false;  // a few probes of how far ahead the player reads
    bool operator==(const PaceSettings&) const = default;

    bool steady() const { return pace == Pace::Steady; }
    // Whether the staff moves at the tempo (Steady and Wait).
    bool timed() const { return pace != Pace::Adaptive; }
};

struct RunSettings {
    ExerciseKind kind = ExerciseKind::NotesInC;
    std::int32_t key = 0; // signature index 0..11
    ClefSetting clef = ClefSetting::Treble;
    KindFilter intervalFilter{};   // kinds 1..15, Intervals and Mixed
    KindFilter chordFilter{};      // kinds 1..14, Chords and Mixed
    std::int32_t progression = 0;  // 1..8, Progression
    std::int32_t scaleVariant = 0; // 1 one octave, 2 two octaves: scales
    std::uint8_t noteOption = 1;   // non-zero: notes in the key only
    // With notes in the key only: the share of the note exercises'
    // questions, in percent, that are notes outside the key instead,
    // drawn with their sharp, flat or natural sign (a black key either
    // way over a run).
    std::uint8_t outsideKeyShare = 0;
    // The notes' reach on the treble staff and on the bass staff: the
    // single notes of the note exercises and of Mixed.
    std::array<LedgerRange, 2> noteRange{};
    // WeakSpots: the run's notes in order, one per question, each one of
    // the session's drillCandidates for the key and staff.
    std::vector<std::int32_t> drillPitches{};
    PaceSettings pace{};

    // Throws RunSetupError naming what is wrong: an exercise kind or clef
    // setting outside its values, a key out of range, a filter without a
    // valid kind where the exercise needs one, a single-staff clef for an
    // exercise it does not serve, a progression or scale
    // variant out of range, a drill without one note per question, a note
    // range of more ledger lines than music::MaxLedgerLines, a share of
    // notes outside the key over 100 percent, an unknown pace, a tempo
    // outside MinTempo..MaxTempo for a pace that keeps one.
    void validate() const;

    bool operator==(const RunSettings&) const = default;
};

// Degrees of each progression (row 1..8), repeated over a run.
constexpr int ProgressionCount = 8;
constexpr std::array<std::array<int, 6>, ProgressionCount + 1> Progressions{{{},
                                                                             {1, 4, 1, 5, 1},
                                                                             {1, 4, 5, 1},
                                                                             {2, 5, 1},
                                                                             {1, 6, 2, 5, 1},
                                                                             {1, 3, 6, 2, 5, 1},
                                                                             {1, 5, 6, 1},
                                                                             {1, 2, 4, 5},
                                                                             {1, 3, 4, 5}}};
constexpr std::array<int, ProgressionCount + 1> ProgressionLengths{0, 5, 4, 3, 5, 6, 4, 4, 4};

// How many questions a run of these settings asks (valid settings).
std::uint32_t questionCountOf(const RunSettings& settings);

// Whether a run of `kind` counts in the score file (the drill does not: its
// answers go to the practice history only).
constexpr bool keepsScores(ExerciseKind kind) { return kind != ExerciseKind::WeakSpots; }

// The key a run of these settings asks in: notes in C are in C whatever key
// is chosen.
constexpr std::int32_t runKeyOf(const RunSettings& settings)
{
    return settings.kind == ExerciseKind::NotesInC ? 0 : settings.key;
}

// The score mode a run of `kind` counts in.
constexpr ScoreMode scoreModeOf(ExerciseKind kind)
{
    return kind == ExerciseKind::MinorScales ? ScoreMode::MinorScales : ScoreMode::Main;
}

} // namespace practice
