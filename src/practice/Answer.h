#pragma once

// What a run decides about its questions: the verdict of each, how an
// answer came, and one scored question as the practice history keeps it.

#include "practice/Generate.h"
#include "practice/RunSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace practice {

// How question i of a run was judged; each is judged once, the first
// verdict stands.
enum class Verdict : std::uint8_t { None, Right, Wrong };

// How an answer was given; None for a question left unanswered.
enum class AnswerInput : std::uint8_t {
    None = 0,
    Mouse = 1,
    ComputerKeyboard = 2,
    Midi = 3,
    NoteName = 4, // a note named, by a button or a letter key
};

// One thing a question asked, as the score table counts it: a note by its
// pitch class (0..11), an interval or a chord by its kind.
struct ScoreItem {
    ItemKind kind = ItemKind::None;
    std::int32_t id = 0;
    bool operator==(const ScoreItem&) const = default;
};

// One question scored, as the practice history and the score table keep it.
struct ScoredQuestion {
    std::int32_t question = 0; // 1.. within its run
    std::int64_t whenMs = 0;   // local time, milliseconds since 1970-01-01 00:00
    ExerciseKind exercise = ExerciseKind::NotesInC;
    std::int32_t key = 0;
    ClefSetting clef = ClefSetting::Treble;
    std::vector<int> questionPitches; // lowest first
    std::int32_t questionKind = 0;    // the interval or chord kind; 0 for a note
    std::int32_t inversion = 0;       // a chord's
    // What was played (MIDI: the keys down); for the piano picture and the
    // computer keyboard, which answer by pitch class, one pitch per class
    // from middle C up. Empty when the question left unanswered.
    std::vector<int> answerPitches;
    bool answered = false;
    bool right = false;
    // From the question reaching the pointer (Wait: from the staff stopping
    // for it, when it did); -1 unanswered.
    std::int32_t responseMs = -1;
    AnswerInput input = AnswerInput::None;
    std::string port; // the MIDI port the answer came from
    // What the question counts for in the score table, each once: the
    // first with the totals, the other in its own counters only (a scale's
    // note on both staves is one question; an interval under a chord is
    // another item). Only the staves of the run's staff setting count.
    std::vector<ScoreItem> scoreItems;
    // The run's pace, and its tempo (questions per minute; 0 for Adaptive).
    Pace pace = Pace::Adaptive;
    std::int32_t tempo = 0;
};

// What one read-ahead probe measured: the questions still on the staff
// unanswered were hidden at once, and the player went on from memory.
struct ReadAheadSpan {
    std::int64_t whenMs = 0; // when the questions were hidden, local time as whenMs above
    ExerciseKind exercise = ExerciseKind::NotesInC;
    std::int32_t key = 0;
    ClefSetting clef = ClefSetting::Treble;
    std::int32_t tempo = 0;  // questions per minute
    std::int32_t hidden = 0; // how many questions were hidden
    // Answered right after the hide, up to the first miss: the span in
    // questions, and in time at the run's tempo.
    std::int32_t questions = 0;
    std::int32_t spanMs = 0;
    bool operator==(const ReadAheadSpan&) const = default;
};

} // namespace practice
