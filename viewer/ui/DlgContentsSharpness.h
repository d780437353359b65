// The contents viewer's sharpness tool (template 222): the amount from 0 to 100, each change
// previewed at once as the controller's "SHRP" text, which the host's own sharpness filter works
// out; Reset (4075) sets it to 0 and queues the neutral text. UI thread only.
#pragma once

#include <cstdint>

#include "viewer/ui/DlgContentsSliderTool.h"

class DlgContentsSharpness : public DlgContentsSliderTool {
  public:
    static constexpr uint32_t kTemplateId = 222;
    static constexpr uint32_t kIdAmountSlider = 1178;
    static constexpr uint32_t kIdAmount = 1179;
    static constexpr uint32_t kIdAmountSpin = 1242;
    static constexpr uint32_t kIdReset = 4075;
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 100;

    DlgContentsSharpness(HostWindow* parent, FfContentsViewerController* controller);

  protected:
    void QueueEdit() override;
};
