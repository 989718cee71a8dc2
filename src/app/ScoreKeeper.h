#pragma once

// The score table, as one more listener of a run. Each verdict counts in
// the run's record (score mode, key, staff) and for what the question
// asked; a finished run is folded into the stored table and saved, a reset
// one forgotten; the last answer of a run answered at least nine in ten
// right sets the record's best time when it was faster. Whoever shows the
// run's percentage (the caption beside the staff) hears it whenever it may
// have changed. The weak-spot drill counts for the caption only.

#include "practice/RunEvents.h"
#include "scores/ScoreStore.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace app {

class ScoreKeeper final : public practice::RunListener {
public:
    // Reads `folder`/keyscore.dat (see scores::ScoreStore).
    explicit ScoreKeeper(std::filesystem::path folder = std::filesystem::current_path(),
                         scores::RenameFile rename = {});

    // The table itself: the statistics window shows and resets it.
    scores::ScoreStore& store() { return store_; }
    const scores::ScoreStore& store() const { return store_; }

    // Who hears the run's share of right answers, in whole percent (0
    // before any answer).
    void setPercentShown(std::function<void(std::int32_t percent)> show)
    {
        showPercent_ = std::move(show);
    }
    // The record the run counts in, for the percentage.
    std::int32_t percent() const;

    void runPrepared(const practice::RunSettings& settings, std::uint32_t questionCount) override;
    void runStarted() override;
    void answerJudged(const practice::ScoredQuestion& scored) override;
    void questionLeft(std::int32_t question) override;
    void runTimed(std::int32_t seconds) override;
    void runEnded(practice::RunEnd how) override;
    void runReset() override;

private:
    void show() const;

    scores::ScoreStore store_;
    std::function<void(std::int32_t)> showPercent_;
    // The run's record and what it keeps.
    std::int32_t scoreMode_ = 1;
    std::int32_t key_ = 0;
    std::int32_t clefNo_ = 1;
    bool keepsScores_ = true;
    std::uint32_t questionCount_ = 0;
    std::uint32_t rightCount_ = 0;
};

} // namespace app
