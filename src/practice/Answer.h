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
    std::int32_t responseMs = -1; // from the question reaching the pointer; -1 unanswered
    AnswerInput input = AnswerInput::None;
    std::string port; // the MIDI port the answer came from
    // What the question counts for in the score table, each once: the
    // first with the totals, the other in its own counters only (a scale's
    // note on both staves is one question; an interval under a chord is
    // another item). Only the staves of the run's staff setting count.
    std::vector<ScoreItem> scoreItems;
};

} // namespace practice
