/*
 * Allocates a zeroed buffer and points the platform header at it.
 */
#include "midi/Mididefs.h"

namespace midi {

MidiHeader::MidiHeader(std::uint32_t size)
{
    // With zero size, nothing is allocated and size_ stays 0.
    if (size == 0)
        return;
    data_ = std::make_unique<std::uint8_t[]>(size);
    size_ = size;
    header_.lpData = data_.get();
    header_.dwBufferLength = size;
}

} // namespace midi
