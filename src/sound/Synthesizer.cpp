/*
 * Wraps a FluidSynth synthesizer behind a lock-free queue with one producer and one consumer. The
 * Instrument calls range-check their arguments and push four-byte events. renderForDriver drains
 * the queue, then the note-offs and all-off that found no room, and renders one buffer. It is
 * called by a FluidSynth audio driver, by JackOutput's callback, or by render(). startOutput tries
 * drivers in order. "jack" goes through JackOutput and may remake the synth at the server's rate,
 * then reloads the remembered font, gain and programs. FluidSynth's and ALSA's log output is
 * diverted once per process.
 */
#include "sound/Synthesizer.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace sound {

namespace {

// Kinds start at 1, so a default Event (kind 0) reaches apply's default case and does nothing.
enum EventKind : std::uint8_t { NoteOn = 1, NoteOff, AllOff, Volume, Program };

// FluidSynth's complaints go to whoever asked on that thread, not to the
// terminal: a missing sound server is told in the window.
thread_local std::string lastFluidError;

void keepFluidMessage(int level, const char* message, void*)
{
    // In FluidSynth's level enum, lower values are more severe, so this keeps errors and panics
    // only. Each one replaces the last; warnings, info and debug messages are dropped.
    if (level <= FLUID_ERR && message != nullptr)
        lastFluidError = message;
}

// ALSA's library tells a machine without a sound card on the terminal, each
// time an output is tried; the window says it once.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void quietFluidSynth()
{
    static std::once_flag once;
    // call_once because both handlers are process-wide: every Synthesizer shares them.
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, keepFluidMessage, nullptr);
        // ALSA's messages are discarded outright rather than kept like FluidSynth's.
        snd_lib_error_set_handler(quietAlsa);
    });
}

std::string takeFluidError(const char* otherwise)
{
    // Falls back to `otherwise` when FluidSynth reported nothing. It clears the message so a later
    // failure on this thread does not report a stale one.
    std::string error = lastFluidError.empty() ? std::string(otherwise) : lastFluidError;
    lastFluidError.clear();
    return error;
}

// Clamps into MIDI's 0 to 127 range: 200 gives 127 and -5 gives 0.
std::uint8_t midiByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 127)); }

} // namespace

struct Synthesizer::Fluid {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    double sampleRate = SampleRate;

    // The synth is deleted before the settings it was made from.
    ~Fluid()
    {
        if (synth != nullptr)
            delete_fluid_synth(synth);
        if (settings != nullptr)
            delete_fluid_settings(settings);
    }
};

Synthesizer::Synthesizer()
    : fluid_(std::make_unique<Fluid>())
{
    quietFluidSynth();
    fluid_->settings = new_fluid_settings();
    fluid_settings_t* s = fluid_->settings;
    // These values sit in the shared settings and are read by drivers made later. startOutput
    // reads period-size and periods back from here.
    fluid_settings_setint(s, "audio.period-size", PeriodFrames);
    fluid_settings_setint(s, "audio.periods", Periods);
    // PulseAudio (and PipeWire's PulseAudio side) may make the buffer longer
    // when the device cannot keep up: a little later beats crackling.
    fluid_settings_setint(s, "audio.pulseaudio.adjust-latency", 1);
    // A trainer plays a few notes at a time; fewer voices, less work.
    fluid_settings_setint(s, "synth.polyphony", 64);
    fluid_settings_setint(s, "synth.midi-channels", 16);
    // Built after the settings so the synth is made with them, at the 48000 default rate.
    makeSynth(SampleRate);
}

Synthesizer::~Synthesizer() { stopOutput(); }

void Synthesizer::makeSynth(double sampleRate)
{
    if (fluid_->synth != nullptr) {
        // Deleting the synth drops its loaded font. fontId_ is therefore reset, and the font is
        // reloaded below from fontFile_.
        delete_fluid_synth(fluid_->synth);
        fluid_->synth = nullptr;
    }
    fluid_settings_setnum(fluid_->settings, "synth.sample-rate", sampleRate);
    fluid_->sampleRate = sampleRate;
    fluid_->synth = new_fluid_synth(fluid_->settings);
    fontId_ = -1;
    if (fluid_->synth == nullptr)
        return;
    // The gain comes from volume_. For example, volume 50 gives 0.8 × 50 / 100 = 0.4.
    fluid_synth_set_gain(fluid_->synth, FullGain * static_cast<float>(volume_.load()) / 100.0F);
    if (!fontFile_.empty()) {
        std::string ignored;
        // A failed reload is not reported. loadSoundFont then leaves fontId_ at -1 and fontFile_
        // empty, so hasSoundFont() turns false.
        loadSoundFont(fontFile_, ignored);
    }
}

