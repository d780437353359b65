// The contents viewer's colour tool (template 225): the saturation from -100 to 100, each change
// previewed at once as the controller's "HLS" text with hue and lightness 0; Reset (4074) sets it
// to 0 and queues the neutral text. UI thread only.
#pragma once

#include <cstdint>

#include "viewer/ui/DlgContentsSliderTool.h"

class DlgContentsColorManagement : public DlgContentsSliderTool {
  public:
    static constexpr uint32_t kTemplateId = 225;
    static constexpr uint32_t kIdSaturationSlider = 1180;
    static constexpr uint32_t kIdSaturation = 1181;
    static constexpr uint32_t kIdSaturationSpin = 1240;
    static constexpr uint32_t kIdReset = 4074;
    static constexpr int kMinimum = -100;
    static constexpr int kMaximum = 100;

    DlgContentsColorManagement(HostWindow* parent, FfContentsViewerController* controller);

  protected:
    void QueueEdit() override;
};
