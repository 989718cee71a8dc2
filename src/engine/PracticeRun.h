#pragma once

// PracticeRun: the exercise session. It holds the questions of one run,
// reveals them at the right edge of the staff, moves them left on every
// timer tick, keeps the pointer on the question being asked, sets the tick
// interval from how far that question has drifted, judges every answer once
// (a question leaving the staff unanswered is wrong) and ends the run when
// the last one has left. What it decides it announces to its listeners.
//
// Everything here runs on the GUI thread, the thread that makes the session;
// in a Debug build its operations abort when called on another. The state is
// private: callers say what they want (prepare, start, pause, tick, answer)
// and read the rest through the view below. Tests, benchmarks and tools that
// must set a moment up by hand go through engine/testing/RunProbe.h.

#include "midi/MidiInput.h"
#include "music/NoteNames.h"
#include "notation/ChordItem.h"
#include "notation/IntervalItem.h"
#include "notation/NoteItem.h"
#include "notation/Staff.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/NotifyTarget.h"
#include "platform/ThreadCheck.h"
#include "platform/midi/MidiService.h"
#include "practice/Answer.h"
#include "practice/Generate.h"
#include "practice/Judge.h"
#include "practice/KeyboardState.h"
#include "practice/RunEvents.h"
#include "practice/RunSettings.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// Question slots are numbered 1..MaxItems; index 0 is never used.
constexpr int MaxItems = 250;
constexpr float ExitX = 125; // a question leaving the staff passes here
constexpr float Step = 5;    // pixels per tick
// Steady and Wait: the line a question reaches on its beat, drawn across
// the staff; the questions to its right are the ones to read ahead.
constexpr float PaceLineX = 165;
// Steady and Wait move the staff by the clock on ticks this far apart.
constexpr std::int32_t TimedTickMs = 16;
// Read-ahead probes: a few a run, none in the first seconds after the
// first question reaches the line.
constexpr int ReadAheadProbes = 3;
constexpr std::int64_t ReadAheadEarliestMs = 10'000;

constexpr int PointerSprite = 38;
constexpr int RightSprite = 39;
constexpr int WrongSprite = 40;
constexpr int EyeSprite = 41;
constexpr int FirstNumeralSprite = 52; // I; VII is 58

// The distance a question of `kind` moves before the next comes in.
float revealGap(practice::ExerciseKind kind);

// One voice of one question: the item it owns from generation until it
// leaves the staff, the staff is cleared or the next run is prepared.
struct VoiceSlot {
    notation::PitchSet pitchSet = 0; // what answers it on MIDI
    std::int32_t keysNeeded = 0;
    std::variant<std::monostate, std::unique_ptr<notation::NoteItem>,
                 std::unique_ptr<notation::IntervalItem>, std::unique_ptr<notation::ChordItem>>
        item;
    bool onScreen = false;

    practice::ItemKind kind() const;
    // The item, or null when the voice holds another kind or nothing.
    notation::NoteItem* note() const;
    notation::IntervalItem* interval() const;
    notation::ChordItem* chord() const;

    // Drops the item and its layers; the slot becomes empty.
    void release();
    // Makes the item visible; false for an empty voice.
    bool show(notation::Staff& staff, bool visible = true);
    void move(notation::Staff& staff, float dx);
    // The item's x, or `none` for an empty voice.
    float left(float none) const;
};

// A pointer mark or a degree label: one layer the session owns.
struct MarkSlot {
    std::int32_t spriteIndex = -1; // -1: no layer to release
    gfx::OwnedLayer layer;
    float top = 0;
    float left = 0;
    bool shown = false;
};

class PracticeRun {
public:
    // The staff and the message boxes must outlive the run. The run owns no
    // device and no file: MIDI comes in through takeMidiEvent
    // (app::MidiFeed), and the scores, the history and the captions are
    // listeners of what it announces.
    PracticeRun(notation::Staff& staff, platform::MessageBoxes& messages);
    ~PracticeRun();
    PracticeRun(const PracticeRun&) = delete;
    PracticeRun& operator=(const PracticeRun&) = delete;

