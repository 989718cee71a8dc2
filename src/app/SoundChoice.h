#pragma once

// What the player chose to hear, as vorlanta.ini keeps it: sound on or off,
// the volume, the instrument, what sounds besides the keys played, the
// soundfont, the output and a MIDI output port.

#include <array>
#include <cstdint>
#include <string>

namespace platform {
class IniFile;
}

namespace app {

// How the question at the pointer is heard.
enum class QuestionSound : std::uint8_t {
    Off,
    Together,        // its notes at once
    OneAfterAnother, // lowest first, as a broken chord
};

// The instruments offered, as General MIDI programs: acoustic grand and
// bright piano, electric piano, harpsichord, vibraphone, church organ,
// nylon guitar, violin, flute.
inline constexpr std::array<int, 9> InstrumentPrograms{0, 1, 4, 6, 11, 19, 24, 40, 73};

// The outputs a player can ask for by name; empty: each in turn.
inline constexpr std::array<const char*, 3> OutputDrivers{"pulseaudio", "alsa", "jack"};

struct SoundChoice {
    bool on = true;           // the synthesizer sounds
    int volume = 70;          // 0..100
    int program = 0;          // one of InstrumentPrograms
    bool midiThrough = false; // a MIDI keyboard's notes sound too
    QuestionSound question = QuestionSound::Off;
    bool wrongCue = false;
    std::string soundFont; // a file of the player's; empty: the distribution's
    std::string output;    // one of OutputDrivers; empty: each in turn
    std::string midiOut;   // a MIDI output port's name; empty: none
    friend bool operator==(const SoundChoice&, const SoundChoice&) = default;
};

// Reads the sound keys of the settings file; a value that is missing or
// out of range reads as the default.
SoundChoice readSoundChoice(const platform::IniFile& file);
// Writes them, in memory; the caller updates the file.
void writeSoundChoice(platform::IniFile& file, const SoundChoice& choice);

} // namespace app
