#pragma once

// Answers from the computer keyboard: two rows of letters and digits laid
// out as a piano's keys. The keys held make one answer, judged once as many
// are down as the asked question has notes.

#include "engine/PracticeRun.h"

#include <map>

namespace shell {

class PianoPicture;

// The pitch a key of the computer keyboard plays: Z S X D C V G B H N J M
// from middle C, Q 2 W 3 E R 5 T 6 Y 7 U I the octave above; -1 for others.
int computerKeyPitch(int qtKey);

// The piano keys of the computer keyboard held now.
class ComputerKeyboard {
public:
    // A piano key (of computerKeyPitch) going down, auto-repeat left out:
    // shown on `piano` and, once enough keys are held, answered to
    // `session`. A key pressed in a pause or with no question asked plays
    // nothing.
    void press(int qtKey, engine::PracticeRun& session, PianoPicture& piano);
    // A key going up; `piano` (null before the window's objects exist) takes
    // its highlight away. False for a key not held.
    bool release(int qtKey, PianoPicture* piano);

private:
    // Qt key to pitch.
    std::map<int, int> held_;
    // An answer was judged from the keys held; none counts again until all
    // are up.
    bool judged_ = false;
};

} // namespace shell
