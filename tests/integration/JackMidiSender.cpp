/*
 * Plays MIDI into JACK from a test. The test thread queues each message in the ring as a 32-bit
 * size followed by its bytes, and the process callback moves whole messages into the output port's
 * buffer on each cycle. The port pointer is atomic so unplug can take it away while cycles run: it
 * waits for two more cycles before unregistering the old port. The connect callback wakes
 * waitUntilConnected through the mutex and condition variable.
 */
#include "JackMidiSender.h"

#include <jack/midiport.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace tessaly::integration {

namespace {

// 65536 bytes of queue; each message takes 4 bytes of size plus its own length.
constexpr std::size_t RingSize = 1 << 16;

void silent(const char*) {}

} // namespace

bool JackMidiSender::serverRunning()
{
    // Without a server libjack explains at length why it cannot connect.
    jack_set_error_function(silent);
    jack_set_info_function(silent);
    jack_status_t status{};
    // JackNoStartServer makes the open fail instead of launching a server, so a missing server
    // reads as false.
    jack_client_t* client = jack_client_open("tessaly-check", JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    jack_client_close(client);
    return true;
}

JackMidiSender::JackMidiSender(const std::string& clientName)
{
    jack_status_t status{};
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr)
        throw std::runtime_error("cannot open JACK client " + clientName);
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ring_ = jack_ringbuffer_create(RingSize);
    // Any failed step undoes the client and the ring, so a thrown constructor leaves nothing open.
    if (port_.load() == nullptr || ring_ == nullptr ||
        jack_set_process_callback(client_, &JackMidiSender::process, this) != 0 ||
        jack_set_port_connect_callback(client_, &JackMidiSender::connectionChanged, this) != 0 ||
        jack_activate(client_) != 0) {
        jack_client_close(client_);
        if (ring_ != nullptr)
            jack_ringbuffer_free(ring_);
        throw std::runtime_error("cannot set up JACK MIDI output of " + clientName);
    }
}

JackMidiSender::~JackMidiSender()
{
    // Closing the client stops its process thread before the ring goes.
    jack_client_close(client_);
    jack_ringbuffer_free(ring_);
}

std::string JackMidiSender::portName() const { return jack_port_name(port_); }

bool JackMidiSender::connected() const
{
    jack_port_t* port = port_.load();
    return port != nullptr && jack_port_connected(port) > 0;
}

namespace {

// Takes a list libjack made.
std::vector<std::string> sortedNames(const char** names)
{
    std::vector<std::string> list;
    if (names == nullptr)
        return list;
    // libjack's list ends with a null entry and is freed with jack_free only after every name is
    // copied.
    for (const char** name = names; *name != nullptr; ++name)
        list.emplace_back(*name);
    jack_free(static_cast<void*>(names));
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

std::vector<std::string> JackMidiSender::connections() const
{
    return sortedNames(jack_port_get_connections(port_));
}

std::vector<std::string> JackMidiSender::inputPorts(const std::string& pattern) const
{
    return sortedNames(
        jack_get_ports(client_, pattern.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput));
}

void JackMidiSender::replug(std::chrono::milliseconds gap)
{
    unplug();
    std::this_thread::sleep_for(gap);
    plug();
}

void JackMidiSender::unplug()
{
    // After the exchange no new cycle can load the old port; only a cycle already running may
    // still hold it.
    jack_port_t* old = port_.exchange(nullptr);
    if (old == nullptr)
        return;
    // Two cycles begun after the exchange: the process thread has let go.
    const std::uint64_t seen = cycles_.load();
    // With seen at 40 this waits for 42: process counts before loading port_, and cycles run one
    // after another, so the cycle counted 40 has returned by then.
    while (cycles_.load() < seen + 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    jack_port_unregister(client_, old);
}

void JackMidiSender::plug()
{
    // A port already there is kept, so plug after plug registers nothing twice.
    if (port_.load() != nullptr)
        return;
    jack_port_t* again =
        jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (again == nullptr)
        throw std::runtime_error("JACK sender: cannot register the port again");
    port_ = again;
}

int JackMidiSender::connectTo(const std::string& destination)
{
    const char** names =
        jack_get_ports(client_, destination.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (names == nullptr)
        return 0;
    // Counts only the matches jack_connect accepted; none matching gives 0.
    int connected = 0;
    for (const char** name = names; *name != nullptr; ++name)
        if (jack_connect(client_, jack_port_name(port_), *name) == 0)
            ++connected;
    jack_free(static_cast<void*>(names));
    return connected;
}

bool JackMidiSender::waitUntilConnected(std::chrono::milliseconds timeout)
{
    // Woken by JACK's notice of a connection; the short slices cover a
    // notice that comes before the graph shows the connection.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // connected() is checked under the mutex that connectionChanged takes before notifying, so a
    // notice cannot fall between the check and the wait.
    std::unique_lock lock(mutex_);
    while (!connected()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        connectionsChanged_.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}

void JackMidiSender::send(std::span<const std::uint8_t> message)
{
    const auto size = static_cast<std::uint32_t>(message.size());
    // A 3-byte note-on needs 7 free bytes; a full queue throws instead of sending part of a
    // message.
    if (jack_ringbuffer_write_space(ring_) < sizeof size + size)
        throw std::runtime_error("JACK sender: too much waiting to be sent");
    // Size first: the reader takes a message only when all of it is there.
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(message.data()), size);
}

void JackMidiSender::sendPaced(const std::vector<std::vector<std::uint8_t>>& messages,
                               std::chrono::milliseconds interval)
{
    for (const auto& message : messages) {
        send(message);
        std::this_thread::sleep_for(interval);
    }
}

int JackMidiSender::process(jack_nframes_t frames, void* self)
{
    auto* sender = static_cast<JackMidiSender*>(self);
    // Counted before port_ is read, which the wait in unplug depends on.
    sender->cycles_.fetch_add(1);
    jack_port_t* port = sender->port_.load();
    // While unplugged, queued messages stay in the ring until a port is back.
    if (port == nullptr)
        return 0;
    void* buffer = jack_port_get_buffer(port, frames);
    // The output buffer has to start empty each cycle, or earlier events would be sent again.
    jack_midi_clear_buffer(buffer);
    std::uint32_t size = 0;
    while (jack_ringbuffer_read_space(sender->ring_) >= sizeof size) {
        // Peeked, not read: the size stays in the ring until the whole message fits both the ring
        // and the port buffer.
        jack_ringbuffer_peek(sender->ring_, reinterpret_cast<char*>(&size), sizeof size);
        if (jack_ringbuffer_read_space(sender->ring_) < sizeof size + size)
            break;
        // All at the start of the cycle, in order; a full port buffer leaves
        // the rest for the next cycle.
        jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, size);
        if (event == nullptr)
            break;
        // The size header is dropped only once the event is reserved, so a message left for the
        // next cycle is still whole.
        jack_ringbuffer_read_advance(sender->ring_, sizeof size);
        jack_ringbuffer_read(sender->ring_, reinterpret_cast<char*>(event), size);
    }
    return 0;
}

void JackMidiSender::connectionChanged(jack_port_id_t, jack_port_id_t, int, void* self)
{
    auto* sender = static_cast<JackMidiSender*>(self);
    {
        // Taking the lock once orders this notice after any waiter's check.
        std::lock_guard lock(sender->mutex_);
    }
    sender->connectionsChanged_.notify_all();
}

} // namespace tessaly::integration
