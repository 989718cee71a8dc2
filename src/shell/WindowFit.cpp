#include "shell/WindowFit.h"

#include "shell/WindowScale.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace shell {

bool sizeFits(int percent, int inUse, QSize room, QMargins frame)
{
    if (inUse <= 0 || room.isEmpty())
        return percent <= 100;
    const double ratio = static_cast<double>(percent) / inUse;
    const double width = std::ceil(MainWindowSize.width() * ratio) + frame.left() + frame.right();
    const double height = std::ceil(MainWindowSize.height() * ratio) + frame.top() + frame.bottom();
    return width <= room.width() && height <= room.height();
}

std::vector<int> fittingSizes(int inUse, QSize room, QMargins frame)
{
    std::vector<int> sizes;
    for (const int percent : SizeChoices)
        if (percent <= 100 || sizeFits(percent, inUse, room, frame))
            sizes.push_back(percent);
    return sizes;
}

int largestFittingSize(int wanted, int inUse, QSize room, QMargins frame)
{
    int largest = 100;
    for (const int percent : fittingSizes(inUse, room, frame))
        if (percent <= wanted)
            largest = percent;
    return largest;
}

QPoint placeInside(const QRect& room, QSize frameSize, QPoint wanted)
{
    if (room.isEmpty())
        return wanted;
    // Moved left and up as far as it takes to end inside, then right and
    // down as far as it takes to begin inside: a window larger than the
    // room shows its title bar.
    const int x = std::max(room.left(), std::min(wanted.x(), room.right() + 1 - frameSize.width()));
    const int y =
        std::max(room.top(), std::min(wanted.y(), room.bottom() + 1 - frameSize.height()));
    return {x, y};
}

QPoint placeBeside(const QRect& room, const QRect& owner, QSize frameSize)
{
    const QPoint right{owner.right() + 1, owner.top()};
    if (room.isEmpty())
        return right;
    // Beside the owner, slid along its edge as far as it takes to lie inside.
    const auto slidY = [&](int x) {
        return QPoint(x, placeInside(room, frameSize, {x, owner.top()}).y());
    };
    const auto slidX = [&](int y) {
        return QPoint(placeInside(room, frameSize, {owner.left(), y}).x(), y);
    };
    for (const QPoint at : {slidY(right.x()), slidY(owner.left() - frameSize.width()),
                            slidX(owner.bottom() + 1), slidX(owner.top() - frameSize.height())})
        if (room.contains(QRect(at, frameSize)))
            return at;
    return placeInside(room, frameSize, right);
}

QMargins frameMarginsOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    if (frame == inner)
        return FrameAllowance;
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

} // namespace shell
