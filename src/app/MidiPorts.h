#pragma once

// The MIDI inputs of a session: the keyboard the player chose (or, with
// nothing chosen, the first one found), followed as devices come and go, and
// the program's own port "Tessaly Notes" that other programs play into. What
// arrives on any of them is kept, decoded, for the MIDI monitor.
//
// Threads: every member on the GUI thread.

#include "midi/MidiInput.h"
#include "platform/IniFile.h"
#include "platform/NotifyTarget.h"
#include "platform/midi/MidiService.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

// The name of the program's own input port.
inline constexpr const char* VirtualPortName = "Tessaly Notes";
// Names messages on the keyboard's port while other programs are connected
// to it too, so that none of them is taken for the keyboard.
inline constexpr const char* KeyboardPortName = "Tessaly Notes keyboard";

// Which keyboard to listen to.
struct MidiChoice {
    enum class Kind : std::uint8_t {
        Automatic, // the first keyboard found (nothing chosen yet)
        None,      // no device; the program's own port still listens
        Port,      // this port, by name, whenever it is there
    };
    Kind kind = Kind::Automatic;
    std::string port;

    static MidiChoice automatic() { return {}; }
    static MidiChoice none() { return {Kind::None, {}}; }
    static MidiChoice named(std::string port) { return {Kind::Port, std::move(port)}; }
    friend bool operator==(const MidiChoice&, const MidiChoice&) = default;
};

enum class MidiStatus : std::uint8_t {
    Connected,    // the device is open and listened to
    Disconnected, // the device went away (or the chosen one is not there yet)
    NoPorts,      // nothing chosen and no keyboard found
    NotListening, // "None" chosen
    Failed,       // the device is listed but would not open (errorText says why)
};

// What one message is, for the monitor: the kind by its status, and its
// numbers decoded. The window words it.
enum class MidiMessageKind : std::uint8_t {
    NoteOff, // also a note-on of velocity 0, as most keyboards release a key
    NoteOn,
    KeyPressure,     // note, value
    ControlChange,   // controller number, value
    ProgramChange,   // program 1..128
    ChannelPressure, // value
    PitchBend,       // -8192..8191
    System,          // the status byte says which; sysexBytes for 0xF0
    DataWithoutStatus,
};

// One message as the monitor shows it.
struct MidiMonitorLine {
    // Milliseconds since the session began listening, by the port's own
    // time stamp (so that every port counts from the same moment).
    std::uint32_t timeMs = 0;
    std::string port;
    int channel = 0; // 1..16; 0 for system messages
    MidiMessageKind kind = MidiMessageKind::DataWithoutStatus;
    std::uint8_t status = 0; // the status byte, for system messages
    // The message's own numbers: the note (note messages and key
    // pressure), the controller (control change), and the value: the
    // pressure, the controller's value, the program, the bend, the song
    // position or song, the system exclusive message's length in bytes.
    int note = -1;
    int controller = -1;
    int value = 0;
    int velocity = -1; // note messages only
    // System real-time messages (clock, active sensing, ...), which some
    // devices send many times a second.
    bool realTime = false;
    // Clock and active sensing: what many devices send many times a second
    // whether anyone plays or not. The monitor shows them only when asked,
    // and the activity light does not blink for them.
    bool clockOrSensing() const { return realTime && (status == 0xF8 || status == 0xFE); }
};

// The settings file's "MidiInput" key: missing for the first keyboard found,
// empty for none, otherwise the port's name.
MidiChoice readMidiChoice(const platform::IniFile& file);
// Sets the key in memory (nothing for Automatic); the caller writes the file.
void writeMidiChoice(platform::IniFile& file, const MidiChoice& choice);

// Decodes one event as the monitor shows it (without time and port).
MidiMonitorLine describeMidiEvent(const midi::MidiEvent& event);

class MidiPorts {
public:
    using Handler = midi::MidiInput::Handler;

    // The most lines the monitor keeps; older ones go.
    static constexpr std::size_t MonitorLines = 500;

    // Lists the devices, opens the first keyboard and the program's own
    // port where the service offers one. Both arguments must outlive this.
    MidiPorts(platform::midi::MidiInService& service, platform::NotifyTargetFactory& targets);
    ~MidiPorts();
    MidiPorts(const MidiPorts&) = delete;
    MidiPorts& operator=(const MidiPorts&) = delete;

    // The handlers every input calls (the chosen device and each of the
    // program's own ports).
    void setHandlers(Handler onInput, Handler onOverflow);
    // Called when an open device is closed (gone, or another chosen): keys
    // held on it will never be released.
    void setOnDeviceClosed(std::function<void()> handler) { onDeviceClosed_ = std::move(handler); }
    // Called when the ports were followed at the service's notice (a port
    // came or went, a connection broke) and the list, the status or the open
    // port changed, as poll() would have said.
    void setOnChanged(std::function<void()> handler) { onChanged_ = std::move(handler); }
    // Called after each message recorded for the monitor.
    void setOnRecorded(std::function<void(const MidiMonitorLine&)> handler)
    {
        onRecorded_ = std::move(handler);
    }

