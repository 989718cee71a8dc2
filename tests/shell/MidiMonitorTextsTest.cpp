// The MIDI monitor's lines: each kind of message decoded by the ports and
// worded by the window.

#include "shell/MidiMonitorTexts.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// Builds an event from a status byte and up to two data bytes; any byte left out stays zero, so
// one-data messages such as program change set only the first.
midi::MidiEvent ev(std::uint8_t s, std::uint8_t a = 0, std::uint8_t b = 0)
{
    midi::MidiEvent e;
    e.statusByte = s;
    e.dataByte1 = a;
    e.dataByte2 = b;
    return e;
}

TEST(MidiMonitorTexts, EachKindOfMessageIsNamedWithItsDetails)
{
    // Channel is 0 for system messages, which carry none, and velocity is -1 wherever the message
    // has no velocity.
    struct Case {
        midi::MidiEvent event;
        int channel;
        const char* message;
        const char* detail;
        int velocity;
    };
    // The sysex event carries its length in sysexByteCount rather than in data bytes, worded as "6
    // bytes".
    midi::MidiEvent sysex = ev(0xF0);
    sysex.sysexByteCount = 6;
    // Worked rows: 0x9F is channel 16 (low nibble 15 plus one), and its velocity 0 reads as a note
    // off; pitch bend 0,64 gives 0 and 0,0 gives -8192, since 64*128 is the centre 8192; song
    // position 1,2 gives 2*128+1 = 257.
    const Case cases[] = {
        {ev(0x90, 60, 100), 1, "Note on", "C4", 100},
        {ev(0x9F, 61, 0), 16, "Note off", "C#4", 0}, // how most keyboards release
        {ev(0x83, 21, 64), 4, "Note off", "A0", 64},
        {ev(0xB0, 64, 127), 1, "Control change", "Sustain pedal (64) = 127", -1},
        {ev(0xB2, 123, 0), 3, "Control change", "All notes off (123) = 0", -1},
        {ev(0xB0, 20, 5), 1, "Control change", "Controller (20) = 5", -1},
        {ev(0xC0, 0), 1, "Program change", "1", -1},
        {ev(0xE0, 0, 64), 1, "Pitch bend", "0", -1},
        {ev(0xE0, 0, 0), 1, "Pitch bend", "-8192", -1},
        {ev(0xA0, 42, 5), 1, "Key pressure", "F#2 = 5", -1},
        {ev(0xD0, 9), 1, "Channel pressure", "9", -1},
        {sysex, 0, "System exclusive", "6 bytes", -1},
        {ev(0xF2, 1, 2), 0, "Song position", "257", -1},
        {ev(0xF8), 0, "Clock", "", -1},
        {ev(0xFE), 0, "Active sensing", "", -1},
        {ev(0xF9), 0, "Undefined system message", "", -1},
        {ev(0x40, 1), 0, "Data without status", "", -1},
    };
    // The message name is streamed with each failure so a failing row can be told apart.
    for (const Case& c : cases) {
        const app::MidiMonitorLine line = app::describeMidiEvent(c.event);
        EXPECT_EQ(line.channel, c.channel) << c.message;
        EXPECT_EQ(midiMessageName(line).toStdString(), c.message);
        EXPECT_EQ(midiMessageDetail(line).toStdString(), c.detail) << c.message;
        EXPECT_EQ(line.velocity, c.velocity) << c.message;
    }
    // Among these, only 0xF8 and 0xFE count as clock or sensing; 0xFA is kept out.
    EXPECT_TRUE(app::describeMidiEvent(ev(0xFE)).clockOrSensing());
    EXPECT_TRUE(app::describeMidiEvent(ev(0xF8)).clockOrSensing());
    EXPECT_FALSE(app::describeMidiEvent(ev(0xFA)).clockOrSensing()); // Start is played
    EXPECT_FALSE(app::describeMidiEvent(ev(0xF0)).realTime);
    // Note numbers run from 0 (C-1) to 127 (G9); 128 is outside that range and gives "?".
    EXPECT_EQ(midiNoteName(127), "G9");
    EXPECT_EQ(midiNoteName(0), "C-1");
    EXPECT_EQ(midiNoteName(128), "?");
}

TEST(MidiMonitorTexts, ALineStandsInColumns)
{
    // Time is shown in seconds, 1234 ms as 1.234, right-aligned in eight characters.
    app::MidiMonitorLine line = app::describeMidiEvent(ev(0x90, 60, 100));
    line.timeMs = 1234;
    line.port = "Keys";
    EXPECT_EQ(midiMonitorText(line).toStdString(),
              "   1.234  Keys              ch 1    Note on           C4    velocity 100");
    // A port name longer than its column pushes the rest right instead of being cut; system lines
    // show "system" and end at the message name.
    line = app::describeMidiEvent(ev(0xF8));
    line.timeMs = 61'002;
    line.port = "Tessaly Notes (JACK)";
    EXPECT_EQ(midiMonitorText(line).toStdString(), "  61.002  Tessaly Notes (JACK)  system  Clock");
    // 5 ms shows as 0.005, and a control change has no velocity column.
    line = app::describeMidiEvent(ev(0xB0, 64, 0));
    line.timeMs = 5;
    line.port = "Keys";
    EXPECT_EQ(midiMonitorText(line).toStdString(),
              "   0.005  Keys              ch 1    Control change    Sustain pedal (64) = 0");
}

} // namespace
} // namespace shell
