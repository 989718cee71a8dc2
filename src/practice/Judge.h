#pragma once

// The one place an answer is decided, whatever it came from: the asked
// question's pitches against the keys given for it.

#include <cstdint>
#include <span>

namespace practice {

// What counts in an answer. A MIDI keyboard plays exact pitches; the piano
// picture and the computer keyboard have one or two octaves and answer by
// pitch class, in any octave.
enum class Matching : std::uint8_t { ExactPitch, PitchClass };

enum class Judgement : std::uint8_t {
    Incomplete, // right so far, more keys to come
    Right,
    Wrong,
};

// Exact pitch: `keys` are the keys down that may answer (pressed for the
// question, or a common tone kept down from the question before) and
// `latest` the key just pressed. Wrong as soon as the latest key is none of
// the question's pitches, right once every pitch of the question is down
// (a pitch two voices share, or an octave doubled, is one key).
//
// Pitch class: `keys` is the whole answer (`latest` is not used). Right
// when there are as many keys as the question has notes and they name
// exactly its pitch classes: an octave's two notes want two keys of their
// class; where a class comes three times, a key of another of the
// question's classes may stand in. Wrong otherwise, and for no question.
Judgement judge(std::span<const int> question, std::span<const int> keys, int latest,
                Matching matching);

// Bit k for each pitch class k among the pitches (negative ones left out).
std::uint16_t pitchClassesOf(std::span<const int> pitches);

} // namespace practice
