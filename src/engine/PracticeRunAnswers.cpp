// Scoring questions and drawing the marks that tell how they went.

#include "engine/PracticeRun.h"

#include "music/Key.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

namespace engine {

bool PracticeRun::hasPitchOnScreen(std::int32_t i, std::uint32_t pitch) const
{
    if (pitch > static_cast<std::uint32_t>(notation::PitchSetHigh))
        return false;
    return notation::containsPitch(questionPitches(i), static_cast<int>(pitch));
}

bool PracticeRun::takesAnswers() const
{
    return running_ && !paused_ &&
           (lastAnswered < 0 || static_cast<std::uint32_t>(lastAnswered) < itemCount);
}

void PracticeRun::forgetKeys()
{
    keys_.releaseAll();
    computerKeysJudged_ = false;
}

void PracticeRun::releaseAllKeys()
{
    onGuiThread("PracticeRun::releaseAllKeys");
    const bool anyHeld = keys_.down(practice::KeySource::Midi).any();
    forgetKeys();
    if (anyHeld)
        questionKeysUp();
}

std::bitset<128> PracticeRun::keysOfAsked() const
{
    if (asked < 1)
        return {};
    return keys_.keysOf(asked, practice::KeySource::Midi);
}

std::bitset<128> PracticeRun::stuckKeys() const
{
    std::bitset<128> stuck;
    const std::bitset<128> held = keys_.down(practice::KeySource::Midi);
    if (held.none())
        return stuck;
    // The keys of an answer still being played are the player's, however
    // long they take.
    const bool answering = running_ && asked >= 1 && !answered &&
                           verdicts[static_cast<std::size_t>(asked)] == practice::Verdict::None;
    const std::int64_t now = nowMs();
    for (std::size_t p = 0; p < stuck.size(); ++p)
        if (held.test(p) && now - keys_.pressedAtMs(static_cast<int>(p)) >= StuckKeyMs &&
            !(answering && keys_.questionOf(static_cast<int>(p)) == asked))
            stuck.set(p);
    return stuck;
}

void PracticeRun::letGoStuckKeys(int pressed)
{
    const std::bitset<128> stuck = stuckKeys();
    if (stuck.none())
        return;
    const std::int64_t now = nowMs();
    bool any = false;
    for (std::size_t p = 0; p < stuck.size(); ++p) {
        if (!stuck.test(p) || static_cast<int>(p) == pressed)
            continue;
        if (pressed < 0 && now - keys_.pressedAtMs(static_cast<int>(p)) < LetGoStuckKeyMs)
            continue;
        keys_.release(static_cast<int>(p));
        any = true;
    }
    if (any && keysOfAsked().none())
        questionKeysUp();
}

void PracticeRun::movePointerOn()
{
    if (asked < 1)
        return;
    if (asked == last) {
        asked = -99;
    } else {
        ++asked;
        noteAsked();
    }
}

std::int64_t PracticeRun::nowMs() const
{
    // Days since 1899-12-30 to milliseconds since 1970-01-01.
    constexpr double UnixEpoch = 25569.0;
    return static_cast<std::int64_t>(
        std::llround((staff.clock().now() - UnixEpoch) * static_cast<double>(platform::MsPerDay)));
}

void PracticeRun::noteAsked()
{
    askedAtMs_ = nowMs();
    stoppedAtMs_ = -1;
    judgedRight_ = false;
    // A wrong answer held down belongs to the question before.
    wrongLatched = false;
    listeners_.announce(&practice::RunListener::questionAsked, asked);
}

void PracticeRun::reportScored(std::int32_t i, bool answeredNow, bool right)
{
    // A read-ahead probe counts the answers right after the hide, up to
    // the first miss, and ends then or once every hidden one is answered.
    if (probe_.active) {
        if (answeredNow && right)
            ++probe_.span;
        if (!(answeredNow && right) || probe_.span >= probe_.hidden)
            endProbe();
    }
    if (listeners_.empty() || i < 1 || i > MaxItems)
        return;
    practice::ScoredQuestion q;
    q.question = i;
    q.whenMs = nowMs();
    q.exercise = exerciseKind;
    q.key = key;
    q.clef = clefSetting;
    const notation::PitchSet pitches = questionPitches(i);
    for (int p = 0; p < 128; ++p)
        if (notation::containsPitch(pitches, p))
            q.questionPitches.push_back(p);
    for (int v = 1; v <= 2 && q.questionKind == 0; ++v) {
        const VoiceSlot& s = items[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)];
        if (s.kind() == practice::ItemKind::Interval) {
            q.questionKind = s.interval()->getKind();
        } else if (s.kind() == practice::ItemKind::Chord) {
            q.questionKind = s.chord()->getKind();
            q.inversion = s.chord()->record().inversion;
        }
    }
    q.answered = answeredNow;
    q.right = right;
    if (answeredNow) {
        q.answerPitches = answerPitches_;
        q.responseMs = static_cast<std::int32_t>(std::max<std::int64_t>(0, q.whenMs - askedAtMs_));
        q.input = answerInput_;
        if (answerInput_ == practice::AnswerInput::Midi)
            q.port = midiPort_;
        // The next answer says how it came again.
        answerInput_ = practice::AnswerInput::Mouse;
        answerPitches_.clear();
    }
    q.scoreItems = scoreItemsOf(i);
    q.pace = pace_.pace;
    q.tempo = pace_.timed() ? pace_.tempo : 0;
    listeners_.announce(&practice::RunListener::answerJudged, q);
}

