/*
 * Starts the synthesizer on a worker thread and keeps it playing. start records the font and
 * output asked for, and launch joins any earlier worker and runs run on a new one. run picks the
 * soundfont, loads it only if it differs from the loaded one, starts the output, and publishes the
 * result through setStatus under mutex_, calling onChanged from that thread. On the GUI thread,
 * watch compares rendered frames over time to notice a stalled output and relaunches failed ones,
 * using wanted_, starting_ and the timing fields.
 */
#include "app/SoundSystem.h"

#include "sound/SoundFonts.h"

#include <algorithm>
#include <utility>

namespace app {

namespace fs = std::filesystem;
using State = SoundStatus::State;

SoundSystem::SoundSystem(std::vector<std::string> fontFolders, Drivers drivers,
                         std::function<void()> onChanged)
    : fontFolders_(std::move(fontFolders)),
      drivers_(std::move(drivers)),
      onChanged_(std::move(onChanged))
{
}

SoundSystem::~SoundSystem()
{
    // The starting thread is joined before the output stops, so it cannot still be using synth_ or
    // this object when they go.
    join();
    synth_.stopOutput();
}

void SoundSystem::join()
{
    // joinable guards repeated calls, because a thread that has been joined is no longer joinable.
    if (starter_.joinable())
        starter_.join();
}

SoundStatus SoundSystem::status() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

void SoundSystem::setStatus(SoundStatus status)
{
    {
        std::lock_guard lock(mutex_);
        status_ = std::move(status);
    }
    // The lock is released before onChanged runs, so the callback may call status() on the same
    // non-recursive mutex; it runs on whichever thread set the status, the starting thread
    // included.
    if (onChanged_)
        onChanged_();
}

void SoundSystem::start(const std::string& soundFont, const std::string& output)
{
    // The earlier start is joined first because its thread reads fontAsked_ and outputAsked_ by
    // reference; they may change only once it has finished.
    join();
    wanted_ = true;
    fontAsked_ = soundFont;
    outputAsked_ = output;
    launch(false);
}

void SoundSystem::launch(bool retrying)
{
    join();
    // Setting lastProgressMs_ to -1 makes watch's first look at a new output record its frame
    // count instead of judging a stall.
    lastProgressMs_ = -1;
    starting_ = true;
    {
        std::lock_guard lock(mutex_);
        // A retry leaves the shown state as it was; only a fresh start shows Starting.
        if (!retrying)
            status_ = SoundStatus{State::Starting, {}, false, {}, {}};
    }
    // Tried again after a stop, a failure is still told as that stop.
    const bool afterStop = retrying && status().state == State::Stopped;
    starter_ = std::thread([this, afterStop] {
        run(fontAsked_, outputAsked_, afterStop);
        starting_ = false;
    });
}

void SoundSystem::stop()
{
    join();
    wanted_ = false;
    synth_.stopOutput();
    setStatus(SoundStatus{});
}

void SoundSystem::run(const std::string& soundFont, const std::string& output, bool afterStop)
{
    synth_.stopOutput();
    SoundStatus status;
    status.state = State::Starting;

    // The player's font, else the distribution's.
    fs::path font;
    if (!soundFont.empty()) {
        // Only a missing chosen font falls back to the distribution's; one that is present but
        // unreadable is kept and refused below as BadSoundFont.
        if (sound::checkSoundFont(soundFont) == sound::SoundFontCheck::Missing)
            status.chosenMissing = true;
        else
            font = soundFont;
    }
    if (font.empty()) {
        std::vector<fs::path> folders(fontFolders_.begin(), fontFolders_.end());
        if (const auto found = sound::findSoundFont(folders))
            font = *found;
    }
    if (font.empty()) {
        status.state = State::NoSoundFont;
        status.soundFont = soundFont;
        setStatus(status);
        return;
    }
    status.soundFont = font.string();
    std::string error;
    if (sound::checkSoundFont(font) != sound::SoundFontCheck::Usable) {
        status.state = State::BadSoundFont;
        status.detail = "not a soundfont, or cut short";
        setStatus(status);
        return;
    }
    // Loading is skipped when the same file is already loaded, so restarting the output keeps the
    // soundfont.
    if (!synth_.hasSoundFont() || synth_.soundFontFile() != font) {
        if (!synth_.loadSoundFont(font, error)) {
            status.state = State::BadSoundFont;
            status.detail = error;
            setStatus(status);
            return;
        }
    }

    std::vector<std::string> drivers = drivers_ ? drivers_() : std::vector<std::string>{};
    if (drivers.empty() ||
        (!output.empty() && std::find(drivers.begin(), drivers.end(), output) == drivers.end())) {
        // The output chosen is not there (no JACK server runs): nothing
        // else is played through in its place.
        status.state = afterStop ? State::Stopped : State::NoOutput;
        status.detail = drivers.empty() ? "no output in this session" : output + ": not running";
        setStatus(status);
        return;
    }
    // A chosen output is the only one passed; otherwise every driver goes in the order drivers_
    // returned.
    if (!output.empty())
        drivers = {output};
    if (!synth_.startOutput(drivers, error)) {
        // Tried again later: said as a stop while it was playing before.
        status.state = afterStop ? State::Stopped : State::NoOutput;
        status.detail = error;
        setStatus(status);
        return;
    }
    status.state = State::Playing;
    status.output = synth_.output();
    setStatus(status);
}

void SoundSystem::watch(std::int64_t nowMs)
{
    // Nothing is watched after stop, while a start is still running, or without drivers, as when
    // the synthesizer only renders into memory.
    if (!wanted_ || starting_ || !drivers_)
        return;
    SoundStatus now = status();
    if (now.state == State::Playing) {
        const std::uint64_t frames = synth_.renderedFrames();
        // What the output really asks for per buffer (JACK's server sets it).
        if (const int period = synth_.lastPeriodFrames();
            period > 0 && period != now.output.periodFrames) {
            now.output.periodFrames = period;
            setStatus(now);
        }
        // Growing frames, or a first look, restart the stall clock. With frames unchanged since
        // 10000 ms, the output is still playing at 11000 and is called stopped at 11500.
        if (frames != lastFrames_ || lastProgressMs_ < 0) {
            lastFrames_ = frames;
            lastProgressMs_ = nowMs;
            return;
        }
        if (nowMs - lastProgressMs_ < StallMs)
            return;
        // Falling through, a stalled output is relaunched at once with afterStop set, so a failed
        // restart still reads Stopped.
        now.state = State::Stopped;
        now.output = {};
        setStatus(now);
    } else if (now.state == State::NoOutput || now.state == State::Stopped) {
        // Failed outputs are retried once RetryMs has passed since the last try: after a try at
        // 20000, the next comes at the first watch from 25000 on.
        if (nowMs - lastTryMs_ < RetryMs)
            return;
    } else {
        return; // a soundfont's trouble does not mend itself
    }
    lastTryMs_ = nowMs;
    launch(true);
}

} // namespace app
