#pragma once

// The sound of the window: the synthesizer made ready off the GUI thread
// once the run exists, the player listening to the run and its keys, the
// MIDI output chosen by name, and the sound row showing all of it. The
// notes that come later (a broken chord, a question's end) are played by a
// timer of the row's own; another looks after the output every second.

#include "app/MidiOutInstrument.h"
#include "app/SoundPlayer.h"
#include "app/SoundSystem.h"
#include "platform/NotifyTarget.h"
#include "platform/midi/MidiOutput.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace app {
class Settings;
}
namespace engine {
class PracticeRun;
}

namespace shell {

class SoundPanel;

// What the window's sound works with; every pointer must outlive it.
struct SoundServices {
    // The outputs that may be tried now, in order when none is chosen
    // (asked off the GUI thread); none: the synthesizer plays nowhere (the
    // window's tests).
    app::SoundSystem::Drivers drivers;
    // Where a soundfont is looked for when the player chose none.
    std::vector<std::string> fontFolders;
    // The MIDI outputs; null: none offered.
    platform::midi::MidiOutput* midiOut = nullptr;
};

class SoundRow : public QObject {
public:
    SoundRow(SoundPanel& panel, app::Settings& settings, SoundServices services,
             platform::NotifyTargetFactory& notifyTargets);
    ~SoundRow() override;

    // Starts the sound for `run`, which must outlive the row: the
    // soundfont loads and the output starts on a thread of their own.
    void attach(engine::PracticeRun& run);
    // The player chose: heard at once, and remembered a moment later (a
    // volume slider dragged writes the file once).
    void chosen(const app::SoundChoice& choice);
    // The window closes: every note ends, and what waits to be remembered
    // is written.
    void close();

    app::SoundSystem* system() const { return system_.get(); }
    app::SoundPlayer* player() const { return player_.get(); }

private:
    void showStatus();
    void remember();
    void armDue();
    void openMidiOut();
    void listMidiOutputs();

    SoundPanel& panel_;
    app::Settings& settings_;
    SoundServices services_;
    std::unique_ptr<platform::NotifyTarget> statusTarget_;
    std::unique_ptr<app::SoundSystem> system_;
    std::unique_ptr<app::MidiOutInstrument> midiOut_;
    std::unique_ptr<app::SoundPlayer> player_;
    app::SoundChoice current_;
    QTimer* dueTimer_ = nullptr;
    QTimer* rememberTimer_ = nullptr;
    QTimer* watchTimer_ = nullptr;
    // What the synthesizer was last started with.
    std::string startedFont_;
    std::string startedOutput_;
    bool started_ = false;
    int watchTicks_ = 0;
};

} // namespace shell
