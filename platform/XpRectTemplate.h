// Rectangles with exclusive right and bottom edges over 32-bit integers
// (XpRect, the usual form) and doubles (XpRectD), the fitting of a picture's
// size into or around a box, and quarter turns of a rectangle inside an area.
// Integer divisions truncate toward zero. Safe from any thread (value types
// and pure functions).
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/XpPointTemplate.h"

// Fits a w x h size to a box, keeping the aspect: entirely inside the box
// (XpFitSizeInside) or covering it (XpFitSizeOutside). Both outputs are 0 when
// h or the box height is 0, and when the width that would be divided by is 0.
// The products are taken in 64 bits, so large pictures cannot overflow them;
// a result beyond the 32-bit range is held at its limit.
void XpFitSizeInside(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight,
                     int32_t& outWidth, int32_t& outHeight);
void XpFitSizeOutside(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight,
                      int32_t& outWidth, int32_t& outHeight);

template <typename T>
class XpRectTemplate {
  public:
    using Point = XpPointTemplate<T>;

    constexpr XpRectTemplate() = default;
    constexpr XpRectTemplate(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}
    constexpr XpRectTemplate(const Point& topLeft, const Point& size)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.x), bottom(topLeft.y + size.y) {}

    void SetEmpty() { *this = XpRectTemplate(); }
    void SetRect(T l, T t, T r, T b) { *this = XpRectTemplate(l, t, r, b); }
    void SetRect(const Point& topLeft, const Point& size) { *this = XpRectTemplate(topLeft, size); }

    constexpr T GetWidth() const { return right - left; }
    constexpr T GetHeight() const { return bottom - top; }
    constexpr Point GetSize() const { return Point(GetWidth(), GetHeight()); }
    // The corner as a value: changing it means SetRect or Offset.
    constexpr const Point GetTopLeft() const { return Point(left, top); }
    constexpr bool IsEmpty() const { return left >= right || top >= bottom; }

    void Normalize() {
        if (right < left) {
            std::swap(left, right);
        }
        if (bottom < top) {
            std::swap(top, bottom);
        }
    }

    void Offset(T dx, T dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void Offset(const Point& delta) { Offset(delta.x, delta.y); }

    void Inflate(T dx, T dy) {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }

    [[nodiscard]] constexpr bool Contains(const Point& p) const {
        return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
    }

    // This becomes the common part of a and b (either may be this rectangle);
    // false and four zeros when they do not overlap.
    [[nodiscard]] bool Intersect(const XpRectTemplate& a, const XpRectTemplate& b) {
        XpRectTemplate r(std::max(a.left, b.left), std::max(a.top, b.top),
                         std::min(a.right, b.right), std::min(a.bottom, b.bottom));
        if (r.IsEmpty()) {
            SetEmpty();
            return false;
        }
        *this = r;
        return true;
    }

    // This becomes the bounding rectangle of a and b, ignoring an empty one;
    // false and four zeros when both are empty.
    bool Union(const XpRectTemplate& a, const XpRectTemplate& b) {
        if (a.IsEmpty() && b.IsEmpty()) {
            SetEmpty();
            return false;
        }
        if (a.IsEmpty()) {
            *this = b;
        } else if (b.IsEmpty()) {
            *this = a;
        } else {
            *this = XpRectTemplate(std::min(a.left, b.left), std::min(a.top, b.top),
                                   std::max(a.right, b.right), std::max(a.bottom, b.bottom));
        }
        return true;
    }

    static constexpr bool Intersects(const XpRectTemplate& a, const XpRectTemplate& b) {
        return std::max(a.left, b.left) < std::min(a.right, b.right) &&
               std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
    }

    friend constexpr bool operator==(const XpRectTemplate&, const XpRectTemplate&) = default;

    // Keeps the size and moves the rectangle to the middle of `outer`.
    void CenterIn(const XpRectTemplate& outer) {
        Point size = GetSize();
        left = outer.left + (outer.GetWidth() - size.x) / 2;
        top = outer.top + (outer.GetHeight() - size.y) / 2;
        right = left + size.x;
        bottom = top + size.y;
    }

    // Keeps the size and the left edge; centres only vertically.
    void CenterVerticallyIn(const XpRectTemplate& outer) {
        T height = GetHeight();
        top = outer.top + (outer.GetHeight() - height) / 2;
        bottom = top + height;
    }

    // The own aspect scaled to fit inside (or cover) `outer`, then centred in it.
    void FitInside(const XpRectTemplate& outer) requires std::is_same_v<T, int32_t> {
        int32_t w = 0;
        int32_t h = 0;
        XpFitSizeInside(GetWidth(), GetHeight(), outer.GetWidth(), outer.GetHeight(), w, h);
        right = left + w;
        bottom = top + h;
        CenterIn(outer);
    }
    void FitOutside(const XpRectTemplate& outer) requires std::is_same_v<T, int32_t> {
        int32_t w = 0;
        int32_t h = 0;
        XpFitSizeOutside(GetWidth(), GetHeight(), outer.GetWidth(), outer.GetHeight(), w, h);
        right = left + w;
        bottom = top + h;
        CenterIn(outer);
    }

    // Turns the rectangle by `turns` quarter turns (modulo 4) inside an area of
    // width areaWidth and height areaHeight: a point (x, y) goes to
    // (y, W - x) for one turn, (W - x, H - y) for two and (H - y, x) for three.
    // The result is normalised.
    void Rotate(int turns, T areaWidth, T areaHeight) {
        const T l = left;
        const T t = top;
        const T r = right;
        const T b = bottom;
        switch (turns & 3) {
            case 1:
                *this = XpRectTemplate(t, areaWidth - r, b, areaWidth - l);
                break;
            case 2:
                *this =
                    XpRectTemplate(areaWidth - r, areaHeight - b, areaWidth - l, areaHeight - t);
                break;
            case 3:
                *this = XpRectTemplate(areaHeight - b, l, areaHeight - t, r);
                break;
            default:
                break;
        }
        Normalize();
    }

    T left{};
    T top{};
    T right{};   // exclusive
    T bottom{};  // exclusive
};

using XpRect = XpRectTemplate<int32_t>;
using XpRectD = XpRectTemplate<double>;
