#pragma once

// The keys down now, whatever plays them: a MIDI keyboard, the computer
// keyboard, the piano picture. One state for all of them, with when each key
// went down, what played it and the question it was pressed for; whoever
// wants to know when keys go down and up (a sound, the piano picture)
// listens to it.

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace practice {

enum class KeySource : std::uint8_t { Midi, ComputerKeyboard, Mouse };

class KeyboardState {
public:
    static constexpr int KeyCount = 128;
    using Keys = std::bitset<KeyCount>;

    class Listener {
    public:
        virtual void keyPressed(int pitch, KeySource source) = 0;
        virtual void keyReleased(int pitch, KeySource source) = 0;

    protected:
        ~Listener() = default;
    };

    static constexpr bool isKey(int pitch) { return pitch >= 0 && pitch < KeyCount; }

    // A key goes down at `atMs` for `question` (0: for none). A key down
    // already is pressed again: its time, source and question are the new
    // ones. False for a pitch outside 0..127.
    bool press(int pitch, KeySource source, std::int64_t atMs, std::int32_t question = 0);
    // A key comes up; false when it was not down.
    bool release(int pitch);
    // Every key comes up, as if each had been released.
    void releaseAll();

    bool held(int pitch) const
    {
        return isKey(pitch) && down_.test(static_cast<std::size_t>(pitch));
    }
    // The keys down, of every source or of one.
    const Keys& down() const { return down_; }
    Keys down(KeySource source) const;
    std::int64_t pressedAtMs(int pitch) const { return at(pressedAtMs_, pitch); }
    std::int32_t questionOf(int pitch) const { return at(question_, pitch); }
    KeySource sourceOf(int pitch) const { return at(source_, pitch); }
    // The key now counts as pressed for `question` (0: for none).
    void assign(int pitch, std::int32_t question);
    // The keys of `source` down that were pressed for `question`.
    Keys keysOf(std::int32_t question, KeySource source) const;

    // Listeners are told after the state has changed; they must outlive
    // their registration.
    void addListener(Listener& listener);
    void removeListener(Listener& listener);

private:
    template <class T> static T at(const std::array<T, KeyCount>& values, int pitch)
    {
        return isKey(pitch) ? values[static_cast<std::size_t>(pitch)] : T{};
    }

    Keys down_;
    std::array<std::int64_t, KeyCount> pressedAtMs_{};
    std::array<std::int32_t, KeyCount> question_{};
    std::array<KeySource, KeyCount> source_{};
    std::vector<Listener*> listeners_;
};

} // namespace practice
