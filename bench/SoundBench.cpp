// The sound: what a note-on costs the GUI thread while the synthesizer
// renders on a thread of its own, how many frames pass from a key press to
// the first sound leaving the synthesizer, and what loading each of the
// installed General MIDI soundfonts costs in memory and time.

#include "app/SoundChoice.h"
#include "app/SoundPlayer.h"
#include "sound/SoundFonts.h"
#include "sound/Synthesizer.h"

#include "SessionSetup.h"
#include "Spread.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using sound::Channel;
using sound::Synthesizer;

// Below -100 dBFS.
constexpr float Silent = 1e-5F;

fs::path shippedFont()
{
    const auto font = sound::findSoundFont(sound::standardSoundFontFolders());
    return font ? *font : fs::path();
}

bool loadShipped(Synthesizer& synth, benchmark::State& state)
{
    std::string error;
    const fs::path font = shippedFont();
    if (font.empty() || !synth.loadSoundFont(font, error)) {
        state.SkipWithError(("no soundfont: " + error).c_str());
        return false;
    }
    return true;
}

// Renders buffers of the output's size on a thread of its own, as the
// audio driver would, until stopped.
class RenderThread {
public:
    explicit RenderThread(Synthesizer& synth)
        : thread_([this, &synth] {
              std::vector<float> left(Synthesizer::PeriodFrames);
              std::vector<float> right(left.size());
              while (!stop_.load(std::memory_order_relaxed))
                  synth.render(left.data(), right.data(), Synthesizer::PeriodFrames);
          })
    {
    }
    ~RenderThread()
    {
        stop_ = true;
        thread_.join();
    }
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Times `timed(pitch)` once an iteration and then runs `after(pitch)`
// untimed, walking the keys C3 to C6, a key every 0.2 ms or so (the queue
// is emptied in between, as it is for a player); reports the spread in µs.
template <class Timed, class After> void timeKeys(benchmark::State& state, Timed timed, After after)
{
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(state.max_iterations));
    int pitch = 48;
    for (auto _ : state) {
        const auto start = Clock::now();
        timed(pitch);
        const auto end = Clock::now();
        times.push_back(microseconds(end - start));
        after(pitch);
        pitch = pitch == 84 ? 48 : pitch + 1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    bench::reportSpread(state, std::move(times), "us");
}

// The synthesizer's own note-on, as the GUI thread calls it, while another
// thread renders.
void BM_NoteOnWhileRendering(benchmark::State& state)
{
    Synthesizer synth;
    if (!loadShipped(synth, state))
        return;
    RenderThread renderer(synth);
    timeKeys(
        state, [&](int pitch) { synth.noteOn(Channel::Played, pitch, 90); },
        [&](int pitch) { synth.noteOff(Channel::Played, pitch); });
}
BENCHMARK(BM_NoteOnWhileRendering)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// A computer-keyboard key pressed and released on a running session whose
// sound player plays into the synthesizer: the keyboard state, the judge,
// the score, the history's listener and the sound together, as the GUI
// thread spends them.
void BM_KeyPressWithSound(benchmark::State& state)
{
    Synthesizer synth;
    if (!loadShipped(synth, state))
        return;
    RenderThread renderer(synth);
    bench::SessionSetup setup;
    app::SoundPlayer player(setup.session, [] { return std::int64_t{0}; });
    player.setSynthesizer(&synth);
    app::SoundChoice choice;
    choice.on = true;
    player.setChoice(choice);
    bench::fillStaff(setup, 1);
    timeKeys(
        state,
        [&](int pitch) {
            setup.session.pressComputerKey(static_cast<std::uint8_t>(pitch));
            setup.session.releaseComputerKey(static_cast<std::uint8_t>(pitch));
        },
        [](int) {});
}
BENCHMARK(BM_KeyPressWithSound)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// From a note-on to the first sample above -100 dBFS, counted in frames
// from the start of the first buffer rendered after it, for every key of
// a piano, with the shipped soundfont's piano. The output's queue adds its
// own buffers on top (Synthesizer::Periods), the wait for the next buffer
// one more at most. Where a soundfont's sample begins with silence of its
// own, that silence counts too: the label names the slowest key.
void BM_KeyToFirstSound(benchmark::State& state)
{
    Synthesizer synth;
    if (!loadShipped(synth, state))
        return;
    std::vector<float> left(Synthesizer::PeriodFrames);
    std::vector<float> right(left.size());
    auto renderBuffer = [&] { synth.render(left.data(), right.data(), Synthesizer::PeriodFrames); };
    auto silence = [&] {
        synth.allNotesOff();
        // The reverb's tail dies away.
        for (int i = 0; i < 2000; ++i)
            renderBuffer();
    };
    std::vector<double> frames;
    int slowestKey = 0;
    int slowestFrames = -1;
    for (auto _ : state) {
        frames.clear();
        for (int pitch = 21; pitch <= 108; ++pitch) {
            silence();
            synth.noteOn(Channel::Played, pitch, 90);
            int first = -1;
            for (int buffer = 0; buffer < 40 && first < 0; ++buffer) {
                renderBuffer();
                for (int i = 0; i < Synthesizer::PeriodFrames && first < 0; ++i)
                    if (std::fabs(left[static_cast<std::size_t>(i)]) > Silent ||
                        std::fabs(right[static_cast<std::size_t>(i)]) > Silent)
                        first = buffer * Synthesizer::PeriodFrames + i;
            }
            if (first < 0) {
                state.SkipWithError(("key " + std::to_string(pitch) + " made no sound").c_str());
                return;
            }
            if (first > slowestFrames) {
                slowestFrames = first;
                slowestKey = pitch;
            }
            frames.push_back(first);
            synth.noteOff(Channel::Played, pitch);
        }
    }
    state.counters["keys_over_one_buffer"] = static_cast<double>(std::count_if(
        frames.begin(), frames.end(), [](double f) { return f > Synthesizer::PeriodFrames; }));
    state.SetLabel("slowest key " + std::to_string(slowestKey));
    bench::reportSpread(state, frames, "frames");
}
BENCHMARK(BM_KeyToFirstSound)->Iterations(1)->Unit(benchmark::kMillisecond);

// Resident memory in KiB, from /proc/self/statm.
long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct LoadCost {
    double ms = 0;
    double residentMiB = 0;
};

// Loads `file` into a new synthesizer and writes what it cost, as
// "<ms> <MiB>", on standard output: the child's side of measureLoad.
int loadAndReport(const fs::path& file)
{
    Synthesizer synth;
    const long before = residentKiB();
    const auto start = Clock::now();
    std::string error;
    if (!synth.loadSoundFont(file, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%f %f\n", ms, static_cast<double>(residentKiB() - before) / 1024.0);
    return 0;
}

// Loads `file` in a fresh copy of this program (`bench_sound --load
// <file>`), so that what the loads before left in the heap counts for
// nothing: the time to load and the resident memory it added. (Not a fork:
// the OpenMP threads FluidSynth loads with do not survive one.)
bool measureLoad(const fs::path& file, LoadCost& cost)
{
    const std::string command =
        fs::read_symlink("/proc/self/exe").string() + " --load '" + file.string() + "'";
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr)
        return false;
    const bool read = std::fscanf(child, "%lf %lf", &cost.ms, &cost.residentMiB) == 2;
    return pclose(child) == 0 && read;
}

// The distributions' General MIDI soundfonts, each where Debian puts it;
// those not installed are skipped.
const std::vector<fs::path>& fontsToLoad()
{
    static const std::vector<fs::path> fonts{
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3",
        "/usr/share/sounds/sf3/MuseScore_General.sf3",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    };
    return fonts;
}

void BM_LoadSoundFont(benchmark::State& state)
{
    const fs::path font = fontsToLoad()[static_cast<std::size_t>(state.range(0))];
    std::error_code error;
    const fs::path real = fs::canonical(font, error);
    if (error) {
        state.SkipWithError((font.string() + " is not installed").c_str());
        return;
    }
    // MuseScore_General.sf3 is the Lite one unless the full one is installed.
    for (std::int64_t before = 0; before < state.range(0); ++before) {
        const fs::path earlier =
            fs::weakly_canonical(fontsToLoad()[static_cast<std::size_t>(before)], error);
        if (earlier == real) {
            state.SkipWithError(
                (font.string() + " is " + real.string() + ", loaded above").c_str());
            return;
        }
    }
    state.SetLabel(real.filename().string() + ", " +
                   std::to_string(fs::file_size(real) / (1024 * 1024)) + " MiB on disk");
    std::vector<double> times;
    std::vector<double> memory;
    for (auto _ : state) {
        LoadCost cost;
        if (!measureLoad(real, cost)) {
            state.SkipWithError(("could not load " + real.string()).c_str());
            return;
        }
        times.push_back(cost.ms);
        memory.push_back(cost.residentMiB);
        state.SetIterationTime(cost.ms / 1000.0);
    }
    state.counters["load_ms"] = bench::median(times);
    state.counters["resident_MiB"] = bench::median(memory);
}
BENCHMARK(BM_LoadSoundFont)
    ->DenseRange(0, 3)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0)
        return loadAndReport(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