bool Synthesizer::loadSoundFont(const std::filesystem::path& file, std::string& error)
{
    fluid_synth_t* synth = fluid_->synth;
    if (synth == nullptr) {
        error = "the synthesizer could not be made";
        return false;
    }
    // The old font is unloaded before the new one is tried, so a failed load leaves no font at
    // all.
    if (fontId_ >= 0)
        fluid_synth_sfunload(synth, static_cast<unsigned>(fontId_), 1);
    fontId_ = -1;
    fontFile_.clear();
    // Cleared so takeFluidError reports only what this sfload said.
    lastFluidError.clear();
    const int id = fluid_synth_sfload(synth, file.c_str(), 1);
    if (id == FLUID_FAILED) {
        error = takeFluidError("FluidSynth could not load it");
        return false;
    }
    fontId_ = id;
    fontFile_ = file;
    // Reapplies the programs setProgram stored, so each channel keeps its instrument across a font
    // change or a remade synth.
    for (int channel = 0; channel < ChannelCount; ++channel)
        fluid_synth_program_change(synth, channel, programs_[static_cast<std::size_t>(channel)]);
    return true;
}

bool Synthesizer::startDriver(const std::string& name, std::string& error)
{
    // The name goes into the shared settings. new_fluid_audio_driver2 reads it and calls
    // renderForDriver with this as its data.
    fluid_settings_setstr(fluid_->settings, "audio.driver", name.c_str());
    lastFluidError.clear();
    fluid_audio_driver_t* driver =
        new_fluid_audio_driver2(fluid_->settings, &Synthesizer::renderForDriver, this);
    if (driver == nullptr) {
        error = name + ": " + takeFluidError("it did not start");
        return false;
    }
    driver_ = driver;
    return true;
}

bool Synthesizer::startJack(std::string& error)
{
    // Adapts JackOutput's two buffers to renderForDriver with no effect buffers, so reverb and
    // chorus are mixed into them.
    const auto render = [this](int frames, float* left, float* right) {
        float* out[2] = {left, right};
        renderForDriver(this, frames, 0, nullptr, 2, out);
    };
    if (!jack_.open(render, error))
        return false;
    // The server's rate, which the synthesizer must render at for the
    // pitches to be true.
    if (jack_.sampleRate() != static_cast<int>(fluid_->sampleRate)) {
        jack_.close();
        makeSynth(jack_.sampleRate());
        if (!jack_.open(render, error))
            return false;
    }
    jackOpen_ = true;
    // The period is the server's; the count of periods is the constant asked of every driver.
    output_ = OutputInfo{"jack", jack_.sampleRate(), jack_.periodFrames(), Periods};
    return true;
}

bool Synthesizer::startOutput(const std::vector<std::string>& drivers, std::string& error)
{
    // stopOutput also drops the queued events, so nothing queued before plays late.
    stopOutput();
    // This message stays only when `drivers` is empty.
    error = "no output was tried";
    for (const std::string& name : drivers) {
        if (name == "jack") {
            if (startJack(error)) {
                error.clear();
                return true;
            }
            // A failed jack attempt leaves its message in `error` until the next driver overwrites
            // it.
            continue;
        }
        if (!startDriver(name, error))
            continue;
        int period = PeriodFrames;
        int periods = Periods;
        // Reads back what the settings hold for the driver; if a read fails, the requested
        // constants stay.
        fluid_settings_getint(fluid_->settings, "audio.period-size", &period);
        fluid_settings_getint(fluid_->settings, "audio.periods", &periods);
        output_ = OutputInfo{name, static_cast<int>(fluid_->sampleRate), period, periods};
        error.clear();
        return true;
    }
    return false;
}

void Synthesizer::stopOutput()
{
    // With nothing running, it returns before touching the queue.
    if (driver_ == nullptr && !jackOpen_)
        return;
    if (driver_ != nullptr)
        delete_fluid_audio_driver(static_cast<fluid_audio_driver_t*>(driver_));
    driver_ = nullptr;
    jack_.close();
    jackOpen_ = false;
    output_ = {};
    // Reset so lastPeriodFrames() reads 0 until a new output renders.
    lastPeriod_ = 0;
    // The audio thread is gone; what it left in the queue is stale.
    dropQueued();
}

int Synthesizer::renderForDriver(void* data, int frames, int fxCount, float* fx[], int outCount,
                                 float* out[])
{
    auto* self = static_cast<Synthesizer*>(data);
    // Applied before rendering, so an event pushed before this buffer sounds in it.
    self->applyQueued();
    fluid_synth_t* synth = self->fluid_->synth;
    int result = FLUID_OK;
    // With fewer than two outputs nothing is rendered, yet the frame count below still grows.
    if (outCount >= 2) {
        if (fxCount == 0) {
            // No effect buffers of its own: reverb and chorus are mixed in.
            float* mixed[4] = {out[0], out[1], out[0], out[1]};
            // fluid_synth_process adds into its buffers, which is why render() and JackOutput zero
            // them first.
            result = fluid_synth_process(synth, frames, 4, mixed, 2, out);
        } else {
            result = fluid_synth_process(synth, frames, fxCount, fx, outCount, out);
        }
    }
    // Relaxed ordering: these counters are only read as figures and guard no other data.
    self->rendered_.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
    self->lastPeriod_.store(frames, std::memory_order_relaxed);
    return result;
}

