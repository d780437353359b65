/*
 * Binds one slider to the controller's sharpness.
 */
#include "viewer/ui/DlgContentsSharpness.h"

#include "viewer/FfContentsViewerController.h"

DlgContentsSharpness::DlgContentsSharpness(HostWindow* parent,
                                           FfContentsViewerController* controller)
    : DlgContentsSliderTool(kTemplateId, kIdReset, controller, parent) {
    AddValue(kIdAmountSlider, kIdAmount, kIdAmountSpin, kMinimum, kMaximum, u"Sharpness");
}

// The base calls this only after CanQueue, so controller_ is not null; index 0 is the only value.
void DlgContentsSharpness::QueueEdit() {
    (void)controller_->SetSharpness(GetValue(0));
}
