#pragma once

// RunProbe: the way in for tests, benchmarks and tools that must set a
// moment of a run up by hand (a question asked out of turn, a key held, a
// slot built without generating a run, a fault injected). The program never
// includes it: no folder of src/ may include engine/testing (src/layers.txt).

#include "engine/PracticeRun.h"

#include <bitset>
#include <cstdint>

namespace engine {

struct RunProbe {
    static std::int32_t& asked(PracticeRun& s) { return s.asked; }
    static std::int32_t& lastAnswered(PracticeRun& s) { return s.lastAnswered; }
    static bool& answered(PracticeRun& s) { return s.answered; }
    static std::int32_t& interval(PracticeRun& s) { return s.interval; }
    static std::uint32_t& itemCount(PracticeRun& s) { return s.itemCount; }
    static practice::ExerciseKind& exerciseKind(PracticeRun& s) { return s.exerciseKind; }
    static practice::KeyboardState& keys(PracticeRun& s) { return s.keys_; }
    static practice::Verdict& verdict(PracticeRun& s, std::int32_t i)
    {
        return s.verdicts.at(static_cast<std::size_t>(i));
    }
    static VoiceSlot& slot(PracticeRun& s, int voice, std::int32_t i)
    {
        return s.items.at(static_cast<std::size_t>(voice)).at(static_cast<std::size_t>(i));
    }
    static MarkSlot& pointerMark(PracticeRun& s, std::int32_t i)
    {
        return s.pointerMarks.at(static_cast<std::size_t>(i));
    }
    // The tick's speed step alone, on whatever the slots hold.
    static void adjustSpeed(PracticeRun& s) { s.adjustSpeed(); }
};

} // namespace engine
