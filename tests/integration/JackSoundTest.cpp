// The program's sound behind a running JACK server: the synthesizer started
// with the JACK output, a key of the computer keyboard pressed in a run,
// and a JACK client of the test's own recording the program's audio ports.
// Skipped when no server runs.

#include "JackTest.h"
#include "ShippedSprites.h"
#include "app/SoundPlayer.h"
#include "app/SoundSystem.h"
#include "engine/PracticeRun.h"
#include "gfx/Image32.h"
#include "platform/midi/RtMidiService.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/Recorders.h"
#include "sound/SoundFonts.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using app::SoundStatus;

// A JACK client with one audio input: the loudest sample since the last look,
// and how many cycles have passed.
class JackAudioRecorder {
public:
    JackAudioRecorder()
    {
        jack_status_t status{};
        client_ = jack_client_open("tessaly-audio-recorder", JackNoStartServer, &status);
        if (client_ == nullptr)
            throw std::runtime_error("no JACK client");
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &JackAudioRecorder::process, this);
        if (port_ == nullptr || jack_activate(client_) != 0)
            throw std::runtime_error("no JACK port");
    }
    ~JackAudioRecorder()
    {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    bool connectFrom(const std::string& source)
    {
        return jack_connect(client_, source.c_str(), jack_port_name(port_)) == 0;
    }
    // Waits `count` cycles, then the loudest sample they brought.
    float loudestOver(std::uint64_t count)
    {
        peak_.store(0.0F);
        const std::uint64_t until = cycles_.load() + count;
        for (int i = 0; i < 5000 && cycles_.load() < until; ++i)
            std::this_thread::sleep_for(1ms);
        return peak_.load();
    }

private:
    static int process(jack_nframes_t frames, void* data)
    {
        auto* self = static_cast<JackAudioRecorder*>(data);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->port_, frames));
        float loudest = 0.0F;
        for (jack_nframes_t i = 0; i < frames; ++i)
            loudest = std::max(loudest, std::abs(in[i]));
        float before = self->peak_.load();
        while (loudest > before && !self->peak_.compare_exchange_weak(before, loudest)) {
        }
        self->cycles_.fetch_add(1);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::atomic<float> peak_{0.0F};
    std::atomic<std::uint64_t> cycles_{0};
};

using JackSound = tessaly::integration::JackTest;

TEST_F(JackSound, AComputerKeyIsHeardOnTheProgramsAudioPortsAndNothingElse)
{
    std::vector<std::string> folders;
    for (const auto& f : sound::standardSoundFontFolders())
        folders.push_back(f.string());
    std::atomic<int> told{0};
    app::SoundSystem system(
        folders, [] { return std::vector<std::string>{"jack"}; }, [&] { ++told; });
    system.start("", "");
    ASSERT_TRUE(runUntil([&] { return system.status().state != SoundStatus::State::Starting; }));
    const SoundStatus status = system.status();
    ASSERT_EQ(status.state, SoundStatus::State::Playing) << status.detail;
    EXPECT_EQ(status.output.driver, "jack");

    platform::testing::FakeClock clock;
    gfx::Image32 image;
    notation::Staff staff{image, testsupport::shippedSprites(), clock, 2, 2};
    platform::testing::RecordingMessageBoxes messages;
    engine::PracticeRun run(staff, messages);
    app::SoundPlayer player(run, [] { return std::int64_t{0}; });
    player.setSynthesizer(&system.synth());
    player.setChoice(app::SoundChoice{});

    JackAudioRecorder recorder;
    ASSERT_TRUE(recorder.connectFrom("Tessaly Notes sound:left"));
    EXPECT_LT(recorder.loudestOver(20), 1e-5F) << "silence before any key";

    run.prepareRun(practice::RunSettings{.kind = practice::ExerciseKind::NotesInC});
    run.start(clock.now());
    run.pressComputerKey(69);
    EXPECT_GT(recorder.loudestOver(10), 0.01F) << "the key's note";
    run.releaseComputerKey(69);
    // Let go, the note dies away within a few seconds.
    bool quiet = false;
    for (int i = 0; i < 100 && !quiet; ++i)
        quiet = recorder.loudestOver(5) < 1e-4F;
    EXPECT_TRUE(quiet);

    // A MIDI keyboard makes its own sound: not played through by default.
    run.pressKey(72);
    EXPECT_LT(recorder.loudestOver(10), 1e-4F);
    run.releaseKey(72);
    run.abandonRun();
}

} // namespace

namespace {

// A JACK server of the test's own, by name, so that stopping it leaves the
// one the other tests use alone. Clients of this process open on it while
// it is the default (JACK_DEFAULT_SERVER).
class OwnJackServer {
public:
    static constexpr const char* Name = "tessaly-sound-test";

    OwnJackServer() { setenv("JACK_DEFAULT_SERVER", Name, 1); }
    ~OwnJackServer()
    {
        stop();
        unsetenv("JACK_DEFAULT_SERVER");
    }
    bool start()
    {
        pid_ = fork();
        if (pid_ == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execlp("jackd", "jackd", "-n", Name, "-r", "-d", "dummy", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            if (platform::midi::jackServerRunningQuietly())
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

TEST_F(JackSound, ASoundServerThatStopsIsSaidAndPlaysAgainWhenItIsBack)
{
    OwnJackServer server;
    ASSERT_TRUE(server.start());
    std::vector<std::string> folders;
    for (const auto& f : sound::standardSoundFontFolders())
        folders.push_back(f.string());
    app::SoundSystem system(
        folders, [] { return std::vector<std::string>{"jack"}; }, [] {});
    system.start("", "jack");
    ASSERT_TRUE(runUntil([&] { return system.status().state != SoundStatus::State::Starting; }));
    ASSERT_EQ(system.status().state, SoundStatus::State::Playing) << system.status().detail;

    // The server goes: the output renders nothing more, which is noticed
    // and said; starting it again fails while the server is away, and
    // nothing crashes in letting the dead client go.
    server.stop();
    std::int64_t ms = 0;
    const auto watchUntil = [&](SoundStatus::State state) {
        for (int i = 0; i < 300 && system.status().state != state; ++i) {
            ms += 100;
            system.watch(ms);
            std::this_thread::sleep_for(100ms);
        }
        return system.status().state == state;
    };
    ASSERT_TRUE(watchUntil(SoundStatus::State::Stopped));
    ms += app::SoundSystem::RetryMs;
    system.watch(ms);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(system.status().state, SoundStatus::State::Stopped);

    // Back: the next try plays again.
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(watchUntil(SoundStatus::State::Playing)) << system.status().detail;
    system.stop();
}

} // namespace
