/*
 * Turns exceptions, and the notices the score file and practice history report, into translated
 * messages for the player. errorText names a failure by its exception type. errorWithReason adds a
 * file error's reason, and the score, history and startup texts build on these. startupErrorText
 * picks its wording by exception type: a file that cannot be opened, a damaged sprite pack, a file
 * error, or anything else. For the pack cases it appends advice from packAdvice, which looks for
 * an installed copy of the pack. Every text goes through QCoreApplication::translate under the
 * "shell::ErrorTexts" context.
 */
#include "shell/ErrorTexts.h"

#include "history/History.h"
#include "platform/Files.h"
#include "resources/SpritePack.h"
#include "scores/ScoreStore.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <vector>

namespace shell {

namespace {

QString fromPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The sprite pack an installed program ships: <prefix>/share/tessaly-notes/
// beside the program in <prefix>/libexec/tessaly-notes/, or in one of the
// system's data folders. Empty when the program is not installed.
std::filesystem::path installedPack()
{
    // applicationDirPath needs an application object; without one no installed pack is found, and
    // the advice leaves out the copy hint.
    if (QCoreApplication::instance() == nullptr)
        return {};
    const std::filesystem::path pack =
        std::filesystem::path("tessaly-notes") / resources::PackFileName;
    // Tried first: the program in /usr/libexec/tessaly-notes gives
    // /usr/libexec/tessaly-notes/../../share, that is /usr/share.
    std::vector<std::filesystem::path> places{
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / ".." / ".." /
        "share"};
    // The first data folder is the user's own, where the working folder is.
    const QStringList shared =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Index 0, the user's own data folder, is skipped.
    for (qsizetype i = 1; i < shared.size(); ++i)
        places.emplace_back(shared[i].toStdString());
    for (const std::filesystem::path& place : places) {
        std::error_code error;
        // The error_code overloads keep a missing or unreadable place from throwing;
        // weakly_canonical removes the ".." parts before the path is shown.
        if (std::filesystem::is_regular_file(place / pack, error))
            return std::filesystem::weakly_canonical(place / pack, error);
    }
    return {};
}

// What a player does about a sprite pack in `workFolder` that is missing or
// `damaged`. The program's launcher (tessaly-notes, which the menu entry
// starts) copies the shipped pack in when the player's copy is missing or
// empty; a damaged one is the player's to delete.
QString packAdvice(const std::filesystem::path& workFolder, bool damaged)
{
    const std::filesystem::path pack = workFolder / resources::PackFileName;
    // A damaged pack names the pack file to delete; a missing pack names the folder the launcher
    // copies into.
    QString text =
        damaged ? QCoreApplication::translate(
                      "shell::ErrorTexts",
                      "The file is damaged. Delete %1: Tessaly Notes copies its own sprite pack "
                      "in again the next time it starts from its menu entry or the tessaly-notes "
                      "command.")
                      .arg(fromPath(pack))
                : QCoreApplication::translate(
                      "shell::ErrorTexts",
                      "Tessaly Notes copies its own sprite pack into %1 when it starts from its "
                      "menu entry or the tessaly-notes command.")
                      .arg(fromPath(workFolder));
    const std::filesystem::path shipped = installedPack();
    // The reinstall sentence is always added; the copy instruction only when an installed pack was
    // found, with its path and the work folder.
    if (shipped.empty())
        return text +
               QCoreApplication::translate("shell::ErrorTexts",
                                           " If this message comes back, reinstall Tessaly Notes.");
    return text + QCoreApplication::translate("shell::ErrorTexts",
                                              " If this message comes back, reinstall Tessaly "
                                              "Notes, or copy %1 into %2.")
                      .arg(fromPath(shipped), fromPath(workFolder));
}

} // namespace

namespace {

// What failed, in the player's words: a file error or a pack error by its
// kind, anything else as it tells itself.
QString errorText(const std::exception& error)
{
    // Only the exception types below get fixed wordings; anything else, including a PackError of
    // an unlisted kind, reaches the what() text at the end.
    if (dynamic_cast<const platform::CreateFileError*>(&error) != nullptr)
        return QCoreApplication::translate("shell::ErrorTexts", "Cannot create file %1")
            .arg(fromPath(dynamic_cast<const platform::FileError&>(error).path()));
    if (dynamic_cast<const platform::WriteError*>(&error) != nullptr)
        return QCoreApplication::translate("shell::ErrorTexts", "Stream write error");
    if (const auto* pack = dynamic_cast<const resources::PackError*>(&error)) {
        using Kind = resources::PackError::Kind;
        // Every listed kind returns; a pack error of another kind leaves the switch and falls
        // through to what().
        switch (pack->kind()) {
        case Kind::CannotOpen:
            return QCoreApplication::translate("shell::ErrorTexts", "Cannot open file %1")
                .arg(QString::fromStdString(pack->detail()));
        case Kind::InvalidFormat:
            return QCoreApplication::translate("shell::ErrorTexts", "Invalid stream format");
        case Kind::StreamRead:
            return QCoreApplication::translate("shell::ErrorTexts", "Stream read error");
        case Kind::MissingProperty:
            return QCoreApplication::translate("shell::ErrorTexts",
                                               "Error reading %1.%2: Property does not exist")
                .arg(QString::fromStdString(pack->detail()),
                     QString::fromStdString(pack->property()));
        }
    }
    return QString::fromStdString(error.what());
}

} // namespace

std::string errorWithReason(const std::exception& error)
{
    const auto* file = dynamic_cast<const platform::FileError*>(&error);
    // With no reason the plain text is returned; otherwise the reason is appended in parentheses.
    if (file == nullptr || file->reason().empty())
        return errorText(error).toStdString();
    // "Cannot create file … (the file is read-only)"
    return QCoreApplication::translate("shell::ErrorTexts", "%1 (%2)")
        .arg(errorText(error), QString::fromStdString(file->reason()))
        .toStdString();
}

std::string scoreSaveErrorText(const std::exception& error)
{
    // The message names the score file by its fixed name and gives the failure, with any reason,
    // after a blank line.
    return QCoreApplication::translate("shell::ErrorTexts",
                                       "Your scores could not be saved to %1.\n\n%2")
        .arg(QString::fromUtf8(scores::ScoreFileName),
             QString::fromStdString(errorWithReason(error)))
        .toStdString();
}

namespace {

QString faultText(const scores::ScoreFileFault& fault)
{
    using Kind = scores::ScoreFileFault::Kind;
    // Each fault kind fills its numbers from the score constants: a Short fault with size 10 reads
    // "it is 10 bytes long instead of" ScoreFileSize.
    switch (fault.kind) {
    case Kind::Empty:
        return QCoreApplication::translate("shell::ErrorTexts", "it is empty");
    case Kind::Short:
        return QCoreApplication::translate("shell::ErrorTexts", "it is %1 bytes long instead of %2")
            .arg(fault.size)
            .arg(scores::ScoreFileSize);
    case Kind::BestTimeOutOfRange:
        return QCoreApplication::translate("shell::ErrorTexts",
                                           "it holds a best time outside 0 to %1 seconds")
            .arg(scores::NoBestTime);
    case Kind::CountBelowZero:
        return QCoreApplication::translate("shell::ErrorTexts", "it holds a count below zero");
    case Kind::CountAboveMax:
        return QCoreApplication::translate("shell::ErrorTexts", "it holds a count above %1")
            .arg(scores::MaxCount);
    }
    // Reached only by a kind outside the listed ones, which then gives an empty phrase.
    return {};
}

} // namespace

std::string scoreFileNoticeText(const scores::ScoreFileNotice& notice)
{
    using Kind = scores::ScoreFileNotice::Kind;
    // MovedAtLast reports a file that earlier could not be moved aside, giving both full paths;
    // the other kinds start with the file's name alone and the fault phrase.
    if (notice.kind == Kind::MovedAtLast)
        return QCoreApplication::translate(
                   "shell::ErrorTexts",
                   "The damaged score file %1 has now been moved aside and kept as:\n%2")
            .arg(fromPath(notice.file), fromPath(notice.movedTo))
            .toStdString();
    QString text =
        QCoreApplication::translate(
            "shell::ErrorTexts", "Your score file %1 is damaged (%2), so your scores start afresh.")
            .arg(fromPath(notice.file.filename()), faultText(notice.fault)) +
        QStringLiteral("\n\n");
    // SetAside adds where the old file was kept.
    if (notice.kind == Kind::SetAside)
        return (text + QCoreApplication::translate("shell::ErrorTexts",
                                                   "The old file has been kept as:\n%1")
                           .arg(fromPath(notice.movedTo)))
            .toStdString();
    // Any other kind means the file could not be moved; the system's reason and the full path are
    // given, with the note that each save tries again.
    return (text + QCoreApplication::translate(
                       "shell::ErrorTexts",
                       "It could not be moved aside (%1) and stays as it is:\n%2\n\nYour new "
                       "scores will not be saved over it. Each save tries again to move it "
                       "aside, and they are saved once that works.")
                       .arg(QString::fromStdString(notice.systemReason), fromPath(notice.file)))
        .toStdString();
}

std::string historyNoticeText(const history::HistoryNotice& notice)
{
    using Kind = history::HistoryNotice::Kind;
    const QString file = QString::fromStdString(notice.file);
    // MovedAside is the only kind reported as a file moved away and a new history begun.
    if (notice.kind == Kind::MovedAside)
        return QCoreApplication::translate("shell::ErrorTexts",
                                           "The practice history %1 was damaged (%2). It was "
                                           "moved aside as %3 and a new one begun.")
            .arg(file, QString::fromStdString(notice.reason),
                 QString::fromStdString(notice.movedTo))
            .toStdString();
    QString why = QString::fromStdString(notice.reason);
    // For the other kinds the reason in parentheses is the notice's own, unless DamagedNotMovable
    // or NotBegunAnew replace it with a fixed phrase.
    if (notice.kind == Kind::DamagedNotMovable)
        why = QCoreApplication::translate("shell::ErrorTexts",
                                          "it is damaged and cannot be moved aside");
    else if (notice.kind == Kind::NotBegunAnew)
        why = QCoreApplication::translate("shell::ErrorTexts", "it could not be begun anew");
    return QCoreApplication::translate("shell::ErrorTexts",
                                       "The practice history %1 cannot be written (%2). This "
                                       "session's answers are kept and written when it can be.")
        .arg(file, why)
        .toStdString();
}

std::string unwrittenAnswersText(std::size_t count)
{
    // HistoryFileName is passed with its size, so the name need not end in a null character.
    const QString file = QString::fromUtf8(history::HistoryFileName.data(),
                                           static_cast<qsizetype>(history::HistoryFileName.size()));
    // Only a count of exactly 1 gets the singular sentence; 0 and every larger count use the
    // plural one.
    if (count == 1)
        return QCoreApplication::translate(
                   "shell::ErrorTexts",
                   "One answer of this session could not be written to the practice history "
                   "(%1) and will be lost when Tessaly - Notes closes. Close anyway?")
            .arg(file)
            .toStdString();
    return QCoreApplication::translate(
               "shell::ErrorTexts",
               "%1 answers of this session could not be written to the practice history (%2) "
               "and will be lost when Tessaly - Notes closes. Close anyway?")
        .arg(QString::number(count), file)
        .toStdString();
}

std::string startupErrorText(const std::exception& error, const std::filesystem::path& workFolder)
{
    const QString what = errorText(error);
    // "Cannot open file <path>"
    if (dynamic_cast<const resources::OpenFileError*>(&error) != nullptr)
        return QCoreApplication::translate("shell::ErrorTexts", "%1\n\n%2")
            .arg(what, packAdvice(workFolder, false))
            .toStdString();
    if (dynamic_cast<const resources::PackError*>(&error) != nullptr)
        return QCoreApplication::translate("shell::ErrorTexts", "Error reading %1: %2\n\n%3")
            .arg(fromPath(workFolder / resources::PackFileName), what, packAdvice(workFolder, true))
            .toStdString();
    // Any other file error at startup is worded as the scores not being saved.
    if (dynamic_cast<const platform::FileError*>(&error) != nullptr)
        return scoreSaveErrorText(error);
    // Every remaining exception is reported as the program being unable to start, followed by its
    // text.
    return QCoreApplication::translate("shell::ErrorTexts", "Tessaly - Notes cannot start: %1")
        .arg(what)
        .toStdString();
}

} // namespace shell
