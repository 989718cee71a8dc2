#pragma once

// The texts that tell the player what went wrong with a file: the sprite
// pack at start, the score file, the practice history at close, a setting.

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

// The question asked at close while `count` answers wait for the practice
// history.
std::string unwrittenAnswersText(std::size_t count);

// The text shown when the sprite pack, or anything else the window needs to
// start, cannot be had. For the sprite pack it ends with a line on what the
// player does about it: delete a damaged pack from `workFolder`, reinstall.
std::string startupErrorText(const std::exception& error, const std::filesystem::path& workFolder);

} // namespace shell
