/*
 * Works out how a frame follows a resize of its container, one axis at a time, and clamps the
 * window's content size to the screen. autoresized splits the mask into minimum-margin, size and
 * maximum-margin flags for each axis. It then runs resizeAxis on x and y independently and puts
 * the results back together as a frame.
 */
#include "shell/geometry.h"

#include <algorithm>

namespace halvorine {
namespace {

struct Axis {
    double position;
    double length;
};

Axis resizeAxis(Axis axis, bool minFlexible, bool sizeFlexible, bool maxFlexible, double oldExtent,
                double newExtent) {
    const double delta = newExtent - oldExtent;
    const double minMargin = axis.position;
    const double maxMargin = oldExtent - axis.position - axis.length;
    // With nothing flexible or no change in size, the axis is returned as it was.
    const int flexibleCount = int(minFlexible) + int(sizeFlexible) + int(maxFlexible);
    if (flexibleCount == 0 || delta == 0)
        return axis;
    double total = (minFlexible ? minMargin : 0) + (sizeFlexible ? axis.length : 0) +
                   (maxFlexible ? maxMargin : 0);
    auto share = [&](bool flexible, double length) {
        if (!flexible)
            return 0.0;
        // Each flexible part takes delta times its share of the flexible total; margins of 100 and
        // 300 with delta 40 move the position by 10. A total of zero splits delta equally.
        return total > 0 ? delta * length / total : delta / flexibleCount;
    };
    Axis result = axis;
    result.position += share(minFlexible, minMargin);
    // Only position and length are returned; the far margin takes whatever change is left over.
    result.length = std::max(0.0, axis.length + share(sizeFlexible, axis.length));
    return result;
}

} // namespace

Frame autoresized(const Frame& frame, uint8_t resizing, const Size& oldSize, const Size& newSize) {
    Axis x = resizeAxis({frame.x, frame.width}, resizing & kMinXMargin, resizing & kWidthSizable,
                        resizing & kMaxXMargin, oldSize.width, newSize.width);
    Axis y = resizeAxis({frame.y, frame.height}, resizing & kMinYMargin, resizing & kHeightSizable,
                        resizing & kMaxYMargin, oldSize.height, newSize.height);
    return {x.position, y.position, x.length, y.length};
}

Size contentSizeFor(const Size& visible) {
    // Each side is 87% or 88% of the visible area, clamped; a width of 1000 gives 870, and 2000
    // gives 1220.
    return {std::min(std::max(0.87 * visible.width, 820.0), 1220.0),
            std::min(std::max(0.88 * visible.height, 570.0), 830.0)};
}

} // namespace halvorine
