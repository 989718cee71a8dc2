#pragma once

// What a practice run announces as it goes, and the listeners that follow
// it: the history, the caption, a sound, a probe of how far ahead the player
// reads. A listener overrides what it wants; the run does not know who
// listens.

#include "practice/Answer.h"
#include "practice/RunSettings.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace practice {

// How a run came to its end.
enum class RunEnd : std::uint8_t {
    Finished,  // its last question left the staff: the scores are kept
    Abandoned, // Reset, or the window closed: nothing of it is kept
};

class RunListener {
public:
    // Preparing a run takes long enough to tell: `percent` of its questions
    // are ready. Told at most once per question, only after the first
    // tenth of a second.
    virtual void runPreparing(std::int32_t /*percent*/) {}
    // The questions are generated and wait, hidden.
    virtual void runPrepared(const RunSettings& /*settings*/, std::uint32_t /*questionCount*/) {}
    virtual void runStarted() {}
    virtual void runPaused() {}
    virtual void runResumed() {}
    // Question i comes in at the right edge of the staff.
    virtual void questionEntered(std::int32_t /*question*/) {}
    // The pointer is on question i: answers count for it from now.
    virtual void questionAsked(std::int32_t /*question*/) {}
    // Question i is scored: answered (right or wrong) or left unanswered.
    // Once per question; the first verdict stands.
    virtual void answerJudged(const ScoredQuestion& /*scored*/) {}
    // Question i leaves the staff at the left.
    virtual void questionLeft(std::int32_t /*question*/) {}
    // The last question is answered: the run's time stands at `seconds`
    // (the pause not counted). Its questions still scroll off before the
    // run ends.
    virtual void runTimed(std::int32_t /*seconds*/) {}
    virtual void runEnded(RunEnd /*how*/) {}
    // A beat of a Steady run: one of the four clicks of the count-in
    // (`number` -4..-1), or the metronome's as question number + 1 reaches
    // the pace line (0..).
    virtual void beat(std::int32_t /*number*/, bool /*countIn*/) {}
    // A read-ahead probe: `hidden` questions not yet answered are hidden
    // now; the player answers them from memory.
    virtual void readAheadHidden(std::int32_t /*hidden*/) {}
    // The probe is over (the first miss, every hidden question answered, or
    // the run's end) and the questions are shown again; what it measured.
    virtual void readAheadMeasured(const ReadAheadSpan& /*span*/) {}
    // The staff is cleared (Reset): whatever the run had is dropped, and
    // nothing is going any more. A run that was going heard
    // runEnded(Abandoned) first.
    virtual void runReset() {}

protected:
    ~RunListener() = default;
};

// A listener that hears only the verdicts, for a caller with a function at
// hand (a test collecting answers, a tool counting them).
class VerdictListener final : public RunListener {
public:
    explicit VerdictListener(std::function<void(const ScoredQuestion&)> onJudged)
        : onJudged_(std::move(onJudged))
    {
    }
    void answerJudged(const ScoredQuestion& scored) override { onJudged_(scored); }

private:
    std::function<void(const ScoredQuestion&)> onJudged_;
};

// The listeners of a run, and the one way to tell them all.
class RunListeners {
public:
    // A listener must outlive its registration; adding one twice keeps one.
    void add(RunListener& listener);
    void remove(RunListener& listener);
    bool empty() const { return listeners_.empty(); }

    // Calls `event` on every listener, in the order they were added. A
    // listener that throws (the score file could not be saved) does not
    // keep the others from hearing: the first exception is thrown again
    // once all have heard.
    template <class... Params, class... Args>
    void announce(void (RunListener::*event)(Params...), Args&&... args) const
    {
        std::exception_ptr failure;
        for (std::size_t i = 0; i < listeners_.size(); ++i) {
            try {
                (listeners_[i]->*event)(args...);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    std::vector<RunListener*> listeners_;
};

} // namespace practice
