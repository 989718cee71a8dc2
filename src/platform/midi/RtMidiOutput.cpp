#include "platform/midi/RtMidiOutput.h"

#include "platform/midi/DriverSupport.h"
#include "platform/midi/MidiPortList.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <exception>
#include <optional>
#include <utility>

namespace platform::midi {

namespace {

// The program's output, as patchbays show it. JACK's client has a name of
// its own: "Tessaly Notes" is the program's input there already.
constexpr const char* AlsaClientName = "Tessaly Notes";
constexpr const char* JackClientName = "Tessaly Notes MIDI out";
constexpr const char* OwnPortName = "out";

// Whatever RtMidi reports, kept for the caller's log instead of being
// printed or thrown. RtMidi's output has no threads of its own: the
// callback runs inside the call that failed.
struct DriverReport {
    bool failed = false;
    std::string text;

    void clear()
    {
        failed = false;
        text.clear();
    }
};

void onDriverReport(RtMidiError::Type type, const std::string& text, void* userData)
{
    // RtMidi says only "warning" of a message it could not send.
    if (type == RtMidiError::DEBUG_WARNING)
        return;
    auto* report = static_cast<DriverReport*>(userData);
    report->failed = true;
    if (report->text.empty())
        report->text = text;
}

// `report` must outlive the result. Null without the sequencer.
std::unique_ptr<RtMidiOut> makeAlsaOutput(const char* clientName, DriverReport& report)
{
    if (!alsaSequencerPresent())
        return nullptr;
    try {
        auto output = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, clientName);
        // RtMidi falls back to another API when the one asked for is missing.
        if (output->getCurrentApi() != RtMidi::LINUX_ALSA)
            return nullptr;
        output->setErrorCallback(onDriverReport, &report);
        return output;
    } catch (const std::exception& error) {
        report.failed = true;
        report.text = error.what();
        return nullptr;
    }
}

// The place of the port `portName` (as RtMidi names it) in the list
// `output` sees now; none when it is not there.
std::optional<unsigned int> findPort(RtMidiOut& output, const DriverReport& report,
                                     const std::string& portName)
{
    const unsigned int count = output.getPortCount();
    for (unsigned int index = 0; index < count && !report.failed; ++index) {
        if (output.getPortName(index) == portName)
            return report.failed ? std::nullopt : std::optional(index);
    }
    return std::nullopt;
}

enum class Sent { Yes, No, PortGone };

// The program's ALSA client with its port "out", connected to one port.
class AlsaPort {
public:
    bool open(const std::string& portName, std::string& error)
    {
        portName_ = portName;
        output_ = makeAlsaOutput(AlsaClientName, report_);
        if (!output_) {
            error = report_.failed ? report_.text : "the ALSA sequencer is not there";
            return false;
        }
        try {
            // The list may have changed since it was read: the port is
            // found by its name, never by its old place.
            const std::optional<unsigned int> index = findPort(*output_, report_, portName_);
            if (!index) {
                error = report_.failed ? report_.text : "the ALSA port is gone";
                return false;
            }
            output_->openPort(*index, OwnPortName);
        } catch (const std::exception& thrown) {
            error = thrown.what();
            return false;
        }
        if (report_.failed) {
            error = report_.text;
            return false;
        }
        return true;
    }

    Sent send(std::span<const std::uint8_t> message)
    {
        report_.clear();
        // A message to a port that has gone would vanish without a word.
        std::optional<unsigned int> index = findPort(*output_, report_, portName_);
        if (!index && report_.failed) {
            // Another port came or went while the list was read.
            report_.clear();
            index = findPort(*output_, report_, portName_);
        }
        if (!index)
            return Sent::PortGone;
        report_.clear();
        output_->sendMessage(message.data(), message.size());
        return report_.failed ? Sent::No : Sent::Yes;
    }

private:
    // Declared first so that RtMidi's error callback outlives the output.
    DriverReport report_;
    std::string portName_;
    std::unique_ptr<RtMidiOut> output_;
};

// The program's JACK client with its MIDI output port "out", connected to
// one MIDI input. RtMidi's JACK output would hide its client, and with it
// whether the connection still stands. Messages go from the GUI thread to
// the process thread through a ring, each as its length and its bytes, and
// leave at the start of the next cycle in the order sent.
class JackPort {
public:
    JackPort() = default;
    ~JackPort()
    {
        if (client_ != nullptr) {
            // Closing a JACK client whose server has gone crashes inside
            // libjack (it unregisters the port through the dead
            // connection). Such a client is let go unclosed: its threads
            // have ended already.
            if (!serverGone_.load(std::memory_order_acquire)) {
                QuietJack quiet;
                // Returns when the callbacks will not run again.
                jack_client_close(client_);
            }
        }
        if (ring_ != nullptr)
            jack_ringbuffer_free(ring_);
    }
    JackPort(const JackPort&) = delete;
    JackPort& operator=(const JackPort&) = delete;

