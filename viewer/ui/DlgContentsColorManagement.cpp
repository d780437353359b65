/*
 * Offers a single saturation slider and hands its value to the controller as an HLS edit.
 */
#include "viewer/ui/DlgContentsColorManagement.h"

#include "viewer/FfContentsViewerController.h"

DlgContentsColorManagement::DlgContentsColorManagement(HostWindow* parent,
                                                       FfContentsViewerController* controller)
    : DlgContentsSliderTool(kTemplateId, kIdReset, controller, parent) {
    // The only value added, hence index 0 in QueueEdit.
    AddValue(kIdSaturationSlider, kIdSaturation, kIdSaturationSpin, kMinimum, kMaximum,
             u"Saturation");
}

void DlgContentsColorManagement::QueueEdit() {
    (void)controller_->SetHls(0, GetValue(0));
}
