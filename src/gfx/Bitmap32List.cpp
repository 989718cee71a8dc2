/*
 * Holds bitmaps through unique_ptr so each keeps its address while the list grows. Both bitmap()
 * overloads check the position first and throw ListError carrying the bad index.
 */
#include "gfx/Bitmap32List.h"

#include <string>

namespace gfx {

ListError::ListError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index)
{
}

Bitmap32& Bitmap32List::add() { return *items_.emplace_back(std::make_unique<Bitmap32>()); }

Bitmap32& Bitmap32List::bitmap(int index)
{
    if (index < 0 || index >= count())
        throw ListError(index);
    return *items_[static_cast<std::size_t>(index)];
}

const Bitmap32& Bitmap32List::bitmap(int index) const
{
    if (index < 0 || index >= count())
        throw ListError(index);
    return *items_[static_cast<std::size_t>(index)];
}

} // namespace gfx
