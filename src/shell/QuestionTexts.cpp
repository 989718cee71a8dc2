/*
 * Gives, for each exercise kind, the two texts the main window shows: the question and a line on
 * how to answer it. Every string goes through QCoreApplication::translate under the one context
 * "shell::QuestionTexts", so the wording is looked up at each call in whatever translation is
 * loaded then. The QuestionText comes back by value.
 */
#include "shell/QuestionTexts.h"

#include <QCoreApplication>

namespace shell {

QuestionText questionTextOf(practice::ExerciseKind kind)
{
    using practice::ExerciseKind;
    // Each case returns, so control never falls out of the switch.
    switch (kind) {
    case ExerciseKind::Intervals:
        return {QCoreApplication::translate("shell::QuestionTexts", "What interval is this?"),
                QCoreApplication::translate(
                    "shell::QuestionTexts",
                    "Play both notes: click them on the piano, or hold them on a keyboard.")};
    case ExerciseKind::Chords:
        return {QCoreApplication::translate("shell::QuestionTexts", "What chord is this?"),
                QCoreApplication::translate(
                    "shell::QuestionTexts",
                    "Play all of its notes: click them on the piano, or hold them together.")};
    case ExerciseKind::Mixed:
        return {QCoreApplication::translate("shell::QuestionTexts",
                                            "What note, interval or chord is this?"),
                QCoreApplication::translate(
                    "shell::QuestionTexts",
                    "Play every note you see: click them on the piano, or hold them together.")};
    case ExerciseKind::Progression:
        return {QCoreApplication::translate("shell::QuestionTexts",
                                            "Which chord of the progression is this?"),
                QCoreApplication::translate("shell::QuestionTexts",
                                            "Play the chord and its bass: click them on the "
                                            "piano, or hold them together.")};
    // WeakSpots asks the same question as the default case. Its line says how the notes are
    // picked, and it leaves out playing on a keyboard.
    case ExerciseKind::WeakSpots:
        return {QCoreApplication::translate("shell::QuestionTexts", "What note is this?"),
                QCoreApplication::translate("shell::QuestionTexts",
                                            "The notes you miss or answer slowly come most "
                                            "often. Click it on the piano, or name it.")};
    // Major and minor scales share one text, so the two runs read alike.
    case ExerciseKind::MajorScales:
    case ExerciseKind::MinorScales:
        return {
            QCoreApplication::translate("shell::QuestionTexts", "Which note of the scale is this?"),
            QCoreApplication::translate("shell::QuestionTexts",
                                        "Play the scale one note at a time, as the notes come.")};
    // Any kind without a case of its own gets the single-note wording.
    default:
        return {QCoreApplication::translate("shell::QuestionTexts", "What note is this?"),
                QCoreApplication::translate("shell::QuestionTexts",
                                            "Click its key on the piano, name it, or play it on a "
                                            "keyboard.")};
    }
}

} // namespace shell
