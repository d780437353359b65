// FxToneCurve, the filter of the library FxToneCurve.so (id "TONE"): maps every pixel's red,
// green and blue levels through the master curve and then through the curve of the pixel's own
// channel. Called from one thread at a time.
#pragma once

#include "imaging/XpToneCurve.h"
#include "plugins/filters/FxBase.h"

class FxToneCurve final : public FxBase {
  public:
    static constexpr uint32_t kId = 0x454E4F54;  // "TONE"

    // The curves in their order in the parameter texts.
    enum Channel { kRed, kGreen, kBlue, kMaster, kChannelCount };

    FxToneCurve();
    ~FxToneCurve() override;

    uint32_t GetId() const override { return kId; }
    // Writes every pixel of dst; always true.
    [[nodiscard]] bool Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
                             int32_t flags) override;
    // "TONE", per channel R, G, B, RGB " <name>COUNT<n>" and its points " PT<x>:<y>", then ";".
    const char* GetParameterText() override;
    // Takes all four curves from one command, or nothing when R, G or B is missing or a point
    // cannot be read; a command without RGB makes the master curve the identity.
    const char* ParseParameterText(const char* text) override;

  private:
    XpToneCurve curves_[kChannelCount];
};
