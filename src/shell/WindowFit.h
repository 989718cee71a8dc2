#pragma once

// Which of the window's sizes fit a screen, and where the window goes on it.
// The window has a fixed size, so a size too large for the screen would put
// Start, the question or the MIDI row out of reach.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace shell {

// The main window's client area at 100 %, in logical pixels.
inline constexpr QSize MainWindowSize{700, 625};
// What a window system's frame usually takes around a window (title bar and
// borders), in logical pixels, before the window has a frame to measure.
inline constexpr QMargins FrameAllowance{8, 32, 8, 8};

// Whether the window at `percent`, with `frame` around it, fits in `room`
// (a screen's available area), both measured in the logical pixels of a
// program showing the window at `inUse` percent: the desktop's scale and
// the size in use are in them already.
bool sizeFits(int percent, int inUse, QSize room, QMargins frame);

// The sizes (of SizeChoices, ascending) that fit `room` as sizeFits says;
// 100 % always, as nothing smaller is offered.
std::vector<int> fittingSizes(int inUse, QSize room, QMargins frame);

// `wanted` when it fits, else the largest size below it that does (100 at
// the least).
int largestFittingSize(int wanted, int inUse, QSize room, QMargins frame);

// Where a window whose frame is `frameSize` goes so that it lies inside
// `room`: at `wanted` (the frame's top left) when it fits there, else moved
// in as little as it takes; a window larger than the room keeps its top
// left corner, with the title bar, inside it.
QPoint placeInside(const QRect& room, QSize frameSize, QPoint wanted);

// Where a window whose frame is `frameSize` goes beside `owner` (another
// window's frame) so that it lies inside `room` and leaves the owner
// uncovered: right of it, else left of it, else below, else above, the
// first that has the room, edges lined up with the owner's. Where none has,
// right of the owner moved inside as placeInside does.
QPoint placeBeside(const QRect& room, const QRect& owner, QSize frameSize);

// The window system's frame around `window`, or FrameAllowance while there
// is none to measure (before it is first shown).
QMargins frameMarginsOf(const QWidget& window);

} // namespace shell
