/*
 * Offers four tone sliders and turns their values into one set of three tone curves per change.
 */
#include "viewer/ui/DlgContentsBrightnessContrast.h"

#include "imaging/XpToneCurve.h"
#include "viewer/FfContentsViewerController.h"

DlgContentsBrightnessContrast::DlgContentsBrightnessContrast(HostWindow* parent,
                                                             FfContentsViewerController* controller)
    : DlgContentsSliderTool(kTemplateId, kIdReset, controller, parent) {
    // The order of these calls gives each value its index, so it must match the Value enum that
    // QueueEdit reads with.
    AddValue(kIdShadowsSlider, kIdShadows, kIdShadowsSpin, -100, 100, u"Shadows");
    AddValue(kIdBrightnessSlider, kIdBrightness, kIdBrightnessSpin, -100, 100, u"Brightness");
    AddValue(kIdHighlightsSlider, kIdHighlights, kIdHighlightsSpin, -100, 100, u"Highlights");
    AddValue(kIdContrastSlider, kIdContrast, kIdContrastSpin, -100, 100, u"Contrast");
}

void DlgContentsBrightnessContrast::QueueEdit() {
    XpToneCurve curves[3];
    // When the curves cannot be built, nothing is queued.
    if (FfContentsViewerController::BuildBrightnessContrastCurves(
            curves, GetValue(kShadows), GetValue(kBrightness), GetValue(kHighlights),
            GetValue(kContrast))) {
        (void)controller_->SetToneCurve(curves, 3);
    }
}
