#pragma once

// Between the session and the practice history: every scored question as a
// history row, and the weak-spot drill drawn from what the history holds.
// The main window holds a run's answers back (HistoryStore::beginRun) until
// the run ends (keepRun) or is left (dropRun: Reset, a close in the middle
// of a run), and writes the history then.

#include "engine/Practice.h"
#include "engine/PracticeRun.h"
#include "history/History.h"
#include "practice/RunSettings.h"

#include <cstdint>
#include <vector>

namespace shell {

// A scored question as the practice history keeps it.
history::AnswerRow historyRow(const practice::ScoredQuestion& q);

// The notes of a weak-spot run of `run`'s length, drawn from `candidates`
// favouring those the history shows weak, at `nowMs`, in the run's key and
// staff: answers to single notes of any note exercise count.
std::vector<std::int32_t> drawDrill(const history::HistoryStore& store,
                                    const practice::RunSettings& run,
                                    const std::vector<std::int32_t>& candidates, std::int64_t nowMs,
                                    std::uint32_t seed);

// The session's scored questions into the practice history, run by run.
class HistoryBridge {
public:
    // Has `store` record every question `session` scores. Both must outlive
    // the bridge and the session's handler.
    HistoryBridge(engine::PracticeRun& session, history::HistoryStore& store);

    // A run starts: its answers are held back until it ends or is left.
    void runStarts();
    // The run ended by itself: its answers are kept and the history written.
    void runEnded();
    // The run was left (Reset, the window closed in the middle of it): its
    // answers are forgotten, and what waits is written.
    void runLeft();
    // The notes of a weak-spot drill for `run` starting now. What this
    // session answered counts too, so the history is written first.
    std::vector<std::int32_t> drillFor(const practice::RunSettings& run);

private:
    engine::PracticeRun& session_;
    history::HistoryStore& store_;
};

} // namespace shell
