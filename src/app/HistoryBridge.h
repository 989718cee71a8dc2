#pragma once

// Between the run and the practice history: the bridge listens to the run,
// holds a run's answers back (HistoryStore::beginRun) from its start until
// it ends (keepRun) or is abandoned (dropRun: Reset), and writes the history
// then; every scored question becomes a history row. The weak-spot drill is
// drawn from what the history holds.

#include "app/PracticeChoice.h"
#include "engine/PracticeRun.h"
#include "history/History.h"
#include "practice/RunEvents.h"
#include "practice/RunSettings.h"

#include <cstdint>
#include <vector>

namespace app {

// A scored question as the practice history keeps it.
history::AnswerRow historyRow(const practice::ScoredQuestion& q);
// A read-ahead probe's measure as the practice history keeps it (probes
// come in Steady runs only).
history::SpanRow spanRow(const practice::ReadAheadSpan& span);

// The notes of a weak-spot run of `run`'s length, drawn from `candidates`
// favouring those the history shows weak, at `nowMs`, in the run's key and
// staff: answers to single notes of any note exercise count.
std::vector<std::int32_t> drawDrill(const history::HistoryStore& store,
                                    const practice::RunSettings& run,
                                    const std::vector<std::int32_t>& candidates, std::int64_t nowMs,
                                    std::uint32_t seed);

// The run's scored questions into the practice history, run by run.
class HistoryBridge final : public practice::RunListener {
public:
    // Listens to `session` and records into `store`; both must outlive the
    // bridge.
    HistoryBridge(engine::PracticeRun& session, history::HistoryStore& store);
    ~HistoryBridge();
    HistoryBridge(const HistoryBridge&) = delete;
    HistoryBridge& operator=(const HistoryBridge&) = delete;

    void runStarted() override;
    void answerJudged(const practice::ScoredQuestion& scored) override;
    void readAheadMeasured(const practice::ReadAheadSpan& span) override;
    // Finished: the run's answers are kept; abandoned: forgotten. The
    // history is written either way.
    void runEnded(practice::RunEnd how) override;
    // The window closes: a run still going is left as by Reset, and what
    // waits is written.
    void close();
    // The notes of a weak-spot drill for `run` starting now. What this
    // session answered counts too, so the history is written first.
    std::vector<std::int32_t> drillFor(const practice::RunSettings& run);

private:
    engine::PracticeRun& session_;
    history::HistoryStore& store_;
};

} // namespace app
