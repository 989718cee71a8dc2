#pragma once

// What the main window asks, and how to answer, for each exercise.

#include "practice/RunSettings.h"

#include <QString>

namespace shell {

struct QuestionText {
    QString question;
    QString explanation;
};

// The question and the line on how to answer it, for a run of `kind`.
QuestionText questionTextOf(practice::ExerciseKind kind);

} // namespace shell
