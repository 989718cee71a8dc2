#include "platform/midi/MidiOutput.h"

#include <algorithm>

namespace platform::midi {

std::size_t shortMessageLength(std::uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0) {
        // Program change and channel pressure carry one number, the other
        // channel messages two.
        const std::uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 2;
    case 0xF2: // song position
        return 3;
    case 0xF6: // tune request
    case 0xF8: // clock
    case 0xFA: // start
    case 0xFB: // continue
    case 0xFC: // stop
    case 0xFE: // active sensing
    case 0xFF: // reset
        return 1;
    default:
        return 0;
    }
}

bool MidiOutput::send(const std::uint8_t* bytes, std::size_t count)
{
    if (bytes == nullptr || count == 0 || shortMessageLength(bytes[0]) != count)
        return false;
    const std::span<const std::uint8_t> message(bytes, count);
    if (std::any_of(message.begin() + 1, message.end(), [](std::uint8_t b) { return b >= 0x80; }))
        return false;
    if (!isOpen())
        return false;
    // A driver's surprise must not reach the caller, who may be in the
    // middle of a lesson.
    try {
        return sendMessage(message);
    } catch (...) {
        return false;
    }
}

} // namespace platform::midi
