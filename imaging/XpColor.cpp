/*
 * Does arithmetic on colours held as four signed integer channels, nominally 0 to 255, though
 * nothing here clamps them. Alpha is treated like the other channels, and intermediate results may
 * leave the range. The compound operators do the work and the binary ones apply them to a copy.
 * Results with a float operand pass through Truncate, while the others use plain integer
 * arithmetic. ToColorRef narrows the channels to bytes by masking.
 */
#include "imaging/XpColor.h"

#include <limits>

namespace {

// The single-precision constant nearest 1/255.
constexpr float kInverse255 = 0.003921569f;

// Conversion of a floating value to a channel truncates toward zero, the rounding
// the channel arithmetic was designed with; values beyond int32 saturate (NaN is 0).
int32_t Truncate(float value) {
    // NaN has to be caught first: it fails both comparisons below and would reach the cast, which
    // is undefined for it.
    if (!(value == value)) {
        return 0;
    }
    // This is the largest float below 2^31; the next one up would no longer fit the cast.
    if (value >= 2147483520.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Shifts as unsigned because left-shifting a negative signed value is undefined before C++20. The
// count is taken modulo 32, so 32 leaves the value as it is.
int32_t ShiftLeft(int32_t value, int count) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) << (count & 31));
}

}  // namespace

XpColor::XpColor(int red, int green, int blue, int alpha)
    : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

XpColor& XpColor::operator=(const XpColor& other) {
    if (this != &other) {
        red_ = other.red_;
        green_ = other.green_;
        blue_ = other.blue_;
        alpha_ = other.alpha_;
    }
    return *this;
}

void XpColor::SetRedF(float value) {
    red_ = Truncate(value * 255.0f);
}
void XpColor::SetGreenF(float value) {
    green_ = Truncate(value * 255.0f);
}
void XpColor::SetBlueF(float value) {
    blue_ = Truncate(value * 255.0f);
}
void XpColor::SetAlphaF(float value) {
    alpha_ = Truncate(value * 255.0f);
}
// Not an exact inverse of SetRedF: 0.5 is stored as 127 and comes back as about 0.498.
float XpColor::GetRedF() const {
    return static_cast<float>(red_) * kInverse255;
}
float XpColor::GetGreenF() const {
    return static_cast<float>(green_) * kInverse255;
}
float XpColor::GetBlueF() const {
    return static_cast<float>(blue_) * kInverse255;
}
float XpColor::GetAlphaF() const {
    return static_cast<float>(alpha_) * kInverse255;
}

// Sums must fit the channel type, since signed overflow is undefined.
XpColor& XpColor::operator+=(const XpColor& other) {
    red_ += other.red_;
    green_ += other.green_;
    blue_ += other.blue_;
    alpha_ += other.alpha_;
    return *this;
}

XpColor& XpColor::operator-=(const XpColor& other) {
    red_ -= other.red_;
    green_ -= other.green_;
    blue_ -= other.blue_;
    alpha_ -= other.alpha_;
    return *this;
}

XpColor& XpColor::operator*=(int factor) {
    red_ *= factor;
    green_ *= factor;
    blue_ *= factor;
    alpha_ *= factor;
    return *this;
}

// Rounds toward zero; the divisor must not be 0.
XpColor& XpColor::operator/=(int divisor) {
    red_ /= divisor;
    green_ /= divisor;
    blue_ /= divisor;
    alpha_ /= divisor;
    return *this;
}

XpColor& XpColor::operator*=(float factor) {
    red_ = Truncate(static_cast<float>(red_) * factor);
    green_ = Truncate(static_cast<float>(green_) * factor);
    blue_ = Truncate(static_cast<float>(blue_) * factor);
    alpha_ = Truncate(static_cast<float>(alpha_) * factor);
    return *this;
}

// Multiplies by a rounded reciprocal, so a channel can differ by one from the exact quotient.
// Dividing by 0.0f gives an infinite factor: channels saturate by sign, and a zero channel becomes
// NaN, which Truncate turns into 0.
XpColor& XpColor::operator/=(float divisor) {
    return *this *= 1.0f / divisor;
}

// Negative channels round down here, unlike in operator/=: -5 >> 1 is -3, but -5 / 2 is -2.
XpColor& XpColor::operator>>=(int count) {
    red_ >>= (count & 31);
    green_ >>= (count & 31);
    blue_ >>= (count & 31);
    alpha_ >>= (count & 31);
    return *this;
}

XpColor& XpColor::operator<<=(int count) {
    red_ = ShiftLeft(red_, count);
    green_ = ShiftLeft(green_, count);
    blue_ = ShiftLeft(blue_, count);
    alpha_ = ShiftLeft(alpha_, count);
    return *this;
}

XpColor XpColor::operator+(const XpColor& other) const {
    return XpColor(*this) += other;
}
XpColor XpColor::operator-(const XpColor& other) const {
    return XpColor(*this) -= other;
}
XpColor XpColor::operator*(int factor) const {
    return XpColor(*this) *= factor;
}
XpColor XpColor::operator/(int divisor) const {
    return XpColor(*this) /= divisor;
}
XpColor XpColor::operator*(float factor) const {
    return XpColor(*this) *= factor;
}
XpColor XpColor::operator/(float divisor) const {
    return XpColor(*this) /= divisor;
}
XpColor XpColor::operator>>(int count) const {
    return XpColor(*this) >>= count;
}
XpColor XpColor::operator<<(int count) const {
    return XpColor(*this) <<= count;
}

// Red sits in the lowest byte: 0x00112233 gives red 0x33, green 0x22 and blue 0x11. The top byte
// is ignored and the colour becomes opaque.
void XpColor::SetFromColorRef(XpColorRef color) {
    red_ = static_cast<int32_t>(color & 0xFF);
    green_ = static_cast<int32_t>((color >> 8) & 0xFF);
    blue_ = static_cast<int32_t>((color >> 16) & 0xFF);
    alpha_ = 255;
}

// Keeps the low 8 bits of each channel, so 300 becomes 44 and -1 becomes 255. Alpha is dropped.
XpColorRef XpColor::ToColorRef() const {
    return (static_cast<uint32_t>(red_) & 0xFF) | ((static_cast<uint32_t>(green_) & 0xFF) << 8) |
           ((static_cast<uint32_t>(blue_) & 0xFF) << 16);
}
