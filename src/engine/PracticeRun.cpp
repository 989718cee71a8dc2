#include "engine/PracticeRun.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace engine {

namespace {

template <class T> T* held(const auto& item)
{
    const auto* p = std::get_if<std::unique_ptr<T>>(&item);
    return p != nullptr ? p->get() : nullptr;
}

} // namespace

practice::ItemKind VoiceSlot::kind() const
{
    return std::visit(
        [](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::unique_ptr<notation::NoteItem>>)
                return practice::ItemKind::Note;
            else if constexpr (std::is_same_v<T, std::unique_ptr<notation::IntervalItem>>)
                return practice::ItemKind::Interval;
            else if constexpr (std::is_same_v<T, std::unique_ptr<notation::ChordItem>>)
                return practice::ItemKind::Chord;
            else
                return practice::ItemKind::None;
        },
        item);
}

notation::NoteItem* VoiceSlot::note() const { return held<notation::NoteItem>(item); }
notation::IntervalItem* VoiceSlot::interval() const { return held<notation::IntervalItem>(item); }
notation::ChordItem* VoiceSlot::chord() const { return held<notation::ChordItem>(item); }

void VoiceSlot::release()
{
    // The pitches go with the item: a voice the next run leaves empty is
    // still put on screen with its slot, and must answer nothing.
    pitchSet = 0;
    item = std::monostate{};
    onScreen = false;
    keysNeeded = 0;
}

bool VoiceSlot::show(notation::Staff& staff, bool visible)
{
    if (auto* n = note())
        n->setVisible(staff, visible);
    else if (auto* iv = interval())
        iv->setVisible(staff, visible);
    else if (auto* c = chord())
        c->setVisible(staff, visible);
    else
        return false;
    return true;
}

void VoiceSlot::move(notation::Staff& staff, float dx)
{
    if (auto* n = note())
        n->move(staff, dx);
    else if (auto* iv = interval())
        iv->move(staff, dx);
    else if (auto* c = chord())
        c->move(staff, dx);
}

float VoiceSlot::left(float none) const
{
    if (const auto* n = note())
        return n->getLeft();
    if (const auto* iv = interval())
        return iv->getLeft();
    if (const auto* c = chord())
        return c->getLeft();
    return none;
}

PracticeRun::PracticeRun(notation::Staff& staff_, platform::MessageBoxes& messages)
    : staff(staff_),
      messages_(messages)
{
    running_ = false;
    paused_ = false;
    forgetKeys();
    answered = false;
    debugMode = false;
    interval = 125;
    asked = lastAnswered = last = first = -1;
    itemCount = MaxItems;
    scoreMode = practice::ScoreMode::Main;
    finished_ = false;
    clearItems();
}

PracticeRun::~PracticeRun() = default;

void PracticeRun::setDebugValue(std::int32_t value)
{
    debugMode = true;
    debugValue = value;
}

void PracticeRun::clearItems()
{
    // The items go with their layers: an empty voice holds nothing.
    gfx::UpdateBracket bracket(staff.image());
    for (int v = 1; v <= 2; ++v)
        for (std::uint32_t i = 1; i <= itemCount; ++i)
            items[static_cast<std::size_t>(v)][i].release();
    for (std::uint32_t i = 1; i <= itemCount; ++i) {
        pointerMarks[i].spriteIndex = PointerSprite;
        pointerMarks[i].shown = false;
    }
}

void PracticeRun::releaseRun()
{
    // Whatever the last run left behind (items never revealed, hidden marks
    // and labels of questions never reached) goes now, so nothing builds up
    // run after run.
    gfx::UpdateBracket bracket(staff.image());
    for (int v = 1; v <= 2; ++v)
        for (VoiceSlot& s : items[static_cast<std::size_t>(v)])
            s.release();
    for (MarkSlot& m : pointerMarks)
        m = MarkSlot{};
    for (MarkSlot& m : degreeLabels)
        m = MarkSlot{};
    paceLine_.reset();
    probe_ = {};
    probeAt_.clear();
}

