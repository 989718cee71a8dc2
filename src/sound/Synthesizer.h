#pragma once

// The notes made sound: FluidSynth with a General MIDI soundfont, played
// out through the desktop's sound system or rendered into memory.
//
// Threads: the Instrument calls come from one thread (the GUI thread) and
// only queue the event, without a lock: the synthesizer applies the queue
// at the start of each buffer it renders, on the audio thread while the
// output runs, else in render(). Loading a soundfont and starting or
// stopping the output are for one other thread at a time (the program's
// sound starter), never while render() runs.

#include "sound/Instrument.h"
#include "sound/JackOutput.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sound {

// The output the synthesizer plays through.
struct OutputInfo {
    std::string driver; // "pulseaudio", "alsa" (FluidSynth's drivers), "jack"
    int sampleRate = 0;
    int periodFrames = 0; // frames per buffer, as the driver asks them
    int periods = 0;      // buffers queued ahead
    // How long a note waits in the queued buffers, at most.
    double latencyMs() const
    {
        return sampleRate > 0 ? 1000.0 * periodFrames * periods / sampleRate : 0.0;
    }
};

class Synthesizer final : public Instrument {
public:
    // The buffer asked of every driver: 2 × 256 frames at 48 kHz, 10.7 ms.
    static constexpr int SampleRate = 48000;
    static constexpr int PeriodFrames = 256;
    static constexpr int Periods = 2;
    // The loudest the program plays (volume 100), as FluidSynth's gain.
    static constexpr float FullGain = 0.8F;

    Synthesizer();
    ~Synthesizer() override;
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    // Loads `file` in place of the soundfont loaded before; the programs
    // and the volume set so far stay. False (and the font before gone, so
    // nothing sounds) when FluidSynth cannot read it; `error` then says
    // what FluidSynth said. The file is read whole: it may go away later.
    // Not while the output runs.
    bool loadSoundFont(const std::filesystem::path& file, std::string& error);
    bool hasSoundFont() const { return fontId_ >= 0; }
    const std::filesystem::path& soundFontFile() const { return fontFile_; }

    // Tries the drivers in order and keeps the first that starts; false
    // when none does, `error` saying why the last one failed. The events
    // queued before are dropped: nothing plays late.
    bool startOutput(const std::vector<std::string>& drivers, std::string& error);
    void stopOutput();
    bool outputRunning() const { return driver_ != nullptr || jackOpen_; }
    const OutputInfo& output() const { return output_; }
    // Frames rendered so far, on the audio thread or by render(): it
    // stops growing when the output has stopped on its own (the sound
    // server went away).
    std::uint64_t renderedFrames() const { return rendered_.load(std::memory_order_relaxed); }
    // The frames the output asked for in its last buffer (0 before the
    // first): JACK's period is the server's, not the one asked for.
    int lastPeriodFrames() const { return lastPeriod_.load(std::memory_order_relaxed); }

    // Renders `frames` frames into memory, the queued events applied first:
    // for tests and measurements, while no output runs.
    void render(float* left, float* right, int frames);

    // Events lost because the queue was full (nothing rendered them).
    std::uint64_t droppedEvents() const { return dropped_.load(std::memory_order_relaxed); }

    void noteOn(Channel channel, int pitch, int velocity) override;
    void noteOff(Channel channel, int pitch) override;
    void allNotesOff() override;
    void setVolume(int percent) override;
    void setProgram(Channel channel, int program) override;

    // The synthesizer's audio callback (FluidSynth calls it by address).
    static int renderForDriver(void* self, int frames, int fxCount, float* fx[], int outCount,
                               float* out[]);

private:
    struct Event {
        std::uint8_t kind = 0;
        std::uint8_t channel = 0;
        std::uint8_t a = 0;
        std::uint8_t b = 0;
    };
    static constexpr std::uint32_t QueueSize = 1024; // a power of two

    void push(Event event);
    // The consumer's side: applies every queued event to the synthesizer.
    void applyQueued();
    void apply(const Event& event);
    void dropQueued();
    void makeSynth(double sampleRate);
    bool startDriver(const std::string& name, std::string& error);
    bool startJack(std::string& error);

    struct Fluid;
    std::unique_ptr<Fluid> fluid_;
    void* driver_ = nullptr; // fluid_audio_driver_t
    // JACK is played through a client of the program's own.
    JackOutput jack_;
    bool jackOpen_ = false;
    OutputInfo output_;
    int fontId_ = -1;
    std::filesystem::path fontFile_;
    // As last set, for a synthesizer made again at another rate.
    std::array<std::atomic<int>, ChannelCount> programs_{};
    std::atomic<int> volume_{100};
    // What the queue had no room for, applied after it: note-offs, so that
    // a flood leaves no note hanging, and the end of every note.
    std::array<std::array<std::atomic<std::uint64_t>, 2>, ChannelCount> lostOffs_{};
    std::atomic<bool> lostAllOff_{false};

    std::vector<Event> queue_ = std::vector<Event>(QueueSize);
    std::atomic<std::uint32_t> head_{0}; // written by the producer
    std::atomic<std::uint32_t> tail_{0}; // written by the consumer
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> rendered_{0};
    std::atomic<int> lastPeriod_{0};
};

} // namespace sound
