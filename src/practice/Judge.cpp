/*
 * Decides one answer from the question's pitches and the keys given: by pitch-class set and key
 * count, or key by key, where the latest key can make it wrong at once.
 */
#include "practice/Judge.h"

#include <algorithm>

namespace practice {

std::uint16_t pitchClassesOf(std::span<const int> pitches)
{
    std::uint16_t classes = 0;
    for (const int p : pitches)
        if (p >= 0)
            classes = static_cast<std::uint16_t>(classes | (1u << (p % 12)));
    return classes;
}

Judgement judge(std::span<const int> question, std::span<const int> keys, int latest,
                Matching matching)
{
    if (matching == Matching::PitchClass) {
        const std::uint16_t wanted = pitchClassesOf(question);
        // The count check makes {60, 72} need two keys: a single key 48 has the same classes but
        // is Wrong.
        const bool right =
            wanted != 0 && pitchClassesOf(keys) == wanted && keys.size() == question.size();
        return right ? Judgement::Right : Judgement::Wrong;
    }
    const auto has = [](std::span<const int> set, int p) {
        return std::find(set.begin(), set.end(), p) != set.end();
    };
    if (question.empty() || (latest >= 0 && !has(question, latest)))
        return Judgement::Wrong;
    for (const int p : question)
        if (!has(keys, p))
            return Judgement::Incomplete;
    return Judgement::Right;
}

} // namespace practice
