#pragma once

// The synthesizer's own JACK client: two audio outputs, "Tessaly Notes
// sound:left" and ":right", connected to the system's playback ports, each
// period rendered by the synthesizer's callback. Of its own rather than
// FluidSynth's, because a client whose server has gone must never be
// closed (libjack crashes in it): this one knows when its server went.

#include <atomic>
#include <functional>
#include <string>

struct _jack_client;
struct _jack_port;

namespace sound {

class JackOutput {
public:
    // Renders `frames` frames into the two zeroed buffers.
    using Render = std::function<void(int frames, float* left, float* right)>;

    JackOutput() = default;
    ~JackOutput();
    JackOutput(const JackOutput&) = delete;
    JackOutput& operator=(const JackOutput&) = delete;

    // Opens the client (never starting a server) and activates it; false
    // with `error` when no server runs or the ports cannot be made.
    bool open(Render render, std::string& error);
    // Stops the callbacks; a client whose server has gone is let go unclosed.
    void close();

    int sampleRate() const { return sampleRate_; }
    int periodFrames() const { return periodFrames_; }
    bool serverGone() const { return serverGone_.load(std::memory_order_acquire); }

private:
    static int process(unsigned frames, void* self);
    static void shutdown(void* self);

    _jack_client* client_ = nullptr;
    _jack_port* left_ = nullptr;
    _jack_port* right_ = nullptr;
    Render render_;
    int sampleRate_ = 0;
    int periodFrames_ = 0;
    std::atomic<bool> serverGone_{false};
};

} // namespace sound
