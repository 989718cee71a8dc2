#pragma once

// Notes named to the player in the naming style chosen on the practice
// panel: the statistics' note table, the Progress window's heat map and the
// name buttons all word a note here.

#include "app/NoteNaming.h"
#include "music/Pitch.h"

#include <QString>

namespace shell {

// "F♯", "Fis", "Fa♯"; with octave numbers "F♯4", "Fis4", "Fa♯4".
QString noteNameText(const music::SpelledPitch& written, const app::NoteNaming& naming);

// The caption of the name button of `letter`: C D E F G A B in English,
// C D E F G A H in German (the button of B natural), Do Re Mi Fa Sol La Si
// in solfège.
QString letterButtonText(music::Letter letter, music::NamingStyle style);

// The menu's words for a style: "English (C D E)", "German (C D E … H)",
// "Solfège (Do Re Mi)".
QString namingStyleText(music::NamingStyle style);

} // namespace shell