    // Reads the port list again and opens or closes what the choice asks
    // for; about once a second. The open port is opened again when its
    // connection is gone though its name is still listed (pulled out and
    // plugged back between two polls), so "Connected" always means
    // connected as of the last poll. Never stops a run and never shows a
    // message. True when the list, the status or the open port changed.
    // Where the service tells of changes (JACK), the same is done at once
    // on its notice, and the poll is only the safety net.
    bool poll();
    // Listens to `choice` from now on (opening or closing at once; the same
    // port chosen again is opened again when it no longer reaches us).
    void choose(MidiChoice choice);

    const MidiChoice& choice() const { return choice_; }
    // The device ports by name, as last listed.
    const std::vector<std::string>& ports() const { return ports_; }
    MidiStatus status() const { return status_; }
    // The port the status is about: the open one, the one gone away, the
    // one that failed; empty otherwise.
    const std::string& statusPort() const { return statusPort_; }
    // Why the device would not open (Failed).
    const std::string& errorText() const { return errorText_; }
    // The drivers whose "Tessaly Notes" port is open ("ALSA", "JACK").
    std::vector<std::string> virtualPorts() const;

    // The chosen device's input.
    midi::MidiInput& deviceInput() { return device_; }
    const midi::MidiInput& deviceInput() const { return device_; }

    // Keeps an event the session took from `sender` for the monitor.
    void record(const midi::MidiInput& sender, const midi::MidiEvent& event);
    // The newest last.
    const std::deque<MidiMonitorLine>& monitor() const { return monitor_; }
    // Every message recorded so far; the activity light blinks when it grows.
    std::uint64_t messageCount() const { return messageCount_; }
    void clearMonitor() { monitor_.clear(); }
    // The port of the last message recorded; empty before the first. A
    // message on the program's own port is named by the one port connected
    // to it where the service tells (JACK), "Tessaly Notes (JACK)" with none
    // or several; one on the keyboard's port by the keyboard, unless other
    // programs are connected to that port too ("Tessaly Notes keyboard").
    const std::string& lastPort() const { return lastPort_; }

private:
    struct VirtualInput {
        std::string driver;
        std::unique_ptr<midi::MidiInput> input;
        std::uint32_t startedMs = 0;
    };

    // Milliseconds since this object was made.
    std::uint32_t sinceCreated() const;

    // poll() and the follow-up of a notice; only a poll counts towards
    // trying a failed port again.
    bool look(bool polled);
    void followNotice();
    // The port a message on `input` came from, by the service; `fallback`
    // where it cannot tell.
    std::string sender(const midi::MidiInput& input, const std::string& fallback) const;
    void listDevices();
    void followVirtualPorts();
    void settle(bool listChanged, bool polled);
    // The port the choice wants open now; empty for none.
    std::string wanted() const;
    // The ports playing into the program's own port: heard there already,
    // so never opened as the keyboard too when nothing is chosen.
    std::vector<std::string> playingIntoOwnPort() const;
    void closeDevice();
    void openDevice(const std::string& name);
    void wire(midi::MidiInput& input);
    void updateStatus();

    platform::midi::MidiInService& service_;
    platform::NotifyTargetFactory& targets_;
    midi::MidiInput device_;
    std::vector<VirtualInput> virtual_;
    std::vector<std::string> drivers_;
    Handler onInput_;
    Handler onOverflow_;
    std::function<void()> onDeviceClosed_;
    std::function<void(const MidiMonitorLine&)> onRecorded_;
    std::function<void()> onChanged_;
    // The service's notices, posted to the GUI thread one at a time: set
    // while one is on its way. The watch goes first.
    std::atomic<bool> noticePending_{false};
    std::unique_ptr<platform::NotifyTarget> noticeTarget_;
    std::unique_ptr<platform::midi::PortsWatch> watch_;

    MidiChoice choice_;
    std::vector<std::string> ports_;
    std::string open_;     // the device port open now
    std::string lastOpen_; // the last one open, to prefer when it returns
    // With nothing chosen: the keyboard that went away while open, taken
    // back when it returns even though another stands in for it.
    std::string awaited_;
    std::string failed_; // a port that would not open
    int pollsSinceFailure_ = 0;
    MidiStatus status_ = MidiStatus::NoPorts;
    std::string statusPort_;
    std::string errorText_;

    std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
    std::uint32_t deviceStartedMs_ = 0;
    std::deque<MidiMonitorLine> monitor_;
    std::uint64_t messageCount_ = 0;
    std::string lastPort_;
};

} // namespace app
