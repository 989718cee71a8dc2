/*
 * Routes a run's events into score tables. runPrepared picks the record (score mode, key, clef
 * number) and, through storeOf, the table that the later events write to; answerJudged counts each
 * verdict there, runTimed may set the record's best time, and runEnded or runReset folds the run
 * into the table or discards it. Only the default table exists from construction; each other one
 * is made on first use, kept by file name, and handed the notices receiver set so far.
 */
#include "app/ScoreKeeper.h"

#include "app/PracticeChoice.h"

#include <utility>

namespace app {

namespace {

// The score table's item type: 1 note, 2 interval, 3 chord.
std::int32_t itemType(practice::ItemKind kind)
{
    // Any kind not listed, including None, gives 0.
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
    : folder_(std::move(folder)),
      rename_(std::move(rename)),
      store_(folder_, rename_)
{
}

// A clef setting that singleClefOf accepts, at the Steady pace, gives "keyscore-" plus its staff
// id plus "-steady.dat"; a setting it rejects, at the Adaptive pace, gives plain "keyscore.dat".
std::string ScoreKeeper::scoreFileOf(practice::ClefSetting clef, practice::Pace pace)
{
    std::string name = "keyscore";
    if (practice::singleClefOf(clef))
        name += "-" + std::string(staffId(clef));
    if (pace != practice::Pace::Adaptive)
        name += "-" + std::string(paceId(pace));
    return name + ".dat";
}

scores::ScoreStore& ScoreKeeper::storeOf(practice::ClefSetting clef, practice::Pace pace)
{
    // This case uses the table read at construction, so it never adds an entry to otherStores_.
    if (!practice::singleClefOf(clef) && pace == practice::Pace::Adaptive)
        return store_;
    const std::string file = scoreFileOf(clef, pace);
    // operator[] makes an empty slot on first use, and the slot's table is then built once and
    // reused for every later run.
    std::unique_ptr<scores::ScoreStore>& kept = otherStores_[file];
    if (!kept) {
        kept = std::make_unique<scores::ScoreStore>(folder_, rename_, file);
        kept->setNotices(notices_);
    }
    return *kept;
}

std::int32_t ScoreKeeper::clefNumberIn(practice::ClefSetting clef)
{
    // Single clefs each have their own file, so all their records use clef number 1; other
    // settings number their records as the enum value plus one.
    return practice::singleClefOf(clef) ? 1 : static_cast<std::int32_t>(clef) + 1;
}

void ScoreKeeper::setNotices(scores::ScoreNotices* notices)
{
    notices_ = notices;
    store_.setNotices(notices);
    // Tables made after this call get the receiver in storeOf instead.
    for (const auto& [file, kept] : otherStores_)
        if (kept)
            kept->setNotices(notices);
}

std::int32_t ScoreKeeper::percent() const
{
    return current_->currentPercent(scoreMode_, key_, clefNo_);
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
    // key_, current_ and clefNo_ together name the record that every later event of this run reads
    // and writes.
    key_ = practice::runKeyOf(settings);
    current_ = &storeOf(settings.clef, settings.pace.pace);
    clefNo_ = clefNumberIn(settings.clef);
    keepsScores_ = practice::keepsScores(settings.kind);
    questionCount_ = questionCount;
    // The count restarts for each run, so the best-time threshold covers only this run.
    rightCount_ = 0;
}

void ScoreKeeper::runStarted() { show(); }

void ScoreKeeper::answerJudged(const practice::ScoredQuestion& scored)
{
    if (scored.right)
        ++rightCount_;
    bool first = true;
    for (const practice::ScoreItem& item : scored.scoreItems) {
        // Only a question's first score item goes through updateCurrentScore; the rest go through
        // updateCurrentItem. A question with no items changes no table but still counts toward
        // rightCount_.
        if (first)
            current_->updateCurrentScore(scoreMode_, key_, clefNo_, itemType(item.kind), item.id,
                                         scored.right);
        else
            current_->updateCurrentItem(scoreMode_, key_, clefNo_, itemType(item.kind), item.id,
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
    // With 20 questions, 18 right passes the check above (180 is not below 180) and 17 does not.
    // The 64-bit products cannot overflow.
    if (seconds < current_->storedBestTime(scoreMode_, key_, clefNo_))
        current_->setCurrentBestTime(scoreMode_, key_, clefNo_, seconds);
}

void ScoreKeeper::runEnded(practice::RunEnd how)
{
    // An abandoned run is forgotten when the staff is reset (runReset).
    if (how != practice::RunEnd::Finished)
        return;
    // Runs of a kind that keeps no scores throw away what they counted, so they only ever reach
    // the caption.
    if (keepsScores_)
        current_->updateHighScore();
    else
        current_->discardCurrentScores();
}

void ScoreKeeper::runReset()
{
    // Nothing of an abandoned run is folded or saved, and the caption
    // starts again from nothing.
    current_->discardCurrentScores();
    // The caption is refreshed from the emptied record.
    show();
}

} // namespace app
