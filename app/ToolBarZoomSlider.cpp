/*
 * Couples a slider laid over tool bar buttons to a zoom controller, in both directions. A scroll
 * starts a timer, and its end converts the slider's position to a ratio for the controller. A zoom
 * change is posted back to the bar, which then moves the slider. LoadButtonImages has to run
 * first, because it creates the slider.
 */
#include "app/ToolBarZoomSlider.h"

#include <cstdlib>

#include "host/uicore/HostMessageQueue.h"

// The halves differ in slope: 250 gives 0.75, while 750 gives 250 * 0.006 + 1.0 = 2.5.
double ToolBarZoomSlider::RatioOfPosition(int position) {
    if (position < kPositionMiddle) {
        return position * 0.001 + 0.5;
    }
    if (position > kPositionMiddle) {
        return (position - kPositionMiddle) * 0.006 + 1.0;
    }
    return 1.0;
}

// Nothing is clamped here, so a ratio under 0.5 gives a negative position. Truncation loses a
// little: 1.1 gives 516, which converts back to 1.096.
int ToolBarZoomSlider::PositionOfRatio(double ratio) {
    if (ratio < 1.0) {
        return static_cast<int>((ratio - 0.5) * 1000);
    }
    return static_cast<int>(kPositionMiddle + (ratio - 1.0) * 500 / 3);
}

ToolBarZoomSlider::ToolBarZoomSlider() : slider_(HostSlider::kTop | HostSlider::kNoTicks) {}

ToolBarZoomSlider::~ToolBarZoomSlider() {
    Destroy();
}

bool ToolBarZoomSlider::LoadButtonImages(uint32_t bitmapId, int pageCount, int paddingX,
                                         int paddingY, const uint32_t* imageFlags,
                                         int imageFlagCount) {
    const bool loaded = TrevaneToolBar::LoadButtonImages(bitmapId, pageCount, paddingX, paddingY,
                                                         imageFlags, imageFlagCount);
    const HostRect first = GetItemRect(kFirstCoveredItem);
    const HostRect last = GetItemRect(kLastCoveredItem);
    // Later calls keep the existing slider and only place it again.
    if (!slider_.IsCreated()) {
        HostCreateParams p;
        p.parent = this;
        p.rect = {first.left, first.top, last.right, first.bottom};
        p.style = HostStyle::kChild | HostStyle::kVisible;
        p.controlId = kIdSlider;
        if (!slider_.Create(p)) {
            return false;
        }
        slider_.SetRange(0, kPositionMax);
    }
    // The height comes from the thumb, so the slider must exist by now. A 20 pixel thumb in a 30
    // pixel button gives height 24, 3 below the button's top.
    const int height = slider_.GetThumbRect().Height() + 4;
    const int top = first.top + (first.Height() - height) / 2;
    slider_.Move({first.left, top, last.right, top + height});
    SyncWithZoomController();
    return loaded;
}

void ToolBarZoomSlider::SyncWithZoomController() {
    const ZoomController* controller = GetZoomController();
    if (controller == nullptr || !slider_.IsCreated()) {
        return;
    }
    const int position = PositionOfRatio(controller->GetZoom());
    if (slider_.GetPos() != position) {
        slider_.SetPosUnlessTracking(position);
    }
    slider_.Enable(controller->IsZoomable());
}

void ToolBarZoomSlider::OnZoomChanged(double /*zoom*/) {
    // The handle is captured instead of the object, since the bar may be gone when the call runs;
    // the lookup then finds no bar and nothing happens.
    const HostWindowHandle self = Handle();
    (void)HostMessageQueue::Instance().PostCall(self, [self] {
        if (auto* bar = dynamic_cast<ToolBarZoomSlider*>(HostWindow::FromHandle(self))) {
            bar->SyncWithZoomController();
        }
    });
}

void ToolBarZoomSlider::OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    if (bar == &slider_) {
        // While tracking, the thumb's position is the one the notification carries.
        if (code == HostScrollCode::ThumbTrack &&
            std::abs(trackPos - kPositionMiddle) < kSnapDistance) {
            // Positions 461 to 539 snap; 460 and 540 do not. OnTimer reads the slider, not
            // trackPos, so it picks up the snapped value.
            slider_.SetPos(kPositionMiddle);
        }
        // A pending timer is not restarted, otherwise a steady drag would keep postponing the
        // zoom. If SetTimer fails, applyTimer_ stays 0 and the next scroll tries again.
        if (applyTimer_ == 0 && SetTimer(kTimerApply, kApplyDelayMs)) {
            applyTimer_ = kTimerApply;
        }
    }
    TrevaneToolBar::OnHScroll(code, trackPos, bar);
}

void ToolBarZoomSlider::OnTimer(uint32_t id) {
    if (id == applyTimer_ && applyTimer_ != 0) {
        (void)KillTimer(applyTimer_);
        // Cleared before SetZoom, so that a later scroll can start a new timer.
        applyTimer_ = 0;
        if (ZoomController* controller = GetZoomController()) {
            controller->SetZoom(RatioOfPosition(slider_.GetPos()), this, true);
        }
        return;
    }
    TrevaneToolBar::OnTimer(id);
}

void ToolBarZoomSlider::OnDestroy() {
    // A zoom still waiting for the timer is dropped.
    if (applyTimer_ != 0) {
        (void)KillTimer(applyTimer_);
        applyTimer_ = 0;
    }
    TrevaneToolBar::OnDestroy();
}
