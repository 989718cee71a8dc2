#pragma once

// MIDI from the ports into a practice run: every event an input delivers
// (the chosen keyboard, the program's own port) is kept for the monitor and
// played into the run with the port it came from; input lost to a full ring,
// and a device gone with keys down, let every key go.
//
// Threads: the GUI thread, where the ports' inputs notify.

#include "app/MidiPorts.h"
#include "engine/PracticeRun.h"

namespace app {

class MidiFeed {
public:
    // Feeds `run` from `ports` until the feed is destroyed; both must
    // outlive it.
    MidiFeed(MidiPorts& ports, engine::PracticeRun& run);
    ~MidiFeed();
    MidiFeed(const MidiFeed&) = delete;
    MidiFeed& operator=(const MidiFeed&) = delete;

    // Takes every event waiting in `sender`, as its notification does.
    void take(midi::MidiInput& sender);
    // The ring of `sender` was full and input was lost, perhaps a key's
    // release among it.
    void overflowed(midi::MidiInput& sender);

private:
    MidiPorts& ports_;
    engine::PracticeRun& run_;
};

} // namespace app
