/*
 * Connects the sound panel to the synthesizer system, the player and the MIDI output. The
 * constructor builds the system, whose callback only posts to a notify target whose handler shows
 * the status, and sets up the timers and the panel's first state. attach then makes the player for
 * a run, gives it the synthesizer and MIDI instrument, and runs chosen once with the remembered
 * choice. chosen starts or stops the synthesizer only when on/off, soundfont or output differ from
 * what it last started with, and saves through the 400 ms remember timer. The destructor closes
 * first, then drops player, system and target in that order.
 */
#include "shell/SoundRow.h"

#include "app/Settings.h"
#include "engine/PracticeRun.h"
#include "shell/SoundPanel.h"

#include <QTimer>

#include <chrono>

namespace shell {

namespace {

// Milliseconds on the steady clock; the player's clock and the due timer both use it, so due times
// compare with it directly.
std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SoundRow::SoundRow(SoundPanel& panel, app::Settings& settings, SoundServices services,
                   platform::NotifyTargetFactory& notifyTargets)
    : panel_(panel),
      settings_(settings),
      services_(std::move(services))
{
    // The posted value is ignored; the handler reads the status afresh from the system.
    statusTarget_ = notifyTargets.create([this](std::uint32_t) { showStatus(); });
    platform::NotifyTarget* target = statusTarget_.get();
    // Captures the raw target; it stays valid because the destructor resets the system before the
    // target.
    system_ = std::make_unique<app::SoundSystem>(services_.fontFolders, services_.drivers,
                                                 [target] { target->post(0); });
    // Without MIDI services there is no instrument, and openMidiOut returns at once.
    if (services_.midiOut != nullptr)
        midiOut_ = std::make_unique<app::MidiOutInstrument>(*services_.midiOut);
    // Single-shot: armDue restarts it for each next due time.
    dueTimer_ = new QTimer(this);
    dueTimer_->setSingleShot(true);
    dueTimer_->setTimerType(Qt::PreciseTimer);
    connect(dueTimer_, &QTimer::timeout, this, [this] {
        if (player_)
            player_->playDue(steadyMs());
        armDue();
    });
    // Restarted on each change, so a dragged slider is saved once, 400 ms after its last move.
    rememberTimer_ = new QTimer(this);
    rememberTimer_->setSingleShot(true);
    rememberTimer_->setInterval(400);
    connect(rememberTimer_, &QTimer::timeout, this, [this] { remember(); });
    watchTimer_ = new QTimer(this);
    watchTimer_->setInterval(1000);
    // Runs every second once attach starts it; the reopen is tried only on every fifth tick, so
    // about every five seconds.
    connect(watchTimer_, &QTimer::timeout, this, [this] {
        system_->watch(steadyMs());
        // A MIDI output chosen but not there (the piano is off) is looked
        // for now and then.
        if (services_.midiOut != nullptr && !current_.midiOut.empty() &&
            !services_.midiOut->isOpen() && ++watchTicks_ % 5 == 0)
            openMidiOut();
    });
    // The panel shows the remembered choice before any run exists; setChoice tells nobody, so
    // chosen is not reached from here.
    current_ = settings_.sound;
    panel_.setChoice(current_);
    panel_.showStatus(system_->status());
    QObject::connect(&panel_, &SoundPanel::midiOutputsWanted, this, [this] { listMidiOutputs(); });
}

SoundRow::~SoundRow()
{
    // Done while the player still exists, so its notes are silenced and a pending choice is
    // written.
    close();
    player_.reset();
    // The starter may still tell; its target goes with the system.
    system_.reset();
    // Reset after the system, so the system's callback never posts to a freed target.
    statusTarget_.reset();
}

void SoundRow::attach(engine::PracticeRun& run)
{
    player_ = std::make_unique<app::SoundPlayer>(run, [] { return steadyMs(); });
    player_->setOnScheduled([this] { armDue(); });
    player_->setSynthesizer(&system_->synth());
    if (midiOut_)
        player_->setMidiOutput(midiOut_.get());
    player_->setChoice(current_);
    openMidiOut();
    // With the choice equal to current_ nothing is remembered and the MIDI output is not reopened,
    // but started_ is false, so the synthesizer starts if sound is on.
    chosen(current_);
    // The watch only starts once a player exists.
    watchTimer_->start();
}

void SoundRow::chosen(const app::SoundChoice& choice)
{
    // Compared before current_ is overwritten below, else the two would always match.
    const bool midiOutChanged = choice.midiOut != current_.midiOut;
    if (!(choice == current_)) {
        current_ = choice;
        rememberTimer_->start();
    }
    if (player_)
        player_->setChoice(choice);
    if (midiOutChanged)
        openMidiOut();
    // Before attach a choice is only stored and remembered; nothing starts.
    if (!player_)
        return;
    if (!choice.on) {
        // Also stops a system that is not Off though nothing is marked started, so its status
        // always ends up shown.
        if (started_ || system_->status().state != app::SoundStatus::State::Off) {
            system_->stop();
            started_ = false;
            showStatus();
        }
        return;
    }
    // A volume or other change with the same soundfont and output leaves the running synthesizer
    // alone.
    if (!started_ || choice.soundFont != startedFont_ || choice.output != startedOutput_) {
        startedFont_ = choice.soundFont;
        startedOutput_ = choice.output;
        started_ = true;
        system_->start(choice.soundFont, choice.output);
        showStatus();
    }
}

void SoundRow::close()
{
    if (player_)
        player_->silence();
    // A pending save is written now rather than lost with the window.
    if (rememberTimer_->isActive()) {
        rememberTimer_->stop();
        remember();
    }
}

void SoundRow::remember()
{
    if (!(current_ == settings_.sound))
        settings_.rememberSound(current_);
}

void SoundRow::showStatus() { panel_.showStatus(system_->status()); }

void SoundRow::armDue()
{
    if (!player_)
        return;
    const auto due = player_->nextDueMs();
    if (!due) {
        dueTimer_->stop();
        return;
    }
    // A due time already past gives 0: due 1000, now 1030, start(0) fires on the next event loop
    // pass.
    dueTimer_->start(static_cast<int>(std::max<std::int64_t>(0, *due - steadyMs())));
}

void SoundRow::openMidiOut()
{
    if (services_.midiOut == nullptr || !midiOut_)
        return;
    // Notes sounding through the old port are ended before the port changes.
    if (player_)
        midiOut_->allNotesOff();
    const std::string& port = current_.midiOut;
    // An empty name is "None": the port is closed.
    if (port.empty()) {
        services_.midiOut->close();
        return;
    }
    std::string error;
    // Only a successful open resends; a failure's text is dropped, and the watch timer tries again
    // while the port stays closed.
    if (services_.midiOut->open(port, error))
        midiOut_->resend();
}

void SoundRow::listMidiOutputs()
{
    // Without MIDI services the dialog gets an empty list.
    panel_.setMidiOutputs(services_.midiOut != nullptr ? services_.midiOut->outputPorts()
                                                       : std::vector<std::string>{});
}

} // namespace shell