    // Connects to the MIDI input `destination` (its full name).
    bool open(const std::string& destination, std::string& error)
    {
        destination_ = destination;
        QuietJack quiet;
        jack_status_t status{};
        client_ = jack_client_open(JackClientName, JackNoStartServer, &status);
        if (client_ == nullptr) {
            error = "no JACK server is running";
            return false;
        }
        jack_on_shutdown(client_, &JackPort::onShutdown, &serverGone_);
        ring_ = jack_ringbuffer_create(RingSize);
        port_ =
            jack_port_register(client_, OwnPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (ring_ == nullptr || port_ == nullptr ||
            jack_set_process_callback(client_, &JackPort::process, this) != 0 ||
            jack_set_port_connect_callback(client_, &JackPort::connectionChanged, this) != 0 ||
            jack_activate(client_) != 0) {
            error = "JACK would not make the program's MIDI output";
            return false;
        }
        // Gone since the list was read.
        if (jack_port_by_name(client_, destination_.c_str()) == nullptr) {
            error = "the JACK port is gone";
            return false;
        }
        const int connected = jack_connect(client_, jack_port_name(port_), destination_.c_str());
        if (connected != 0 && connected != EEXIST) {
            error = "JACK would not connect to the port";
            return false;
        }
        return true;
    }

    Sent send(std::span<const std::uint8_t> message)
    {
        if (serverGone_.load(std::memory_order_acquire))
            return Sent::PortGone;
        // The graph is only asked once a connection of the port has
        // broken: read right after jack_connect it may not show the new
        // connection yet.
        if (broken_.load(std::memory_order_acquire)) {
            // A destination gone since is no connection (libjack would
            // complain of an unknown port).
            QuietJack quiet;
            if (jack_port_connected_to(port_, destination_.c_str()) == 0)
                return Sent::PortGone;
        }
        // A message is whole in the ring or not there at all.
        std::array<char, 1 + MaxMessage> record{};
        if (message.size() > MaxMessage)
            return Sent::No;
        record[0] = static_cast<char>(message.size());
        std::copy(message.begin(), message.end(), record.begin() + 1);
        const std::size_t size = 1 + message.size();
        if (jack_ringbuffer_write_space(ring_) < size)
            return Sent::No; // the process thread has fallen far behind
        jack_ringbuffer_write(ring_, record.data(), size);
        return Sent::Yes;
    }

private:
    static constexpr std::size_t MaxMessage = 3;
    // Hundreds of messages, far more than a cycle's worth of notes.
    static constexpr std::size_t RingSize = 4096;

    static void onShutdown(void* flag)
    {
        static_cast<std::atomic<bool>*>(flag)->store(true, std::memory_order_release);
    }

    // JACK's process thread.
    static int process(jack_nframes_t frames, void* self)
    {
        auto* port = static_cast<JackPort*>(self);
        void* buffer = jack_port_get_buffer(port->port_, frames);
        jack_midi_clear_buffer(buffer);
        jack_ringbuffer_t* ring = port->ring_;
        while (jack_ringbuffer_read_space(ring) >= 1) {
            unsigned char size = 0;
            jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&size), 1);
            if (jack_ringbuffer_read_space(ring) < 1u + size)
                break;
            // All at the start of the cycle, in order; a full port buffer
            // leaves the rest for the next cycle.
            jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, size);
            if (event == nullptr)
                break;
            jack_ringbuffer_read_advance(ring, 1);
            jack_ringbuffer_read(ring, reinterpret_cast<char*>(event), size);
        }
        return 0;
    }

    // JACK's notification thread, for every connection made or broken in
    // the graph; only this port's broken ones count.
    static void connectionChanged(jack_port_id_t a, jack_port_id_t b, int connect, void* self)
    {
        auto* port = static_cast<JackPort*>(self);
        if (connect != 0)
            return;
        if (jack_port_by_id(port->client_, a) == port->port_ ||
            jack_port_by_id(port->client_, b) == port->port_)
            port->broken_.store(true, std::memory_order_release);
    }

    std::string destination_;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    jack_ringbuffer_t* ring_ = nullptr;
    // Set on JACK's threads.
    std::atomic<bool> serverGone_{false};
    std::atomic<bool> broken_{false};
};

} // namespace

