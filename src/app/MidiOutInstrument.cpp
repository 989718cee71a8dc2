/*
 * Plays notes on a MIDI output by building channel messages, with data bytes clamped to 0..127.
 * Each channel has a bitset of the pitches it has started, so that allNotesOff can stop them one
 * by one before sending controller 123. Volume and programs are remembered even while the output
 * is closed. resend clears the note bits without sending anything and then sends the remembered
 * volume and every channel's program again.
 */
#include "app/MidiOutInstrument.h"

#include <algorithm>

namespace app {

namespace {

constexpr std::uint8_t NoteOffStatus = 0x80;
constexpr std::uint8_t NoteOnStatus = 0x90;
constexpr std::uint8_t ControlStatus = 0xB0;
constexpr std::uint8_t ProgramStatus = 0xC0;
constexpr int ChannelVolume = 7;
constexpr int AllNotesOffController = 123;

// The channel number goes into the status byte's low bits, so 0x90 on channel number 2 gives 0x92.
std::uint8_t on(std::uint8_t status, sound::Channel channel)
{
    return static_cast<std::uint8_t>(status | sound::channelNumber(channel));
}

// For example, 200 is sent as 127 and -5 as 0.
std::uint8_t byte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 127)); }

bool isPitch(int pitch) { return pitch >= 0 && pitch < 128; }

} // namespace

void MidiOutInstrument::send(std::uint8_t status, int data1, int data2)
{
    const std::uint8_t message[3] = {status, byte(data1), byte(data2)};
    output_.send(message, 3);
}

void MidiOutInstrument::send(std::uint8_t status, int data1)
{
    const std::uint8_t message[2] = {status, byte(data1)};
    output_.send(message, 2);
}

void MidiOutInstrument::noteOn(sound::Channel channel, int pitch, int velocity)
{
    // Nothing is sent or marked for a pitch outside 0..127, a velocity of 0 or less, or a closed
    // output.
    if (!isPitch(pitch) || velocity <= 0 || !output_.isOpen())
        return;
    sounding_[static_cast<std::size_t>(channel)].set(static_cast<std::size_t>(pitch));
    send(on(NoteOnStatus, channel), pitch, velocity);
}

void MidiOutInstrument::noteOff(sound::Channel channel, int pitch)
{
    if (!isPitch(pitch))
        return;
    // The bit is cleared even while the output is closed.
    sounding_[static_cast<std::size_t>(channel)].reset(static_cast<std::size_t>(pitch));
    if (output_.isOpen())
        send(on(NoteOffStatus, channel), pitch, 0);
}

void MidiOutInstrument::allNotesOff()
{
    for (int c = 0; c < sound::ChannelCount; ++c) {
        const auto channel = static_cast<sound::Channel>(c);
        std::bitset<128>& notes = sounding_[static_cast<std::size_t>(c)];
        for (int pitch = 0; pitch < 128; ++pitch) {
            if (notes.test(static_cast<std::size_t>(pitch)) && output_.isOpen())
                send(on(NoteOffStatus, channel), pitch, 0);
        }
        notes.reset();
        if (output_.isOpen())
            send(on(ControlStatus, channel), AllNotesOffController, 0);
    }
}

void MidiOutInstrument::setVolume(int percent)
{
    // The percentage becomes MIDI volume: 100 gives 127, and 50 gives 6350 / 100 = 63.
    volume_ = std::clamp(percent, 0, 100);
    for (int c = 0; c < sound::ChannelCount; ++c) {
        if (output_.isOpen())
            send(on(ControlStatus, static_cast<sound::Channel>(c)), ChannelVolume,
                 volume_ * 127 / 100);
    }
}

void MidiOutInstrument::setProgram(sound::Channel channel, int program)
{
    programs_[static_cast<std::size_t>(channel)] = std::clamp(program, 0, 127);
    if (output_.isOpen())
        send(on(ProgramStatus, channel), programs_[static_cast<std::size_t>(channel)]);
}

void MidiOutInstrument::resend()
{
    // Notes are forgotten without note-offs being sent.
    for (auto& notes : sounding_)
        notes.reset();
    setVolume(volume_);
    for (int c = 0; c < sound::ChannelCount; ++c)
        setProgram(static_cast<sound::Channel>(c), programs_[static_cast<std::size_t>(c)]);
}

} // namespace app
