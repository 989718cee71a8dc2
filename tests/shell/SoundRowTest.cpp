// The sound row of the main window: what it says, what it remembers, and
// the notes it sends to a MIDI output. No output plays here: the window's
// tests have no sound card.

#include "MainWindowFixture.h"
#include "platform/testing/RecordingMidiOutput.h"
#include "shell/SoundPanel.h"
#include "sound/SoundFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

namespace shell::testing {
namespace {

using app::SoundStatus;
using State = SoundStatus::State;

TEST(SoundStatusText, SaysWhatPlaysOrWhyNothingDoes)
{
    // The flag after the path is false here; the second row sets it to true, which adds "(your
    // soundfont is missing)" to the text.
    SoundStatus playing{State::Playing,
                        "/usr/share/sounds/sf2/TimGM6mb.sf2",
                        false,
                        sound::OutputInfo{"pulseaudio", 48000, 256, 2},
                        {}};
    // A local unnamed struct keeps the table next to the loop; the last row checks that a
    // default-built status reads as sound switched off.
    const struct {
        SoundStatus status;
        const char* text;
    } cases[] = {
        {playing, "Sound: PulseAudio, 10.7 ms, TimGM6mb.sf2"},
        {SoundStatus{State::Playing, "/x/TimGM6mb.sf2", true, {"jack", 44100, 1024, 2}, {}},
         "Sound: JACK, 46.4 ms, TimGM6mb.sf2 (your soundfont is missing)"},
        {SoundStatus{State::NoSoundFont, {}, false, {}, {}},
         "No sound: no soundfont found — install timgm6mb-soundfont or choose a file"},
        {SoundStatus{State::BadSoundFont, "/home/me/broken.sf2", false, {}, "bad"},
         "No sound: broken.sf2 cannot be read as a soundfont — choose another file"},
        {SoundStatus{State::NoOutput, {}, false, {}, "alsa: no card"},
         "No sound: no sound output would start"},
        {SoundStatus{State::Stopped, {}, false, {}, {}},
         "No sound: the sound output stopped — trying again"},
        {SoundStatus{}, "Sound is off"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(soundStatusText(c.status).toStdString(), c.text);
}

// The fixture opens a real main window whose sound services point at the recording MIDI output
// below, so the notes sent can be checked without a sound card.
class SoundRowTest : public MainWindowTest {
protected:
    // The window goes into the fixture's member, so status() and ini() read it, and a second call
    // can open the window again on the same folder.
    shell::MainWindow& openWithSound(std::vector<std::string> fontFolders)
    {
        MainWindowServices s = services();
        s.sound.fontFolders = std::move(fontFolders);
        s.sound.midiOut = &midiOut;
        window = createMainWindow(s, startupMessages);
        EXPECT_NE(window, nullptr);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    QString status() const { return window->controls().soundPanel->status->text(); }
    bool statusSettles()
    {
        // Waits up to 10 s for the label to leave its "Sound: starting" text, since the start
        // finishes only after the window is shown.
        return QTest::qWaitFor([&] { return !status().startsWith("Sound: starting"); }, 10000);
    }
    std::string ini() const
    {
        const std::vector<std::uint8_t> bytes = readBytes(folder / "vorlanta.ini");
        return {bytes.begin(), bytes.end()};
    }

    // The dialog lists "None" before these two names, so index 1 is "Digital Piano" and index 2 is
    // "Synth Module".
    platform::testing::RecordingMidiOutput midiOut{{"Digital Piano", "Synth Module"}};
};

TEST_F(SoundRowTest, WithoutASoundfontItSaysWhatToInstall)
{
    // A folder holding no soundfont, so the search comes up empty.
    openWithSound({(folder / "no fonts here").string()});
    ASSERT_TRUE(statusSettles());
    EXPECT_EQ(status().toStdString(),
              "No sound: no soundfont found — install timgm6mb-soundfont or choose a file");
}

TEST_F(SoundRowTest, TheChoicesAreRememberedAndComeBackAtTheNextStart)
{
    std::vector<std::string> folders;
    // The standard folders let a soundfont load, leaving the missing output as the only reason for
    // no sound.
    for (const auto& f : sound::standardSoundFontFolders())
        folders.push_back(f.string());
    {
        shell::MainWindow& w = openWithSound(folders);
        ASSERT_TRUE(statusSettles());
        // A soundfont loads, but this session has no output to play through.
        EXPECT_EQ(status().toStdString(), "No sound: no sound output would start");
        SoundPanel& panel = *w.controls().soundPanel;
        panel.volume->setValue(35);
        panel.openDialog();
        SoundDialog& dialog = *panel.dialog();
        dialog.instrument->setCurrentIndex(dialog.instrument->findData(40));
        // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
        emit dialog.instrument->activated(dialog.instrument->currentIndex());
        dialog.question->setCurrentIndex(2);
        emit dialog.question->activated(2);
        dialog.wrongCue->setChecked(true);
        panel.on->setChecked(false);
        EXPECT_EQ(status().toStdString(), "Sound is off");
        EXPECT_FALSE(panel.volume->isEnabled());
        // Written a moment after the last change, once.
        const std::vector<const char*> lines{"Sound=0", "SoundVolume=35", "SoundInstrument=40",
                                             "SoundQuestion=2", "SoundWrongCue=1"};
        const auto written = [&] {
            const std::string file = ini();
            return std::all_of(lines.begin(), lines.end(), [&](const char* line) {
                return file.find(line) != std::string::npos;
            });
        };
        // Checked at once and then again with a 3 s wait, to show the settings are written after a
        // delay, not on each change.
        EXPECT_FALSE(written());
        EXPECT_TRUE(QTest::qWaitFor(written, 3000)) << ini();
        w.close();
    }
    // Destroys the first window before opening the second, so the second start reads what the
    // first one wrote.
    window.reset();
    shell::MainWindow& again = openWithSound(folders);
    SoundPanel& panel = *again.controls().soundPanel;
    EXPECT_FALSE(panel.on->isChecked());
    EXPECT_EQ(panel.volume->value(), 35);
    EXPECT_EQ(status().toStdString(), "Sound is off");
    panel.openDialog();
    EXPECT_EQ(panel.dialog()->instrument->currentData().toInt(), 40);
    EXPECT_EQ(panel.dialog()->question->currentIndex(), 2);
    EXPECT_TRUE(panel.dialog()->wrongCue->isChecked());
    // Turned on again, it starts.
    panel.on->setChecked(true);
    ASSERT_TRUE(statusSettles());
    EXPECT_EQ(status().toStdString(), "No sound: no sound output would start");
}

TEST_F(SoundRowTest, AMidiOutputChosenByNameGetsWhatThePlayerPlays)
{
    shell::MainWindow& w = openWithSound({});
    SoundPanel& panel = *w.controls().soundPanel;
    panel.openDialog();
    QComboBox& ports = *panel.dialog()->midiOut;
    // "None" plus the two port names of the recording output.
    ASSERT_EQ(ports.count(), 3);
    EXPECT_EQ(ports.itemText(0), QStringLiteral("None"));
    ports.setCurrentIndex(2);
    emit ports.activated(2);
    EXPECT_EQ(midiOut.openPort(), "Synth Module");
    // The instrument and the volume go first.
    ASSERT_FALSE(midiOut.sent().empty());
    // Status byte 0xC2 is a program change on MIDI channel 3 (zero-based 2), so the instrument
    // reaches the port as the last message sent.
    EXPECT_EQ(midiOut.sent().back(), (std::vector<std::uint8_t>{0xC2, 115}));
    // Clears the log so that the key click below accounts for exactly two messages.
    midiOut.clearSent();

    // A key of the piano picture, clicked between runs: heard on the port.
    const QPoint c = keyFor(0);
    QTest::mousePress(w.controls().pianoView, Qt::LeftButton, {}, c);
    QTest::mouseRelease(w.controls().pianoView, Qt::LeftButton, {}, c);
    ASSERT_EQ(midiOut.sent().size(), 2u);
    // A note-on (0x90) and then a note-off (0x80) for the same key number.
    EXPECT_EQ(midiOut.sent()[0][0], 0x90);
    EXPECT_EQ(midiOut.sent()[1][0], 0x80);
    EXPECT_EQ(midiOut.sent()[0][1], midiOut.sent()[1][1]);
    EXPECT_EQ(midiOut.sent()[0][1] % 12, 0) << "a C";

    // "None": the port is let go. The choice before is remembered at once
    // when the window closes.
    ports.setCurrentIndex(0);
    emit ports.activated(0);
    // Choosing "None" closes the port.
    EXPECT_FALSE(midiOut.isOpen());
    ports.setCurrentIndex(1);
    emit ports.activated(1);
    // Closing the window writes the pending choice at once, without the usual delay.
    w.close();
    EXPECT_NE(ini().find("MidiOutput=Digital Piano"), std::string::npos) << ini();
}

} // namespace
} // namespace shell::testing