void PracticeRun::prepareRun(const practice::RunSettings& settings)
{
    onGuiThread("PracticeRun::prepareRun");
    settings.validate();
    const std::optional<music::Clef> single = practice::singleClefOf(settings.clef);
    if (single && !staff.offersSingleClefs())
        throw practice::RunSetupError("The sprite pack has no pictures of the " +
                                      std::string(music::clefInfo(*single).name));
    // Four ledger lines came with the single clefs' sprites too.
    for (const practice::LedgerRange& range : settings.noteRange)
        if ((range.above == music::MaxLedgerLines || range.below == music::MaxLedgerLines) &&
            !staff.offersSingleClefs())
            throw practice::RunSetupError("The sprite pack has no pictures of four ledger lines");
    if (settings.kind == practice::ExerciseKind::WeakSpots) {
        const std::vector<std::int32_t> allowed = drillCandidates(settings.key, settings.clef);
        for (const std::int32_t p : settings.drillPitches)
            if (!std::binary_search(allowed.begin(), allowed.end(), p))
                throw practice::RunSetupError("The drill's note " + std::to_string(p) +
                                              " is not one of the key's notes on these staves");
    }
    preparingSinceMs_ = staff.clock().timeOfDayMs();

    releaseRun();
    staff.showClef(single);
    // A run starts with nothing judged and no key taken for held.
    forgetKeys();
    wrongLatched = false;
    answered = false;
    finished_ = false;
    lastAnswered = -1;
    verdicts.fill(practice::Verdict::None);
    // Minor scales keep their own scores; every other kind counts in mode 1,
    // also when a minor-scale run was stopped with Reset just before.
    scoreMode = practice::scoreModeOf(settings.kind);
    noteOption = settings.noteOption;
    key = practice::runKeyOf(settings);
    clefSetting = settings.clef;
    subKind = settings.progression;
    exerciseKind = settings.kind;
    intervalFilter = settings.intervalFilter;
    chordFilter = settings.chordFilter;
    pace_ = settings.pace;
    // A question comes in once the one before has moved a gap and one step
    // on: Steady and Wait keep that distance exactly.
    spacing_ = revealGap(exerciseKind) + Step;
    if (pace_.timed()) {
        drawPaceLine();
        // The window sets its timer from the prepared run.
        interval = TimedTickMs;
    }

    itemCount = practice::questionCountOf(settings);
    // The questions are values first; then each is drawn, hidden, on the
    // staff. The time of day seeds them, so a fake clock repeats a run.
    questions_ = practice::generateQuestions(
        settings, static_cast<std::uint32_t>(staff.clock().timeOfDayMs()),
        practice::StaffRanges{.trebleLow = staff.trebleLow,
                              .trebleHigh = staff.trebleHigh,
                              .bassLow = staff.bassLow,
                              .bassHigh = staff.bassHigh});
    storeQuestions(questions_);
    if (exerciseKind == practice::ExerciseKind::Progression)
        createDegreeLabels();
    createPointerMarks();
    listeners_.announce(&practice::RunListener::runPrepared, settings, itemCount);
}

void PracticeRun::revealSlot(std::int32_t i)
{
    for (int v = 1; v <= 2; ++v) {
        VoiceSlot& s = items[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)];
        if (!s.onScreen) {
            s.show(staff);
            s.onScreen = true;
        }
    }
}

void PracticeRun::enterFirstQuestion()
{
    running_ = true;
    first = last = asked = 1;
    listeners_.announce(&practice::RunListener::runStarted);
    for (int v = 1; v <= 2; ++v) {
        VoiceSlot& s = items[static_cast<std::size_t>(v)][1];
        if (s.show(staff))
            s.onScreen = true; // an empty voice stays off screen
    }
    listeners_.announce(&practice::RunListener::questionEntered, 1);
    noteAsked();
    showPointerMark(1, true);
    if (exerciseKind == practice::ExerciseKind::Progression)
        showDegreeLabel(1, true);
}

