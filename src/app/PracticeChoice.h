#pragma once

// What the player chose to practise, as the practice panel, the settings
// file and the command line know it: the exercise, key and staff, and each
// exercise's own choices. Every value keeps its own default, so one bad line
// of the settings file spoils only itself.

#include "platform/IniFile.h"
#include "practice/RunSettings.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// What a choice lacks before a run can start: an interval or chord to ask,
// where the exercise asks them.
enum class MissingChoice {
    None,
    IntervalOrChord,  // mixed, with neither ticked
    IntervalForMixed, // mixed, with no interval ticked
    ChordForMixed,    // mixed, with no chord ticked
    Interval,
    Chord,
    NoteClef, // a single-staff clef with an exercise of more than one note
};

// Notes outside the key in the note exercises: none, some (about one
// question in seven) or many (one in three).
enum class OutsideKey : std::uint8_t { None = 0, Some = 1, Many = 2 };
constexpr std::array<std::uint8_t, 3> OutsideKeyShares{0, 15, 33};
constexpr int OutsideKeyCount = 3;

struct PracticeChoice {
    practice::ExerciseKind kind = practice::ExerciseKind::NotesInC;
    std::int32_t key = 0; // signature index 0..11
    practice::ClefSetting clef = practice::ClefSetting::Treble;
    practice::KindFilter intervals = allIntervalKinds(); // kinds 1..15
    practice::KindFilter chords = allChordKinds();       // kinds 1..14
    std::int32_t progression = 1;                        // 1..8
    std::int32_t scaleOctaves = 1;                       // 1 or 2
    // How far the notes go from the staff, in ledger lines above and below
    // (0..MaxRangeLedgerLines); AnyRange: as far as the staff is drawn,
    // three ledger lines on the grand staff (two below the bass staff),
    // four on a single clef's staff. Four on the grand staff: above the
    // treble staff and below the bass staff, three between them.
    std::int32_t noteRange = AnyRange;
    static constexpr std::int32_t AnyRange = -1;
    static constexpr std::int32_t MaxRangeLedgerLines = 4;
    // How many of the note exercises' questions are notes outside the key.
    OutsideKey outsideKey = OutsideKey::None;
    // How the questions move: the pace, its tempo and a Steady run's
    // choices, for every exercise.
    practice::PaceSettings pace{};

    static practice::KindFilter allIntervalKinds();
    static practice::KindFilter allChordKinds();

    // Whether the choice of kind uses a key, a staff, the interval and chord
    // lists, a progression, an octave count.
    bool usesKey() const { return kind != practice::ExerciseKind::NotesInC; }
    bool usesStaff() const { return kind != practice::ExerciseKind::Progression; }
    bool usesIntervals() const;
    bool usesChords() const;
    bool usesProgression() const { return kind == practice::ExerciseKind::Progression; }
    bool usesOctaves() const;
    bool usesNoteRange() const;

    // What must be ticked before anything can be asked with this choice
    // (None when a run can start).
    MissingChoice missingChoice() const;
    // The run it makes; valid whenever missingChoice() is None.
    practice::RunSettings runSettings() const;

    bool operator==(const PracticeChoice&) const = default;
};

// Names the settings file and the command line use ("notes-in-c", "chords").
std::string_view exerciseId(practice::ExerciseKind kind);
std::optional<practice::ExerciseKind> exerciseFromId(std::string_view id);
constexpr std::array<practice::ExerciseKind, practice::ExerciseKindCount> AllExercises{
    practice::ExerciseKind::NotesInC,    practice::ExerciseKind::NotesInKey,
    practice::ExerciseKind::Intervals,   practice::ExerciseKind::Chords,
    practice::ExerciseKind::Mixed,       practice::ExerciseKind::Progression,
    practice::ExerciseKind::MajorScales, practice::ExerciseKind::MinorScales,
    practice::ExerciseKind::WeakSpots};

// "C", "Db", ... "B": the tonic of major key s.
std::string_view keyId(std::int32_t key);
// A tonic in any case ("c", "Db", "DB"); sharps name the same key as their
// flat ("C#" is Db, "F#" is Gb). Nothing for anything else.
std::optional<std::int32_t> keyFromId(std::string_view id);

// "all" (as far as the staff is drawn), "0" (on the staff), "1", "2".
std::string noteRangeId(std::int32_t range);
std::optional<std::int32_t> noteRangeFromId(std::string_view id);

// "treble", "bass", "both".
std::string_view staffId(practice::ClefSetting clef);
// "none", "some", "many".
std::string_view outsideKeyId(OutsideKey outside);
std::optional<OutsideKey> outsideKeyFromId(std::string_view id);
std::optional<practice::ClefSetting> staffFromId(std::string_view id);
// "adaptive", "steady", "wait": the settings file's, the history's and the
// score files' name of a pace.
std::string_view paceId(practice::Pace pace);
std::optional<practice::Pace> paceFromId(std::string_view id);

// The settings file: one key each in the program's section. Reading takes
// each value that is there and good, and leaves the default for the others.
inline constexpr std::string_view SettingsSection = "Tessaly - Notes";
PracticeChoice readPracticeChoice(const platform::IniFile& file);
// Sets every key in memory; the caller writes the file.
void writePracticeChoice(platform::IniFile& file, const PracticeChoice& choice);

// "1,2,5" for kinds 1, 2 and 5; and back (nothing for a malformed list or a
// kind outside 1..count).
std::string kindListText(const practice::KindFilter& kinds, int count);
std::optional<practice::KindFilter> kindListFrom(std::string_view text, int count);

} // namespace app