    // Prepares a run: generates every question hidden, with its pointer
    // mark. Throws RunSetupError (RunSettings::validate) before anything
    // changes.
    void prepareRun(const practice::RunSettings& settings);
    void enterFirstQuestion();
    void advance();

    // --- The run, as the windows drive it -----------------------------------------
    // Starts the prepared run at `now`: the first question comes in and the
    // run's clock starts.
    void start(platform::DateTime now);
    // Holds a running run, and lets it go on; the window stops and restarts
    // its timer.
    void pause();
    void resume();
    // One timer tick at `now`: the run's time, then the staff moves on.
    // False once the run is over (the tick after its last question left):
    // the session is idle again and the window goes back to its start.
    // Throws what a listener of the run's end threw (the score file could
    // not be saved: platform::FileError); the run has ended all the same.
    bool tick(platform::DateTime now);
    // An answer by pitch class (the piano picture, the computer keyboard):
    // bit k for each pitch class k, right when it names exactly the pitch
    // classes of the asked question's notes, in any octave.
    // One key for each class; a question with two notes of one class (an
    // octave) needs answerKeys.
    void answerPianoKeys(std::uint16_t pitchClasses,
                         practice::AnswerInput input = practice::AnswerInput::Mouse);
    // An answer by keys (the piano picture, the computer keyboard): right
    // when there are as many keys as the asked question has notes and they
    // name exactly its pitch classes, in any octave. An octave needs two
    // keys of its class.
    void answerKeys(std::span<const int> pitches,
                    practice::AnswerInput input = practice::AnswerInput::Mouse);
    // An answer by note name, for a question of one note: right when it
    // names the note as it is written, letter and accidental (a letter
    // alone means the note as the key signature alters it: F in D major is
    // F sharp; F sharp for a written G flat is wrong). A question of two or
    // more notes takes no name: nothing happens, as when none is asked.
    // The answer's pitch, for the history, is the named note from middle C
    // up.
    void answerByName(const music::NamedNote& name);
    // The pitch classes of the asked question's notes on screen (0 when no
    // question is asked).
    std::uint16_t askedPitchClasses() const;
    // How many notes the asked question has (0 when none is asked): how
    // many keys an answer by keys collects.
    int askedNoteCount() const;
    // The asked question's pitches, lowest first (none when none is asked).
    std::vector<int> askedPitches() const;
    // A question is waiting for its answer and answers count now.
    bool questionAsked() const;
    // The run's state: going (paused or not), held, over (until the next
    // tick returns the session to idle), and its whole seconds so far.
    bool running() const { return running_; }
    bool paused() const { return paused_; }
    bool finished() const { return finished_; }
    std::int32_t elapsedSeconds() const { return elapsedSeconds_; }
    platform::DateTime startTime() const { return startTime_; }
    // A key of a MIDI keyboard (or the computer keyboard) going down or up.
    // Followed between runs and while paused too; judged only while the run
    // takes answers, and only by the keys pressed for the asked question:
    // keys still down from before it (the last question's, held on legato,
    // or one whose release was lost) neither answer nor block it.
    void pressKey(std::uint8_t pitch);
    void releaseKey(std::uint8_t pitch);
    // A key of the computer keyboard going down or up. Its keys answer by
    // pitch class: once as many are down as the asked question has notes,
    // they are its answer; the next answer starts when all are up again.
    void pressComputerKey(std::uint8_t pitch);
    void releaseComputerKey(std::uint8_t pitch);
    // A key of the piano picture under the mouse button. It is held while
    // the button is down, for whoever listens to the keys; the picture
    // collects its clicks into an answer (answerKeys).
    void pressPianoKey(std::uint8_t pitch);
    void releasePianoKey(std::uint8_t pitch);
    // Every key down now, whatever plays it; a sound or the piano picture
    // listens to it.
    practice::KeyboardState& keyboard() { return keys_; }
    const practice::KeyboardState& keyboard() const { return keys_; }
    // A key down this long with no release, and not part of an answer being
    // played, is taken for stuck (its release was lost, or its sender died):
    // the piano shows it, and it is let go at the next press of another key
    // or once it has been down LetGoStuckKeyMs.
    static constexpr std::int64_t StuckKeyMs = 4000;
    static constexpr std::int64_t LetGoStuckKeyMs = 8000;
    std::bitset<128> stuckKeys() const;
    void clearStaff();
    void resetRun();
    // Reset: the run stops where it is and nothing of it is scored or saved;
    // the next run starts from a clean state.
    void abandonRun();
    void setDebugValue(std::int32_t value);