bool PracticeRun::lastQuestionAnswered() const
{
    return lastAnswered >= 1 && static_cast<std::uint32_t>(lastAnswered) == itemCount;
}

void PracticeRun::questionKeysUp()
{
    wrongLatched = false;
    if (!running_ || lastQuestionAnswered())
        return;
    if (answered) {
        handOn();
        return;
    }
    setPointerMark(asked, PointerSprite);
}

bool PracticeRun::asksAgain(std::int32_t i) const
{
    return pace_.pace == practice::Pace::Wait && i >= 1 && i <= MaxItems &&
           verdicts[static_cast<std::size_t>(i)] == practice::Verdict::Wrong;
}

void PracticeRun::handOn()
{
    answered = false;
    wrongLatched = false;
    if (asksAgain(asked) && !judgedRight_) {
        // Wait: the wrong answer is counted, and the same question is asked
        // again, its wrong mark up until the next answer.
        return;
    }
    lastAnswered = asked;
    if (lastQuestionAnswered()) {
        // The pointer stays on the last question, with its mark.
        stopRunTime();
        listeners_.announce(&practice::RunListener::runTimed, elapsedSeconds_);
        return;
    }
    movePointerOn();
    setPointerMark(asked, PointerSprite);
}

void PracticeRun::judge(std::int32_t i, bool right)
{
    answered = true;
    judgedRight_ = right;
    if (setVerdict(i, right))
        reportScored(i, true, right);
    setPointerMark(i, right ? RightSprite : WrongSprite);
}

void PracticeRun::takeMidiEvent(const midi::MidiEvent& event, std::string_view port)
{
    onGuiThread("PracticeRun::takeMidiEvent");
    midiPort_ = port;
    const std::uint8_t s = event.statusByte;
    const std::uint8_t n = event.dataByte1;
    const std::uint8_t v = event.dataByte2;
    const bool noteOff = s >= 0x80 && s <= 0x8F;
    const bool noteOn = s >= 0x90 && s <= 0x9F;
    const bool control = s >= 0xB0 && s <= 0xBF;
    constexpr std::uint8_t AllSoundOff = 120;
    constexpr std::uint8_t ResetAllControllers = 121;
    constexpr std::uint8_t AllNotesOff = 123;

    if (control && (n == AllNotesOff || n == AllSoundOff || n == ResetAllControllers)) {
        releaseAllKeys();
        return;
    }
    if (!(noteOff || noteOn) || !practice::KeyboardState::isKey(n))
        return;
    // Every release form alike: note-off with or without a release
    // velocity, or note-on with velocity 0.
    if (noteOff || v == 0)
        releaseKey(n);
    else
        pressKey(n);
}

