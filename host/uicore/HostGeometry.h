// Points, sizes and rectangles of the window-system layer, in pixels. The layer includes nothing
// outside host/, so it has its own plain types; a rectangle is {left, top, right, bottom} with
// right and bottom exclusive, as the rectangles of the rest of the program. Plain values: safe
// from any thread.
#pragma once

#include <algorithm>
#include <cstdint>

struct HostPoint {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(const HostPoint&, const HostPoint&) = default;
};

struct HostSize {
    int32_t cx = 0;
    int32_t cy = 0;

    friend bool operator==(const HostSize&, const HostSize&) = default;
};

struct HostRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(HostPoint p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // The common part; an empty rectangle at the origin when there is none.
    HostRect Intersected(const HostRect& o) const {
        HostRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                   std::min(bottom, o.bottom)};
        return r.IsEmpty() ? HostRect{} : r;
    }

    friend bool operator==(const HostRect&, const HostRect&) = default;
};
