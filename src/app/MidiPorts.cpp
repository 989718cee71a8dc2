#include "app/MidiPorts.h"

#include "app/PracticeChoice.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace app {

namespace pm = platform::midi;

namespace {

// ALSA's loop of the kernel is no keyboard: it is opened only when chosen.
bool isKeyboard(const std::string& port) { return !port.starts_with("Midi Through"); }

// Retrying a port that would not open (another program holds it) costs a
// driver client; once every few polls is enough.
constexpr int PollsBetweenRetries = 5;

} // namespace

namespace {
constexpr std::string_view MidiInputKey = "MidiInput";
// No value holds a line break.
constexpr std::string_view Missing = "\n";
} // namespace

MidiChoice readMidiChoice(const platform::IniFile& file)
{
    const std::string value = file.ReadString(SettingsSection, MidiInputKey, Missing);
    if (value == Missing)
        return MidiChoice::automatic();
    if (value.empty())
        return MidiChoice::none();
    return MidiChoice::named(value);
}

void writeMidiChoice(platform::IniFile& file, const MidiChoice& choice)
{
    switch (choice.kind) {
    case MidiChoice::Kind::Automatic:
        return;
    case MidiChoice::Kind::None:
        file.WriteString(SettingsSection, MidiInputKey, "");
        return;
    case MidiChoice::Kind::Port:
        file.WriteString(SettingsSection, MidiInputKey, choice.port);
        return;
    }
}

MidiMonitorLine describeMidiEvent(const midi::MidiEvent& event)
{
    MidiMonitorLine line;
    line.timeMs = event.timeStamp;
    const std::uint8_t status = event.statusByte;
    const int d1 = event.dataByte1 & 0x7F;
    const int d2 = event.dataByte2 & 0x7F;
    line.status = status;
    if (status < 0x80) {
        line.kind = MidiMessageKind::DataWithoutStatus;
        return line;
    }
    if (status >= 0xF0) {
        line.kind = MidiMessageKind::System;
        line.realTime = status >= 0xF8;
        if (status == 0xF0)
            line.value = static_cast<int>(event.sysexByteCount);
        else if (status == 0xF2)
            line.value = d1 | d2 << 7;
        else if (status == 0xF3)
            line.value = d1;
        return line;
    }
    line.channel = (status & 0x0F) + 1;
    switch (status & 0xF0) {
    case 0x80:
        line.kind = MidiMessageKind::NoteOff;
        line.note = d1;
        line.velocity = d2;
        break;
    case 0x90:
        // A note-on of velocity 0 is how most keyboards release a key.
        line.kind = d2 == 0 ? MidiMessageKind::NoteOff : MidiMessageKind::NoteOn;
        line.note = d1;
        line.velocity = d2;
        break;
    case 0xA0:
        line.kind = MidiMessageKind::KeyPressure;
        line.note = d1;
        line.value = d2;
        break;
    case 0xB0:
        line.kind = MidiMessageKind::ControlChange;
        line.controller = d1;
        line.value = d2;
        break;
    case 0xC0:
        line.kind = MidiMessageKind::ProgramChange;
        line.value = d1 + 1;
        break;
    case 0xD0:
        line.kind = MidiMessageKind::ChannelPressure;
        line.value = d1;
        break;
    default:
        line.kind = MidiMessageKind::PitchBend;
        line.value = (d1 | d2 << 7) - 8192;
        break;
    }
    return line;
}

MidiPorts::MidiPorts(pm::MidiInService& service, platform::NotifyTargetFactory& targets)
    : service_(service),
      targets_(targets),
      device_(service, targets)
{
    wire(device_);
    listDevices();
    followVirtualPorts();
    settle(true, true);
    noticeTarget_ = targets_.create([this](std::uint32_t) { followNotice(); });
    watch_ = service_.watchPorts([this] {
        // The driver's thread: one notice on its way is enough, since the
        // look it brings reads everything again.
        if (!noticePending_.exchange(true, std::memory_order_acq_rel))
            noticeTarget_->post(0);
    });
}

MidiPorts::~MidiPorts()
{
    watch_.reset();
    // No notification may reach an owner that is going.
    device_.setOnMidiInput(nullptr);
    device_.setOnOverflow(nullptr);
    for (VirtualInput& v : virtual_) {
        v.input->setOnMidiInput(nullptr);
        v.input->setOnOverflow(nullptr);
    }
}

void MidiPorts::setHandlers(Handler onInput, Handler onOverflow)
{
    onInput_ = std::move(onInput);
    onOverflow_ = std::move(onOverflow);
    wire(device_);
    for (VirtualInput& v : virtual_)
        wire(*v.input);
}

