/*
 * Reads and writes the sound choices in the program's settings section. On reading, each key is
 * checked on its own and replaced by the matching default SoundChoice member when it is missing or
 * bad. On writing, each member becomes a decimal or "0"/"1" text that the reader accepts again.
 */
#include "app/SoundChoice.h"

#include "app/PracticeChoice.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <charconv>

namespace app {

namespace {

constexpr const char* SoundKey = "Sound";
constexpr const char* VolumeKey = "SoundVolume";
constexpr const char* InstrumentKey = "SoundInstrument";
constexpr const char* MidiThroughKey = "SoundMidiInput";
constexpr const char* QuestionKey = "SoundQuestion";
constexpr const char* WrongCueKey = "SoundWrongCue";
constexpr const char* SoundFontKey = "SoundFont";
constexpr const char* OutputKey = "SoundOutput";
constexpr const char* MidiOutKey = "MidiOutput";

// A whole number in low..high, else `fallback`.
int numberIn(const std::string& text, int low, int high, int fallback)
{
    // The whole text must be the number: "12a", "" or "-" give the fallback, and so does "150" for
    // a range of 0..100.
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < low || value > high)
        return fallback;
    return value;
}

bool flag(const platform::IniFile& file, const char* key, bool fallback)
{
    // Only "0" or "1" count; anything else, such as "yes", keeps the fallback flag.
    return numberIn(file.ReadString(SettingsSection, key, ""), 0, 1, fallback ? 1 : 0) == 1;
}

} // namespace

SoundChoice readSoundChoice(const platform::IniFile& file)
{
    // A default-built SoundChoice supplies every fallback, so one bad key leaves the others as
    // read.
    const SoundChoice defaults;
    SoundChoice choice;
    choice.on = flag(file, SoundKey, defaults.on);
    choice.volume =
        numberIn(file.ReadString(SettingsSection, VolumeKey, ""), 0, 100, defaults.volume);
    const int program =
        numberIn(file.ReadString(SettingsSection, InstrumentKey, ""), 0, 127, defaults.program);
    // A number within 0..127 is still dropped for the default program unless InstrumentPrograms
    // lists it.
    choice.program = std::find(InstrumentPrograms.begin(), InstrumentPrograms.end(), program) !=
                             InstrumentPrograms.end()
                         ? program
                         : defaults.program;
    choice.midiThrough = flag(file, MidiThroughKey, defaults.midiThrough);
    // Values from 0 up to OneAfterAnother's value are accepted and cast back to the enum.
    choice.question = static_cast<QuestionSound>(numberIn(
        file.ReadString(SettingsSection, QuestionKey, ""), 0,
        static_cast<int>(QuestionSound::OneAfterAnother), static_cast<int>(defaults.question)));
    choice.wrongCue = flag(file, WrongCueKey, defaults.wrongCue);
    // The sound font and MIDI output are taken exactly as read, with no check.
    choice.soundFont = file.ReadString(SettingsSection, SoundFontKey, "");
    const std::string output = file.ReadString(SettingsSection, OutputKey, "");
    // An output that OutputDrivers does not list becomes the empty string, not the default's
    // value.
    choice.output =
        std::find(OutputDrivers.begin(), OutputDrivers.end(), output) != OutputDrivers.end()
            ? output
            : std::string();
    choice.midiOut = file.ReadString(SettingsSection, MidiOutKey, "");
    return choice;
}

void writeSoundChoice(platform::IniFile& file, const SoundChoice& choice)
{
    // Nothing is checked here; an out-of-range value is written as is and then rejected on the
    // next read.
    file.WriteString(SettingsSection, SoundKey, choice.on ? "1" : "0");
    file.WriteString(SettingsSection, VolumeKey, std::to_string(choice.volume));
    file.WriteString(SettingsSection, InstrumentKey, std::to_string(choice.program));
    file.WriteString(SettingsSection, MidiThroughKey, choice.midiThrough ? "1" : "0");
    file.WriteString(SettingsSection, QuestionKey,
                     std::to_string(static_cast<int>(choice.question)));
    file.WriteString(SettingsSection, WrongCueKey, choice.wrongCue ? "1" : "0");
    file.WriteString(SettingsSection, SoundFontKey, choice.soundFont);
    file.WriteString(SettingsSection, OutputKey, choice.output);
    file.WriteString(SettingsSection, MidiOutKey, choice.midiOut);
}

} // namespace app