// The open output, of one driver or the other.
class RtMidiOutput::Port {
public:
    std::unique_ptr<AlsaPort> alsa;
    std::unique_ptr<JackPort> jack;

    Sent send(std::span<const std::uint8_t> message)
    {
        return alsa ? alsa->send(message) : jack->send(message);
    }
};

// One ALSA sequencer client kept for listing: a client made for each look
// would be announced to every program watching the sequencer. It has no
// ports; the sequencer answers its queries live.
class RtMidiOutput::AlsaLister {
public:
    void midiOutputs(std::vector<PortId>& ports)
    {
        if (!output_) {
            report_.clear();
            output_ = makeAlsaOutput(ListerClientName, report_);
            if (!output_)
                return;
        }
        try {
            const unsigned int count = output_->getPortCount();
            for (unsigned int i = 0; i < count && !report_.failed; ++i) {
                std::string name = output_->getPortName(i);
                if (!name.empty())
                    ports.push_back({PortApi::Alsa, std::move(name)});
            }
        } catch (const std::exception&) {
            report_.failed = true;
        }
        if (report_.failed)
            output_.reset(); // made again at the next look
    }

private:
    // Declared first so that RtMidi's error callback outlives the output.
    DriverReport report_;
    std::unique_ptr<RtMidiOut> output_;
};

RtMidiOutput::RtMidiOutput()
    : alsa_(std::make_unique<AlsaLister>()),
      jack_(std::make_unique<JackLister>(nullptr))
{
}

RtMidiOutput::~RtMidiOutput() = default;

std::vector<PortEntry> RtMidiOutput::ports()
{
    std::vector<PortId> found;
    alsa_->midiOutputs(found);
    jack_->midiPorts(JackPortIsInput, found);
    return makePortList(std::move(found));
}

std::vector<std::string> RtMidiOutput::outputPorts()
{
    std::vector<std::string> names;
    for (PortEntry& entry : ports())
        names.push_back(std::move(entry.productName));
    return names;
}

bool RtMidiOutput::open(const std::string& portName, std::string& error)
{
    close();
    const std::vector<PortEntry> list = ports();
    const auto entry = std::find_if(list.begin(), list.end(),
                                    [&](const PortEntry& e) { return e.productName == portName; });
    if (entry == list.end()) {
        error = "no MIDI output named \"" + portName + "\"";
        return false;
    }
    std::string why;
    auto port = std::make_unique<Port>();
    bool opened = false;
    if (entry->api == PortApi::Jack) {
        port->jack = std::make_unique<JackPort>();
        opened = port->jack->open(entry->portName, why);
    } else {
        port->alsa = std::make_unique<AlsaPort>();
        opened = port->alsa->open(entry->portName, why);
    }
    if (!opened) {
        error = "cannot open MIDI output \"" + portName + "\": " + why;
        return false;
    }
    port_ = std::move(port);
    openPort_ = portName;
    return true;
}

void RtMidiOutput::close()
{
    port_.reset();
    openPort_.clear();
}

bool RtMidiOutput::isOpen() const { return port_ != nullptr; }

std::string RtMidiOutput::openPort() const { return openPort_; }

bool RtMidiOutput::sendMessage(std::span<const std::uint8_t> message)
{
    switch (port_->send(message)) {
    case Sent::Yes:
        return true;
    case Sent::No:
        return false;
    case Sent::PortGone:
        close();
        return false;
    }
    return false;
}

} // namespace platform::midi
