#pragma once

// The synthesizer made ready off the GUI thread, and kept playing: the
// soundfont found or chosen, the output started (the one chosen, else
// PulseAudio (PipeWire's too), ALSA, then JACK), and what stands in the
// way told. An output that stops on its own (the sound server went away)
// is noticed and started again until it plays.
//
// Threads: the calls on the GUI thread; the starting runs on a thread of
// its own, one at a time, and tells `onChanged` from there when it is done.

#include "sound/Synthesizer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace app {

struct SoundStatus {
    enum class State : std::uint8_t {
        Off,          // sound turned off
        Starting,     // loading the soundfont, starting the output
        Playing,      // the output plays
        NoSoundFont,  // none chosen and none installed
        BadSoundFont, // the one found or chosen cannot be read
        NoOutput,     // no output would start
        Stopped,      // the output stopped on its own; starting it again
    };
    State state = State::Off;
    std::string soundFont;      // the file in use or refused
    bool chosenMissing = false; // the player's own font was not there: the distribution's plays
    sound::OutputInfo output;   // while playing
    std::string detail;         // what the driver or FluidSynth said, for a tooltip or log
};

class SoundSystem {
public:
    // The outputs that may be tried now, in the order tried when none is
    // chosen; asked on the starting thread at each start (JACK only while a
    // server runs). None: the synthesizer only renders into memory, as in
    // the window's tests.
    using Drivers = std::function<std::vector<std::string>()>;
    // `fontFolders`: where soundfonts are looked for when none is chosen
    // (the distributions' folders, or a test's).
    SoundSystem(std::vector<std::string> fontFolders, Drivers drivers,
                std::function<void()> onChanged);
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    sound::Synthesizer& synth() { return synth_; }

    // Starts again with the player's soundfont (empty: the distribution's)
    // and output (empty: each in turn); returns at once.
    void start(const std::string& soundFont, const std::string& output);
    // Stops the output and says Off.
    void stop();
    SoundStatus status() const;

    // An output that renders nothing for this long has stopped.
    static constexpr std::int64_t StallMs = 1500;
    // How often an output that will not start is tried again.
    static constexpr std::int64_t RetryMs = 5000;

    // Now and then (about every second), on the GUI thread: an output that
    // has rendered nothing for StallMs has stopped, and is started again;
    // an output that would not start is tried again every RetryMs.
    void watch(std::int64_t nowMs);

private:
    void join();
    void setStatus(SoundStatus status);
    void launch(bool retrying);
    void run(const std::string& soundFont, const std::string& output, bool afterStop);

    sound::Synthesizer synth_;
    std::vector<std::string> fontFolders_;
    Drivers drivers_;
    std::function<void()> onChanged_;
    mutable std::mutex mutex_;
    SoundStatus status_;
    std::thread starter_;
    std::string fontAsked_;
    std::string outputAsked_;
    std::atomic<bool> starting_{false};
    bool wanted_ = false;
    std::uint64_t lastFrames_ = 0;
    std::int64_t lastProgressMs_ = -1; // when the frames last grew; -1: not yet looked
    std::int64_t lastTryMs_ = 0;
};

} // namespace app
