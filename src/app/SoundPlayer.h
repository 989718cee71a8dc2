#pragma once

// What sounds while the player practises, as one more listener of the run
// and of its keyboard state: the keys played (the piano picture and the
// computer keyboard always, a MIDI keyboard when chosen), the question when
// it reaches the pointer, and a short quiet cue for a wrong answer. Every
// note ends at a pause, a Reset and the run's end. The synthesizer sounds
// while sound is on; a MIDI output, when one is given, gets the same notes
// whether or not.
//
// Notes heard later (the question's end, a broken chord's upper notes) wait
// in a schedule that the caller plays out (nextDueMs, playDue) on its
// timer. GUI thread only.

#include "app/SoundChoice.h"
#include "practice/KeyboardState.h"
#include "practice/RunEvents.h"
#include "sound/Instrument.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace engine {
class PracticeRun;
}

namespace app {

class SoundPlayer final : public practice::RunListener, public practice::KeyboardState::Listener {
public:
    // How long the question's notes sound, and how far apart a broken
    // chord's notes come.
    static constexpr std::int64_t QuestionMs = 1200;
    static constexpr std::int64_t BrokenStepMs = 450;
    // The wrong answer's cue: a woodblock's short tap, quietly.
    static constexpr int CueProgram = 115;
    static constexpr int CuePitch = 60;
    static constexpr int CueVelocity = 45;
    static constexpr std::int64_t CueMs = 150;
    static constexpr int PlayedVelocity = 90;
    // A note named by a button or a letter key sounds this long, in the
    // octave of the question it answers.
    static constexpr std::int64_t NamedMs = 500;
    static constexpr int QuestionVelocity = 80;
    // The count-in's and the metronome's clicks, on the cue's woodblock:
    // the count-in higher and louder, so that the first beat is clear.
    static constexpr int CountInPitch = 79;
    static constexpr int CountInVelocity = 110;
    static constexpr int BeatPitch = 72;
    static constexpr int BeatVelocity = 85;
    static constexpr std::int64_t ClickMs = 80;

    // Listens to `run` and its keyboard until destroyed; `nowMs` is the
    // caller's steady clock in milliseconds.
    SoundPlayer(engine::PracticeRun& run, std::function<std::int64_t()> nowMs);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // The synthesizer (null: none) and a MIDI output (null: none). Must
    // outlive their use; notes sounding on one taken away end first.
    void setSynthesizer(sound::Instrument* synth);
    void setMidiOutput(sound::Instrument* midiOut);
    // What to hear; the volume and the instrument change at once, and
    // turning sound off ends the synthesizer's notes.
    void setChoice(const SoundChoice& choice);
    const SoundChoice& choice() const { return choice_; }

    // Every note ends, and what waited in the schedule is dropped.
    void silence();

    // Told when a note is put in the schedule, so that the caller's timer
    // can be set for nextDueMs.
    void setOnScheduled(std::function<void()> onScheduled)
    {
        onScheduled_ = std::move(onScheduled);
    }
    // When the schedule's next note is due; none when nothing waits.
    std::optional<std::int64_t> nextDueMs() const;
    // Plays what is due at `nowMs`.
    void playDue(std::int64_t nowMs);

    void keyPressed(int pitch, practice::KeySource source) override;
    void keyReleased(int pitch, practice::KeySource source) override;

    void questionAsked(std::int32_t question) override;
    void answerJudged(const practice::ScoredQuestion& scored) override;
    void beat(std::int32_t number, bool countIn) override;
    void runPaused() override;
    void runEnded(practice::RunEnd how) override;
    void runReset() override;

private:
    struct Scheduled {
        std::int64_t atMs = 0;
        bool on = false;
        sound::Channel channel = sound::Channel::Played;
        int pitch = 0;
        int velocity = 0;
    };

    bool sounds(practice::KeySource source) const;
    // To every instrument that plays now.
    void noteOn(sound::Channel channel, int pitch, int velocity);
    void noteOff(sound::Channel channel, int pitch);
    void setUp(sound::Instrument& instrument) const;
    void schedule(Scheduled note);

    engine::PracticeRun& run_;
    std::function<std::int64_t()> nowMs_;
    SoundChoice choice_;
    sound::Instrument* synth_ = nullptr;
    sound::Instrument* midiOut_ = nullptr;
    std::function<void()> onScheduled_;
    std::vector<Scheduled> schedule_; // by time, earliest first
    // The keys whose notes this player started, so that a key down before
    // sound came on, or a MIDI key when through is off, ends nothing.
    std::bitset<128> playing_;
};

} // namespace app
