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

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace app {

class ScoreKeeper final : public practice::RunListener {
public:
    // Reads `folder`/keyscore.dat (see scores::ScoreStore). The single
    // clefs' scores are kept apart, a file each in the same format
    // ("keyscore-alto.dat", "keyscore-tenor.dat", "keyscore-treble8vb.dat",
    // "keyscore-bass8vb.dat"; each clef's in the records of clef number 1),
    // read when a run first asks on that clef: keyscore.dat keeps the
    // three staves it always had. The paces are kept apart the same way,
    // for a best time only means something at one pace: Steady's in
    // "keyscore-steady.dat" ("keyscore-alto-steady.dat", ...), Wait's in
    // "keyscore-wait.dat" (...); Adaptive's where they always were.
    explicit ScoreKeeper(std::filesystem::path folder = std::filesystem::current_path(),
                         scores::RenameFile rename = {});

    // The table itself: the statistics window shows and resets it.
    scores::ScoreStore& store() { return store_; }
    const scores::ScoreStore& store() const { return store_; }
    // The table of a clef setting, and the staff number its records have
    // there; a single clef's file is read now if it was not yet.
    scores::ScoreStore& storeOf(practice::ClefSetting clef,
                                practice::Pace pace = practice::Pace::Adaptive);
    // The file name of a clef setting's and pace's table.
    static std::string scoreFileOf(practice::ClefSetting clef, practice::Pace pace);
    static std::int32_t clefNumberIn(practice::ClefSetting clef);
    // Who hears the notices of every table (see ScoreStore::setNotices).
    void setNotices(scores::ScoreNotices* notices);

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

    std::filesystem::path folder_;
    scores::RenameFile rename_;
    scores::ScoreStore store_;
    std::map<std::string, std::unique_ptr<scores::ScoreStore>, std::less<>> otherStores_;
    scores::ScoreNotices* notices_ = nullptr;
    // The table the run counts in.
    scores::ScoreStore* current_ = &store_;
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
