// A position or a size (x = width, y = height) as a plain value; XpPoint is the
// usual 32-bit integer form. Safe from any thread (a value type).
#pragma once

#include <cstdint>

template <typename T>
class XpPointTemplate {
  public:
    constexpr XpPointTemplate() = default;
    constexpr XpPointTemplate(T xValue, T yValue) : x(xValue), y(yValue) {}

    friend constexpr bool operator==(const XpPointTemplate&, const XpPointTemplate&) = default;

    T x{};
    T y{};
};

using XpPoint = XpPointTemplate<int32_t>;
