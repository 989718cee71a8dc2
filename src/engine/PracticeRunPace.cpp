// Steady and Wait: the staff moves by the clock at the run's tempo, a
// question reaching the pace line on every beat. The beats of the count-in
// and the metronome, the late miss, Wait's stop at the line and the
// read-ahead probes all follow from how far the staff has moved.

#include "engine/PracticeRun.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace engine {

namespace {

// How fast the last questions leave once nothing is asked any more, px/ms:
// the adaptive pace's end.
constexpr double LeavingSpeed = Step / 50.0;

} // namespace

void PracticeRun::drawPaceLine()
{
    const gfx::Bitmap32& background = staff.image().bitmap();
    const int density = staff.image().density();
    if (background.empty())
        return;
    // A thin blue line over the whole height of the staves, under the notes.
    const gfx::Bitmap32 line(2 * density, background.height(), gfx::color32(40, 90, 200, 110));
    gfx::BitmapLayer& layer = staff.image().addLayer();
    paceLine_ = gfx::OwnedLayer(layer);
    gfx::setSprite(layer, line, PaceLineX - 1, 0, true);
}

void PracticeRun::advanceTimed()
{
    const std::int64_t now = nowMs();
    const double dt = static_cast<double>(std::max<std::int64_t>(0, now - lastMoveMs_));
    lastMoveMs_ = now;
    const double tempoSpeed = static_cast<double>(spacing_) * pace_.tempo / 60'000.0;
    const double speed = lastQuestionAnswered() ? std::max(tempoSpeed, LeavingSpeed) : tempoSpeed;
    scrolled_ += speed * dt;
    double dx = std::max(0.0, scrolled_ - moved_);
    // Wait: the staff stops with the asked question on the line until it is
    // answered right; its response time counts from the stop.
    if (pace_.pace == practice::Pace::Wait && asked >= 1 && !(answered && judgedRight_) &&
        !lastQuestionAnswered()) {
        const double room = std::max(0.0, static_cast<double>(itemX(asked) - PaceLineX));
        if (dx >= room) {
            dx = room;
            scrolled_ = moved_ + dx;
            if (stoppedAtMs_ < 0) {
                stoppedAtMs_ = now;
                askedAtMs_ = now;
            }
        }
    }
    if (dx > 0) {
        moveStaff(static_cast<float>(dx));
        moved_ += dx;
    }
    retireOldest();
    if (finished_)
        return;
    revealTimed();
    if (pace_.steady()) {
        announceBeats();
        missLate();
        // A probe comes at its moment, or once the player has had a rest
        // from the last one.
        if (!probeAt_.empty() && scrolled_ >= probeAt_.front() && scrolled_ >= probeRestUntil_ &&
            startProbe())
            probeAt_.erase(probeAt_.begin());
    }
    adjustSpeed();
}

void PracticeRun::revealTimed()
{
    // Every question whose turn has come, each exactly one spacing behind
    // the one before, however far the staff moved on this tick.
    while (last >= 1 && static_cast<std::uint32_t>(last) < itemCount &&
           itemX(last) <= staff.noteLeft - spacing_) {
        const float at = itemX(last) + spacing_;
        ++last;
        revealSlot(last);
        for (int v = 1; v <= 2; ++v) {
            VoiceSlot& s = items[static_cast<std::size_t>(v)][static_cast<std::size_t>(last)];
            if (s.onScreen) {
                s.move(staff, staff.noteLeft - at);
                // A probe hides what comes in while it lasts.
                if (probe_.active)
                    s.show(staff, false);
            }
        }
        listeners_.announce(&practice::RunListener::questionEntered, last);
        if (asked == -99) {
            asked = last;
            noteAsked();
        }
        if (last == asked) {
            showPointerMark(last, true);
            placeMark(pointerMarks[static_cast<std::size_t>(last)], PointerSprite, itemX(last));
        }
        if (exerciseKind == practice::ExerciseKind::Progression) {
            showDegreeLabel(last, true);
            MarkSlot& label = degreeLabels[static_cast<std::size_t>(last)];
            if (label.layer) {
                const gfx::FloatRect r = label.layer->location();
                const float left = r.left - (staff.noteLeft - at);
                label.layer->setLocation({left, r.top, left + (r.right - r.left), r.bottom});
            }
        }
    }
}