void PracticeRun::start(platform::DateTime now)
{
    onGuiThread("PracticeRun::start");
    // Steady and Wait move by the clock from here. A count-in starts with
    // the first question four beats before the line, the staff filled
    // behind it, and holds the staff still first where the line is nearer.
    moved_ = 0;
    scrolled_ = 0;
    nextBeat_ = 0;
    stoppedAtMs_ = -1;
    judgedRight_ = false;
    probe_ = {};
    if (pace_.steady() && pace_.countIn) {
        scrolled_ = (staff.noteLeft - PaceLineX) - 4.0 * spacing_;
        nextBeat_ = -4;
    }
    lastMoveMs_ = nowMs();
    enterFirstQuestion();
    startTime_ = now;
    elapsedSeconds_ = 0;
    timeStopped_ = false;
    if (pace_.timed()) {
        interval = TimedTickMs;
        if (pace_.steady() && pace_.readAhead)
            planReadAhead();
        // The count-in's first click is now, not at the first tick.
        if (pace_.steady())
            announceBeats();
    }
}

void PracticeRun::pause()
{
    onGuiThread("PracticeRun::pause");
    if (running_ && !paused_) {
        paused_ = true;
        pausedAt_ = staff.clock().now();
        listeners_.announce(&practice::RunListener::runPaused);
    }
}

void PracticeRun::resume()
{
    onGuiThread("PracticeRun::resume");
    if (!paused_)
        return;
    paused_ = false;
    // A run's time is the time it was going: the pause moves its start, and
    // the asked question's, on by as long as it lasted.
    const platform::DateTime held = std::max(0.0, staff.clock().now() - pausedAt_);
    startTime_ += held;
    const std::int64_t heldMs = std::llround(held * static_cast<double>(platform::MsPerDay));
    askedAtMs_ += heldMs;
    // The staff does not catch up with the pause.
    lastMoveMs_ += heldMs;
    if (stoppedAtMs_ >= 0)
        stoppedAtMs_ += heldMs;
    listeners_.announce(&practice::RunListener::runResumed);
}

void PracticeRun::stopRunTime()
{
    elapsedSeconds_ = platform::wholeSecondsBetween(startTime_, staff.clock().now());
    timeStopped_ = true;
}

bool PracticeRun::tick(platform::DateTime now)
{
    onGuiThread("PracticeRun::tick");
    // Once the last question is answered the run's time stands: the caption
    // shows the time the best time is taken from.
    if (!timeStopped_)
        elapsedSeconds_ = platform::wholeSecondsBetween(startTime_, now);
    // A key down for long with no release was lost by its keyboard.
    letGoStuckKeys(-1);
    if (finished_) {
        resetRun();
        return false;
    }
    advance();
    return true;
}

float PracticeRun::itemX(std::int32_t i) const
{
    // Voice 2 wins when both voices hold an item.
    float x = staff.noteLeft;
    for (int v = 1; v <= 2; ++v) {
        const VoiceSlot& s = items[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)];
        if (s.onScreen)
            x = s.left(x);
    }
    return x;
}

float PracticeRun::labelX(std::int32_t i) const
{
    const MarkSlot& m = degreeLabels[static_cast<std::size_t>(i)];
    return m.shown && m.layer ? m.layer->location().left : staff.noteLeft;
}

void PracticeRun::advance()
{
    onGuiThread("PracticeRun::advance");
    // The passes bracket themselves too; this one makes the whole tick a
    // single repaint.
    gfx::UpdateBracket bracket(staff.image());
    if (pace_.timed()) {
        advanceTimed();
        return;
    }
    moveStaff(Step);
    retireOldest();
    revealNext();
    adjustSpeed();
}

void PracticeRun::moveStaff(float dx)
{
    moveItems(dx);
    movePointerMarks(dx);
    if (exerciseKind == practice::ExerciseKind::Progression)
        moveDegreeLabels(dx);
}

void PracticeRun::moveItems(float dx)
{
    if (first < 1)
        return;
    // Each item brackets its own move; one bracket around them all makes
    // the pass a single repaint.
    gfx::UpdateBracket bracket(staff.image());
    for (std::int32_t i = first; i <= last; ++i)
        for (int v = 1; v <= 2; ++v) {
            VoiceSlot& s = items[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)];
            if (s.onScreen)
                s.move(staff, dx);
        }
}

