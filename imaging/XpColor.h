// XpColor: a colour as four int channels (red, green, blue, alpha), each meant to
// hold 0..255; the arithmetic does not clamp. A plain value, safe on any thread.
#pragma once

#include <cstdint>

// 0x00BBGGRR, the packed colour of the drawing interfaces.
using XpColorRef = uint32_t;

class XpColor {
  public:
    XpColor() = default;
    XpColor(int red, int green, int blue, int alpha);
    XpColor(const XpColor&) = default;
    XpColor& operator=(const XpColor& other);

    // The int setters keep the low 8 bits.
    void SetRed(int value) { red_ = value & 0xFF; }
    void SetGreen(int value) { green_ = value & 0xFF; }
    void SetBlue(int value) { blue_ = value & 0xFF; }
    void SetAlpha(int value) { alpha_ = value & 0xFF; }
    int GetRed() const { return red_; }
    int GetGreen() const { return green_; }
    int GetBlue() const { return blue_; }
    int GetAlpha() const { return alpha_; }

    // Float forms: a level 0..1 times 255, truncated; read back times 1/255.
    void SetRedF(float value);
    void SetGreenF(float value);
    void SetBlueF(float value);
    void SetAlphaF(float value);
    float GetRedF() const;
    float GetGreenF() const;
    float GetBlueF() const;
    float GetAlphaF() const;

    XpColor& operator+=(const XpColor& other);
    XpColor& operator-=(const XpColor& other);
    XpColor& operator*=(int factor);
    XpColor& operator/=(int divisor);  // truncating; the divisor must not be 0
    XpColor& operator*=(float factor);
    XpColor& operator/=(float divisor);
    XpColor& operator>>=(int count);  // count modulo 32, arithmetic shift
    XpColor& operator<<=(int count);  // count modulo 32

    XpColor operator+(const XpColor& other) const;
    XpColor operator-(const XpColor& other) const;
    XpColor operator*(int factor) const;
    XpColor operator/(int divisor) const;
    XpColor operator*(float factor) const;
    XpColor operator/(float divisor) const;
    XpColor operator>>(int count) const;
    XpColor operator<<(int count) const;

    // Red from the low byte, green the second, blue the third; alpha 255.
    void SetFromColorRef(XpColorRef color);
    XpColorRef ToColorRef() const;

  private:
    int32_t red_ = 0;
    int32_t green_ = 0;
    int32_t blue_ = 0;
    int32_t alpha_ = 255;
};
