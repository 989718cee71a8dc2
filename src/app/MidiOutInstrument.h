#pragma once

// The notes sent to a MIDI output, for an instrument that should sound them
// (a digital piano): each of the program's channels on a MIDI channel of
// its own, the volume as channel volume, the instrument as a program
// change. Nothing is sent while no port is open. GUI thread only.

#include "platform/midi/MidiOutput.h"
#include "sound/Instrument.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace app {

class MidiOutInstrument final : public sound::Instrument {
public:
    explicit MidiOutInstrument(platform::midi::MidiOutput& output)
        : output_(output)
    {
    }

    void noteOn(sound::Channel channel, int pitch, int velocity) override;
    void noteOff(sound::Channel channel, int pitch) override;
    // Note-offs for the notes it started, then "all notes off" on each
    // channel: some instruments do not follow the controller.
    void allNotesOff() override;
    void setVolume(int percent) override;
    void setProgram(sound::Channel channel, int program) override;

    // After the port changed: what was set is sent again.
    void resend();

private:
    void send(std::uint8_t status, int data1, int data2);
    void send(std::uint8_t status, int data1);

    platform::midi::MidiOutput& output_;
    std::array<std::bitset<128>, sound::ChannelCount> sounding_;
    std::array<int, sound::ChannelCount> programs_{};
    int volume_ = 100;
};

} // namespace app