void PracticeRun::announceBeats()
{
    // Beat n when question n + 1 reaches the line; the count-in's are the
    // four before the first.
    const double travel = staff.noteLeft - PaceLineX;
    while (nextBeat_ < static_cast<std::int32_t>(itemCount) &&
           scrolled_ >= travel + static_cast<double>(nextBeat_) * spacing_) {
        const std::int32_t n = nextBeat_++;
        const bool countIn = n < 0;
        if (countIn ? pace_.countIn : pace_.metronome)
            listeners_.announce(&practice::RunListener::beat, n, countIn);
    }
}

void PracticeRun::missLate()
{
    if (asked < 1 || itemX(asked) >= PaceLineX ||
        verdicts[static_cast<std::size_t>(asked)] != practice::Verdict::None || answered)
        return;
    if (!pace_.lateIsMiss) {
        // Not a miss for the scores, but a probe has found how far the
        // player read.
        if (probe_.active)
            endProbe();
        return;
    }
    // Past its moment at the line: missed, as if it had left the staff.
    if (setVerdict(asked, false))
        reportScored(asked, false, false);
    setPointerMark(asked, WrongSprite);
    wrongLatched = false;
    if (asked < last) {
        ++asked;
        noteAsked();
        placeMark(pointerMarks[static_cast<std::size_t>(asked)], PointerSprite, itemX(asked));
    } else if (static_cast<std::uint32_t>(last) < itemCount) {
        asked = -99;
    }
}

void PracticeRun::planReadAhead()
{
    probeAt_.clear();
    probeRestUntil_ = 0;
    // From ReadAheadEarliestMs after the first question reached the line to
    // a few questions before the last, a moment in each of ReadAheadProbes
    // equal parts, so that the probes spread over the run.
    const double travel = staff.noteLeft - PaceLineX;
    const double perMs = static_cast<double>(spacing_) * pace_.tempo / 60'000.0;
    const double from = travel + std::max(2.0 * spacing_, ReadAheadEarliestMs * perMs);
    const double to = travel + (static_cast<double>(itemCount) - 6.0) * spacing_;
    if (to <= from)
        return;
    std::mt19937 random(static_cast<std::uint32_t>(staff.clock().timeOfDayMs()) ^ 0x5EEDu);
    const double part = (to - from) / ReadAheadProbes;
    std::uniform_real_distribution<double> within(0.0, part);
    for (int n = 0; n < ReadAheadProbes; ++n)
        probeAt_.push_back(from + part * n + within(random));
}

void PracticeRun::showQuestions(std::int32_t from, bool visible)
{
    if (first < 1 || from < 1)
        return;
    gfx::UpdateBracket bracket(staff.image());
    for (std::int32_t i = std::max(from, first); i <= last; ++i)
        for (int v = 1; v <= 2; ++v) {
            VoiceSlot& s = items[static_cast<std::size_t>(v)][static_cast<std::size_t>(i)];
            if (s.onScreen)
                s.show(staff, visible);
        }
}

bool PracticeRun::startProbe()
{
    // Only while the player keeps up: behind the line, a probe would end
    // at once and measure nothing. It waits for them.
    if (probe_.active || asked < 1 || lastQuestionAnswered() || itemX(asked) < PaceLineX)
        return false;
    // Every question on the staff not yet answered goes, at once.
    std::int32_t from = asked;
    if (answered || verdicts[static_cast<std::size_t>(asked)] != practice::Verdict::None)
        ++from;
    if (from > last)
        return false;
    probe_ = {.active = true, .hidden = last - from + 1, .span = 0, .atMs = nowMs()};
    showQuestions(from, false);
    listeners_.announce(&practice::RunListener::readAheadHidden, probe_.hidden);
    return true;
}

void PracticeRun::endProbe()
{
    if (!probe_.active)
        return;
    const Probe done = probe_;
    probe_ = {};
    probeRestUntil_ =
        scrolled_ + ReadAheadEarliestMs * static_cast<double>(spacing_) * pace_.tempo / 60'000.0;
    showQuestions(first, true);
    practice::ReadAheadSpan span;
    span.whenMs = done.atMs;
    span.exercise = exerciseKind;
    span.key = key;
    span.clef = clefSetting;
    span.tempo = pace_.tempo;
    span.hidden = done.hidden;
    span.questions = done.span;
    span.spanMs = static_cast<std::int32_t>(
        std::llround(60'000.0 * done.span / std::max<std::int32_t>(1, pace_.tempo)));
    listeners_.announce(&practice::RunListener::readAheadMeasured, span);
}

} // namespace engine
