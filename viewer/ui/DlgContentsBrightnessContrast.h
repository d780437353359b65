// The contents viewer's brightness and contrast tool (template 221): shadows, brightness,
// highlights and contrast from -100 to 100, each change previewed at once as the three tone
// curves the viewer's controller builds from the four values ("TONE" with R, G and B); Reset
// (1225) sets all four to 0 and queues the identity curves once. UI thread only.
#pragma once

#include <cstdint>

#include "viewer/ui/DlgContentsSliderTool.h"

class DlgContentsBrightnessContrast : public DlgContentsSliderTool {
  public:
    static constexpr uint32_t kTemplateId = 221;
    static constexpr uint32_t kIdShadowsSlider = 2009;
    static constexpr uint32_t kIdShadows = 1172;
    static constexpr uint32_t kIdShadowsSpin = 1241;
    static constexpr uint32_t kIdBrightnessSlider = 2000;
    static constexpr uint32_t kIdBrightness = 1090;
    static constexpr uint32_t kIdBrightnessSpin = 1243;
    static constexpr uint32_t kIdHighlightsSlider = 2012;
    static constexpr uint32_t kIdHighlights = 1093;
    static constexpr uint32_t kIdHighlightsSpin = 1244;
    static constexpr uint32_t kIdContrastSlider = 2010;
    static constexpr uint32_t kIdContrast = 1173;
    static constexpr uint32_t kIdContrastSpin = 1245;
    static constexpr uint32_t kIdReset = 1225;
    // The values in the order of the curves' parameters.
    enum Value { kShadows = 0, kBrightness = 1, kHighlights = 2, kContrast = 3 };

    DlgContentsBrightnessContrast(HostWindow* parent, FfContentsViewerController* controller);

  protected:
    void QueueEdit() override;
};
