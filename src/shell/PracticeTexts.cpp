#include "shell/PracticeTexts.h"

#include <QCoreApplication>

#include <array>
#include <cstddef>

namespace shell {

namespace {

constexpr const char* Context = "shell::PracticeTexts";

constexpr std::array<const char*, practice::ExerciseKindCount> ExerciseNames{
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Notes in C major"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Notes in a key"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Intervals"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Chords"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Intervals and chords mixed"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Chord progressions"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Major scales"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Minor scales"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Weak spots")};

constexpr std::array<const char*, 3> StaffNames{
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Treble staff"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Bass staff"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Both staves")};

QString translated(const char* text) { return QCoreApplication::translate(Context, text); }

} // namespace

QString exerciseName(practice::ExerciseKind kind)
{
    return translated(ExerciseNames.at(static_cast<std::size_t>(kind)));
}

QString staffName(practice::ClefSetting clef)
{
    return translated(StaffNames.at(static_cast<std::size_t>(clef)));
}

QString missingChoiceText(engine::MissingChoice missing)
{
    using engine::MissingChoice;
    switch (missing) {
    case MissingChoice::IntervalOrChord:
        return translated(
            QT_TRANSLATE_NOOP("shell::PracticeTexts", "Tick at least one interval or chord."));
    case MissingChoice::IntervalForMixed:
        return translated(QT_TRANSLATE_NOOP(
            "shell::PracticeTexts", "Tick at least one interval: mixed runs ask intervals too."));
    case MissingChoice::ChordForMixed:
        return translated(QT_TRANSLATE_NOOP("shell::PracticeTexts",
                                            "Tick at least one chord: mixed runs ask chords too."));
    case MissingChoice::Interval:
        return translated(QT_TRANSLATE_NOOP("shell::PracticeTexts", "Tick at least one interval."));
    case MissingChoice::Chord:
        return translated(QT_TRANSLATE_NOOP("shell::PracticeTexts", "Tick at least one chord."));
    case MissingChoice::None:
        break;
    }
    return {};
}

} // namespace shell