void PracticeRun::releaseKey(std::uint8_t pitch)
{
    onGuiThread("PracticeRun::releaseKey");
    // A key not held (its press came before the run, or was lost, or it was
    // let go as stuck) changes nothing.
    if (!keys_.held(pitch) || keys_.sourceOf(pitch) != practice::KeySource::Midi)
        return;
    const bool ofAsked = asked >= 1 && keys_.questionOf(pitch) == asked;
    keys_.release(pitch);
    // A judged question hands on once the keys played for it are up; keys
    // kept down from before it do not hold it back.
    if ((ofAsked || keys_.down(practice::KeySource::Midi).none()) && keysOfAsked().none())
        questionKeysUp();
}

void PracticeRun::pressKey(std::uint8_t pitch)
{
    onGuiThread("PracticeRun::pressKey");
    if (!practice::KeyboardState::isKey(pitch))
        return;
    // Another key going down lets go of any stuck one.
    letGoStuckKeys(pitch);
    // A note-on for a key held already: its release was lost, or the
    // keyboard sent the press twice. Pressed again for the question it
    // answers, it is one key still.
    const bool again = keys_.held(pitch) && keys_.sourceOf(pitch) == practice::KeySource::Midi;
    const bool forAsked = again && asked >= 1 && keys_.questionOf(pitch) == asked;
    keys_.press(pitch, practice::KeySource::Midi, nowMs(), forAsked ? asked : 0);
    if (!takesAnswers() || asked < 1)
        return; // no run, paused, or the next question has not come in yet
    if (answered && asksAgain(asked) && !judgedRight_) {
        // Wait: after a wrong answer every key is the next try at the same
        // question, legato too.
        answered = false;
        wrongLatched = false;
    } else if (answered) {
        // The asked question is judged and waits for its keys to come up. A
        // key of its own changes nothing (a correction comes too late);
        // any other key is the next question's first: legato, the next key
        // going down before the last comes up, after a right answer or a
        // wrong one.
        if (forAsked || notation::containsPitch(questionPitches(asked), pitch))
            return;
        handOn();
        if (!takesAnswers() || asked < 1)
            return;
    }
    if (wrongLatched ||
        (verdicts[static_cast<std::size_t>(asked)] != practice::Verdict::None && !asksAgain(asked)))
        return; // already judged: the keys only count toward "all up"
    keys_.assign(pitch, asked);
    answerInput_ = practice::AnswerInput::Midi;
    answerPitches_.clear();
    const std::bitset<128> played = keysOfAsked();
    for (std::size_t p = 0; p < played.size(); ++p)
        if (played.test(p))
            answerPitches_.push_back(static_cast<int>(p));
    // Every MIDI key down may stand in for a pitch of the question: played
    // for it, or a common tone kept down from the chord before. No stuck
    // key is left to stand in: this press let go of them.
    std::vector<int> down;
    const std::bitset<128> held = keys_.down(practice::KeySource::Midi);
    for (std::size_t p = 0; p < held.size(); ++p)
        if (held.test(p))
            down.push_back(static_cast<int>(p));
    switch (practice::judge(askedPitches(), down, pitch, practice::Matching::ExactPitch)) {
    case practice::Judgement::Wrong:
        judge(asked, false);
        wrongLatched = true;
        break;
    case practice::Judgement::Right:
        judge(asked, true);
        break;
    case practice::Judgement::Incomplete:
        break;
    }
}

void PracticeRun::pressComputerKey(std::uint8_t pitch)
{
    onGuiThread("PracticeRun::pressComputerKey");
    if (!practice::KeyboardState::isKey(pitch) || keys_.held(pitch))
        return;
    // Keys pressed while no question is asked are followed, but answer
    // nothing.
    const std::int32_t forQuestion = questionAsked() ? asked : 0;
    keys_.press(pitch, practice::KeySource::ComputerKeyboard, nowMs(), forQuestion);
    if (forQuestion == 0 || computerKeysJudged_)
        return;
    std::vector<int> collected;
    const std::bitset<128> held = keys_.down(practice::KeySource::ComputerKeyboard);
    for (std::size_t p = 0; p < held.size(); ++p)
        if (held.test(p) && keys_.questionOf(static_cast<int>(p)) != 0)
            collected.push_back(static_cast<int>(p));
    const int needed = askedNoteCount();
    if (needed > 0 && static_cast<int>(collected.size()) >= needed) {
        computerKeysJudged_ = true;
        answerKeys(collected, practice::AnswerInput::ComputerKeyboard);
    }
}

