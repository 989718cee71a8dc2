// The real main window with the MIDI monitor open while a Loopback keyboard
// sends 15,000 messages a second for five seconds (controller sweeps,
// pressure, pitch bend, clock and active sensing, as a busy device or a
// sequencer would), with a run going on: every question asked is answered on
// the same keyboard, in the middle of the flood. Reports how long the event
// loop stayed away (the gaps between two turns of a 1 ms timer, each as long
// as a key press or a repaint would have waited: the longest, the 99th
// percentile, how many were over 50 ms, and the processor time the GUI
// thread had in the longest), the single event that took the GUI thread the
// most processor time and what it was, how many of the answers were judged,
// and what the monitor showed and skipped. Argument: whether "Show clock and
// active sensing" is ticked.

#include "platform/midi/LoopbackMidiService.h"
#include "platform/qt/QtNotifyTarget.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/Recorders.h"
#include "shell/MainWindow.h"
#include "shell/MidiMonitor.h"
#include "shell/MidiPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "Spread.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Processor time the calling thread has used, in milliseconds.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
using Steady = std::chrono::steady_clock;

// The application, timing every event it delivers while asked to: the
// longest one, and what it was, says which part of the window a long turn
// was spent in.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!timing || depth_ > 0)
            return QApplication::notify(receiver, event);
        ++depth_;
        const double cpuBefore = threadCpuMs();
        const Steady::time_point before = Steady::now();
        const QEvent::Type type = event->type();
        QString kind = QLatin1String(receiver->metaObject()->className());
        if (receiver->parent() != nullptr)
            kind += QStringLiteral(" of ") + receiver->parent()->metaObject()->className();
        else if (!receiver->objectName().isEmpty())
            kind += QStringLiteral(" ") + receiver->objectName();
        const bool result = QApplication::notify(receiver, event);
        const double cpu = threadCpuMs() - cpuBefore;
        --depth_;
        if (cpu > longestCpuMs) {
            longestCpuMs = cpu;
            longestMs = std::chrono::duration<double, std::milli>(Steady::now() - before).count();
            longest = QStringLiteral("%1 to %2").arg(static_cast<int>(type)).arg(kind);
        }
        return result;
    }

    bool timing = false;
    double longestCpuMs = 0;
    double longestMs = 0;
    QString longest; // "<event type> to <receiver's class>"

private:
    int depth_ = 0;
};

TimingApplication* application = nullptr;

constexpr double MessagesPerSecond = 15'000;
constexpr auto FloodTime = std::chrono::seconds(5);

// One round of the flood: ten messages a device sends when its wheels and
// pedals move while a sequencer's clock runs.
void appendRound(std::vector<std::uint8_t>& bytes, int n)
{
    const auto v = static_cast<std::uint8_t>(n % 128);
    const std::array<std::uint8_t, 19> round{0xB0, 0x01, v,    0xF8, 0xD0, v,    0xE0,
                                             0x00, v,    0xB0, 0x0B, v,    0xF8, 0xFE,
                                             0xA0, 0x30, v,    0xF8, 0xF8};
    bytes.insert(bytes.end(), round.begin(), round.end());
}
constexpr int MessagesPerRound = 10;

// The pitch of the note being asked, or -1.
int askedPitch(const engine::PracticeRun& sheet)
{
    int pitch = -1;
    for (int v = 1; v <= 2 && sheet.askedQuestion() >= 1; ++v) {
        const auto& item = sheet.slot(v, sheet.askedQuestion());
        if (item.onScreen && item.note())
            pitch = item.note()->getPitch();
    }
    return pitch;
}

