/*
 * Turns the program's arguments into a CommandLine: whether to run, text for output or an error,
 * an exit code, and any exercise, key and staff chosen. readCommandLine first drops Qt's own
 * options and their values, so that QCommandLineParser sees only this program's options. It then
 * answers help and version, refuses positional arguments, and maps each option value through app's
 * from-id functions. Every failure goes through wrong, which stops the run with exit code 2.
 * StartChoice::over lays whatever the command line set over a remembered choice.
 */
#include "shell/CommandLine.h"

#include "shell/ProgramInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace shell {

namespace {

// The command line's texts, for translating.
QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Joins names with ", " between them; an empty range gives an empty string.
template <typename Values, typename Name> std::string listOf(const Values& values, Name name)
{
    std::string list;
    for (const auto& v : values) {
        if (!list.empty())
            list += ", ";
        list += name(v);
    }
    return list;
}

std::string exercises()
{
    return listOf(app::AllExercises,
                  [](practice::ExerciseKind k) { return std::string(app::exerciseId(k)); });
}

std::string keys()
{
    std::string list;
    // Lists the twelve keys 0..11 through keyId, joined like listOf.
    for (std::int32_t k = 0; k < 12; ++k)
        list += (k == 0 ? "" : ", ") + std::string(app::keyId(k));
    return list;
}

std::string staves()
{
    // Each index from 0 to ClefSettingCount - 1 is cast to a ClefSetting so that listOf can name
    // them all.
    std::array<practice::ClefSetting, practice::ClefSettingCount> all{};
    for (int c = 0; c < practice::ClefSettingCount; ++c)
        all[static_cast<std::size_t>(c)] = static_cast<practice::ClefSetting>(c);
    return listOf(all, [](practice::ClefSetting c) { return std::string(app::staffId(c)); });
}

CommandLine wrong(const std::string& message)
{
    CommandLine c;
    c.run = false;
    // Exit code 2 marks a usage error; error holds the message with a pointer to --help.
    c.exitCode = 2;
    c.error = QCoreApplication::translate(
                  "shell::CommandLine", "tessaly-notes: %1\nTry 'tessaly-notes --help' for more.\n")
                  .arg(fromStd(message))
                  .toStdString();
    return c;
}

} // namespace

// Only the fields the command line set replace the remembered ones; the others are kept.
app::PracticeChoice StartChoice::over(app::PracticeChoice remembered) const
{
    if (kind)
        remembered.kind = *kind;
    if (key)
        remembered.key = *key;
    if (clef)
        remembered.clef = *clef;
    return remembered;
}

CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "shell::CommandLine",
        "A trainer for reading music: questions scroll across a grand staff and you "
        "answer on the piano picture, the computer keyboard or a MIDI "
        "keyboard."));
    // The help and version options are kept so that isSet can test them after parsing.
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption exerciseOption(
        QStringLiteral("exercise"),
        QCoreApplication::translate("shell::CommandLine", "The exercise to practise: %1.")
            .arg(fromStd(exercises())),
        QStringLiteral("KIND"));
    const QCommandLineOption keyOption(
        QStringList{QStringLiteral("key")},
        QCoreApplication::translate(
            "shell::CommandLine", "The major key, by its tonic: %1 (a sharp names its flat: F# is "
                                  "Gb). Minor scales use the relative minor.")
            .arg(fromStd(keys())),
        QStringLiteral("KEY"));
    const QCommandLineOption staffOption(
        QStringLiteral("staff"),
        QCoreApplication::translate("shell::CommandLine", "The staff: %1.").arg(fromStd(staves())),
        QStringLiteral("STAFF"));
    parser.addOption(exerciseOption);
    parser.addOption(keyOption);
    parser.addOption(staffOption);

    // Qt's own options (-platform offscreen, -style fusion, ...) are the
    // toolkit's; it takes them when it starts.
    static const QStringList QtOptionsWithValue{QStringLiteral("platform"),
                                                QStringLiteral("platformpluginpath"),
                                                QStringLiteral("platformtheme"),
                                                QStringLiteral("plugin"),
                                                QStringLiteral("qwindowgeometry"),
                                                QStringLiteral("qwindowicon"),
                                                QStringLiteral("qwindowtitle"),
                                                QStringLiteral("session"),
                                                QStringLiteral("display"),
                                                QStringLiteral("geometry"),
                                                QStringLiteral("style"),
                                                QStringLiteral("stylesheet"),
                                                QStringLiteral("title")};
    static const QStringList QtFlags{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                     QStringLiteral("nograb"), QStringLiteral("dograb"),
                                     QStringLiteral("sync")};
    QStringList ours;
    // Index 0, the program name, is never treated as a Qt option and is passed on, because
    // QCommandLineParser::parse takes the first entry as the program name.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        QString name = a;
        // All leading dashes are stripped only for the name comparison; an argument starting with
        // "--" is never taken as a Qt option and reaches the parser unchanged.
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        const bool qtOption =
            i > 0 && a.startsWith(QLatin1Char('-')) && !a.startsWith(QStringLiteral("--"));
        if (qtOption && QtOptionsWithValue.contains(name)) {
            // Skips the option's value too; if the option is last, the loop simply ends.
            ++i; // and its value
            continue;
        }
        if (qtOption && QtFlags.contains(name))
            continue;
        ours.push_back(a);
    }
    // Unknown options and missing option values fail here with the parser's own text.
    if (!parser.parse(ours))
        return wrong(parser.errorText().toStdString());
    CommandLine result;
    // Help is answered before version and before any value is checked, so --help wins over an
    // invalid --key.
    if (parser.isSet(helpOption)) {
        result.run = false;
        result.out = parser.helpText().toStdString();
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.run = false;
        result.out = std::string(ApplicationTitle) + " " + ApplicationVersion + "\n";
        return result;
    }
    // Only the first stray argument is named in the message.
    if (!parser.positionalArguments().isEmpty())
        return wrong(QCoreApplication::translate("shell::CommandLine", "unexpected argument '%1'")
                         .arg(parser.positionalArguments().first())
                         .toStdString());
    if (parser.isSet(exerciseOption)) {
        const std::string value = parser.value(exerciseOption).toStdString();
        // An unknown id leaves kind empty, and the message lists every valid exercise.
        result.choice.kind = app::exerciseFromId(value);
        if (!result.choice.kind)
            return wrong(QCoreApplication::translate("shell::CommandLine",
                                                     "unknown exercise '%1'; the exercises are: %2")
                             .arg(fromStd(value), fromStd(exercises()))
                             .toStdString());
    }
    if (parser.isSet(keyOption)) {
        const std::string value = parser.value(keyOption).toStdString();
        // Key names come from keyId and keyFromId; the list shown on error is the same one given
        // in --help.
        result.choice.key = app::keyFromId(value);
        if (!result.choice.key)
            return wrong(QCoreApplication::translate("shell::CommandLine",
                                                     "unknown key '%1'; the keys are: %2")
                             .arg(fromStd(value), fromStd(keys()))
                             .toStdString());
    }
    if (parser.isSet(staffOption)) {
        const std::string value = parser.value(staffOption).toStdString();
        // An empty result means the staff name was not recognised, and the message lists all of
        // them.
        result.choice.clef = app::staffFromId(value);
        if (!result.choice.clef)
            return wrong(QCoreApplication::translate("shell::CommandLine",
                                                     "unknown staff '%1'; the staves are: %2")
                             .arg(fromStd(value), fromStd(staves()))
                             .toStdString());
    }
    return result;
}

} // namespace shell