    // --- Answers --------------------------------------------------------------
    // A run is going, not paused, and its last question is not answered yet:
    // answers count now. The piano and the keyboard both ask this.
    bool takesAnswers() const;
    // True when `pitch` belongs to a voice of slot i that is on screen.
    bool hasPitchOnScreen(std::int32_t i, std::uint32_t pitch) const;
    // A MIDI event from `port` (the name the history keeps with a MIDI
    // answer). Keys are followed always; answers are judged only while a
    // run is going, not paused, before the last answer. Lost input or a
    // device gone: releaseAllKeys.
    void takeMidiEvent(const midi::MidiEvent& event, std::string_view port = {});
    // Whoever follows the run (the history, the caption, a sound) listens to
    // what it announces; the listener must outlive its registration.
    void addListener(practice::RunListener& listener) { listeners_.add(listener); }
    void removeListener(practice::RunListener& listener) { listeners_.remove(listener); }
    // Every key counts as released, as if the last one came up: All Notes
    // Off, lost input, the device gone.
    void releaseAllKeys();
    // A finished answer of question i, right or wrong, the way a mouse
    // answer comes: judged, and the pointer moves on at once. Only the
    // asked, unjudged question of a running session takes it.
    void answerItem(std::int32_t i, bool right);
    // The mark beside question i (PointerSprite, RightSprite, WrongSprite,
    // EyeSprite).
    void setPointerMark(std::int32_t i, std::int32_t sprite);

    // --- The view: what the window, the statistics and the tests read -----------
    // The question asked now: 1..questionCount(), -1 before the first comes
    // in, -99 while the next one has not come in yet.
    std::int32_t askedQuestion() const { return asked; }
    // The last question whose answer is over (-1 for none yet).
    std::int32_t lastAnsweredQuestion() const { return lastAnswered; }
    // The asked question's answer is given and waits for the keys to come up.
    bool askedIsAnswered() const { return answered; }
    std::uint32_t questionCount() const { return itemCount; }
    // The oldest and newest question on the staff (-1: none yet).
    std::int32_t firstOnStaff() const { return first; }
    std::int32_t lastOnStaff() const { return last; }
    // The timer interval the run wants now, in milliseconds.
    std::int32_t tickInterval() const { return interval; }
    // The MIDI keys down now.
    std::bitset<128> keysHeld() const { return keys_.down(practice::KeySource::Midi); }
    practice::Verdict verdictOf(std::int32_t i) const
    {
        return verdicts.at(static_cast<std::size_t>(i));
    }
    // Voice 1..2 of question slot 1..MaxItems.
    const VoiceSlot& slot(int voice, std::int32_t i) const
    {
        return items.at(static_cast<std::size_t>(voice)).at(static_cast<std::size_t>(i));
    }
    const MarkSlot& pointerMarkOf(std::int32_t i) const
    {
        return pointerMarks.at(static_cast<std::size_t>(i));
    }
    const MarkSlot& degreeLabelOf(std::int32_t i) const
    {
        return degreeLabels.at(static_cast<std::size_t>(i));
    }
    // The x of question i's first voice on screen.
    float itemX(std::int32_t i) const;
    // The prepared run's questions as values, question 1 first.
    const std::vector<practice::Question>& questions() const { return questions_; }
    // The prepared run's settings.
    practice::ExerciseKind exercise() const { return exerciseKind; }
    std::int32_t runKey() const { return key; }
    practice::ClefSetting clef() const { return clefSetting; }
    practice::ScoreMode mode() const { return scoreMode; }
    // The wrong mark of the asked question is up until its keys come up.
    bool wrongShown() const { return wrongLatched; }
    // How the prepared run's questions move.
    const practice::PaceSettings& pace() const { return pace_; }
    // Steady and Wait: the distance between two questions, and how far the
    // staff has moved since the start (negative while a count-in holds it).
    float questionSpacing() const { return spacing_; }
    double scrolled() const { return scrolled_; }
    // Wait: the staff stands while the asked question waits at the line.
    bool waitingAtLine() const { return stoppedAtMs_ >= 0; }
    // A read-ahead probe has the unanswered questions hidden now.
    bool readAheadHiding() const { return probe_.active; }
    // The scroll distances at which the run's read-ahead probes come,
    // soonest first (those still to come).
    const std::vector<double>& readAheadMoments() const { return probeAt_; }

