#pragma once

// The piano picture under the staff: a click names a key. A press
// hit-tests the picture and highlights the key; the release adds the key to
// the answer being collected, or takes it back when it was there already.
// Once the answer holds as many keys as the asked question has notes, the
// session judges it by pitch class, in any octave (an octave's two notes
// want two keys of their class). The picture listens to the run's keyboard
// state and highlights the computer keyboard's keys held there too.

#include "engine/PracticeRun.h"
#include "gfx/Bitmap32List.h"
#include "gfx/Image32.h"
#include "practice/KeyboardState.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace shell {

// What a point of the picture names: the key, its pitch-class bit, its
// highlight sprite and the highlight's left edge (its top is always 0).
struct PianoKey {
    int pitchClass;
    std::uint16_t bit;
    int sprite;
    int left;
};

// Four octaves of 140 pixels from C to B; black keys in rows 0..42. x runs
// over 0..559 and y over 0..70; outside that the nearest key is taken.
PianoKey pianoHitTest(int x, int y);

// A point of the second octave that pianoHitTest names `pitchClass` (0..11):
// low on a white key, high on a black one. For driving the picture by hand.
struct PianoPoint {
    int x;
    int y;
};
PianoPoint pianoPointOf(int pitchClass);

// The piano's state and mouse handling; the window owns one and shows
// `image` in its piano view. A press and a release (mouse button down and
// up over the picture) take x and y in the picture's logical pixels.
class PianoPicture final : public practice::KeyboardState::Listener {
public:
    static constexpr int LowestPitch = 48; // the picture's first C
    static constexpr int KeyCount = 48;
    static constexpr std::size_t KeyCountBits = KeyCount;

    // `image` shows the keyboard picture; the highlights are its layers.
    // Both arguments must outlive the piano.
    PianoPicture(gfx::Image32& image, const gfx::Bitmap32List& sprites);

    void press(engine::PracticeRun& session, int x, int y);
    void release(engine::PracticeRun& session, int x, int y);
    // Drops an answer collected for a question that is no longer asked.
    void followQuestion(const engine::PracticeRun& session);
    // Highlights the key of `pitch` (a computer-keyboard key held), or
    // takes the highlight away.
    void showPitch(int pitch, bool shown);
    // The computer keyboard's keys, as the keyboard state hears them go
    // down and up.
    void keyPressed(int pitch, practice::KeySource source) override;
    void keyReleased(int pitch, practice::KeySource source) override;
    // Shows the keys the session takes for stuck (down for long with no
    // release) in amber, and only those: a key of `pitches` outside the
    // picture's four octaves folds into it.
    void showStuck(const std::bitset<128>& pitches);
    const std::bitset<KeyCountBits>& stuckShown() const { return stuckShown_; }
    // Removes every highlight and the answer collected (Reset, the end of a
    // run).
    void clear();

    // The keys collected for the asked question, as pitches (the picture's
    // keys are C3 to B6, 48..95), in the order clicked.
    const std::vector<int>& collectedKeys() const { return collected_; }
    std::int32_t highlightCount() const;

private:
    void highlight(const PianoKey& key);
    void unhighlight(int keyIndex);
    bool collected(int pitch) const;

    gfx::Image32& image_;
    const gfx::Bitmap32List& sprites_;
    // One highlight per key of the picture.
    std::array<gfx::OwnedLayer, KeyCount> highlights_;
    // One amber mark per key of the picture, over the highlights.
    std::array<gfx::OwnedLayer, KeyCount> stuck_;
    std::bitset<KeyCountBits> stuckShown_;
    int pressed_ = -1;              // the pitch under the mouse button
    bool pressedForAnswer_ = false; // pressed while a question was asked
    std::vector<int> collected_;
    std::int32_t collectedFor_ = -1; // the question collected_ answers
};

// The keyboard picture the window shows (561 x 71 logical pixels, `scale`
// times as many per side), from the program's own resources.
gfx::Bitmap32 pianoBitmap(int scale = 1);

} // namespace shell
