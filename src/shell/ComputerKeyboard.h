#pragma once

// Answers from the computer keyboard: two rows of letters and digits laid
// out as a piano's keys.

#include "engine/PracticeRun.h"

namespace shell {

// The pitch a key of the computer keyboard plays: Z S X D C V G B H N J M
// from middle C, Q 2 W 3 E R 5 T 6 Y 7 U I the octave above; -1 for others.
int computerKeyPitch(int qtKey);

// The computer keyboard's piano keys into the run: a key goes down and up
// in the run's keyboard state (the piano picture, listening there, shows
// it), and the run judges the keys held once as many are down as the asked
// question has notes.
//
// A piano key (of computerKeyPitch) going down, auto-repeat left out. A key
// pressed in a pause or with no question asked plays nothing.
void pressPianoLetter(int qtKey, engine::PracticeRun& session);
// A key going up; false for a key the computer keyboard does not hold
// (`session` is null before the window's objects exist).
bool releasePianoLetter(int qtKey, engine::PracticeRun* session);

} // namespace shell
