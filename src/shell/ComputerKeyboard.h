#pragma once

// Answers from the computer keyboard: two rows of keys laid out as a
// piano's keys, found by where they lie so that they are the same on
// QWERTY, QWERTZ and AZERTY keyboards; and, in the note exercises, the
// letter keys, which name the note by the letter printed on them.

#include "engine/PracticeRun.h"
#include "shell/NameButtons.h"

#include <Qt>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace shell {

// A key of the computer keyboard as its event tells it.
struct KeyStroke {
    // What the keyboard's layout prints on the key (QKeyEvent::key()).
    int qtKey = 0;
    // Where the key lies: the X11 and Wayland key code (the evdev code plus
    // 8) of QKeyEvent::nativeScanCode(); 0 where the platform gives none.
    std::uint32_t scanCode = 0;
    Qt::KeyboardModifiers modifiers{};
};
KeyStroke keyStrokeOf(const QKeyEvent& event);

// The pitch a key of the two piano rows plays: the keys that lie where a
// US keyboard has Z S X D C V G B H N J M play an octave from middle C,
// those where it has Q 2 W 3 E R 5 T 6 Y 7 U I the octave above. With no
// scan code the key code is read as a US keyboard prints it. -1 for every
// other key.
int computerKeyPitch(int qtKey, std::uint32_t scanCode = 0);
int computerKeyPitch(const KeyStroke& key);

// The sign key a stroke is: # or + a sharp, - a flat, N a natural; None for
// any other key.
NameSign signKeyOf(int qtKey);

// The note a letter key names in `style`, by the letter printed on it:
// A to G; in German H too (B natural), and B, always B flat. Shift names
// it sharp and Ctrl flat, in place of `pending` (a sign chosen before it);
// with neither, the pending sign stands, or none: the letter as the key
// signature alters it. Nothing for another key, or with Alt or Meta held.
std::optional<music::NamedNote> namedByKey(const KeyStroke& key, NameSign pending,
                                           music::NamingStyle style);

// The computer keyboard's piano keys into the run: a key goes down and up
// in the run's keyboard state (the piano picture, listening there, shows
// it), and the run judges the keys held once as many are down as the asked
// question has notes.
//
// A piano key (of computerKeyPitch) going down, auto-repeat left out. A key
// pressed in a pause or with no question asked plays nothing.
void pressPianoLetter(const KeyStroke& key, engine::PracticeRun& session);
// A key going up; false for a key the computer keyboard does not hold
// (`session` is null before the window's objects exist).
bool releasePianoLetter(const KeyStroke& key, engine::PracticeRun* session);

} // namespace shell
