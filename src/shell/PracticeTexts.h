#pragma once

// The practice choice as a player reads it: the exercises and staves by
// name, and why a choice cannot start a run.

#include "app/PracticeChoice.h"
#include "practice/RunSettings.h"

#include <QString>

namespace shell {

// "Notes in C major", "Chords", ...
QString exerciseName(practice::ExerciseKind kind);
// "Treble staff", "Bass staff", "Both staves".
QString staffName(practice::ClefSetting clef);
// "D Major" for major key s (0..11); "B Minor" for its relative minor.
QString majorKeyName(std::int32_t key);
QString minorKeyName(std::int32_t key);
// "D Major", or for minor scales "D Major / B Minor".
QString keyLabel(std::int32_t key, practice::ExerciseKind kind);
// "I - IV - I - V - I" for progression 1..8.
QString progressionName(std::int32_t progression);
// What to tick before a run can start; empty when nothing is missing.
QString missingChoiceText(app::MissingChoice missing);

} // namespace shell
