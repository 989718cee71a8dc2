/*
 * Keeps, for each pitch 0..127, whether its key is down, when, from which source and for which
 * question, and tells every registered listener after each press or release. The state changes
 * before the notifications, so a listener that reads the state sees the new values.
 */
#include "practice/KeyboardState.h"

#include <algorithm>

namespace practice {

bool KeyboardState::press(int pitch, KeySource source, std::int64_t atMs, std::int32_t question)
{
    if (!isKey(pitch))
        return false;
    const auto k = static_cast<std::size_t>(pitch);
    down_.set(k);
    pressedAtMs_[k] = atMs;
    question_[k] = question;
    source_[k] = source;
    // Indexing re-reads the vector at each step, so a listener added during a call is told in this
    // same loop.
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        listeners_[i]->keyPressed(pitch, source);
    return true;
}

bool KeyboardState::release(int pitch)
{
    if (!held(pitch))
        return false;
    const auto k = static_cast<std::size_t>(pitch);
    down_.reset(k);
    // The source and time are kept, so the release below still reports the source that pressed the
    // key.
    question_[k] = 0;
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        listeners_[i]->keyReleased(pitch, source_[k]);
    return true;
}

void KeyboardState::releaseAll()
{
    // Keys that are not down return false without telling anyone.
    for (int p = 0; p < KeyCount; ++p)
        release(p);
}

KeyboardState::Keys KeyboardState::down(KeySource source) const
{
    Keys keys;
    for (std::size_t p = 0; p < keys.size(); ++p)
        if (down_.test(p) && source_[p] == source)
            keys.set(p);
    return keys;
}

void KeyboardState::assign(int pitch, std::int32_t question)
{
    if (isKey(pitch))
        question_[static_cast<std::size_t>(pitch)] = question;
}

KeyboardState::Keys KeyboardState::keysOf(std::int32_t question, KeySource source) const
{
    Keys keys;
    for (std::size_t p = 0; p < keys.size(); ++p)
        if (down_.test(p) && question_[p] == question && source_[p] == source)
            keys.set(p);
    return keys;
}

void KeyboardState::addListener(Listener& listener)
{
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
        listeners_.push_back(&listener);
}

void KeyboardState::removeListener(Listener& listener) { std::erase(listeners_, &listener); }

} // namespace practice
