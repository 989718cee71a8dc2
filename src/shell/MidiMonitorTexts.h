#pragma once

// The MIDI monitor's words: each message as a line in columns, its kind and
// its details named as a musician or a MIDI manual names them.

#include "app/MidiPorts.h"

#include <QString>

namespace shell {

// "Note on", "Control change", "Clock", ...
QString midiMessageName(const app::MidiMonitorLine& line);
// "C4", "Sustain pedal (64) = 127", "6 bytes", ...; empty when the message
// has none.
QString midiMessageDetail(const app::MidiMonitorLine& line);
// "  12.345  Keys One          ch 1    Note on           C4    velocity 100"
QString midiMonitorText(const app::MidiMonitorLine& line);
// "C4" for 60, "F#2" for 42: scientific pitch names, sharps for black keys;
// "?" outside 0..127.
QString midiNoteName(int note);

} // namespace shell