void PracticeRun::releaseComputerKey(std::uint8_t pitch)
{
    onGuiThread("PracticeRun::releaseComputerKey");
    if (!keys_.held(pitch) || keys_.sourceOf(pitch) != practice::KeySource::ComputerKeyboard)
        return;
    keys_.release(pitch);
    // The answer given is over once its keys are all up; keys pressed
    // while no question was asked never belonged to one.
    const std::bitset<128> held = keys_.down(practice::KeySource::ComputerKeyboard);
    for (std::size_t p = 0; p < held.size(); ++p)
        if (held.test(p) && keys_.questionOf(static_cast<int>(p)) != 0)
            return;
    computerKeysJudged_ = false;
}

void PracticeRun::pressPianoKey(std::uint8_t pitch)
{
    onGuiThread("PracticeRun::pressPianoKey");
    // A key a keyboard holds already stays that keyboard's.
    if (!practice::KeyboardState::isKey(pitch) || keys_.held(pitch))
        return;
    keys_.press(pitch, practice::KeySource::Mouse, nowMs(), questionAsked() ? asked : 0);
}

void PracticeRun::releasePianoKey(std::uint8_t pitch)
{
    onGuiThread("PracticeRun::releasePianoKey");
    if (keys_.held(pitch) && keys_.sourceOf(pitch) == practice::KeySource::Mouse)
        keys_.release(pitch);
}

notation::PitchSet PracticeRun::questionPitches(std::int32_t i) const
{
    notation::PitchSet all = 0;
    if (i < 1 || i > MaxItems)
        return all;
    for (int v = 1; v <= 2; ++v) {
        const VoiceSlot& s = items[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)];
        if (s.onScreen)
            all |= s.pitchSet;
    }
    return all;
}

void PracticeRun::answerItem(std::int32_t i, bool right)
{
    onGuiThread("PracticeRun::answerItem");
    // Only the question being asked, and only once: a question MIDI has
    // already judged waits for its keys to come up.
    if (!running_ || i < 1 || i != asked || answered ||
        (verdicts[static_cast<std::size_t>(i)] != practice::Verdict::None && !asksAgain(i)))
        return;
    judge(i, right);
    handOn();
}

bool PracticeRun::questionAsked() const { return takesAnswers() && asked > 0; }

void PracticeRun::answerPianoKeys(std::uint16_t pitchClasses, practice::AnswerInput input)
{
    std::vector<int> keys;
    for (int pc = 0; pc < 12; ++pc)
        if ((pitchClasses >> pc) & 1u)
            keys.push_back(60 + pc);
    answerKeys(keys, input);
}

void PracticeRun::answerKeys(std::span<const int> pitches, practice::AnswerInput input)
{
    onGuiThread("PracticeRun::answerKeys");
    if (!questionAsked())
        return;
    answerInput_ = input;
    answerPitches_.assign(pitches.begin(), pitches.end());
    std::sort(answerPitches_.begin(), answerPitches_.end());
    // Any octave, and a black key whatever its spelling: one key for each
    // note of the question, naming exactly its pitch classes.
    const bool right =
        practice::judge(askedPitches(), answerPitches_, -1, practice::Matching::PitchClass) ==
        practice::Judgement::Right;
    answerItem(asked, right);
}

