/*
 * Turns practice choices into the text a player reads: exercise and staff names, key labels,
 * progression numerals and why a choice cannot start a run. The names sit in fixed arrays indexed
 * by an enum's value and are marked with QT_TRANSLATE_NOOP so the translation tools collect them;
 * they are translated only when asked for, all under one context. Key names come from
 * music::KeyTable and music::MinorTonics, and progression names from the rows of
 * practice::Progressions. The name and length tables are read through .at, so an index past their
 * end throws std::out_of_range.
 */
#include "shell/PracticeTexts.h"

#include "music/Key.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>
#include <cstddef>
#include <string_view>

namespace shell {

namespace {

// Every text here is translated under this context, and it must match the first argument of each
// QT_TRANSLATE_NOOP below, or no translation is found.
constexpr const char* Context = "shell::PracticeTexts";

// Indexed by the value of practice::ExerciseKind, so the entries must follow the enum's order.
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

// Indexed by the value of practice::ClefSetting, in the enum's order.
constexpr std::array<const char*, practice::ClefSettingCount> StaffNames{
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Treble staff"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Bass staff"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Both staves"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Alto clef"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Tenor clef"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Treble clef 8vb"),
    QT_TRANSLATE_NOOP("shell::PracticeTexts", "Bass clef 8vb")};

// The degrees of a progression as roman numerals.
constexpr std::array<const char*, 8> Numerals{"", "I", "II", "III", "IV", "V", "VI", "VII"};

QString translated(const char* text) { return QCoreApplication::translate(Context, text); }

// Built from the view's pointer and its explicit length, so the text need not end in a null.
QString ascii(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString exerciseName(practice::ExerciseKind kind)
{
    return translated(ExerciseNames.at(static_cast<std::size_t>(kind)));
}

QString staffName(practice::ClefSetting clef)
{
    return translated(StaffNames.at(static_cast<std::size_t>(clef)));
}

// The pattern is translated first and the key's table name is then put in for %1, so a translation
// can reword the text around the name.
QString majorKeyName(std::int32_t key)
{
    return translated(QT_TRANSLATE_NOOP("shell::PracticeTexts", "%1 Major"))
        .arg(ascii(music::KeyTable.at(static_cast<std::size_t>(key)).name));
}

// The same key index picks the relative minor's tonic from MinorTonics.
QString minorKeyName(std::int32_t key)
{
    return translated(QT_TRANSLATE_NOOP("shell::PracticeTexts", "%1 Minor"))
        .arg(ascii(music::MinorTonics.at(static_cast<std::size_t>(key))));
}

QString keyLabel(std::int32_t key, practice::ExerciseKind kind)
{
    // Only the minor scales show both names; every other exercise gets the major name alone.
    if (kind != practice::ExerciseKind::MinorScales)
        return majorKeyName(key);
    return translated(QT_TRANSLATE_NOOP("shell::PracticeTexts", "%1 / %2"))
        .arg(majorKeyName(key), minorKeyName(key));
}

// The progression number indexes ProgressionLengths and Progressions directly. Each degree of the
// row maps through Numerals, where 0 gives an empty string and 1 to 7 a roman numeral, and the
// numerals are joined with " - ".
QString progressionName(std::int32_t progression)
{
    const auto row = static_cast<std::size_t>(progression);
    QStringList degrees;
    for (int d = 0; d < practice::ProgressionLengths.at(row); ++d)
        degrees << QString::fromLatin1(Numerals.at(
            static_cast<std::size_t>(practice::Progressions[row][static_cast<std::size_t>(d)])));
    return degrees.join(QStringLiteral(" - "));
}

QString missingChoiceText(app::MissingChoice missing)
{
    using app::MissingChoice;
    // Each MissingChoice value maps to one sentence. None leaves the switch and ends in the empty
    // string, which callers read as nothing missing.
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
    case MissingChoice::NoteClef:
        return translated(QT_TRANSLATE_NOOP(
            "shell::PracticeTexts",
            "This clef asks single notes: choose Notes in C, Notes in a key, a scale "
            "or Weak spots."));
    case MissingChoice::None:
        break;
    }
    // Reached for None, and for any value the switch does not list.
    return {};
}

} // namespace shell
