// Opens the main window in the given working folder (it needs
// keyresources.dat there), chooses the exercise on the practice panel (notes
// in C major unless named; others in D major on both staves), starts a run,
// answers the first question right and the second wrong on the piano
// picture, presses the first key of the third, then prints "READY" and
// keeps the window as it is (the run paused, the key held) until it is
// killed.
//
// A staff named after the exercise (treble, bass, both, alto, tenor,
// treble8vb, bass8vb) is chosen instead of both staves.
//
//   tessaly-mainshot <working folder> [notes-in-c | chords | ...] [staff]

#include "app/PracticeChoice.h"
#include "platform/Clock.h"
#include "platform/midi/LoopbackMidiService.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/QtNotifyTarget.h"
#include "shell/ImageView.h"
#include "shell/MainWindow.h"
#include "shell/PracticePanel.h"
#include "shell/ProgramInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace {

// A point of the second octave on the key of a pitch class.
QPoint keyFor(int pitchClass)
{
    const shell::PianoPoint p = shell::pianoPointOf(pitchClass);
    return {p.x, p.y};
}

// The pitch classes of the asked question, lowest first.
std::vector<int> askedPitchClasses(const engine::PracticeRun& s)
{
    std::vector<int> classes;
    for (int pc = 0; pc < 12; ++pc)
        if ((s.askedPitchClasses() >> pc) & 1u)
            classes.push_back(pc);
    return classes;
}

void click(shell::MainWindow& window, int pitchClass)
{
    QTest::mousePress(window.controls().pianoView, Qt::LeftButton, {}, keyFor(pitchClass));
    QTest::qWait(60);
    QTest::mouseRelease(window.controls().pianoView, Qt::LeftButton, {}, keyFor(pitchClass));
}

void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QTest::qWait(10);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(shell::ApplicationTitle));
    const std::optional<practice::ExerciseKind> kind =
        argc >= 3 ? app::exerciseFromId(argv[2]) : practice::ExerciseKind::NotesInC;
    const std::optional<practice::ClefSetting> staff =
        argc == 4 ? app::staffFromId(argv[3]) : practice::ClefSetting::Both;
    if (argc < 2 || argc > 4 || !kind || !staff) {
        std::fprintf(stderr, "usage: tessaly-mainshot <working folder> [exercise [staff]]\n");
        return 2;
    }
    platform::SystemClock clock;
    platform::midi::LoopbackMidiService midi;
    platform::qt::QtNotifyTargets targets;
    platform::qt::QtMessageBoxes messages;
    auto window = shell::createMainWindow({clock, midi, targets, nullptr, argv[1], {}}, messages);
    if (!window)
        return 1;
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;

    shell::PracticePanel& panel = *window->controls().practicePanel;
    panel.exercise->setCurrentIndex(static_cast<int>(*kind));
    if (*kind != practice::ExerciseKind::NotesInC || argc == 4) {
        panel.key->setCurrentIndex(2);
        panel.staff->setCurrentIndex(static_cast<int>(*staff));
    }
    QTest::mouseClick(window->controls().startButton, Qt::LeftButton);
    engine::PracticeRun& s = *window->objects().run;
    // Answer the first question right and the second wrong (its last key a
    // semitone off), then press the first key of the third.
    for (int q = 1; q <= 2; ++q) {
        waitFor([&] { return s.askedQuestion() == q; });
        std::vector<int> keys = askedPitchClasses(s);
        if (q == 2)
            keys.back() = (keys.back() + 1) % 12;
        for (const int pc : keys)
            click(*window, pc);
    }
    waitFor([&] { return s.askedQuestion() == 3; });
    QTest::mousePress(window->controls().pianoView, Qt::LeftButton, {},
                      keyFor(askedPitchClasses(s).front()));
    window->runTimer().setEnabled(false); // hold the picture still
    QTest::qWait(200);
    std::printf("READY\n");
    std::fflush(stdout);
    return QApplication::exec();
}
