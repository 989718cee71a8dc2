/*
 * A JACK client with one MIDI input port records every message that reaches it, so tests can check
 * what was played into it. The process callback runs on JACK's thread and writes each event into a
 * JACK ring buffer as a Header (cycle number and size) followed by the bytes, then counts the
 * cycle. The test thread drains that ring in messages() into received_ and arrivals_, which keep
 * everything read since construction. port_ is atomic so unplug() can take the port away from the
 * callback before unregistering it.
 */
#include "JackMidiReceiver.h"

#include <jack/midiport.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace tessaly::integration {

namespace {

// Each message costs sizeof(Header) plus its own bytes of this space.
constexpr std::size_t RingSize = 1 << 16;

} // namespace

JackMidiReceiver::JackMidiReceiver(const std::string& clientName)
{
    jack_status_t status{};
    // JackNoStartServer makes the open fail instead of starting a server when none runs.
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr)
        throw std::runtime_error("cannot open JACK client " + clientName);
    port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    ring_ = jack_ringbuffer_create(RingSize);
    // A throwing constructor gets no destructor call, so the client and ring are released here.
    if (port_.load() == nullptr || ring_ == nullptr ||
        jack_set_process_callback(client_, &JackMidiReceiver::process, this) != 0 ||
        jack_activate(client_) != 0) {
        jack_client_close(client_);
        if (ring_ != nullptr)
            jack_ringbuffer_free(ring_);
        throw std::runtime_error("cannot set up JACK MIDI input of " + clientName);
    }
}

JackMidiReceiver::~JackMidiReceiver()
{
    // Closing the client stops its process thread before the ring goes.
    jack_client_close(client_);
    jack_ringbuffer_free(ring_);
}

std::string JackMidiReceiver::portName() const
{
    // The name comes from JACK rather than the argument, because JACK may give the client another
    // name than the one asked for.
    return jack_get_client_name(client_) + std::string(":in");
}

std::vector<std::string> JackMidiReceiver::connections() const
{
    std::vector<std::string> list;
    jack_port_t* port = port_.load();
    if (port == nullptr)
        return list;
    const char** names = jack_port_get_connections(port);
    if (names == nullptr)
        return list;
    for (const char** name = names; *name != nullptr; ++name)
        list.emplace_back(*name);
    jack_free(static_cast<void*>(names));
    // Sorted so a test can compare the whole list with an expected one.
    std::sort(list.begin(), list.end());
    return list;
}

namespace {

struct Header {
    std::uint64_t cycle;
    std::uint32_t size;
};

} // namespace

std::vector<std::vector<std::uint8_t>> JackMidiReceiver::messages()
{
    Header header{};
    while (jack_ringbuffer_read_space(ring_) >= sizeof header) {
        // Peeked, not read: the callback writes header and bytes in two steps, so a header whose
        // bytes are not all there yet stays in the ring for a later call.
        jack_ringbuffer_peek(ring_, reinterpret_cast<char*>(&header), sizeof header);
        if (jack_ringbuffer_read_space(ring_) < sizeof header + header.size)
            break;
        jack_ringbuffer_read_advance(ring_, sizeof header);
        std::vector<std::uint8_t> message(header.size);
        jack_ringbuffer_read(ring_, reinterpret_cast<char*>(message.data()), header.size);
        received_.push_back(std::move(message));
        arrivals_.push_back(header.cycle);
    }
    return received_;
}

std::vector<std::uint64_t> JackMidiReceiver::arrivalCycles()
{
    messages();
    return arrivals_;
}

bool JackMidiReceiver::waitForMessages(std::size_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (messages().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void JackMidiReceiver::waitCycles(std::uint64_t count)
{
    // Counts cycles begun from now: with cycles_ at 100 and count 4, this returns once it reaches
    // 104.
    const std::uint64_t until = cycles_.load() + count;
    while (cycles_.load() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void JackMidiReceiver::unplug()
{
    // A cycle already running may still hold the old pointer; later cycles load null.
    jack_port_t* old = port_.exchange(nullptr);
    if (old == nullptr)
        return;
    // Two cycles begun after the exchange: the process thread has let go.
    waitCycles(2);
    jack_port_unregister(client_, old);
}

int JackMidiReceiver::process(jack_nframes_t frames, void* self)
{
    auto* receiver = static_cast<JackMidiReceiver*>(self);
    jack_port_t* port = receiver->port_.load();
    if (port != nullptr) {
        void* buffer = jack_port_get_buffer(port, frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event{};
            if (jack_midi_event_get(&event, buffer, i) != 0)
                continue;
            // All events of one cycle carry the same number, since cycles_ is raised only after
            // the loop.
            const Header header{receiver->cycles_.load(), static_cast<std::uint32_t>(event.size)};
            // A test never sends more than the ring holds; past that the
            // rest is dropped, and the test's count shows it.
            if (jack_ringbuffer_write_space(receiver->ring_) < sizeof header + header.size)
                break;
            jack_ringbuffer_write(receiver->ring_, reinterpret_cast<const char*>(&header),
                                  sizeof header);
            jack_ringbuffer_write(receiver->ring_, reinterpret_cast<const char*>(event.buffer),
                                  header.size);
        }
    }
    // Counted even with no port, so waitCycles in unplug still moves on.
    receiver->cycles_.fetch_add(1);
    return 0;
}

} // namespace tessaly::integration
