// The exercise session: one timer tick with a full run loaded (the tick
// plus composing the staff picture, as the window does), preparing each
// exercise kind (100 questions, or a scale run of two octaves), and the
// process's memory over a thousand prepared-and-reset runs.

#include "SessionSetup.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

using bench::SessionSetup;

void BM_TickAndCompose(benchmark::State& state)
{
    SessionSetup b;
    gfx::Bitmap32 picture;
    // The benchmark's argument is the exercise kind, cast to the session's kind enum; the
    // registered ones are 0, 3 and 5.
    const auto kind = static_cast<std::uint8_t>(state.range(0));
    const auto prepare = [&] { bench::fillStaff(b, kind); };
    prepare();
    for (auto _ : state) {
        b.session.advance();
        b.image.compose(picture);
        // A run that reaches its end is reset and refilled with timing paused, so every timed tick
        // works on a full staff and the refill stays out of the figure.
        if (b.session.finished()) {
            state.PauseTiming();
            b.session.resetRun();
            prepare();
            state.ResumeTiming();
        }
    }
    // The image's layer count after the last tick, reported beside the time.
    state.counters["layers"] = b.image.layerCount();
}
BENCHMARK(BM_TickAndCompose)->Arg(0)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_PrepareRun(benchmark::State& state)
{
    SessionSetup b;
    const auto kind = static_cast<std::uint8_t>(state.range(0));
    // Only prepareRun is timed, on the same session each iteration, with no reset in between.
    for (auto _ : state)
        b.session.prepareRun(
            practice::RunSettings{.kind = static_cast<practice::ExerciseKind>(kind),
                                  .key = 2,
                                  .clef = practice::ClefSetting::Both,
                                  .intervalFilter = bench::allKinds(15),
                                  .chordFilter = bench::allKinds(14),
                                  .progression = 5,
                                  .scaleVariant = 2});
}
BENCHMARK(BM_PrepareRun)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

long residentKb()
{
    // Reads the VmRSS line; std::stol skips the spaces after the label and stops at the unit,
    // giving kB. Gives -1 when no such line is found or the file cannot be opened.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void BM_ThousandRunsMemory(benchmark::State& state)
{
    for (auto _ : state) {
        SessionSetup b;
        long afterFirst = 0;
        for (int run = 0; run < 1000; ++run) {
            // The key cycles through 0..11 and the clef through its first three values, so
            // successive runs differ.
            b.session.prepareRun(
                practice::RunSettings{.kind = practice::ExerciseKind::NotesInKey,
                                      .key = run % 12,
                                      .clef = static_cast<practice::ClefSetting>(run % 3)});
            b.session.start(0);
            for (int t = 0; t < 20; ++t)
                b.session.advance();
            b.session.abandonRun();
            // The first run's reading is the baseline: its difference from the reading after run
            // 1000 shows what the prepare, start and abandon cycle leaves behind.
            if (run == 0)
                afterFirst = residentKb();
        }
        state.counters["rss_after_run_1_kb"] = static_cast<double>(afterFirst);
        state.counters["rss_after_run_1000_kb"] = static_cast<double>(residentKb());
        state.counters["layers"] = b.image.layerCount();
    }
}
// One iteration holds all thousand runs; the counters, not the time, are the result.
BENCHMARK(BM_ThousandRunsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
