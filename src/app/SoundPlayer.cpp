/*
 * Turns the run's events and the keyboard's key changes into notes on up to two instruments, the
 * synthesizer and a MIDI output. Notes that start or end now go out through noteOn and noteOff.
 * Later ones, mostly the ends of notes, wait in schedule_, which is kept sorted by time; the
 * caller is told through onScheduled_ and drains it with nextDueMs and playDue on its timer.
 * playing_ records which keys this player started, so that a release ends only those, and silence
 * empties both the schedule and that record.
 */
#include "app/SoundPlayer.h"

#include "engine/PracticeRun.h"
#include "music/Pitch.h"

#include <algorithm>

namespace app {

using practice::KeySource;
using sound::Channel;

// nowMs supplies the times that question, cue and click ends are scheduled at, so it must count on
// the same clock as the times the caller later passes to playDue.
SoundPlayer::SoundPlayer(engine::PracticeRun& run, std::function<std::int64_t()> nowMs)
    : run_(run),
      nowMs_(std::move(nowMs))
{
    run_.addListener(*this);
    run_.keyboard().addListener(*this);
}

SoundPlayer::~SoundPlayer()
{
    // Silenced while the instruments are still attached, so nothing keeps sounding once this
    // player is gone; the listeners are removed in the reverse order they were added.
    silence();
    run_.keyboard().removeListener(*this);
    run_.removeListener(*this);
}

void SoundPlayer::setUp(sound::Instrument& instrument) const
{
    // Applied to each attached instrument alike: the played keys and the question share the chosen
    // program, while the cue and the clicks keep their own.
    instrument.setVolume(choice_.volume);
    instrument.setProgram(Channel::Played, choice_.program);
    instrument.setProgram(Channel::Question, choice_.program);
    instrument.setProgram(Channel::Cue, CueProgram);
}

void SoundPlayer::setSynthesizer(sound::Instrument* synth)
{
    // Handing in the same instrument again only applies the settings again; a different one, or
    // null, first ends the old one's notes.
    if (synth_ != nullptr && synth_ != synth)
        synth_->allNotesOff();
    synth_ = synth;
    if (synth_ != nullptr)
        setUp(*synth_);
}

void SoundPlayer::setMidiOutput(sound::Instrument* midiOut)
{
    if (midiOut_ != nullptr && midiOut_ != midiOut)
        midiOut_->allNotesOff();
    midiOut_ = midiOut;
    if (midiOut_ != nullptr)
        setUp(*midiOut_);
}

void SoundPlayer::setChoice(const SoundChoice& choice)
{
    // Only a change from on to off ends the synthesizer's notes, so the old value is kept; the
    // MIDI output never depends on choice_.on.
    const bool wasOn = choice_.on;
    choice_ = choice;
    if (synth_ != nullptr) {
        if (wasOn && !choice_.on)
            synth_->allNotesOff();
        setUp(*synth_);
    }
    if (midiOut_ != nullptr)
        setUp(*midiOut_);
    if (!choice_.midiThrough) {
        // A MIDI key sounding through stops with the choice.
        for (int pitch = 0; pitch < 128; ++pitch) {
            // Only keys this player started, still held and coming from MIDI are ended; keys from
            // the picture or the computer keyboard keep sounding, and clearing their playing_ bit
            // means their release sends nothing more.
            if (playing_.test(static_cast<std::size_t>(pitch)) && run_.keyboard().held(pitch) &&
                run_.keyboard().sourceOf(pitch) == KeySource::Midi) {
                playing_.reset(static_cast<std::size_t>(pitch));
                noteOff(Channel::Played, pitch);
            }
        }
    }
}

void SoundPlayer::noteOn(Channel channel, int pitch, int velocity)
{
    // Sound off silences only the synthesizer; the MIDI output gets every note.
    if (synth_ != nullptr && choice_.on)
        synth_->noteOn(channel, pitch, velocity);
    if (midiOut_ != nullptr)
        midiOut_->noteOn(channel, pitch, velocity);
}

void SoundPlayer::noteOff(Channel channel, int pitch)
{
    // Ended on the synthesizer even when sound went off meanwhile: a note
    // must never hang.
    if (synth_ != nullptr)
        synth_->noteOff(channel, pitch);
    if (midiOut_ != nullptr)
        midiOut_->noteOff(channel, pitch);
}

void SoundPlayer::silence()
{
    // With playing_ cleared, a key still held now ends nothing when it is released later.
    schedule_.clear();
    playing_.reset();
    if (synth_ != nullptr)
        synth_->allNotesOff();
    if (midiOut_ != nullptr)
        midiOut_->allNotesOff();
}

bool SoundPlayer::sounds(KeySource source) const
{
    // True for every source but MIDI, and for MIDI only while midiThrough is chosen.
    return source != KeySource::Midi || choice_.midiThrough;
}

void SoundPlayer::keyPressed(int pitch, KeySource source)
{
    // isKey checks the pitch before it indexes the 128-bit playing_.
    if (!practice::KeyboardState::isKey(pitch) || !sounds(source))
        return;
    if (playing_.test(static_cast<std::size_t>(pitch)))
        noteOff(Channel::Played, pitch); // pressed again: struck again
    playing_.set(static_cast<std::size_t>(pitch));
    noteOn(Channel::Played, pitch, PlayedVelocity);
}

void SoundPlayer::keyReleased(int pitch, KeySource)
{
    // A key missing from playing_ is left alone, for example one pressed before sound came on, or
    // a MIDI key while through is off.
    if (!practice::KeyboardState::isKey(pitch) || !playing_.test(static_cast<std::size_t>(pitch)))
        return;
    playing_.reset(static_cast<std::size_t>(pitch));
    noteOff(Channel::Played, pitch);
}

void SoundPlayer::schedule(Scheduled note)
{
    // upper_bound places the note after every note waiting at the same time, so notes due together
    // play in the order they were scheduled, and schedule_ stays sorted earliest first.
    const auto later = std::upper_bound(
        schedule_.begin(), schedule_.end(), note.atMs,
        [](std::int64_t at, const Scheduled& waiting) { return at < waiting.atMs; });
    schedule_.insert(later, note);
    if (onScheduled_)
        onScheduled_();
}

std::optional<std::int64_t> SoundPlayer::nextDueMs() const
{
    if (schedule_.empty())
        return std::nullopt;
    // The front is the earliest note because schedule keeps the vector sorted.
    return schedule_.front().atMs;
}

void SoundPlayer::playDue(std::int64_t nowMs)
{
    std::size_t due = 0;
    // Because schedule_ is sorted, the due notes form a prefix, and counting stops at the first
    // note still in the future.
    while (due < schedule_.size() && schedule_[due].atMs <= nowMs)
        ++due;
    // Taken off first: a note played may not change what is played here.
    const std::vector<Scheduled> playing(schedule_.begin(),
                                         schedule_.begin() + static_cast<std::ptrdiff_t>(due));
    schedule_.erase(schedule_.begin(), schedule_.begin() + static_cast<std::ptrdiff_t>(due));
    for (const Scheduled& note : playing) {
        if (note.on)
            noteOn(note.channel, note.pitch, note.velocity);
        else
            noteOff(note.channel, note.pitch);
    }
}

void SoundPlayer::questionAsked(std::int32_t)
{
    if (choice_.question == QuestionSound::Off)
        return;
    const std::vector<int> pitches = run_.askedPitches();
    if (pitches.empty())
        return;
    const std::int64_t now = nowMs_();
    // The question before may still sound: it ends now, and its notes yet
    // to come do not come.
    for (const Scheduled& note : schedule_) {
        // Each waiting off on the question channel stands for a note that may still sound, so it
        // is ended here instead of being left for playDue.
        if (note.channel == Channel::Question && !note.on)
            noteOff(Channel::Question, note.pitch);
    }
    std::erase_if(schedule_,
                  [](const Scheduled& note) { return note.channel == Channel::Question; });
    const bool broken = choice_.question == QuestionSound::OneAfterAnother;
    std::int64_t at = now;
    // The first pitch always sounds at once. For a broken chord each later pitch is scheduled
    // BrokenStepMs after the one before; with Together they all sound now.
    for (int pitch : pitches) {
        if (at == now)
            noteOn(Channel::Question, pitch, QuestionVelocity);
        else
            schedule({at, true, Channel::Question, pitch, QuestionVelocity});
        if (broken)
            at += BrokenStepMs;
    }
    // The offs come QuestionMs after the last note began. For three pitches broken, the ons at
    // now, now+450 and now+900 leave at at now+1350, so end is now+1350-450+1200 = now+2100.
    // Together, end is now+1200.
    const std::int64_t end = (broken ? at - BrokenStepMs : now) + QuestionMs;
    for (int pitch : pitches)
        schedule({end, false, Channel::Question, pitch, 0});
}

void SoundPlayer::answerJudged(const practice::ScoredQuestion& scored)
{
    if (scored.answered && scored.input == practice::AnswerInput::NoteName &&
        !scored.answerPitches.empty() && !scored.questionPitches.empty()) {
        // The name played as a key would be: the named note nearest the
        // question's, the note itself when right.
        const int asked = scored.questionPitches.front();
        // With pitchClassOf giving 0..11, the offset lands in -6..5. For example, asked 64 and
        // answer 60 give a difference of -4, class 8, and (8+6)%12-6 = -4, so named is 60 rather
        // than 72.
        const int named =
            asked + (music::pitchClassOf(scored.answerPitches.front() - asked) + 6) % 12 - 6;
        // A key the player already sounds at that pitch is not struck over.
        if (practice::KeyboardState::isKey(named) &&
            !playing_.test(static_cast<std::size_t>(named))) {
            noteOn(Channel::Played, named, PlayedVelocity);
            schedule({nowMs_() + NamedMs, false, Channel::Played, named, 0});
        }
    }
    // The cue sounds only when chosen, and only for an answer that was given and judged wrong.
    if (!choice_.wrongCue || !scored.answered || scored.right)
        return;
    noteOn(Channel::Cue, CuePitch, CueVelocity);
    schedule({nowMs_() + CueMs, false, Channel::Cue, CuePitch, 0});
}

void SoundPlayer::beat(std::int32_t /*number*/, bool countIn)
{
    // Count-in beats click higher and louder than the metronome's; both use the cue channel and
    // end ClickMs later.
    const int pitch = countIn ? CountInPitch : BeatPitch;
    // A click still sounding (a tempo faster than it is long) is struck again.
    noteOff(Channel::Cue, pitch);
    noteOn(Channel::Cue, pitch, countIn ? CountInVelocity : BeatVelocity);
    schedule({nowMs_() + ClickMs, false, Channel::Cue, pitch, 0});
}

// A pause, the run's end and a Reset each drop the schedule and end every note.
void SoundPlayer::runPaused() { silence(); }

void SoundPlayer::runEnded(practice::RunEnd) { silence(); }

void SoundPlayer::runReset() { silence(); }

} // namespace app
