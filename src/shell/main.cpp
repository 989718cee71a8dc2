// Tessaly Notes: the program's entry. Builds the main window in the working
// folder (its sprite pack, scores and settings live there), shows it and runs
// the message loop until it closes.

#include "app/Settings.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/midi/RtMidiOutput.h"
#include "platform/midi/RtMidiService.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/QtNotifyTarget.h"
#include "shell/CommandLine.h"
#include "shell/MainWindow.h"
#include "shell/ProgramInfo.h"
#include "shell/SingleInstance.h"
#include "shell/WindowFit.h"
#include "shell/WindowScale.h"
#include "sound/SoundFonts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

// Set by SIGTERM or SIGINT (a logout, Ctrl+C): the window is closed as if by
// the user, so that the settings are written.
volatile std::sig_atomic_t quitAsked = 0;

extern "C" void askToQuit(int /*signal*/) { quitAsked = 1; }

// A second start in a folder where the program runs: the running one is
// asked to bring its window to the front; when it cannot be reached, the
// player is told. Nothing in the folder is written, and the start ends
// well: the player got what they asked for.
int showRunningProgram(int& argc, char* argv[], const std::filesystem::path& folder,
                       const std::string& holder)
{
    {
        QCoreApplication asking(argc, argv);
        // It may be starting still, or busy for a moment.
        if (shell::askToShowWindow(folder, 5000))
            return 0;
    }
    const std::string text = shell::alreadyRunningText(folder, holder);
    std::fprintf(stderr, "%s\n", text.c_str());
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(shell::ApplicationTitle));
    platform::qt::QtMessageBoxes().showMessage(text);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // The command line is read before the window system is reached, so
    // that --help and a wrong argument answer on a machine without one.
    shell::CommandLine commandLine;
    {
        QCoreApplication reading(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("tessaly-notes"));
        commandLine = shell::readCommandLine(QCoreApplication::arguments());
    }
    if (!commandLine.run) {
        std::fputs(commandLine.out.c_str(), stdout);
        std::fputs(commandLine.error.c_str(), stderr);
        return commandLine.exitCode;
    }

    // One program per working folder, before anything there is read.
    const std::filesystem::path folder = std::filesystem::current_path();
    shell::InstanceLock instance(folder);
    if (instance.heldElsewhere())
        return showRunningProgram(argc, argv, folder, instance.holder());

    // The size the player chose multiplies the desktop's scale; Qt takes it
    // from the environment when the application starts.
    const QByteArray givenScale = qgetenv("QT_SCALE_FACTOR");
    const bool scaleGiven = qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
    int sizeInUse = 100;
    {
        int percent = 100;
        try {
            platform::IniFile settings(folder / app::SettingsFileName);
            percent = app::sizePercentFrom(
                settings.ReadString(app::SettingsSection, app::SizeKey, "100"));
        } catch (const std::exception&) {
            // Unreadable settings: the window says so itself.
        }
        if (percent > 100) {
            // A size remembered on a larger screen (or under a smaller
            // desktop scale) may not fit this one: the screen is measured
            // first, at the desktop's scale alone, and the largest size that
            // fits is taken for this start. The file keeps the choice.
            QGuiApplication probe(argc, argv);
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                percent = shell::largestFittingSize(
                    percent, 100, screen->availableGeometry().size(), shell::FrameAllowance);
        }
        sizeInUse = percent;
        const std::string factor = shell::scaleFactorFor(givenScale.toStdString(), percent);
        if (!factor.empty())
            qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(factor));
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(shell::ApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromUtf8(shell::ApplicationTitle));

    platform::SystemClock clock;
    platform::midi::RtMidiService midi;
    platform::qt::QtNotifyTargets targets;
    platform::qt::QtMessageBoxes startupMessages;

    platform::midi::RtMidiOutput midiOut;
    shell::SoundServices sound;
    // JACK only while a server runs: trying it without one fills the
    // terminal with libjack's complaints at every try.
    sound.drivers = [] {
        std::vector<std::string> drivers{"pulseaudio", "alsa"};
        if (platform::midi::jackServerRunningQuietly())
            drivers.emplace_back("jack");
        return drivers;
    };
    for (const std::filesystem::path& fonts : sound::standardSoundFontFolders())
        sound.fontFolders.push_back(fonts.string());
    sound.midiOut = &midiOut;
    std::unique_ptr<shell::MainWindow> window = shell::createMainWindow(
        {clock, midi, targets, nullptr, folder, {}, 0, sizeInUse, {}, sound}, startupMessages);
    if (!window)
        return 1;
    window->practiseForThisStart(commandLine.choice.over(window->settings().practice));
    window->show();
    // A later start in the same folder brings this window to the front.
    auto instanceServer = std::make_unique<shell::InstanceServer>(folder, [&window] {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
        window->raise();
        window->activateWindow();
    });

    std::signal(SIGTERM, askToQuit);
    std::signal(SIGINT, askToQuit);
    QTimer quitWatch;
    QObject::connect(&quitWatch, &QTimer::timeout, window.get(), [&window] {
        if (quitAsked != 0)
            window->close();
    });
    quitWatch.start(100);
    const int status = QApplication::exec();
    // The scores, the settings and the history are written by now. Letting
    // go of a JACK client while its server is going away at the same moment
    // can block inside libjack for ever; the program ends all the same.
    std::thread([status] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::_Exit(status);
    }).detach();
    if (window->restartAsked()) {
        // The new start sees the environment this one was given.
        if (scaleGiven)
            qputenv("QT_SCALE_FACTOR", givenScale);
        else
            qunsetenv("QT_SCALE_FACTOR");
        window.reset();
        // The new start takes the folder over: the socket goes first, since
        // closing it later would remove the new one's.
        instanceServer.reset();
        instance.release();
        QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                QCoreApplication::arguments().mid(1),
                                QString::fromStdString(folder.string()));
    }
    return status;
}
