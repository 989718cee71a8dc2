#pragma once

// The practice choice as a player reads it: the exercises and staves by
// name, and why a choice cannot start a run.

#include "engine/Practice.h"
#include "practice/RunSettings.h"

#include <QString>

namespace shell {

// "Notes in C major", "Chords", ...
QString exerciseName(practice::ExerciseKind kind);
// "Treble staff", "Bass staff", "Both staves".
QString staffName(practice::ClefSetting clef);
// What to tick before a run can start; empty when nothing is missing.
QString missingChoiceText(engine::MissingChoice missing);

} // namespace shell