namespace {

// Moves a mark's layer so that its left edge is at `left`, keeping its top.
void moveMarkTo(MarkSlot& mark, float left)
{
    if (!mark.layer)
        return;
    const gfx::FloatRect r = mark.layer->location();
    mark.layer->setLocation({left, r.top, left + (r.right - r.left), r.bottom});
}

} // namespace

void PracticeRun::movePointerMarks(float dx)
{
    if (first < 1)
        return;
    gfx::UpdateBracket bracket(staff.image());
    for (std::int32_t i = first; i <= last; ++i) {
        MarkSlot& m = pointerMarks[static_cast<std::size_t>(i)];
        if (m.shown)
            moveMarkTo(m, itemX(i) - dx);
    }
}

void PracticeRun::moveDegreeLabels(float dx)
{
    if (first < 1)
        return;
    gfx::UpdateBracket bracket(staff.image());
    for (std::int32_t i = first; i <= last; ++i) {
        MarkSlot& m = degreeLabels[static_cast<std::size_t>(i)];
        if (m.shown)
            moveMarkTo(m, labelX(i) - dx);
    }
}

void PracticeRun::removeSlotItems(std::int32_t i)
{
    // Releasing an item removes its layers with it.
    gfx::UpdateBracket bracket(staff.image());
    for (int v = 1; v <= 2; ++v) {
        VoiceSlot& s = items[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)];
        if (s.onScreen)
            s.release();
    }
}

void PracticeRun::retireOldest()
{
    if (first < 1 || itemX(first) >= ExitX)
        return;
    retirePointerMark(first);
    retireDegreeLabel(first);
    removeSlotItems(first);
    listeners_.announce(&practice::RunListener::questionLeft, first);
    if (static_cast<std::uint32_t>(first) == itemCount) {
        // A probe still hiding questions has measured what it could.
        if (probe_.active)
            endProbe();
        finished_ = true;
        running_ = false;
        paused_ = false;
        // The run has ended even when its scores cannot be written: every
        // listener hears it before the failure goes on to the window.
        listeners_.announce(&practice::RunListener::runEnded, practice::RunEnd::Finished);
    } else {
        ++first;
    }
}

void PracticeRun::retirePointerMark(std::int32_t i)
{
    MarkSlot& m = pointerMarks[static_cast<std::size_t>(i)];
    if (m.shown && m.spriteIndex != -1)
        m.layer.reset();
    m.shown = false;
    if (running_ && i == asked) {
        // The asked question leaves the staff: unanswered it counts wrong
        // (once: an answer judged while its keys are still down stands), and
        // the pointer jumps to the next one.
        if (setVerdict(asked, false))
            reportScored(asked, false, false);
        answered = false;
        if (asked < last) {
            ++asked;
            noteAsked();
            gfx::UpdateBracket bracket(staff.image());
            placeMark(pointerMarks[static_cast<std::size_t>(asked)], PointerSprite, itemX(asked));
        }
    }
}

void PracticeRun::retireDegreeLabel(std::int32_t i)
{
    MarkSlot& m = degreeLabels[static_cast<std::size_t>(i)];
    if (m.shown && m.spriteIndex != -1) {
        m.layer.reset();
        m.shown = false;
    }
}

float revealGap(practice::ExerciseKind kind)
{
    switch (kind) {
    case practice::ExerciseKind::Intervals:
        return 50;
    case practice::ExerciseKind::Chords:
    case practice::ExerciseKind::Mixed:
    case practice::ExerciseKind::Progression:
        return 75;
    default:
        return 35;
    }
}

void PracticeRun::revealNext()
{
    const float gap = revealGap(exerciseKind);
    if (last < 1 || static_cast<std::uint32_t>(last) >= itemCount ||
        !(itemX(last) < staff.noteLeft - gap))
        return;
    ++last;
    revealSlot(last);
    listeners_.announce(&practice::RunListener::questionEntered, last);
    if (asked == -99) {
        asked = last;
        noteAsked();
    }
    showPointerMark(last, true);
    if (exerciseKind == practice::ExerciseKind::Progression)
        showDegreeLabel(last, true);
}

