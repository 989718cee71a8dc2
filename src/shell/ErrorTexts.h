#pragma once

// The texts that tell the player what went wrong with a file: the sprite
// pack at start, the score file, the practice history at close, a setting.

#include "history/History.h"
#include "platform/MessageBoxes.h"
#include "scores/ScoreStore.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <string>

namespace shell {

// What failed, and for a platform::FileError also why ("Cannot create file
// … (the file is read-only)").
std::string errorWithReason(const std::exception& error);

// The message for a score file that could not be written.
std::string scoreSaveErrorText(const std::exception& error);

// What became of a damaged score file, as the player reads it.
std::string scoreFileNoticeText(const scores::ScoreFileNotice& notice);

// The score store's notices, shown in message boxes.
class ScoreNoticeBoxes final : public scores::ScoreNotices {
public:
    explicit ScoreNoticeBoxes(platform::MessageBoxes& boxes)
        : boxes_(boxes)
    {
    }
    void tell(const scores::ScoreFileNotice& notice) override
    {
        boxes_.showMessage(scoreFileNoticeText(notice));
    }

private:
    platform::MessageBoxes& boxes_;
};

// A trouble with the practice history's file, as the player reads it.
std::string historyNoticeText(const history::HistoryNotice& notice);

// The practice history's notices, shown in message boxes.
class HistoryNoticeBoxes final : public history::HistoryNotices {
public:
    explicit HistoryNoticeBoxes(platform::MessageBoxes& boxes)
        : boxes_(boxes)
    {
    }
    void tell(const history::HistoryNotice& notice) override
    {
        boxes_.showMessage(historyNoticeText(notice));
    }

private:
    platform::MessageBoxes& boxes_;
};

// The question asked at close while `count` answers wait for the practice
// history.
std::string unwrittenAnswersText(std::size_t count);

// The text shown when the sprite pack, or anything else the window needs to
// start, cannot be had. For the sprite pack it ends with a line on what the
// player does about it: delete a damaged pack from `workFolder`, reinstall.
std::string startupErrorText(const std::exception& error, const std::filesystem::path& workFolder);

} // namespace shell
