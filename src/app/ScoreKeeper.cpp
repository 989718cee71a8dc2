#include "app/ScoreKeeper.h"

#include <utility>

namespace app {

namespace {

// The score table's item type: 1 note, 2 interval, 3 chord.
std::int32_t itemType(practice::ItemKind kind)
{
    switch (kind) {
    case practice::ItemKind::Note:
        return 1;
    case practice::ItemKind::Interval:
        return 2;
    case practice::ItemKind::Chord:
        return 3;
    case practice::ItemKind::None:
        break;
    }
    return 0;
}

} // namespace

ScoreKeeper::ScoreKeeper(std::filesystem::path folder, scores::RenameFile rename)
    : store_(std::move(folder), std::move(rename))
{
}

std::int32_t ScoreKeeper::percent() const
{
    return store_.currentPercent(scoreMode_, key_, clefNo_);
}

void ScoreKeeper::show() const
{
    if (showPercent_)
        showPercent_(percent());
}

void ScoreKeeper::runPrepared(const practice::RunSettings& settings, std::uint32_t questionCount)
{
    // Minor scales keep their own scores; every other kind counts in mode 1.
    scoreMode_ = static_cast<std::int32_t>(practice::scoreModeOf(settings.kind));
    key_ = practice::runKeyOf(settings);
    clefNo_ = static_cast<std::int32_t>(settings.clef) + 1;
    keepsScores_ = practice::keepsScores(settings.kind);
    questionCount_ = questionCount;
    rightCount_ = 0;
}

void ScoreKeeper::runStarted() { show(); }

void ScoreKeeper::answerJudged(const practice::ScoredQuestion& scored)
{
    if (scored.right)
        ++rightCount_;
    bool first = true;
    for (const practice::ScoreItem& item : scored.scoreItems) {
        if (first)
            store_.updateCurrentScore(scoreMode_, key_, clefNo_, itemType(item.kind), item.id,
                                      scored.right);
        else
            store_.updateCurrentItem(scoreMode_, key_, clefNo_, itemType(item.kind), item.id,
                                     scored.right);
        first = false;
    }
    show();
}

void ScoreKeeper::questionLeft(std::int32_t /*question*/) { show(); }

void ScoreKeeper::runTimed(std::int32_t seconds)
{
    if (!keepsScores_)
        return;
    // A fast run full of mistakes is no best time: at least 90 % right.
    if (std::uint64_t{rightCount_} * 10 < std::uint64_t{questionCount_} * 9)
        return;
    if (seconds < store_.storedBestTime(scoreMode_, key_, clefNo_))
        store_.setCurrentBestTime(scoreMode_, key_, clefNo_, seconds);
}

void ScoreKeeper::runEnded(practice::RunEnd how)
{
    // An abandoned run is forgotten when the staff is reset (runReset).
    if (how != practice::RunEnd::Finished)
        return;
    if (keepsScores_)
        store_.updateHighScore();
    else
        store_.discardCurrentScores();
}

void ScoreKeeper::runReset()
{
    // Nothing of an abandoned run is folded or saved, and the caption
    // starts again from nothing.
    store_.discardCurrentScores();
    show();
}

} // namespace app