void PracticeRun::answerByName(const music::NamedNote& name)
{
    onGuiThread("PracticeRun::answerByName");
    if (!questionAsked())
        return;
    const std::vector<int> pitches = askedPitches();
    if (pitches.size() != 1)
        return;
    // The run's notes are written as its key spells them (notes in C major
    // in C): the sharp of the letter below in a sharp key, the flat of the
    // letter above in a flat key, a natural where the signature alters it;
    // a black key outside the key may be written the other way.
    const VoiceSlot& upper = items[1][static_cast<std::size_t>(asked)];
    const notation::NoteItem* note =
        upper.note() != nullptr ? upper.note() : items[2][static_cast<std::size_t>(asked)].note();
    const int spelling = note != nullptr ? note->record().spelling : 0;
    const music::SpelledPitch written = spelling != 0
                                            ? music::spellWithSigns(pitches.front(), spelling > 0)
                                            : music::spellInKey(key, pitches.front());
    const music::SpelledPitch named{name.letter, music::resolvedAlteration(name, key), 4};
    answerInput_ = practice::AnswerInput::NoteName;
    answerPitches_ = {60 + music::pitchClassOf(named.pitch())};
    answerItem(asked, music::nameMatches(name, written, key));
}

int PracticeRun::askedNoteCount() const { return static_cast<int>(askedPitches().size()); }

std::vector<int> PracticeRun::askedPitches() const
{
    std::vector<int> pitches;
    if (asked < 1 || asked > MaxItems)
        return pitches;
    const notation::PitchSet all = questionPitches(asked);
    for (int p = 0; p < 128; ++p)
        if (notation::containsPitch(all, p))
            pitches.push_back(p);
    return pitches;
}

std::uint16_t PracticeRun::askedPitchClasses() const
{
    if (asked < 1 || asked > MaxItems)
        return 0;
    const notation::PitchSet pitches = questionPitches(asked);
    std::uint16_t classes = 0;
    for (int p = 0; p < 128; ++p)
        if (notation::containsPitch(pitches, p))
            classes = static_cast<std::uint16_t>(classes | (1u << (p % 12)));
    return classes;
}

bool PracticeRun::setVerdict(std::int32_t i, bool right)
{
    if (i < 1 || i > MaxItems)
        return false;
    practice::Verdict& verdict = verdicts[static_cast<std::size_t>(i)];
    if (verdict != practice::Verdict::None)
        return false; // the first judgement stands
    verdict = right ? practice::Verdict::Right : practice::Verdict::Wrong;
    return true;
}

std::vector<practice::ScoreItem> PracticeRun::scoreItemsOf(std::int32_t i) const
{
    // The question counts once in the totals, and each thing it asked once
    // in its own counters: a scale's note on both staves is one note.
    std::vector<practice::ScoreItem> counted;
    for (int voice = 1; voice <= 2; ++voice) {
        if ((clefSetting == practice::ClefSetting::Treble && voice != 1) ||
            (clefSetting == practice::ClefSetting::Bass && voice != 2))
            continue;
        const VoiceSlot& s = items[static_cast<std::size_t>(voice)][static_cast<std::size_t>(i)];
        if (!s.onScreen)
            continue;
        practice::ScoreItem item;
        switch (s.kind()) {
        case practice::ItemKind::Note:
            item = {practice::ItemKind::Note, s.note()->getPitchClass()};
            break;
        case practice::ItemKind::Interval:
            item = {practice::ItemKind::Interval, s.interval()->getKind()};
            break;
        case practice::ItemKind::Chord:
            item = {practice::ItemKind::Chord, s.chord()->getKind()};
            break;
        default:
            continue;
        }
        if (counted.empty() || counted.front() != item)
            counted.push_back(item);
    }
    return counted;
}

void PracticeRun::setPointerMark(std::int32_t i, std::int32_t sprite)
{
    if (i == -99 || i < 1)
        return;
    gfx::UpdateBracket bracket(staff.image());
    if (i <= last)
        placeMark(pointerMarks[static_cast<std::size_t>(i)], sprite, itemX(i));
    if (i + 1 <= last && static_cast<std::size_t>(i + 1) < pointerMarks.size()) {
        MarkSlot& next = pointerMarks[static_cast<std::size_t>(i + 1)];
        if (keysOfAsked().any()) {
            // The next question waits for the keys to be released.
            placeMark(next, EyeSprite, itemX(i + 1));
        } else if (next.shown) {
            if (next.layer)
                next.layer->setVisible(false);
            next.shown = false;
        }
    }
}

} // namespace engine
