#pragma once

// What the program remembers between starts, in vorlanta.ini in the working
// folder: the skin, the window's size, the practice chosen, the MIDI
// keyboard, the sound and how notes are named, all in one section.

#include "app/MidiPorts.h"
#include "app/NoteNaming.h"
#include "app/PracticeChoice.h"
#include "app/SoundChoice.h"
#include "platform/IniFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace app {

// The settings file in the working folder and the window's own keys, in
// the program's section (SettingsSection).
inline constexpr const char* SettingsFileName = "vorlanta.ini";
inline constexpr const char* SkinKey = "Skin";
// The window's size as a percentage of the desktop's own scale.
inline constexpr const char* SizeKey = "Size";

// The window sizes a player can choose, in percent of the desktop's scale.
inline constexpr std::array<int, 4> SizeChoices{100, 125, 150, 200};

// The skin index a "Skin" value names: a decimal number in 0..skinCount-1,
// else 0.
std::int32_t skinIndexFrom(const std::string& text, std::int32_t skinCount);
// The size a "Size" value names: one of SizeChoices, else 100.
int sizePercentFrom(const std::string& text);

// The settings as read at start and changed since; each change is written
// when it is made, the skin at close.
class Settings {
public:
    // Reads the file in `workFolder`. A file that is missing, unreadable or
    // holds something else gives the defaults (skin 0, size 100). A
    // `sizeForThisStart` above 0 stands for the remembered size; the skins
    // are numbered 0..skinCount-1.
    Settings(const std::filesystem::path& workFolder, int sizeForThisStart, std::int32_t skinCount);

    // What the next run asks, as the practice panel shows it.
    PracticeChoice practice;
    // The MIDI keyboard to listen to, as remembered.
    MidiChoice midiChoice;
    // What sounds, and through what.
    SoundChoice sound;
    // How notes are named to the player.
    NoteNaming noteNaming;
    // The built-in skin in use.
    std::int32_t skinIndex = 0;
    // The size chosen for the window (one of SizeChoices); it takes effect
    // at the next start.
    int sizePercent = 100;

    // Write the value to the file at once. A file that cannot be written is
    // not the player's concern here: the choice holds for this session and
    // is written again with the next change.
    void rememberSkin();
    void rememberPractice(const PracticeChoice& choice);
    void rememberMidiChoice(const MidiChoice& choice);
    void rememberSound(const SoundChoice& choice);
    void rememberNoteNaming(const NoteNaming& naming);

    // The size the file holds ("100" when it holds none); and writes one,
    // throwing what the file throws when it cannot be written.
    std::string rememberedSize() const;
    void rememberSize(const std::string& value);

private:
    std::unique_ptr<platform::IniFile> file_;
};

} // namespace app
