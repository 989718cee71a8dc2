#pragma once

// The statistics window's texts of one stored score record: the table of
// notes, intervals or chords with the share of right answers of each, and
// the total with the best time. Lines end in CR LF, as they always have;
// the window drops the CRs.

#include "scores/ScoreStore.h"

#include <QString>

#include <cstdint>

namespace shell {

// The notes asked, named as in key `key` (0..11).
QString noteTableText(const scores::ScoreRecord& record, std::int32_t key);
QString intervalTableText(const scores::ScoreRecord& record);
QString chordTableText(const scores::ScoreRecord& record);
// The share of right answers of all runs, and the best time.
QString timeScoreText(const scores::ScoreRecord& record);

} // namespace shell
