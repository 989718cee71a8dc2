#pragma once

// What makes the notes sound: a synthesizer, a MIDI output, a recorder in
// the tests. Channels and programs are General MIDI's; every call comes
// from the GUI thread and returns at once.

#include <cstdint>

namespace sound {

// The channels the program plays on, each with its own program, so that a
// key let go does not stop the question's note of the same pitch.
enum class Channel : std::uint8_t {
    Played = 0,   // what the player plays
    Question = 1, // the question at the pointer
    Cue = 2,      // the cue of a wrong answer
};
inline constexpr int ChannelCount = 3;

constexpr int channelNumber(Channel channel) { return static_cast<int>(channel); }

class Instrument {
public:
    virtual ~Instrument() = default;
    // `pitch` and `velocity` are MIDI's, 0..127; others are ignored.
    virtual void noteOn(Channel channel, int pitch, int velocity) = 0;
    virtual void noteOff(Channel channel, int pitch) = 0;
    // Every note of every channel ends (its release still sounds).
    virtual void allNotesOff() = 0;
    // 0 is silent, 100 the loudest the program plays.
    virtual void setVolume(int percent) = 0;
    // A General MIDI program, 0..127 (0: Acoustic Grand Piano).
    virtual void setProgram(Channel channel, int program) = 0;
};

} // namespace sound