void PracticeRun::showPointerMark(std::int32_t i, bool visible)
{
    if (i != asked)
        return;
    MarkSlot& m = pointerMarks[static_cast<std::size_t>(i)];
    gfx::UpdateBracket bracket(staff.image());
    if (m.layer)
        m.layer->setVisible(visible);
    m.shown = visible;
}

void PracticeRun::showDegreeLabel(std::int32_t i, bool visible)
{
    MarkSlot& m = degreeLabels[static_cast<std::size_t>(i)];
    gfx::UpdateBracket bracket(staff.image());
    if (m.layer)
        m.layer->setVisible(visible);
    m.shown = visible;
}

namespace {

struct SpeedStep {
    float above; // the distance travelled must exceed this
    std::int32_t interval;
};

// Tick intervals by how far the asked question has travelled; the largest
// threshold exceeded decides.
constexpr std::array<SpeedStep, 9> ScaleSpeeds{{{-1e9f, 15},
                                                {50, 30},
                                                {100, 45},
                                                {150, 60},
                                                {200, 100},
                                                {250, 175},
                                                {300, 200},
                                                {350, 225},
                                                {400, 250}}};
constexpr std::array<SpeedStep, 5> NarrowSpeeds{
    {{-1e9f, 250}, {30, 310}, {60, 380}, {90, 440}, {120, 500}}};
constexpr std::array<SpeedStep, 9> WideSpeeds{{{-1e9f, 50},
                                               {50, 75},
                                               {100, 100},
                                               {150, 125},
                                               {200, 150},
                                               {250, 175},
                                               {300, 200},
                                               {350, 225},
                                               {400, 250}}};

template <std::size_t N> std::int32_t speedFor(const std::array<SpeedStep, N>& table, float d)
{
    std::int32_t result = table[0].interval;
    for (const SpeedStep& s : table)
        if (d > s.above)
            result = s.interval;
    return result;
}

} // namespace

void PracticeRun::adjustSpeed()
{
    if (pace_.timed()) {
        interval = TimedTickMs;
        return;
    }
    if (lastAnswered >= 0 && static_cast<std::uint32_t>(lastAnswered) == itemCount) {
        interval = 50;
        return;
    }
    if (asked <= 0)
        return;
    const float d = staff.noteLeft - itemX(asked);
    if (exerciseKind == practice::ExerciseKind::MajorScales ||
        exerciseKind == practice::ExerciseKind::MinorScales)
        interval = speedFor(ScaleSpeeds, d);
    else if (staff.narrow)
        interval = speedFor(NarrowSpeeds, d);
    else
        interval = speedFor(WideSpeeds, d);
}

void PracticeRun::clearStaff()
{
    if (first == -1)
        return;
    for (std::int32_t i = first; i <= last; ++i) {
        removeSlotItems(i);
        retirePointerMark(i);
        retireDegreeLabel(i);
    }
}

void PracticeRun::resetRun()
{
    running_ = paused_ = finished_ = false;
    timeStopped_ = false;
    forgetKeys();
    wrongLatched = false;
    answered = false;
    verdicts.fill(practice::Verdict::None);
    interval = 125;
    asked = lastAnswered = last = first = -1;
    itemCount = MaxItems;
    scoreMode = practice::ScoreMode::Main;
    stoppedAtMs_ = -1;
    probe_ = {};
    probeAt_.clear();
    paceLine_.reset();
    clearItems();
}

void PracticeRun::abandonRun()
{
    onGuiThread("PracticeRun::abandonRun");
    const bool wasGoing = running_;
    running_ = false;
    paused_ = false;
    clearStaff();
    resetRun();
    if (wasGoing)
        listeners_.announce(&practice::RunListener::runEnded, practice::RunEnd::Abandoned);
    listeners_.announce(&practice::RunListener::runReset);
}

void PracticeRun::placeMark(MarkSlot& mark, std::int32_t sprite, float left)
{
    if (!mark.layer)
        return;
    const gfx::Bitmap32& s = staff.picture(sprite);
    const float top = mark.layer->location().top;
    gfx::setSprite(*mark.layer, s, left, top, true);
    mark.spriteIndex = sprite;
    mark.left = left;
    mark.shown = true;
}

} // namespace engine
