#pragma once

// A JACK client with one MIDI input port, standing in for a digital piano
// or a synthesizer behind JACK: it keeps every message that reaches the
// port, in order. Whoever plays into it connects to portName().

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaly::integration {

class JackMidiReceiver {
public:
    // Throws std::runtime_error when the client or its port cannot be made.
    explicit JackMidiReceiver(const std::string& clientName);
    ~JackMidiReceiver();
    JackMidiReceiver(const JackMidiReceiver&) = delete;
    JackMidiReceiver& operator=(const JackMidiReceiver&) = delete;

    // "client:in", as JACK lists it.
    std::string portName() const;
    // The full names of the ports connected to this one, sorted; none once
    // the port is gone.
    std::vector<std::string> connections() const;

    // Every message received so far, in order.
    std::vector<std::vector<std::uint8_t>> messages();
    // For each of messages(), the process cycle it came in.
    std::vector<std::uint64_t> arrivalCycles();
    // False when fewer than `count` messages have come within `timeout`.
    bool waitForMessages(std::size_t count, std::chrono::milliseconds timeout);
    // Waits until the process callback has run `count` more times: what was
    // sent before has arrived by then.
    void waitCycles(std::uint64_t count);

    // Unregisters the port, as a device pulled out: JACK drops its
    // connections.
    void unplug();

private:
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* client_ = nullptr;
    // None once unplugged.
    std::atomic<jack_port_t*> port_{nullptr};
    std::atomic<std::uint64_t> cycles_{0};
    // The process thread writes [cycle][size][bytes], the test thread
    // reads.
    jack_ringbuffer_t* ring_ = nullptr;
    std::vector<std::vector<std::uint8_t>> received_;
    std::vector<std::uint64_t> arrivals_;
};

} // namespace tessaly::integration
