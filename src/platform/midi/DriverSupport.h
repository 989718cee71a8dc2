#pragma once

// What the backends for real devices share: looking for the ALSA sequencer
// and a JACK server without a word on the standard error, and the JACK
// client kept for listing ports. For the sources of tessaly_midi_rtmidi.

#include "platform/midi/MidiPortList.h"

#include <jack/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace platform::midi {

class PortsNotice;

// The clients that only list ports, an ALSA one and a JACK one.
constexpr const char* ListerClientName = "Tessaly Notes ports";

// Looking for a JACK server that is not there makes libjack print several
// lines; while we only look, they are noise. While one of these lives, the
// messages of libjack on its thread go nowhere; other JACK messages still
// go to the standard error, as libjack would print them.
class QuietJack {
public:
    QuietJack();
    ~QuietJack();
    QuietJack(const QuietJack&) = delete;
    QuietJack& operator=(const QuietJack&) = delete;
};

// Without the device, an ALSA sequencer client fails after alsa-lib has
// printed its complaint.
bool alsaSequencerPresent();
// Never starts a server.
bool jackServerRunning();

// Set by the JACK server's shutdown notice, for every JACK client opened
// while that server ran.
using ServerGone = std::shared_ptr<const std::atomic<bool>>;

// One JACK client kept for listing: opening and closing a client costs a
// few of the server's cycles (tens of milliseconds), too much for a poll on
// the GUI thread every second, while reading the port list through an open
// client is a look into shared memory. It is activated so that the server
// tells it when it shuts down and, given a notice, when a port comes, goes
// or is renamed, which it tells on; it has no ports and no process
// callback. GUI thread.
class JackLister {
public:
    // `notice` may be null.
    explicit JackLister(std::shared_ptr<PortsNotice> notice);
    ~JackLister();
    JackLister(const JackLister&) = delete;
    JackLister& operator=(const JackLister&) = delete;

    // True while a server runs: connects to one that has started, and lets
    // go of one that has gone.
    bool connected();

    // The flag the server's shutdown sets, while one runs; none otherwise.
    ServerGone serverGone();

    // The server's MIDI ports of one direction (JackPortIsOutput: those one
    // can listen to; JackPortIsInput: those one can play into), in its
    // order.
    void midiPorts(JackPortFlags direction, std::vector<PortId>& ports);

private:
    static void onShutdown(void* flag);
    static void onPortRegistration(jack_port_id_t port, int registered, void* notice);
    static void onPortRename(jack_port_id_t port, const char* oldName, const char* newName,
                             void* notice);

    void open();
    void close();

    static constexpr std::chrono::seconds RetryAfter{3};

    std::shared_ptr<PortsNotice> notice_;
    jack_client_t* client_ = nullptr;
    std::shared_ptr<std::atomic<bool>> serverGone_;
    bool tried_ = false;
    std::chrono::steady_clock::time_point lastTry_;
};

} // namespace platform::midi
