/*
 * Point, Size and Rect hold integer pixel values, and Rect stores its four edges rather than a
 * corner and a size, so width and height are computed and fromSize converts from the
 * corner-and-size form. Empty rectangles never intersect and drop out of unions.
 */
#pragma once
// Pixel geometry of the editor: points, sizes and rectangles in device
// pixels, with the half-open convention of the window systems (right and
// bottom are outside). Plain values. [any]

#include <algorithm>
#include <cstdint>

namespace ptx::editor {

struct Point {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // fromSize(10, 20, 30, 40) gives {10, 20, 40, 60}: width 30, height 40.
    static constexpr Rect fromSize(int x, int y, int w, int h) noexcept { return {x, y, x + w, y + h}; }
    constexpr int width() const noexcept { return right - left; }
    constexpr int height() const noexcept { return bottom - top; }
    // A rectangle with zero width or inverted edges covers no pixel.
    constexpr bool empty() const noexcept { return right <= left || bottom <= top; }
    constexpr bool contains(Point p) const noexcept
    {
        // Right and bottom are excluded, so {0, 0, 10, 10} contains (9, 9) but not (10, 5).
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr bool intersects(const Rect& o) const noexcept
    {
        // Because the comparisons are strict, {0, 0, 10, 10} and {10, 0, 20, 10}, which only touch
        // along an edge, do not intersect.
        return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    constexpr Rect united(const Rect& o) const noexcept
    {
        // An empty side adds nothing, so uniting with a default Rect returns the other rectangle
        // instead of stretching it to the origin.
        if (empty())
            return o;
        if (o.empty())
            return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    // Negative amounts shrink the rectangle and can leave it empty.
    constexpr Rect inflated(int dx, int dy) const noexcept { return {left - dx, top - dy, right + dx, bottom + dy}; }
    // Integer division truncates, so {0, 0, 5, 5} has its centre at (2, 2).
    constexpr Point centre() const noexcept { return {(left + right) / 2, (top + bottom) / 2}; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace ptx::editor
