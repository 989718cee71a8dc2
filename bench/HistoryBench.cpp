// The practice history: what recording one answer costs the GUI thread (it
// only keeps it in memory), what writing a run's hundred answers costs at
// the run's end, in a database that already holds 100,000, and what
// drawing a weak-spot drill from such a history costs the Start click.

#include "Spread.h"
#include "app/HistoryBridge.h"
#include "history/History.h"
#include "platform/testing/Recorders.h"
#include "practice/RunSettings.h"
#include "shell/ErrorTexts.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace {

// Builds the n-th answer deterministically: answers are 1500 ms apart, the key cycles through 0 to
// 11, the question pitch runs from 60 to 83 and is answered with itself, every fifth answer is
// wrong (n = 0, 5, 10, …), and the response time runs from 400 to 1299 ms.
history::AnswerRow answer(std::int64_t n)
{
    history::AnswerRow r;
    r.whenMs = 1'773'000'000'000 + n * 1500;
    r.exercise = "notes-in-key";
    r.key = static_cast<std::int32_t>(n % 12);
    r.staff = "treble";
    r.questionPitches = {static_cast<int>(60 + n % 24)};
    r.answerPitches = r.questionPitches;
    r.outcome = n % 5 == 0 ? history::Outcome::Wrong : history::Outcome::Right;
    r.responseMs = static_cast<std::int32_t>(400 + n % 900);
    r.input = history::Input::Midi;
    r.port = "USB Keys MIDI 1";
    return r;
}

// Each call makes a folder with a random number in its name, so no run starts with an old
// database; the callers remove that whole folder afterwards.
std::filesystem::path freshFile(const char* name)
{
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tessaly-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    return folder / name;
}

void BM_RecordAnswer(benchmark::State& state)
{
    platform::testing::RecordingMessageBoxes messages;
    shell::HistoryNoticeBoxes notices{messages};
    const auto file = freshFile("history.sqlite");
    std::vector<double> samples;
    {
        // The store lives in an inner block so it is closed before its folder is removed below.
        history::HistoryStore store(file, notices, "2026-03-04");
        std::int64_t n = 0;
        for (auto _ : state) {
            const history::AnswerRow row = answer(n++);
            // Only record() is timed, the cost an answer adds on the GUI thread.
            const auto start = std::chrono::steady_clock::now();
            store.record(row);
            samples.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
            // Once 100 answers are waiting, they are flushed with the timing paused, so the
            // samples hold only in-memory recording.
            if (store.waiting() == 100) {
                state.PauseTiming();
                store.flush(); // at a run's end, not on the answer's path
                state.ResumeTiming();
            }
        }
    }
    bench::reportSpread(state, samples, "us");
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_RecordAnswer)->Iterations(20'000);

void BM_WriteARunOf100(benchmark::State& state)
{
    platform::testing::RecordingMessageBoxes messages;
    shell::HistoryNoticeBoxes notices{messages};
    const auto file = freshFile("history.sqlite");
    {
        history::HistoryStore store(file, notices, "2026-03-04");
        // Seeding 100,000 rows and flushing them once, untimed, gives the large database that each
        // timed write goes into.
        for (std::int64_t n = 0; n < 100'000; ++n)
            store.record(answer(n));
        store.flush();
        // Numbering carries on from 100,000, so each run's rows differ from the seeded ones.
        std::int64_t n = 100'000;
        std::vector<double> samples;
        for (auto _ : state) {
            // The hundred records are queued outside the timed span; only the flush that writes
            // them is measured.
            for (int i = 0; i < 100; ++i)
                store.record(answer(n++));
            const auto start = std::chrono::steady_clock::now();
            store.flush();
            samples.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        bench::reportSpread(state, samples, "ms");
    }
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_WriteARunOf100)->Iterations(50)->Unit(benchmark::kMillisecond);

// The worst case for a drill: all of 100,000 answers in the run's key and
// staff, and all of them within the 90 days it reads.
void BM_DrawADrill(benchmark::State& state)
{
    platform::testing::RecordingMessageBoxes messages;
    shell::HistoryNoticeBoxes notices{messages};
    const auto file = freshFile("history.sqlite");
    {
        history::HistoryStore store(file, notices, "2026-03-04");
        // Holds the newest answer's time, which is given to drawDrill.
        std::int64_t last = 0;
        for (std::int64_t n = 0; n < 100'000; ++n) {
            history::AnswerRow r = answer(n);
            // Forcing every row to key 0 (with staff already treble from answer()) puts the whole
            // history inside the drill's key and staff.
            r.key = 0;
            r.whenMs = 1'773'000'000'000 + n * 60'000; // one a minute: 69 days
            last = r.whenMs;
            store.record(r);
        }
        store.flush();
        practice::RunSettings run;
        run.kind = practice::ExerciseKind::WeakSpots;
        run.key = 0;
        run.clef = practice::ClefSetting::Treble;
        std::vector<std::int32_t> candidates;
        // The candidates are the pitches from 53 to 88 whose pitch class picks a set bit of the
        // mask.
        for (std::int32_t p = 53; p <= 88; ++p)
            if ((0xab5 >> (p % 12) & 1) != 0)
                candidates.push_back(p);
        std::vector<double> samples;
        // The seed goes up on each draw, so no two iterations draw the same drill.
        std::uint32_t seed = 1;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            // DoNotOptimize keeps the drill's result alive, so the draw cannot be optimised away.
            benchmark::DoNotOptimize(app::drawDrill(store, run, candidates, last, seed++));
            samples.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        bench::reportSpread(state, samples, "ms");
    }
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_DrawADrill)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

// Unlike the Qt benchmarks, this file makes no application object and uses the library's own main.
BENCHMARK_MAIN();
