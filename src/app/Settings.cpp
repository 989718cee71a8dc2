#include "app/Settings.h"

#include <algorithm>
#include <charconv>

namespace app {

std::int32_t skinIndexFrom(const std::string& text, std::int32_t skinCount)
{
    std::int32_t index = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, index);
    if (error != std::errc() || stop != end || index < 0 || index >= skinCount)
        return 0;
    return index;
}

int sizePercentFrom(const std::string& text)
{
    int percent = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, percent);
    if (error != std::errc() || stop != end ||
        std::find(SizeChoices.begin(), SizeChoices.end(), percent) == SizeChoices.end())
        return 100;
    return percent;
}

Settings::Settings(const std::filesystem::path& workFolder, int sizeForThisStart,
                   std::int32_t skinCount)
    : file_(std::make_unique<platform::IniFile>(workFolder / SettingsFileName))
{
    skinIndex = skinIndexFrom(file_->ReadString(SettingsSection, SkinKey, "0"), skinCount);
    practice = readPracticeChoice(*file_);
    midiChoice = readMidiChoice(*file_);
    sound = readSoundChoice(*file_);
    noteNaming = readNoteNaming(*file_);
    sizePercent = sizeForThisStart > 0
                      ? sizeForThisStart
                      : sizePercentFrom(file_->ReadString(SettingsSection, SizeKey, "100"));
}

void Settings::rememberSkin()
{
    try {
        file_->WriteString(SettingsSection, SkinKey, std::to_string(skinIndex));
        file_->UpdateFile();
    } catch (const std::exception&) {
        // Not being able to remember the skin never keeps the window open.
    }
}

void Settings::rememberPractice(const PracticeChoice& choice)
{
    practice = choice;
    try {
        writePracticeChoice(*file_, choice);
        file_->UpdateFile();
    } catch (const std::exception&) {
        // The choice still holds for this session; it is written again with
        // the next change and at close.
    }
}

void Settings::rememberMidiChoice(const MidiChoice& choice)
{
    midiChoice = choice;
    try {
        writeMidiChoice(*file_, choice);
        file_->UpdateFile();
    } catch (const std::exception&) {
        // Listened to for this session all the same.
    }
}

void Settings::rememberSound(const SoundChoice& choice)
{
    sound = choice;
    try {
        writeSoundChoice(*file_, choice);
        file_->UpdateFile();
    } catch (const std::exception&) {
        // Heard this way for this session all the same.
    }
}

void Settings::rememberNoteNaming(const NoteNaming& naming)
{
    noteNaming = naming;
    try {
        writeNoteNaming(*file_, naming);
        file_->UpdateFile();
    } catch (const std::exception&) {
        // Named this way for this session all the same.
    }
}

std::string Settings::rememberedSize() const
{
    return file_->ReadString(SettingsSection, SizeKey, std::to_string(sizePercent));
}

void Settings::rememberSize(const std::string& value)
{
    file_->WriteString(SettingsSection, SizeKey, value);
    file_->UpdateFile();
}

} // namespace app
