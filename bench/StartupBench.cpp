// From process start to the main window's first paint on the offscreen
// platform. The parent takes the time just before it starts a child copy of
// this program (`bench_startup --child <folder>`); the child makes the real
// window as the program does (system clock, Loopback MIDI service, Qt
// notifications, message boxes recorded instead of shown, a working folder
// with the shipped sprite pack), shows it and writes "painted" on its first
// paint; the parent stops the clock when it reads that line. The median of
// seven starts, in milliseconds.
//
// With sound (the argument 1) the child is given the program's outputs and
// soundfont folders: the soundfont loads and the output starts on the sound
// row's own thread, and the child also writes "sounding" when the row says
// the sound plays (only where an output starts: a JACK server, PulseAudio or
// a sound card), which the parent times as well.

#include "platform/Clock.h"
#include "platform/midi/LoopbackMidiService.h"
#include "platform/midi/RtMidiService.h"
#include "platform/qt/QtNotifyTarget.h"
#include "platform/testing/Recorders.h"
#include "shell/MainWindow.h"
#include "shell/SoundPanel.h"
#include "sound/SoundFonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProcess>
#include <QTime>
#include <QTimer>

#include "Spread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FirstPaint : public QObject {
public:
    // `quit`: the child ends after its first paint.
    explicit FirstPaint(bool quit)
        : quit_(quit)
    {
    }
    bool seen() const { return seen_; }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            if (quit_)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool quit_;
    bool seen_ = false;
};

// The outputs and soundfonts the program itself is given.
shell::SoundServices programSound()
{
    shell::SoundServices sound;
    sound.drivers = [] {
        std::vector<std::string> drivers{"pulseaudio", "alsa"};
        if (platform::midi::jackServerRunningQuietly())
            drivers.emplace_back("jack");
        return drivers;
    };
    for (const fs::path& fonts : sound::standardSoundFontFolders())
        sound.fontFolders.push_back(fonts.string());
    return sound;
}

int runChild(int argc, char** argv, const fs::path& folder, bool withSound)
{
    QApplication app(argc, argv);
    platform::SystemClock clock;
    platform::midi::LoopbackMidiService midi;
    platform::qt::QtNotifyTargets targets;
    platform::testing::RecordingMessageBoxes messages, startupMessages;
    shell::MainWindowServices services{clock,     midi,   targets,
                                       &messages, folder, [](const std::string&) { return true; }};
    if (withSound)
        services.sound = programSound();
    std::unique_ptr<shell::MainWindow> window =
        shell::createMainWindow(std::move(services), startupMessages);
    if (!window)
        return 1;
    FirstPaint painted(!withSound);
    window->installEventFilter(&painted);
    QTimer sounding;
    if (withSound) {
        // After the first paint, the status line names the output once the
        // sound plays, or says why none does; the child gives up after ten
        // seconds.
        QLabel* status = window->controls().soundPanel->status;
        QObject::connect(
            &sounding, &QTimer::timeout, [status, &painted, started = QTime::currentTime()] {
                const QString text = status->text();
                const bool starting = text.startsWith(QStringLiteral("Sound: start"));
                if (!painted.seen() || starting) {
                    if (started.msecsTo(QTime::currentTime()) > 10'000)
                        QCoreApplication::quit();
                    return;
                }
                std::fputs(text.startsWith(QStringLiteral("Sound:")) ? "sounding\n" : "silent\n",
                           stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        sounding.start(5);
    }
    window->show();
    return QApplication::exec();
}

void BM_StartToFirstPaint(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / "tessaly-startup-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(TESSALY_DATA_DIR) / "keyresources.dat", folder / "keyresources.dat");
    const QString self = QCoreApplication::applicationFilePath();

    const bool withSound = state.range(0) != 0;
    std::vector<double> times;
    std::vector<double> soundTimes;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto start = std::chrono::steady_clock::now();
        child.start(self, {QStringLiteral("--child"), QString::fromStdString(folder.string()),
                           withSound ? QStringLiteral("sound") : QStringLiteral("silent")});
        std::optional<std::chrono::steady_clock::time_point> painted;
        std::optional<std::chrono::steady_clock::time_point> sounding;
        bool silent = false;
        while ((!painted || (withSound && !sounding && !silent)) && child.waitForReadyRead(12'000))
            while (child.canReadLine()) {
                const QByteArray line = child.readLine();
                if (line.startsWith("painted") && !painted)
                    painted = std::chrono::steady_clock::now();
                else if (line.startsWith("sounding") && !sounding)
                    sounding = std::chrono::steady_clock::now();
                else if (line.startsWith("silent"))
                    silent = true;
            }
        child.waitForFinished(12'000);
        if (!painted) {
            state.SkipWithError("the child never painted its window");
            break;
        }
        times.push_back(std::chrono::duration<double, std::milli>(*painted - start).count());
        if (sounding)
            soundTimes.push_back(
                std::chrono::duration<double, std::milli>(*sounding - start).count());
        state.SetIterationTime(std::chrono::duration<double>(*painted - start).count());
    }
    fs::remove_all(folder);
    bench::reportSpread(state, std::move(times), "ms");
    // To the status line naming the output, where one started.
    if (!soundTimes.empty())
        state.counters["sounding_median_ms"] = bench::median(soundTimes);
}
BENCHMARK(BM_StartToFirstPaint)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, argv[2], std::strcmp(argv[3], "sound") == 0);
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