void Synthesizer::render(float* left, float* right, int frames)
{
    std::fill(left, left + frames, 0.0F);
    std::fill(right, right + frames, 0.0F);
    float* out[2] = {left, right};
    renderForDriver(this, frames, 0, nullptr, 2, out);
}

void Synthesizer::push(Event event)
{
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    // Unsigned subtraction counts the queued events even after head_ wraps past 2^32. A
    // power-of-two QueueSize keeps head % QueueSize continuous across the wrap. With 1024 events
    // queued, the new event is dropped.
    if (head - tail_.load(std::memory_order_acquire) >= QueueSize) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        // A dropped note-off is kept as one bit: pitch 70 sets bit 6 of word 1 on its channel.
        // Dropped note-ons, volumes and programs are only counted.
        if (event.kind == NoteOff)
            lostOffs_[event.channel][event.a / 64].fetch_or(std::uint64_t{1} << (event.a % 64),
                                                            std::memory_order_release);
        else if (event.kind == AllOff)
            lostAllOff_.store(true, std::memory_order_release);
        return;
    }
    // The slot is written before the release store of head_, so the consumer's acquire load sees
    // the whole event.
    queue_[head % QueueSize] = event;
    head_.store(head + 1, std::memory_order_release);
}

void Synthesizer::applyQueued()
{
    const std::uint32_t head = head_.load(std::memory_order_acquire);
    std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    for (; tail != head; ++tail)
        apply(queue_[tail % QueueSize]);
    // Released only after the events are applied, so push sees a slot free only once it has been
    // read.
    tail_.store(tail, std::memory_order_release);
    // What found no room came before anything queued from now on.
    for (std::uint8_t channel = 0; channel < ChannelCount; ++channel) {
        for (std::uint8_t word = 0; word < 2; ++word) {
            // exchange clears the bits, so each lost note-off is applied once. word * 64 + bit
            // rebuilds the pitch.
            std::uint64_t lost = lostOffs_[channel][word].exchange(0, std::memory_order_acquire);
            for (std::uint8_t bit = 0; lost != 0; ++bit, lost >>= 1U) {
                if ((lost & 1U) != 0)
                    apply(Event{NoteOff, channel, static_cast<std::uint8_t>(word * 64 + bit), 0});
            }
        }
    }
    if (lostAllOff_.exchange(false, std::memory_order_acquire))
        apply(Event{AllOff, 0, 0, 0});
}

void Synthesizer::apply(const Event& event)
{
    fluid_synth_t* synth = fluid_->synth;
    // When new_fluid_synth failed, every event is dropped here.
    if (synth == nullptr)
        return;
    switch (event.kind) {
    case NoteOn:
        fluid_synth_noteon(synth, event.channel, event.a, event.b);
        break;
    case NoteOff:
        fluid_synth_noteoff(synth, event.channel, event.a);
        break;
    case AllOff:
        for (int channel = 0; channel < ChannelCount; ++channel)
            fluid_synth_all_notes_off(synth, channel);
        break;
    case Volume:
        // Uses the same scaling as makeSynth.
        fluid_synth_set_gain(synth, FullGain * static_cast<float>(event.a) / 100.0F);
        break;
    case Program:
        fluid_synth_program_change(synth, event.channel, event.a);
        break;
    default:
        break;
    }
}

void Synthesizer::dropQueued()
{
    // Discards everything queued by moving tail_ to head_. The lost note-off bits and lostAllOff_
    // are kept for the next applyQueued.
    tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release);
}

void Synthesizer::noteOn(Channel channel, int pitch, int velocity)
{
    // Velocity 0 is rejected here rather than sent. Out-of-range pitches return early, so midiByte
    // only narrows the value.
    if (pitch < 0 || pitch > 127 || velocity <= 0)
        return;
    push(Event{NoteOn, static_cast<std::uint8_t>(channel), midiByte(pitch), midiByte(velocity)});
}

void Synthesizer::noteOff(Channel channel, int pitch)
{
    if (pitch < 0 || pitch > 127)
        return;
    push(Event{NoteOff, static_cast<std::uint8_t>(channel), midiByte(pitch), 0});
}

void Synthesizer::allNotesOff() { push(Event{AllOff, 0, 0, 0}); }

void Synthesizer::setVolume(int percent)
{
    const int volume = std::clamp(percent, 0, 100);
    // Stored as well as queued, so a remade synth starts at this gain.
    volume_.store(volume);
    push(Event{Volume, 0, static_cast<std::uint8_t>(volume), 0});
}

void Synthesizer::setProgram(Channel channel, int program)
{
    const int number = std::clamp(program, 0, 127);
    // Stored as well as queued, so loadSoundFont and a remade synth can reapply it.
    programs_[static_cast<std::size_t>(channel)].store(number);
    push(Event{Program, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(number), 0});
}

} // namespace sound
