// FxRedEye, the filter of the library FxRedEye.so (id "REDE"): for every point of its list it
// looks, in a square of at most 100 x 100 pixels around the point, for a round red blob that
// holds the point (else it takes a disc around it) and makes that blob grey in the destination,
// keeping each pixel's luminance. Called from one thread at a time.
#pragma once

#include <vector>

#include "plugins/filters/FxBase.h"

class FxRedEye final : public FxBase {
  public:
    // A point as fractions of the picture's width and height (0 at the left and top edges), and a
    // radius that is kept and written back but not used by the pixel work.
    struct Point {
        double x = 0;
        double y = 0;
        double radius = 3.0;
    };

    static constexpr uint32_t kId = 0x45444552;  // "REDE"

    FxRedEye();
    ~FxRedEye() override;

    uint32_t GetId() const override { return kId; }
    // Repairs the pixels of dst around every point that lies inside the picture; dst must hold
    // the picture already (the other pixels are not written). True when at least one point lay
    // inside the picture.
    [[nodiscard]] bool Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
                             int32_t flags) override;
    // "REDE NUM<n>" and " PT<x>:<y>:<radius>" per point (x and y with three decimals, the
    // radius with two), then ";".
    const char* GetParameterText() override;
    // Reads "REDE NUM<n>" and n items " PT<x>:<y>[:<radius>]"; the list is replaced only when
    // all n were read.
    const char* ParseParameterText(const char* text) override;

  private:
    std::vector<Point> points_;
};
