// The host's own filter of the sharpness tool ("SHRP AMOUNT%d;"), registered beside the
// plug-ins since none of them takes the text: imaging's 3 x 3 sharpening blended with the
// source by amount / 100 (0 gives the source, 100 the sharpened picture). Used as any filter
// object: one thread at a time, under the manager's use lock.
#pragma once

#include <cstdint>

#include "plugins/filters/FxBase.h"

// The id of the sharpness filter: "SHRP", the first character lowest.
constexpr uint32_t kFfSharpnessFilterId = 0x50524853;

class FfSharpnessFilter : public FxBase {
  public:
    FfSharpnessFilter();
    ~FfSharpnessFilter() override;

    uint32_t GetId() const override { return kFfSharpnessFilterId; }
    // The whole of dst is written; false when the temporary pictures cannot be had.
    [[nodiscard]] bool Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
                             int32_t flags) override;
    // "SHRP AMOUNT%d;" of the current amount.
    const char* GetParameterText() override;
    // Takes "SHRP AMOUNT<n>;" with n from 0 to 100; anything else changes nothing.
    const char* ParseParameterText(const char* text) override;

    int32_t GetAmount() const { return amount_; }

  private:
    int32_t amount_ = 0;
};
