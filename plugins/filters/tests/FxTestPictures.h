// Helpers of the filter tests: pictures in the buffer layout of Apply (BGR, rows padded to 4
// bytes), and a comma-decimal locale made with localedef for the scope of a test. Used on the
// test's main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/XpTestEnvironment.h"
#include "plugins/filters/FxBase.h"

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// width x height black pixels.
class Picture {
  public:
    Picture(int width, int height)
        : width_(width),
          height_(height),
          stride_(FxRowStride(width)),
          bytes_(static_cast<size_t>(stride_ * (height > 0 ? height : 0)), 0) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    const uint8_t* Data() const { return bytes_.data(); }
    uint8_t* Data() { return bytes_.data(); }

    Rgb Get(int x, int y) const {
        const uint8_t* p = Address(x, y);
        return {p[2], p[1], p[0]};
    }
    void Set(int x, int y, const Rgb& c) {
        uint8_t* p = const_cast<uint8_t*>(Address(x, y));
        p[0] = static_cast<uint8_t>(c.b);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.r);
    }
    void Fill(const Rgb& c) { FillRect(0, 0, width_, height_, c); }
    void FillRect(int x0, int y0, int x1, int y1, const Rgb& c) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                Set(x, y, c);
            }
        }
    }
    bool operator==(const Picture& o) const { return bytes_ == o.bytes_; }

  private:
    const uint8_t* Address(int x, int y) const {
        return bytes_.data() + y * stride_ + static_cast<int64_t>(x) * 3;
    }

    int width_;
    int height_;
    int64_t stride_;
    std::vector<uint8_t> bytes_;
};

// The pixels where two pictures differ, at most a few of them, for failure messages.
inline ::testing::AssertionResult SamePixels(const Picture& expected, const Picture& actual) {
    int differences = 0;
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            if (!(expected.Get(x, y) == actual.Get(x, y))) {
                if (++differences <= 8) {
                    result << " (" << x << "," << y << ") expected " << expected.Get(x, y)
                           << " got " << actual.Get(x, y) << ";";
                }
            }
        }
    }
    if (differences == 0) {
        return ::testing::AssertionSuccess();
    }
    return result << " " << differences << " pixels differ";
}

// The user's locale is a German one, whose decimal separator is ",", while the object lives.
class CommaLocale {
  public:
    CommaLocale() {
        // localedef also ends with 1 after mere warnings: the compiled data tells.
        RunCommand("localedef -i de_DE -f UTF-8 '" + folder_.Path() +
                   "/de_DE.UTF-8' >/dev/null 2>&1");
        available_ = std::filesystem::exists(folder_.Path() + "/de_DE.UTF-8/LC_NUMERIC");
        locpath_ = std::make_unique<ScopedEnv>("LOCPATH", folder_.Path().c_str());
        language_ = std::make_unique<ScopedEnv>("LC_ALL", "de_DE.UTF-8");
    }
    bool IsAvailable() const { return available_; }

  private:
    TempFolder folder_;
    bool available_ = false;
    std::unique_ptr<ScopedEnv> locpath_;
    std::unique_ptr<ScopedEnv> language_;
};
