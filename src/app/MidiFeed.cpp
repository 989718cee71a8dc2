#include "app/MidiFeed.h"

#include <memory>

namespace app {

MidiFeed::MidiFeed(MidiPorts& ports, engine::PracticeRun& run)
    : ports_(ports),
      run_(run)
{
    ports_.setHandlers([this](midi::MidiInput& sender) { take(sender); },
                       [this](midi::MidiInput& sender) { overflowed(sender); });
    // Keys held on a device that went away will never come up.
    ports_.setOnDeviceClosed([this] { run_.releaseAllKeys(); });
}

MidiFeed::~MidiFeed()
{
    ports_.setHandlers(nullptr, nullptr);
    ports_.setOnDeviceClosed(nullptr);
}

void MidiFeed::take(midi::MidiInput& sender)
{
    while (sender.pendingEvents() > 0) {
        std::unique_ptr<midi::MidiEvent> event;
        try {
            event = sender.takeEvent();
        } catch (const midi::MidiInputError&) {
            // A system-exclusive buffer the device would not take back:
            // nothing to judge, and the event stays waiting; try again at
            // the next notification rather than spin here.
            break;
        }
        if (!event)
            break;
        // Keys are followed also between runs and while paused, so that a
        // key released meanwhile is not taken for held afterwards.
        ports_.record(sender, *event);
        run_.takeMidiEvent(*event, ports_.lastPort());
    }
}

void MidiFeed::overflowed(midi::MidiInput& /*sender*/)
{
    // Taking a key whose release was lost for held would keep the keyboard
    // from answering, so every key counts as released now.
    run_.releaseAllKeys();
}

} // namespace app