void BM_FloodWithTheMonitorOpen(benchmark::State& state)
{
    const bool realTimeShown = state.range(0) != 0;
    const fs::path folder = fs::temp_directory_path() / "tessaly-monitor-flood-bench";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(fs::path(TESSALY_DATA_DIR) / "keyresources.dat", folder / "keyresources.dat");
        platform::testing::FakeClock clock;
        platform::midi::LoopbackMidiService midi({{"Loopback Keys"}});
        platform::qt::QtNotifyTargets targets;
        platform::testing::RecordingMessageBoxes messages, startupMessages;
        std::unique_ptr<shell::MainWindow> window = shell::createMainWindow(
            {clock, midi, targets, &messages, folder, [](const std::string&) { return true; }},
            startupMessages);
        if (!window) {
            state.SkipWithError("the main window could not be made");
            break;
        }
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            state.SkipWithError("the main window was not shown");
            break;
        }
        engine::PracticeRun& sheet = *window->objects().run;
        app::MidiFeed& midiFeed = *window->objects().midiFeed;
        midi::MidiInput& input = window->objects().midiPorts->deviceInput();
        QTest::mouseClick(window->controls().midiPanel->monitor, Qt::LeftButton);
        shell::MidiMonitor& monitor = *window->midiMonitor();
        monitor.realTime->setChecked(realTimeShown);
        int overflows = 0;
        input.setOnOverflow([&](midi::MidiInput& sender) {
            ++overflows;
            midiFeed.overflowed(sender);
        });
        QTest::mouseClick(window->controls().startButton, Qt::LeftButton);
        state.ResumeTiming();

        // The flood is fed from the GUI thread, as the service wants, by a
        // timer that sends what the rate asks for since the start: a turn
        // held up is made good at once, as a device's buffer would be.
        std::vector<double> gaps;
        gaps.reserve(8192);
        // The longest gap, and the processor time the GUI thread spent in
        // it: on a machine shared with other work the two differ by the time
        // the thread waited for a core.
        double longest = 0;
        double longestCpu = 0;
        double lastCpu = threadCpuMs();
        int drains = 0;
        double longestDrain = 0;
        input.setOnMidiInput([&](midi::MidiInput& sender) {
            const Steady::time_point begin = Steady::now();
            midiFeed.take(sender);
            ++drains;
            longestDrain =
                std::max(longestDrain,
                         std::chrono::duration<double, std::milli>(Steady::now() - begin).count());
        });
        std::uint64_t roundsSent = 0;
        int answered = 0;
        int lastAnswered = -1;
        int releasePitch = -1;
        const Steady::time_point start = Steady::now();
        Steady::time_point lastTurn = start;
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        feed.setObjectName(QStringLiteral("the flood's feed"));
        feed.setInterval(1);
        QObject::connect(&feed, &QTimer::timeout, [&] {
            const Steady::time_point now = Steady::now();
            const double cpu = threadCpuMs();
            const double gap = std::chrono::duration<double, std::milli>(now - lastTurn).count();
            gaps.push_back(gap);
            if (gap > longest) {
                longest = gap;
                longestCpu = cpu - lastCpu;
            }
            lastTurn = now;
            lastCpu = cpu;
            const auto due =
                static_cast<std::uint64_t>(std::chrono::duration<double>(now - start).count() *
                                           MessagesPerSecond / MessagesPerRound);
            std::vector<std::uint8_t> bytes;
            if (releasePitch >= 0) {
                bytes.insert(bytes.end(), {0x80, static_cast<std::uint8_t>(releasePitch), 0});
                releasePitch = -1;
            }
            const std::uint64_t half = roundsSent + (due > roundsSent ? (due - roundsSent) / 2 : 0);
            for (; roundsSent < half; ++roundsSent)
                appendRound(bytes, static_cast<int>(roundsSent));
            // A new question is answered right in the middle of the flood.
            const int asked = sheet.askedQuestion();
            const int pitch = askedPitch(sheet);
            if (asked > 0 && asked != lastAnswered && pitch >= 0) {
                bytes.insert(bytes.end(), {0x90, static_cast<std::uint8_t>(pitch), 80});
                releasePitch = pitch;
                lastAnswered = asked;
                ++answered;
            }
            for (; roundsSent < due; ++roundsSent)
                appendRound(bytes, static_cast<int>(roundsSent));
            if (!bytes.empty())
                midi.send(0, std::move(bytes));
        });
        application->longestCpuMs = 0;
        application->timing = true;
        feed.start();
        QEventLoop loop;
        QTimer::singleShot(FloodTime, &loop, &QEventLoop::quit);
        loop.exec();
        feed.stop();
        application->timing = false;
        const double seconds = std::chrono::duration<double>(Steady::now() - start).count();

        state.PauseTiming();
        midi.flush(0);
        QTest::qWait(100);
        int judged = 0;
        int right = 0;
        for (int q = 1; q <= lastAnswered; ++q) {
            const practice::Verdict verdict = sheet.verdictOf(q);
            judged += verdict != practice::Verdict::None ? 1 : 0;
            right += verdict == practice::Verdict::Right ? 1 : 0;
        }
        monitor.showWaiting();
        std::vector<double> sorted = gaps;
        bench::reportSpread(state, std::move(sorted), "turn_ms");
        state.counters["max_turn_cpu_ms"] = longestCpu;
        state.counters["turns_over_50ms"] = static_cast<double>(
            std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 50; }));
        state.counters["longest_event_cpu_ms"] = application->longestCpuMs;
        state.counters["longest_event_ms"] = application->longestMs;
        state.SetLabel("longest event: " + application->longest.toStdString());
        state.counters["longest_drain_ms"] = longestDrain;
        state.counters["drains"] = drains;
        state.counters["messages_per_s"] =
            static_cast<double>(roundsSent * MessagesPerRound) / seconds;
        state.counters["recorded"] =
            static_cast<double>(window->objects().midiPorts->messageCount());
        state.counters["overflows"] = overflows;
        state.counters["answered"] = answered;
        state.counters["judged"] = judged;
        state.counters["right"] = right;
        state.counters["still_running"] = sheet.running() ? 1 : 0;
        state.counters["lines_shown"] = monitor.lines->document()->blockCount();
        state.counters["skipped"] = static_cast<double>(monitor.skippedCount());
        window->runTimer().setEnabled(false);
        window.reset();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloodWithTheMonitorOpen)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    application = &app;
    return bench::runBenchmarks(argc, argv);
}
