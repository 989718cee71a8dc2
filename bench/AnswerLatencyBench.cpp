// From a note-on handed to the Loopback keyboard to the right mark being on
// the composed staff picture: the device's thread, the callback, the ring,
// the Qt notification, the MIDI feed, the judging and one compose. Reported
// as the median and the 99th percentile, in microseconds. The same for a
// click on the piano picture.

#include "app/MidiFeed.h"
#include "app/MidiPorts.h"
#include "app/ScoreKeeper.h"
#include "engine/PracticeRun.h"
#include "engine/testing/RunProbe.h"
#include "platform/midi/LoopbackMidiService.h"
#include "platform/qt/QtNotifyTarget.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/Recorders.h"
#include "resources/SpritePack.h"
#include "shell/PianoPicture.h"

#include <QCoreApplication>

#include "Spread.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A C major scale run (question 1 is C4) on an in-memory staff, with a
// keyboard behind the Loopback service, in a score folder of its own.
struct ScaleRun {
    explicit ScaleRun(const char* name)
        : folder(std::filesystem::temp_directory_path() / name)
    {
        std::filesystem::create_directories(folder);
        scores = std::make_unique<app::ScoreKeeper>(folder);
        scores->setPercentShown(
            [this](std::int32_t percent) { progress.setText(std::to_string(percent) + "%"); });
        session = std::make_unique<engine::PracticeRun>(staff, messages);
        session->addListener(*scores);
        ports = std::make_unique<app::MidiPorts>(keyboard, targets);
        feed = std::make_unique<app::MidiFeed>(*ports, *session);
        session->prepareRun(practice::RunSettings{.kind = practice::ExerciseKind::MajorScales,
                                                  .key = 0,
                                                  .clef = practice::ClefSetting::Treble,
                                                  .scaleVariant = 1});
        session->enterFirstQuestion();
    }
    ~ScaleRun()
    {
        feed.reset();
        ports.reset();
        session.reset();
        scores.reset();
        std::filesystem::remove_all(folder);
    }
    ScaleRun(const ScaleRun&) = delete;
    ScaleRun& operator=(const ScaleRun&) = delete;

    static const resources::SpritePack& pack()
    {
        static const resources::SpritePack sprites(TESSALY_DATA_DIR);
        return sprites;
    }

    std::filesystem::path folder;
    platform::testing::FakeClock clock;
    gfx::Image32 image;
    notation::Staff staff{image, pack().imgVorlanta, clock, 2, 2};
    platform::testing::RecordingTextLabel progress;
    platform::testing::RecordingMessageBoxes messages;
    platform::midi::LoopbackMidiService keyboard{{{"Keys"}}};
    platform::qt::QtNotifyTargets targets;
    std::unique_ptr<app::ScoreKeeper> scores;
    std::unique_ptr<engine::PracticeRun> session;
    std::unique_ptr<app::MidiPorts> ports;
    std::unique_ptr<app::MidiFeed> feed;
};

void BM_NoteOnToRightMark(benchmark::State& state)
{
    ScaleRun run("tessaly-answer-bench");
    engine::PracticeRun& session = *run.session;
    std::vector<double> latencies;
    gfx::Bitmap32 picture;
    for (auto _ : state) {
        const auto start = Clock::now();
        run.keyboard.send(0, {0x90, 60, 100});
        while (session.pointerMarkOf(1).spriteIndex != engine::RightSprite)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        run.image.compose(picture);
        latencies.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());

        // Ask question 1 again, without a release, for the next round.
        state.PauseTiming();
        engine::RunProbe::keys(session).releaseAll();
        engine::RunProbe::answered(session) = false;
        engine::RunProbe::verdict(session, 1) = practice::Verdict::None;
        session.setPointerMark(1, engine::PointerSprite);
        state.ResumeTiming();
    }
    bench::reportSpread(state, std::move(latencies), "us");
}
BENCHMARK(BM_NoteOnToRightMark)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// From the mouse button's release on the piano picture (its key pressed
// before) to the right mark on the composed staff: the piano's judging,
// answerItem and one compose, all on the GUI thread.
void BM_PianoReleaseToRightMark(benchmark::State& state)
{
    ScaleRun run("tessaly-piano-bench");
    engine::PracticeRun& session = *run.session;
    gfx::Image32 pianoImage;
    shell::PianoPicture piano(pianoImage, ScaleRun::pack().imgVorlanta);

    // Middle of the C key in the second octave, on the white part.
    constexpr int X = 150;
    constexpr int Y = 60;
    std::vector<double> latencies;
    gfx::Bitmap32 picture;
    for (auto _ : state) {
        state.PauseTiming();
        piano.press(session, X, Y);
        state.ResumeTiming();

        const auto start = Clock::now();
        piano.release(session, X, Y);
        run.image.compose(picture);
        const auto end = Clock::now();
        if (session.pointerMarkOf(1).spriteIndex != engine::RightSprite) {
            state.SkipWithError("the release did not mark question 1 right");
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(end - start).count());

        // Ask question 1 again for the next round.
        state.PauseTiming();
        engine::RunProbe::asked(session) = 1;
        engine::RunProbe::lastAnswered(session) = 0;
        engine::RunProbe::answered(session) = false;
        engine::RunProbe::verdict(session, 1) = practice::Verdict::None;
        session.setPointerMark(1, engine::PointerSprite);
        state.ResumeTiming();
    }
    bench::reportSpread(state, std::move(latencies), "us");
}
BENCHMARK(BM_PianoReleaseToRightMark)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
