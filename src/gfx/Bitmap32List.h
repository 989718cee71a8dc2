#pragma once

#include "gfx/Bitmap32.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace gfx {

// Raised for a position at or beyond the end of a list (bitmaps or layers).
class ListError : public std::out_of_range {
public:
    explicit ListError(int index);
    int index() const { return index_; }

private:
    int index_;
};

// An ordered list of owned bitmaps, read by 0-based position. Items are only
// appended; a bitmap keeps its address for as long as the list holds it.
class Bitmap32List {
public:
    int count() const { return static_cast<int>(items_.size()); }
    Bitmap32& add();
    void clear() { items_.clear(); }

    // Throws ListError ("List index out of bounds (%d)") for a bad position.
    Bitmap32& bitmap(int index);
    const Bitmap32& bitmap(int index) const;

private:
    std::vector<std::unique_ptr<Bitmap32>> items_;
};

} // namespace gfx
