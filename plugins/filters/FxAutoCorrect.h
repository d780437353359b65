// FxAutoCorrect, the filter of the library FxAutoCorrect.so (id "AUTO"): has no settings; from
// the luminance histogram of the picture it picks a correction class, builds a tone table for
// the luminance and a gain table for the colour, and converts every pixel through them. Its
// parameter texts are the base ones ("AUTO;"). Called from one thread at a time.
#pragma once

#include "plugins/filters/FxBase.h"

class FxAutoCorrect final : public FxBase {
  public:
    static constexpr uint32_t kId = 0x4F545541;  // "AUTO"

    FxAutoCorrect();
    ~FxAutoCorrect() override;

    uint32_t GetId() const override { return kId; }
    // Writes every pixel of dst; false when width or height is below 1 (or a buffer is null, or
    // the tables cannot be allocated), with nothing written.
    [[nodiscard]] bool Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
                             int32_t flags) override;
};