    // The notes the weak-spot drill may ask in `inKey` on `onStaves`,
    // low to high: every pitch of the key's scale a note question of that
    // staff may take (both staves' for Both).
    std::vector<std::int32_t> drillCandidates(std::int32_t inKey,
                                              practice::ClefSetting onStaves) const;

    // The session clock's time as milliseconds since 1970-01-01 UTC.
    std::int64_t nowMs() const;

    // The score table's indexes of this run: mode, and clef 1..3.
    std::int32_t modeIndex() const { return static_cast<std::int32_t>(scoreMode); }
    std::int32_t clefIndex() const { return static_cast<std::int32_t>(clefSetting) + 1; }

private:
    friend struct RunProbe;

    // --- One tick, and what it is made of -------------------------------------
    // The questions, their pointer marks and degree labels, dx to the left.
    void moveStaff(float dx);
    void moveItems(float dx);
    void movePointerMarks(float dx);
    void moveDegreeLabels(float dx);
    void retireOldest();
    // The run's time taken now, and kept from here on.
    void stopRunTime();
    void retirePointerMark(std::int32_t i);
    void retireDegreeLabel(std::int32_t i);
    void revealNext();
    void adjustSpeed();
    // Steady and Wait: the staff moves by the clock; beats, late misses and
    // read-ahead probes follow from where it stands.
    void advanceTimed();
    void revealTimed();
    void announceBeats();
    void missLate();
    void planReadAhead();
    // Hides the unanswered questions; false when the player is behind.
    bool startProbe();
    void endProbe();
    // The on-screen questions from `from` on shown, or hidden for a probe.
    void showQuestions(std::int32_t from, bool visible);
    void drawPaceLine();
    float labelX(std::int32_t i) const;
    void showPointerMark(std::int32_t i, bool visible);
    void showDegreeLabel(std::int32_t i, bool visible);
    void clearItems();

    // Question i's first verdict; false when it had one already.
    bool setVerdict(std::int32_t i, bool right);
    // What question i counts for in the score table.
    std::vector<practice::ScoreItem> scoreItemsOf(std::int32_t i) const;

    // --- Generation -------------------------------------------------------------
    // Draws every question of the run hidden on the staff, in its slot.
    void storeQuestions(const std::vector<practice::Question>& questions);
    void createPointerMarks();
    void createDegreeLabels();

    // The degree (1..7) of question i of a progression run.
    std::int32_t progressionDegree(std::int32_t i) const;

