/*
 * Keeps the run's listeners as pointers in the order they were added; a listener added again stays
 * once.
 */
#include "practice/RunEvents.h"

#include <algorithm>

namespace practice {

void RunListeners::add(RunListener& listener)
{
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
        listeners_.push_back(&listener);
}

void RunListeners::remove(RunListener& listener) { std::erase(listeners_, &listener); }

} // namespace practice
