/*
 * Builds the Info window: a usage box and a note-naming box, whose texts are marked for
 * translation with QT_TRANSLATE_NOOP and translated by tr() at construction, and an about box. The
 * about text is built with placeholders for the name, version and current year. Each time the
 * window is about to show, aboutToShow reads the box's lines back and replaces those placeholders
 * with the program's title, its version and the clock's year.
 */
#include "shell/InfoWindow.h"

#include "shell/Controls.h"
#include "shell/MainWindow.h"
#include "shell/ProgramInfo.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextOption>

namespace shell {

namespace {

// How to run the program and how to answer, with every way there is.
constexpr const char* UsageText =
    QT_TRANSLATE_NOOP("shell::InfoWindow", " USAGE\n"
                                           " o Press 'Start' or Space to start; again\n"
                                           "   to pause and to go on\n"
                                           " o Press 'Reset' or Escape to reset and\n"
                                           "   start over\n"
                                           "\n"
                                           " ANSWERING the note under the blue pointer\n"
                                           " o Mouse: click its key on the piano picture.\n"
                                           "   Intervals and chords: click each note's\n"
                                           "   key; a second click takes a key back\n"
                                           " o Computer keyboard, but for single notes:\n"
                                           "   Z S X D C V G B H N J M from middle C,\n"
                                           "   Q 2 W 3 E R 5 T 6 Y 7 U I the octave above;\n"
                                           "   hold a chord's keys together\n"
                                           " o MIDI keyboard: play the notes as written;\n"
                                           "   legato is fine. A key shown in amber is\n"
                                           "   taken for stuck: play on, it is let go");

// Naming a single note: the notes in C or in a key, the weak spots, the
// scales on one staff.
constexpr const char* NamesText = QT_TRANSLATE_NOOP(
    "shell::InfoWindow", " NAMING a single note\n"
                         " o Click its name under the practice choices;\n"
                         "   \u266F, \u266D or \u266E first for a sign\n"
                         " o Or type its letter, A to G (German: H,\n"
                         "   and B for B\u266D); Shift for \u266F, Ctrl for \u266D,\n"
                         "   or # - N just before it\n"
                         " o A letter alone is the note as the key\n"
                         "   signature alters it: F in D major is F\u266F");

// Six lines: a blank one, name and version, the project and its years, two
// lines about the web site and the site's address.
QString aboutText()
{
    // Joining with '\n' puts the name and version at index 1 and the years at index 2, counting
    // the empty first entry as 0. aboutToShow replaces placeholders at those indexes, so
    // reordering these entries breaks it.
    return QStringList{
        QString(),
        QStringLiteral("%1 - %2").arg(QString::fromUtf8(AppNamePlaceholder),
                                      QString::fromUtf8(VersionPlaceholder)),
        InfoWindow::tr("The Tessaly project, 2025-%1").arg(QString::fromUtf8(YearPlaceholder)),
        InfoWindow::tr("Information, support and tips, and our other"),
        InfoWindow::tr("programs, are waiting for you on our web site:"),
        QString::fromUtf8(ProjectSite),
    }
        .join(QLatin1Char('\n'));
}

} // namespace

InfoWindow::InfoWindow(MainWindow& main, platform::Clock& clock)
    : EmbeddedWindow(main),
      clock_(clock)
{
    setObjectName(QStringLiteral("infoWindow"));
    setWindowTitle(tr("Info"));
    makeCloseButton(285, 281, 75, 25);
    usageBox_ = makeTextBox(this, "usageBox", 21, 17, 315, 255, bodyFont());
    // tr() looks up UsageText under this class's context, "shell::InfoWindow". That is the context
    // given to QT_TRANSLATE_NOOP, and the two must stay equal for a translation to be found.
    usageBox_->setPlainText(tr(UsageText));
    aboutBox_ = makeTextBox(this, "aboutBox", 343, 17, 315, 105, bodyFont());
    // The centring is set on the document before the text, so every line of the about text is
    // centred.
    aboutBox_->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    aboutBox_->setPlainText(aboutText());
    namesBox_ = makeTextBox(this, "namesBox", 343, 132, 315, 140, bodyFont());
    namesBox_->setPlainText(tr(NamesText));
}

void InfoWindow::aboutToShow()
{
    QStringList lines = aboutBox_->toPlainText().split(QLatin1Char('\n'));
    // This guard keeps indexes 1 and 2 valid if the box holds fewer lines than aboutText built. In
    // that case the text is written back unchanged.
    if (lines.size() >= 3) {
        // The year comes from the injected clock rather than a fixed value, so the "2025-%1" line
        // ends in whatever year clock_.now() gives.
        lines[2].replace(QString::fromUtf8(YearPlaceholder),
                         QString::number(platform::yearOf(clock_.now())));
        lines[1].replace(QString::fromUtf8(AppNamePlaceholder),
                         QString::fromUtf8(ApplicationTitle));
        lines[1].replace(QString::fromUtf8(VersionPlaceholder),
                         QString::fromUtf8(ApplicationVersion));
    }
    aboutBox_->setPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace shell
