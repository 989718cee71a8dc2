#include "platform/midi/RtMidiService.h"

#include "platform/midi/DriverSupport.h"
#include "platform/midi/PortsNotice.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <span>
#include <utility>

namespace platform::midi {

namespace {

// The program's clients, as patchbays (aconnect -l, jack_lsp) show them:
// the program's own port is "<name given to midiInOpenVirtual>:in" and the
// keyboard the player chose is connected to "Tessaly Notes keyboard:in".
// Distinct client names, or JACK would tell two apart by "-01".
constexpr const char* KeyboardClientName = "Tessaly Notes keyboard";
constexpr const char* OwnPortName = "in";
// RtMidi's own queue stays unused: everything goes through the callback.
constexpr unsigned int RtMidiQueueSize = 16;

RtMidi::Api rtMidiApi(PortApi api)
{
    return api == PortApi::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

bool available(PortApi api)
{
    return api == PortApi::Alsa ? alsaSequencerPresent() : jackServerRunning();
}

// Once set as RtMidi's error callback, RtMidi reports here instead of
// printing and throwing, which it would otherwise do from its own threads.
struct DriverErrors {
    std::atomic<bool> failed{false};
};

void onDriverError(RtMidiError::Type type, const std::string& /*text*/, void* userData)
{
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        static_cast<DriverErrors*>(userData)->failed = true;
}

// `errors` must outlive the result.
std::unique_ptr<RtMidiIn> makeInput(PortApi api, const std::string& clientName,
                                    DriverErrors& errors)
{
    if (!available(api))
        return nullptr;
    QuietJack quiet;
    try {
        auto input = std::make_unique<RtMidiIn>(rtMidiApi(api), clientName, RtMidiQueueSize);
        // RtMidi falls back to another API when the one asked for is missing.
        if (input->getCurrentApi() != rtMidiApi(api))
            return nullptr;
        input->setErrorCallback(onDriverError, &errors);
        return input;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The ports `input` sees, by name.
void listPorts(PortApi api, RtMidiIn& input, const DriverErrors& errors, std::vector<PortId>& ports)
{
    try {
        const unsigned int count = input.getPortCount();
        for (unsigned int i = 0; i < count && !errors.failed; ++i) {
            std::string name = input.getPortName(i);
            if (!name.empty())
                ports.push_back({api, std::move(name)});
        }
    } catch (const std::exception&) {
    }
}

std::uint32_t rtMidiVersion()
{
    unsigned int major = 0;
    unsigned int minor = 0;
    if (std::sscanf(RtMidi::getVersion().c_str(), "%u.%u", &major, &minor) != 2)
        return 0;
    return ((major & 0xFF) << 8) | (minor & 0xFF);
}

void onInput(double /*deltaSeconds*/, std::vector<unsigned char>* message, void* userData)
{
    if (message != nullptr && !message->empty())
        static_cast<MidiInDevice*>(userData)->receive(
            std::span<const std::uint8_t>(message->data(), message->size()));
}

// One ALSA sequencer input through RtMidi, connected to one port. Destroying
// it stops RtMidi's thread for the port; that never happens inside RtMidi's
// callback, since the service is only called on the GUI thread.
class RtMidiPort final : public BasicMidiInService::Port {
public:
    RtMidiPort() = default;
    RtMidiPort(const RtMidiPort&) = delete;
    RtMidiPort& operator=(const RtMidiPort&) = delete;

    MMRESULT open(const PortEntry& entry, MidiInDevice& device)
    {
        input_ = makeInput(entry.api, KeyboardClientName, errors_);
        if (!input_)
            return MMSYSERR_NODRIVER;
        QuietJack quiet;
        try {
            // The port list may have changed since it was read: find the
            // port by its name, never by its old place.
            const unsigned int count = input_->getPortCount();
            unsigned int index = 0;
            while (index < count && input_->getPortName(index) != entry.portName)
                ++index;
            if (index == count || errors_.failed)
                return MMSYSERR_NODRIVER;
            // Sysex, clock and active sensing all go to the device; the
            // program's callback decides what it keeps.
            input_->ignoreTypes(false, false, false);
            input_->setCallback(onInput, &device);
            input_->openPort(index, OwnPortName);
            return errors_.failed ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
        } catch (const std::exception&) {
            return MMSYSERR_ERROR;
        }
    }

    // The program's own port "<clientName>:in", which other programs
    // connect to.
    MMRESULT openVirtual(const std::string& clientName, MidiInDevice& device)
    {
        input_ = makeInput(PortApi::Alsa, clientName, errors_);
        if (!input_)
            return MMSYSERR_NODRIVER;
        try {
            input_->ignoreTypes(false, false, false);
            input_->setCallback(onInput, &device);
            input_->openVirtualPort(OwnPortName);
            return errors_.failed ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
        } catch (const std::exception&) {
            return MMSYSERR_ERROR;
        }
    }

private:
    // Declared first so that RtMidi's error callback outlives the input.
    DriverErrors errors_;
    std::unique_ptr<RtMidiIn> input_;
};

// One JACK client of the program's own with one MIDI input port "in",
// connected to a keyboard's output or offered for other programs to
// connect to. RtMidi keeps its JACK client and port to itself, so through
// it a connection that JACK dropped could not be seen: a keyboard's port
// unregistered and registered again between two polls left the program
// listening to nothing. Here JACK tells the client when a connection of its
// port is made or broken; a broken one is told on at once (the notice), so
// that the caller opens the port again without waiting for its poll.
class JackInputPort final : public BasicMidiInService::Port {
public:
    // `serverGone`: the flag of the server the port is opened on; `notice`:
    // told when a connection of the port breaks.
    JackInputPort(ServerGone serverGone, std::shared_ptr<PortsNotice> notice)
        : serverGone_(std::move(serverGone)),
          notice_(std::move(notice))
    {
    }
    ~JackInputPort() override
    {
        if (client_ == nullptr)
            return;
        // Closing a JACK client whose server has gone crashes inside libjack
        // (it unregisters the port through the dead connection). Such a
        // client is let go unclosed: its threads have ended already, and a
        // few hundred bytes stay behind until the program ends. The server
        // is not looked for here: opening a client while a server dies can
        // hang inside libjack, and a program closing must never hang.
        if (gone())
            return;
        QuietJack quiet;
        // Returns when neither callback will run again.
        jack_client_close(client_);
    }
    JackInputPort(const JackInputPort&) = delete;
    JackInputPort& operator=(const JackInputPort&) = delete;

    // Opens the client `clientName` with its port, and connects the output
    // port `source` (full name) to it unless `source` is empty.
    MMRESULT open(const std::string& clientName, const std::string& source, MidiInDevice& device)
    {
        device_ = &device;
        source_ = source;
        QuietJack quiet;
        jack_status_t status{};
        client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
        if (client_ == nullptr)
            return MMSYSERR_NODRIVER;
        port_ =
            jack_port_register(client_, OwnPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (port_ == nullptr ||
            jack_set_process_callback(client_, &JackInputPort::process, this) != 0 ||
            jack_set_port_connect_callback(client_, &JackInputPort::connectionChanged, this) != 0 ||
            jack_activate(client_) != 0)
            return MMSYSERR_ERROR;
        if (source_.empty())
            return MMSYSERR_NOERROR;
        // Gone since the list was read.
        if (jack_port_by_name(client_, source_.c_str()) == nullptr)
            return MMSYSERR_NODRIVER;
        const int connected = jack_connect(client_, source_.c_str(), jack_port_name(port_));
        return connected == 0 || connected == EEXIST ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
    }

    // JACK drops a connection when either port goes, and a port registered
    // again under the same name comes back unconnected. A connection the
    // player removed in a patchbay counts as gone too: the program is
    // listening to that keyboard, so it connects it again. The graph is only
    // asked once a connection of the port has broken: read right after
    // jack_connect it may not show the new connection yet (a few times in a
    // hundred), and the port would be opened again for nothing.
    bool connected() override
    {
        if (source_.empty())
            return true;
        if (gone())
            return false;
        if (!broken_.load(std::memory_order_acquire))
            return true;
        // A look into the graph in shared memory. A source gone since the
        // list was read is no connection (libjack would complain of an
        // unknown port).
        QuietJack quiet;
        return jack_port_connected_to(port_, source_.c_str()) != 0;
    }

    bool sources(std::vector<std::string>& names) override
    {
        if (gone())
            return false;
        // Read again after a change, and for a moment after it: the graph
        // may show a change a cycle after JACK told of it.
        const auto now = std::chrono::steady_clock::now();
        const std::uint64_t changes = changes_.load(std::memory_order_acquire);
        if (changes != changesSeen_) {
            changesSeen_ = changes;
            readUntil_ = now + SettleTime;
        }
        if (!read_ || now < readUntil_) {
            read_ = true;
            sources_.clear();
            const char** connected = jack_port_get_connections(port_);
            if (connected != nullptr) {
                for (const char** name = connected; *name != nullptr; ++name)
                    sources_.emplace_back(*name);
                jack_free(static_cast<void*>(connected));
            }
        }
        names = sources_;
        return true;
    }

private:
    // Long enough for the graph to show a change at any usual period.
    static constexpr std::chrono::milliseconds SettleTime{250};

    bool gone() const { return serverGone_ && serverGone_->load(std::memory_order_acquire); }

    // JACK's process thread: each event is one whole message.
    static int process(jack_nframes_t frames, void* self)
    {
        auto* port = static_cast<JackInputPort*>(self);
        void* buffer = jack_port_get_buffer(port->port_, frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event{};
            if (jack_midi_event_get(&event, buffer, i) == 0 && event.size > 0)
                port->device_->receive(std::span<const std::uint8_t>(event.buffer, event.size));
        }
        return 0;
    }

    // JACK's notification thread, for every connection made or broken in
    // the graph; only this port's count.
    static void connectionChanged(jack_port_id_t a, jack_port_id_t b, int connect, void* self)
    {
        auto* port = static_cast<JackInputPort*>(self);
        if (jack_port_by_id(port->client_, a) != port->port_ &&
            jack_port_by_id(port->client_, b) != port->port_)
            return;
        port->changes_.fetch_add(1, std::memory_order_release);
        if (connect != 0 || port->source_.empty())
            return;
        port->broken_.store(true, std::memory_order_release);
        port->notice_->notify();
    }

    ServerGone serverGone_;
    std::shared_ptr<PortsNotice> notice_;
    std::string source_;
    MidiInDevice* device_ = nullptr;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    // Set on JACK's notification thread.
    std::atomic<bool> broken_{false};
    std::atomic<std::uint64_t> changes_{0};
    // The sources as last read; GUI thread.
    std::vector<std::string> sources_;
    bool read_ = false;
    std::uint64_t changesSeen_ = 0;
    std::chrono::steady_clock::time_point readUntil_;
};

} // namespace

// One ALSA sequencer client kept for listing: a client made for each poll
// would be announced to every program watching the sequencer, once a
// second. It has no ports; the sequencer answers its queries live.
class RtMidiService::AlsaLister {
public:
    void midiInputs(std::vector<PortId>& ports)
    {
        if (!input_) {
            if (!alsaSequencerPresent())
                return;
            errors_.failed = false;
            input_ = makeInput(PortApi::Alsa, ListerClientName, errors_);
            if (!input_)
                return;
        }
        listPorts(PortApi::Alsa, *input_, errors_, ports);
        if (errors_.failed)
            input_.reset(); // made again at the next poll
    }

private:
    // Declared first so that RtMidi's error callback outlives the input.
    DriverErrors errors_;
    std::unique_ptr<RtMidiIn> input_;
};

RtMidiService::RtMidiService(InputOptions options)
    : BasicMidiInService(std::move(options)),
      notice_(std::make_shared<PortsNotice>()),
      alsa_(std::make_unique<AlsaLister>()),
      jack_(std::make_unique<JackLister>(notice_))
{
}

RtMidiService::~RtMidiService() = default;

std::uint32_t RtMidiService::midiInGetNumDevs()
{
    std::vector<PortId> found;
    alsa_->midiInputs(found);
    jack_->midiPorts(JackPortIsOutput, found);
    ports_ = makePortList(std::move(found));
    listed_ = true;
    return static_cast<std::uint32_t>(ports_.size());
}

MMRESULT RtMidiService::midiInGetDevCaps(std::uint32_t deviceId, MIDIINCAPS& caps)
{
    const std::vector<PortEntry>& list = ports();
    if (deviceId >= list.size())
        return MMSYSERR_BADDEVICEID;
    caps = MIDIINCAPS{0xFFFF, 0xFFFF, rtMidiVersion(), list[deviceId].productName, 0};
    return MMSYSERR_NOERROR;
}

MMRESULT RtMidiService::deviceKey(std::uint32_t deviceId, std::string& key)
{
    const std::vector<PortEntry>& list = ports();
    if (deviceId >= list.size())
        return MMSYSERR_BADDEVICEID;
    const PortEntry& entry = list[deviceId];
    key = (entry.api == PortApi::Alsa ? "alsa:" : "jack:") + entry.portName;
    return MMSYSERR_NOERROR;
}

MMRESULT RtMidiService::openPort(std::uint32_t deviceId, MidiInDevice& device,
                                 std::unique_ptr<Port>& port)
{
    const std::vector<PortEntry>& list = ports();
    if (deviceId >= list.size())
        return MMSYSERR_BADDEVICEID;
    const PortEntry& entry = list[deviceId];
    if (entry.api == PortApi::Jack) {
        ServerGone serverGone = jack_->serverGone();
        if (!serverGone)
            return MMSYSERR_NODRIVER;
        auto opened = std::make_unique<JackInputPort>(std::move(serverGone), notice_);
        if (const MMRESULT result = opened->open(KeyboardClientName, entry.portName, device);
            result != MMSYSERR_NOERROR)
            return result;
        port = std::move(opened);
        return MMSYSERR_NOERROR;
    }
    auto opened = std::make_unique<RtMidiPort>();
    if (const MMRESULT result = opened->open(entry, device); result != MMSYSERR_NOERROR)
        return result;
    port = std::move(opened);
    return MMSYSERR_NOERROR;
}

std::unique_ptr<PortsWatch> RtMidiService::watchPorts(std::function<void()> onChange)
{
    return notice_->watch(std::move(onChange));
}

bool jackServerRunningQuietly() { return jackServerRunning(); }

std::vector<std::string> RtMidiService::virtualPortDrivers()
{
    virtualApis_.clear();
    std::vector<std::string> names;
    for (const PortApi api : {PortApi::Alsa, PortApi::Jack}) {
        if (api == PortApi::Alsa ? alsaSequencerPresent() : jack_->connected()) {
            virtualApis_.push_back(api);
            names.emplace_back(api == PortApi::Alsa ? "ALSA" : "JACK");
        }
    }
    return names;
}

MMRESULT RtMidiService::openVirtualPort(std::uint32_t driver, const std::string& portName,
                                        MidiInDevice& device, std::unique_ptr<Port>& port)
{
    if (driver >= virtualApis_.size())
        return MMSYSERR_BADDEVICEID;
    if (virtualApis_[driver] == PortApi::Jack) {
        ServerGone serverGone = jack_->serverGone();
        if (!serverGone)
            return MMSYSERR_NODRIVER;
        auto opened = std::make_unique<JackInputPort>(std::move(serverGone), notice_);
        if (const MMRESULT result = opened->open(portName, {}, device); result != MMSYSERR_NOERROR)
            return result;
        port = std::move(opened);
        return MMSYSERR_NOERROR;
    }
    auto opened = std::make_unique<RtMidiPort>();
    if (const MMRESULT result = opened->openVirtual(portName, device); result != MMSYSERR_NOERROR)
        return result;
    port = std::move(opened);
    return MMSYSERR_NOERROR;
}

const std::vector<PortEntry>& RtMidiService::ports()
{
    if (!listed_)
        midiInGetNumDevs();
    return ports_;
}

} // namespace platform::midi