void MidiPorts::wire(midi::MidiInput& input)
{
    input.setOnMidiInput(onInput_);
    input.setOnOverflow(onOverflow_);
}

bool MidiPorts::poll() { return look(true); }

void MidiPorts::followNotice()
{
    // Cleared first: a notice coming during the look brings another.
    noticePending_.store(false, std::memory_order_release);
    if (look(false) && onChanged_)
        onChanged_();
}

bool MidiPorts::look(bool polled)
{
    const std::vector<std::string> portsBefore = ports_;
    const MidiStatus statusBefore = status_;
    const std::string statusPortBefore = statusPort_;
    const std::vector<std::string> virtualBefore = virtualPorts();
    listDevices();
    followVirtualPorts();
    const bool listChanged = ports_ != portsBefore;
    settle(listChanged, polled);
    return listChanged || status_ != statusBefore || statusPort_ != statusPortBefore ||
           virtualPorts() != virtualBefore;
}

void MidiPorts::choose(MidiChoice choice)
{
    choice_ = std::move(choice);
    // A port chosen again is tried again at once.
    failed_.clear();
    awaited_.clear();
    settle(true, true);
}

std::vector<std::string> MidiPorts::virtualPorts() const
{
    std::vector<std::string> drivers;
    for (const VirtualInput& v : virtual_)
        drivers.push_back(v.driver);
    return drivers;
}

void MidiPorts::listDevices()
{
    try {
        device_.refreshDevices();
        ports_.clear();
        for (std::uint32_t i = 0; i < device_.deviceCount(); ++i) {
            pm::MIDIINCAPS caps;
            if (service_.midiInGetDevCaps(i, caps) == pm::MMSYSERR_NOERROR)
                ports_.push_back(caps.szPname);
        }
    } catch (const std::exception&) {
        // A driver that fails to list lists nothing; the run goes on.
        ports_.clear();
    }
}

void MidiPorts::followVirtualPorts()
{
    drivers_ = service_.virtualPortDrivers();
    // A driver gone (the JACK server stopped): its port goes with it.
    std::erase_if(virtual_, [this](const VirtualInput& v) {
        if (std::find(drivers_.begin(), drivers_.end(), v.driver) != drivers_.end())
            return false;
        v.input->setOnMidiInput(nullptr);
        v.input->setOnOverflow(nullptr);
        try {
            v.input->stopInput();
            v.input->closeDevice();
        } catch (const std::exception&) {
        }
        return true;
    });
    for (std::uint32_t d = 0; d < drivers_.size(); ++d) {
        const bool open = std::any_of(virtual_.begin(), virtual_.end(), [&](const VirtualInput& v) {
            return v.driver == drivers_[d];
        });
        if (open)
            continue;
        auto input = std::make_unique<midi::MidiInput>(service_, targets_);
        try {
            input->setVirtualPort(d, VirtualPortName);
            input->openDevice();
            if (input->state() != midi::MidiInputState::Open)
                continue; // tried again at the next poll
            input->startInput();
        } catch (const std::exception&) {
            continue;
        }
        wire(*input);
        virtual_.push_back({drivers_[d], std::move(input), sinceCreated()});
    }
}

std::string MidiPorts::wanted() const
{
    const auto listed = [this](const std::string& name) {
        return std::find(ports_.begin(), ports_.end(), name) != ports_.end();
    };
    switch (choice_.kind) {
    case MidiChoice::Kind::None:
        return {};
    case MidiChoice::Kind::Port:
        return listed(choice_.port) ? choice_.port : std::string();
    case MidiChoice::Kind::Automatic: {
        // A program playing into the program's own port (a keyboard on the
        // screen, a sequencer) is heard there; opened as the keyboard too,
        // every note would come twice.
        const std::vector<std::string> heard = playingIntoOwnPort();
        const auto usable = [&](const std::string& name) {
            return !name.empty() && listed(name) &&
                   std::find(heard.begin(), heard.end(), name) == heard.end();
        };
        if (awaited_ != failed_ && usable(awaited_))
            return awaited_;
        if (usable(open_))
            return open_;
        if (usable(lastOpen_))
            return lastOpen_;
        for (const std::string& port : ports_)
            if (isKeyboard(port) && usable(port))
                return port;
        return {};
    }
    }
    return {};
}

std::vector<std::string> MidiPorts::playingIntoOwnPort() const
{
    std::vector<std::string> all;
    for (const VirtualInput& v : virtual_) {
        std::vector<std::string> sources;
        if (v.input->deviceSources(sources))
            all.insert(all.end(), sources.begin(), sources.end());
    }
    return all;
}

