/*
 * Builds the Info window embedded in the main window: a left box with the usage text and a right,
 * centred box with the about text. The constructor fills the about box with placeholders for the
 * name, the version and the year. FormShow swaps them for the program's title and version and the
 * current year read from the clock, so the real values appear only once FormShow has run. The
 * Close button calls bCloseClick.
 */
#include "shell/uInfo.h"

#include "shell/Controls.h"
#include "shell/uMain.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextOption>

namespace shell {

namespace {

// How to run the program and how to answer, with every way there is.
constexpr const char* UsageText = " USAGE\n"
                                  " o Press 'Start' or Space to start; again\n"
                                  "   to pause and to go on\n"
                                  " o Press 'Reset' or Escape to reset and\n"
                                  "   start over\n"
                                  "\n"
                                  " ANSWERING the note under the blue pointer\n"
                                  " o Mouse: click its key on the piano picture.\n"
                                  "   Intervals and chords: click each note's\n"
                                  "   key; a second click takes a key back\n"
                                  " o Computer keyboard, from middle C:\n"
                                  "   Z S X D C V G B H N J M, and\n"
                                  "   Q 2 W 3 E R 5 T 6 Y 7 U I the octave above;\n"
                                  "   hold a chord's keys together\n"
                                  " o MIDI keyboard: play the notes as written;\n"
                                  "   legato is fine. A key shown in amber is\n"
                                  "   taken for stuck: play on, it is let go";

// Six lines: a blank one, name and version, the project and its years, two
// lines about the web site and the site's address.
QString aboutText()
{
    // FormShow relies on this line order: index 1 holds the name and version placeholders, and
    // index 2 the year placeholder.
    return QStringList{
        QString(),
        QStringLiteral("%1 - %2").arg(QString::fromUtf8(AppNamePlaceholder),
                                      QString::fromUtf8(VersionPlaceholder)),
        QStringLiteral("The Tessaly project, 2025-%1").arg(QString::fromUtf8(YearPlaceholder)),
        QStringLiteral("Information, support and tips, and our other"),
        QStringLiteral("programs, are waiting for you on our web site:"),
        QString::fromUtf8(ProjectSite),
    }
        .join(QLatin1Char('\n'));
}

} // namespace

TfInfo::TfInfo(TfMain& main, platform::Clock& clock)
    : TEmbeddedWindow(main),
      clock_(clock)
{
    setObjectName(QStringLiteral("fInfo"));
    setWindowTitle(QStringLiteral("Info"));
    bClose = makeButton(this, "Close", 285, 281, 75, 25);
    mUsage = makeTextBox(this, "mUsage", 21, 17, 315, 255, bodyFont());
    mUsage->setPlainText(QString::fromUtf8(UsageText));
    mInfo = makeTextBox(this, "mInfo", 343, 17, 315, 105, bodyFont());
    // Every line of the about text is centred in its box.
    mInfo->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    mInfo->setPlainText(aboutText());
    connect(bClose, &QPushButton::clicked, this, [this] { bCloseClick(); });
}

void TfInfo::FormShow()
{
    QStringList lines = mInfo->toPlainText().split(QLatin1Char('\n'));
    // A text with fewer than three lines is put back unchanged rather than indexed out of range.
    if (lines.size() >= 3) {
        // The year comes from clock_, the clock the window was given, so whatever that clock
        // reports is what the window shows.
        lines[2].replace(QString::fromUtf8(YearPlaceholder),
                         QString::number(platform::yearOf(clock_.now())));
        lines[1].replace(QString::fromUtf8(AppNamePlaceholder),
                         QString::fromUtf8(ApplicationTitle));
        lines[1].replace(QString::fromUtf8(VersionPlaceholder),
                         QString::fromUtf8(ApplicationVersion));
    }
    // Once replaced, the placeholders are gone, so a later show leaves the text, year included, as
    // the first show set it.
    mInfo->setPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace shell
