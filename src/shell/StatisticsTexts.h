#pragma once

// The statistics window's texts of one stored score record: the table of
// notes, intervals or chords with the share of right answers of each, and
// the total with the best time. Lines end in CR LF, as they always have;
// the window drops the CRs.

#include "app/NoteNaming.h"
#include "scores/ScoreStore.h"

#include <QString>

#include <cstdint>

namespace shell {

// The notes asked, spelled as key `key` (0..11) writes them and named in
// the naming style. The table counts a note in every octave, so its names
// carry none.
QString noteTableText(const scores::ScoreRecord& record, std::int32_t key,
                      const app::NoteNaming& naming = {});
QString intervalTableText(const scores::ScoreRecord& record);
QString chordTableText(const scores::ScoreRecord& record);
// The share of right answers of all runs, and the best time.
QString timeScoreText(const scores::ScoreRecord& record);

} // namespace shell