    // --- State --------------------------------------------------------------------
    notation::Staff& staff;
    // The keys down now, by pitch; when each went down, what played it,
    // and the question it was pressed for (0 for none).
    practice::KeyboardState keys_;
    // The computer keys down make up an answer already given.
    bool computerKeysJudged_ = false;
    bool wrongLatched = false;
    // The keys down that were pressed for the asked question.
    std::bitset<128> keysOfAsked() const;
    // Every key counts as released (the bookkeeping only).
    void forgetKeys();
    // Lets go of stuck keys: all of them when another key (`pressed`) goes
    // down, otherwise those down LetGoStuckKeyMs.
    void letGoStuckKeys(int pressed);
    // The asked question's keys are all up: a judged question hands on.
    void questionKeysUp();
    practice::RunListeners listeners_;
    // When the asked question reached the pointer (ms, local time).
    std::int64_t askedAtMs_ = 0;
    // How the answer being judged came.
    practice::AnswerInput answerInput_ = practice::AnswerInput::Mouse;
    // The port of the last MIDI event taken.
    std::string midiPort_;
    std::vector<int> answerPitches_;
    // The asked question has a new one: its response time counts from now.
    void noteAsked();
    void reportScored(std::int32_t i, bool answered, bool right);
    // Wait: a question judged wrong is asked again until it is right.
    bool asksAgain(std::int32_t i) const;
    std::int32_t asked = -1;
    std::int32_t lastAnswered = -1;
    bool answered = false;
    bool debugMode = false;
    std::int32_t debugValue = 0;
    std::int32_t first = -1;
    std::int32_t last = -1;
    std::int32_t key = 0;
    practice::ClefSetting clefSetting = practice::ClefSetting::Treble;
    std::int32_t subKind = 0;
    std::int32_t interval = 125;
    std::uint8_t noteOption = 0;
    std::uint32_t itemCount = MaxItems;
    practice::ScoreMode scoreMode = practice::ScoreMode::Main;
    // [voice 1..2][slot 1..250]; index 0 of each is never used.
    std::array<std::array<VoiceSlot, MaxItems + 1>, 3> items;
    std::array<MarkSlot, MaxItems + 1> pointerMarks;
    std::array<MarkSlot, MaxItems + 1> degreeLabels;
    practice::ExerciseKind exerciseKind = practice::ExerciseKind::NotesInC;
    practice::KindFilter intervalFilter;
    practice::KindFilter chordFilter;
    std::array<practice::Verdict, MaxItems + 1> verdicts{};
    // The run's questions as values, question 1 first.
    std::vector<practice::Question> questions_;

    void onGuiThread(const char* operation) const { gui_.check(operation, "the GUI thread"); }

    platform::ThreadOwner gui_;
    std::int64_t preparingSinceMs_ = 0;
    bool running_ = false;
    bool paused_ = false;
    bool finished_ = false;
    platform::DateTime startTime_ = 0;
    std::int32_t elapsedSeconds_ = 0;
    platform::DateTime pausedAt_ = 0;
    bool timeStopped_ = false; // the last question is answered: the time stands

    // After a judged answer: the next question on the staff, or -99 while
    // the next one has not come in.
    void movePointerOn();
    // Every answer, whatever its input, is judged here: the verdict is
    // scored once and marked.
    void judge(std::int32_t i, bool right);
    // The judged asked question hands the pointer on; after the last
    // question the run's time is taken as a best time.
    void handOn();
    // The pitches of the voices of slot i that are on screen.
    notation::PitchSet questionPitches(std::int32_t i) const;
    bool lastQuestionAnswered() const;

    // Stores an item hidden in slot i of `voice`.
    void storeNote(int voice, int i, int staffClef, int pitch, bool inKeyOnly, int spelling);
    void storeInterval(int voice, int i, int staffClef, int kind, int root);
    void storeChord(int voice, int i, int staffClef, int kind, int inversion, int degree, int root);
    // How far preparing has come, once it has taken 100 ms.
    void reportProgress(std::int32_t i);
    void revealSlot(std::int32_t i);
    void removeSlotItems(std::int32_t i);
    void placeMark(MarkSlot& mark, std::int32_t sprite, float left);
    // Releases the layers of questions that were never reached.
    void releaseRun();

    platform::MessageBoxes& messages_;

    // --- Pace ---------------------------------------------------------------------
    practice::PaceSettings pace_{};
    float spacing_ = 40;
    double scrolled_ = 0; // by the clock; the staff follows its positive part
    double moved_ = 0;    // how far the staff has moved (Steady and Wait)
    std::int64_t lastMoveMs_ = 0;
    std::int32_t nextBeat_ = 0;
    // Wait: when the staff stopped for the asked question; -1 while it moves.
    std::int64_t stoppedAtMs_ = -1;
    // The asked question's last verdict was right (Wait goes on only then).
    bool judgedRight_ = false;
    struct Probe {
        bool active = false;
        std::int32_t hidden = 0;
        std::int32_t span = 0;
        std::int64_t atMs = 0;
    };
    Probe probe_;
    std::vector<double> probeAt_;
    double probeRestUntil_ = 0;
    gfx::OwnedLayer paceLine_;
};

} // namespace engine
