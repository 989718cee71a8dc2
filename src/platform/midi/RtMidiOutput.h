#pragma once

// The MIDI output on real hardware: the ALSA sequencer's ports that accept
// what is written to them (through RtMidi) and, while a JACK server runs,
// JACK's MIDI inputs (through a JACK client of the program's own, which
// hears of a connection JACK drops). Where neither can be reached (no
// /dev/snd/seq, no JACK server) it lists nothing and opens nothing.
//
// The outputs are named as the inputs of RtMidiService are: an ALSA port
// loses its client and port numbers, and its client's name when the port's
// name repeats it ("Digital Piano:Digital Piano MIDI 1 20:0" is "Digital
// Piano MIDI 1"); a JACK port keeps "client:port" ("fluidsynth:midi_00").
//
// In a patchbay the program's port is "Tessaly Notes:out" for ALSA and
// "Tessaly Notes sound:out" for JACK, where a second client named "Tessaly
// Notes" would be renamed "Tessaly Notes-01" beside the program's own input.
//
// A port gone: a JACK output hears that its connection broke (the port
// went, or the player removed the connection in a patchbay) and its next
// send fails. An ALSA output looks for its port by name before each
// message; a device unplugged and plugged back between two messages gets
// the same name and is not noticed, and goes unheard until it is opened
// again.

#include "platform/midi/MidiOutput.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::midi {

class JackLister;
struct PortEntry;

class RtMidiOutput final : public MidiOutput {
public:
    RtMidiOutput();
    ~RtMidiOutput() override;

    std::vector<std::string> outputPorts() override;
    bool open(const std::string& portName, std::string& error) override;
    void close() override;
    bool isOpen() const override;
    std::string openPort() const override;

protected:
    bool sendMessage(std::span<const std::uint8_t> message) override;

private:
    class AlsaLister;
    class Port;

    std::vector<PortEntry> ports();

    std::unique_ptr<AlsaLister> alsa_;
    std::unique_ptr<JackLister> jack_;
    std::unique_ptr<Port> port_;
    std::string openPort_;
};

} // namespace platform::midi
