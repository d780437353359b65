// FxHls, the filter of the library FxHls.so (id "HLS ", with a trailing blank): converts every
// pixel to hue, lightness and saturation in integer arithmetic, shifts the hue, scales lightness
// and saturation and converts back. Apply splits the picture into horizontal bands converted on
// worker threads and joins them all before it returns; the object is called from one thread at
// a time.
#pragma once

#include "plugins/filters/FxBase.h"

class FxHls final : public FxBase {
  public:
    static constexpr uint32_t kId = 0x20534C48;  // "HLS "

    // The settings: hue shift in degrees, lightness and saturation changes in percent.
    struct Settings {
        int32_t hue = 0;
        int32_t lightness = 0;
        int32_t saturation = 0;
    };

    FxHls();
    ~FxHls() override;

    uint32_t GetId() const override { return kId; }
    // Writes every pixel of dst; false when src or dst is null.
    [[nodiscard]] bool Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
                             int32_t flags) override;
    // "HLS  HVAL<h> LVAL<l> SVAL<s>;".
    const char* GetParameterText() override;
    // Takes each of " HVAL", " LVAL", " SVAL" found in the first command; a missing key keeps
    // its setting. The id is not checked.
    const char* ParseParameterText(const char* text) override;

  private:
    Settings settings_;
};