void MidiPorts::settle(bool listChanged, bool polled)
{
    const std::string want = wanted();
    // Gone from the list, or no longer the one wanted; or still listed but
    // no longer reaching us: a port pulled out and plugged back between two
    // polls comes back unconnected, and only opening it again connects it.
    if (!open_.empty() && (open_ != want || !device_.deviceConnected())) {
        // A program whose port was taken for a keyboard in the moment
        // before it connected to the program's own port is no keyboard to
        // wait for.
        const std::vector<std::string> heard = playingIntoOwnPort();
        const bool playsIntoOwnPort = choice_.kind == MidiChoice::Kind::Automatic &&
                                      std::find(heard.begin(), heard.end(), open_) != heard.end();
        // With nothing chosen, the first keyboard that went away is taken
        // back from whichever stands in for it.
        if (choice_.kind == MidiChoice::Kind::Automatic && awaited_.empty() && !playsIntoOwnPort &&
            std::find(ports_.begin(), ports_.end(), open_) == ports_.end())
            awaited_ = open_;
        closeDevice();
        if (playsIntoOwnPort)
            lastOpen_.clear();
    }
    // Notices come in bursts, some of them of the program's own doing:
    // only the polls pace the retries.
    if (listChanged || (polled && ++pollsSinceFailure_ >= PollsBetweenRetries))
        failed_.clear();
    if (open_.empty() && !want.empty() && want != failed_)
        openDevice(want);
    updateStatus();
}

void MidiPorts::closeDevice()
{
    try {
        device_.stopInput();
    } catch (const std::exception&) {
        // A device that went away fails every call; it is closed all the same.
    }
    try {
        device_.closeDevice();
    } catch (const std::exception&) {
    }
    lastOpen_ = open_;
    open_.clear();
    if (onDeviceClosed_)
        onDeviceClosed_();
}

void MidiPorts::openDevice(const std::string& name)
{
    try {
        device_.setProductName(name);
        device_.openDevice();
        if (device_.state() == midi::MidiInputState::Open) {
            device_.startInput();
            deviceStartedMs_ = sinceCreated();
            open_ = name;
            if (name == awaited_)
                awaited_.clear();
            errorText_.clear();
            return;
        }
        errorText_ = device_.deviceErrorText(device_.Error());
    } catch (const std::exception& error) {
        errorText_ = error.what();
        if (device_.state() == midi::MidiInputState::Open) {
            try {
                device_.closeDevice();
            } catch (const std::exception&) {
            }
        }
    }
    failed_ = name;
    pollsSinceFailure_ = 0;
}

void MidiPorts::updateStatus()
{
    if (!open_.empty()) {
        status_ = MidiStatus::Connected;
        statusPort_ = open_;
    } else if (choice_.kind == MidiChoice::Kind::None) {
        status_ = MidiStatus::NotListening;
        statusPort_.clear();
    } else if (!failed_.empty()) {
        status_ = MidiStatus::Failed;
        statusPort_ = failed_;
    } else if (choice_.kind == MidiChoice::Kind::Port) {
        status_ = MidiStatus::Disconnected;
        statusPort_ = choice_.port;
    } else if (!lastOpen_.empty()) {
        status_ = MidiStatus::Disconnected;
        statusPort_ = lastOpen_;
    } else {
        status_ = MidiStatus::NoPorts;
        statusPort_.clear();
    }
}

std::uint32_t MidiPorts::sinceCreated() const
{
    // The monitor's clock: when each port started, so that their time stamps
    // line up. Only shown, never judged.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - created_)
                                          .count());
}

std::string MidiPorts::sender(const midi::MidiInput& input, const std::string& fallback) const
{
    // JACK does not say which port a message came from, only which ports
    // are connected: with one, it came from that one.
    std::vector<std::string> sources;
    if (!input.deviceSources(sources))
        return fallback;
    if (sources.size() == 1)
        return sources.front();
    // The keyboard and another program on the keyboard's port: either may
    // have played it.
    if (&input == &device_ && sources.size() > 1)
        return KeyboardPortName;
    return fallback;
}

void MidiPorts::record(const midi::MidiInput& sender, const midi::MidiEvent& event)
{
    MidiMonitorLine line = describeMidiEvent(event);
    if (&sender == &device_) {
        line.port = this->sender(device_, open_);
        line.timeMs += deviceStartedMs_;
    } else {
        std::string port = VirtualPortName;
        for (const VirtualInput& v : virtual_) {
            if (v.input.get() == &sender) {
                port += " (" + v.driver + ")";
                line.timeMs += v.startedMs;
            }
        }
        line.port = this->sender(sender, port);
    }
    ++messageCount_;
    lastPort_ = line.port;
    monitor_.push_back(std::move(line));
    if (monitor_.size() > MonitorLines)
        monitor_.pop_front();
    if (onRecorded_)
        onRecorded_(monitor_.back());
}

} // namespace app
