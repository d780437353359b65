/*
 * Keeps what was asked apart from what is on screen: target_ can run ahead of the base class's
 * position while the glide catches up, and shown_ waits until a delayed show or hide is applied.
 * OnTimer carries out the waiting part by calling ShowWindow again, adding a glide step or
 * advancing the marquee phase. The marquee is a child window laid over the bar whose painting
 * calls back into PaintMarquee, so it must not outlive the bar.
 */
#include "ui/SfProgressCtrl.h"

#include <algorithm>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"

// The drawn marquee covers the bar while it runs and paints the blocks; it takes no input.
class SfProgressMarquee final : public HostWindow {
  public:
    explicit SfProgressMarquee(SfProgressCtrl& bar) : bar_(bar) {}

  protected:
    void OnPaint(HostCanvas& canvas) override { bar_.PaintMarquee(canvas); }
    bool OnEraseBackground(HostCanvas&) override { return true; }

  private:
    SfProgressCtrl& bar_;
};

SfProgressCtrl::SfProgressCtrl() = default;

SfProgressCtrl::~SfProgressCtrl() {
    // Destroyed here, while virtual calls still reach this class's overrides; from the base
    // destructor they no longer would.
    Destroy();
}

int SfProgressCtrl::OnCreate() {
    // Takes the flag from the creation style, so the first ShowWindow compares against the real
    // starting state.
    shown_ = (GetStyle() & HostStyle::kVisible) != 0;
    return HostProgressCtrl::OnCreate();
}

void SfProgressCtrl::OnDestroy() {
    KillTimer(kTimerShow);
    KillTimer(kTimerHide);
    KillTimer(kTimerGlide);
    KillTimer(kTimerMarquee);
    pendingTimer_ = 0;
    marqueeRunning_ = false;
    marquee_.reset();
    HostProgressCtrl::OnDestroy();
}

void SfProgressCtrl::SetShowHideDelays(uint32_t showDelayMs, uint32_t hideDelayMs) {
    showDelayMs_ = showDelayMs;
    hideDelayMs_ = hideDelayMs;
}

void SfProgressCtrl::SetSmoothAnimation(bool enable, uint32_t totalMs, int steps) {
    glide_ = enable && totalMs != 0;
    glideTotalMs_ = totalMs;
    glideSteps_ = std::max(1, steps);
}

int SfProgressCtrl::GetPos() {
    if (target_ == kUnknownTarget) {
        target_ = HostProgressCtrl::GetPos();
    }
    return target_;
}

int SfProgressCtrl::SetPos(int pos) {
    // The first call reads the bar's own position into target_. Later calls compare with the
    // target, so repeating it in mid-glide leaves the glide alone.
    const int previous = GetPos();
    if (pos == previous) {
        return previous;
    }
    target_ = pos;
    if (glide_ && IsVisible()) {
        const int current = HostProgressCtrl::GetPos();
        if (current == target_) {
            return previous;
        }
        // Going from 0 to 50 with the defaults adds 10 every 40 ms. From 0 to 3 the division gives
        // 0, and the minimum of 1 keeps the glide moving.
        glideStep_ = std::max(1, (target_ - current) / glideSteps_);
        SetTimer(kTimerGlide,
                 std::max<uint32_t>(1, glideTotalMs_ / static_cast<uint32_t>(glideSteps_)));
        return previous;
    }
    // A glide still running would otherwise go on stepping after the direct move.
    KillTimer(kTimerGlide);
    HostProgressCtrl::SetPos(target_);
    return previous;
}

int SfProgressCtrl::SetPosClamped(int pos) {
    return SetPos(std::clamp(pos, GetRangeMin(), GetRangeMax()));
}

void SfProgressCtrl::ShowWindow(HostShow how) {
    const bool show = how != HostShow::Hide;
    if (show) {
        CancelPendingHide();
    }
    // The opposite change waiting for its delay is dropped.
    const uint32_t opposite = show ? kTimerHide : kTimerShow;
    if (pendingTimer_ == opposite) {
        KillTimer(opposite);
        pendingTimer_ = 0;
    }
    const uint32_t delay = show ? showDelayMs_ : hideDelayMs_;
    // A call from the timer has already waited; without selfChange_ it would start the delay again
    // and the change would never be applied.
    if (selfChange_ > 0 || delay == 0) {
        Apply(show);
        return;
    }
    const uint32_t own = show ? kTimerShow : kTimerHide;
    // A timer already waiting for the same change is not restarted, so repeated calls do not push
    // the moment back.
    if (shown_ != show && pendingTimer_ != own) {
        pendingTimer_ = own;
        SetTimer(own, delay);
    }
}

void SfProgressCtrl::CancelPendingHide() {
    if (pendingTimer_ == kTimerHide) {
        KillTimer(kTimerHide);
        pendingTimer_ = 0;
    }
}

void SfProgressCtrl::Apply(bool show) {
    shown_ = show;
    Show(show ? HostShow::NoActivate : HostShow::Hide);
}

void SfProgressCtrl::SetMarquee(bool on, uint32_t intervalMs) {
    if (!on) {
        KillTimer(kTimerMarquee);
        marqueeRunning_ = false;
        if (marquee_ != nullptr) {
            marquee_->Show(HostShow::Hide);
        }
        Invalidate();
        return;
    }
    if (!marqueeRunning_) {
        // Puts all five blocks left of the bar; the first tick makes it -4 and the leading block
        // enters slot 0. A call while running keeps the phase.
        phase_ = -5;
    }
    marqueeRunning_ = true;
    if (marquee_ == nullptr && IsCreated()) {
        marquee_ = std::make_unique<SfProgressMarquee>(*this);
        HostCreateParams p;
        p.parent = this;
        p.rect = GetClientRect();
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kOpaquePaint;
        if (!marquee_->Create(p)) {
            marquee_.reset();
        }
    }
    if (marquee_ != nullptr) {
        // The bar may have been resized since the child was made.
        marquee_->Move(GetClientRect());
        marquee_->Show(HostShow::NoActivate);
        marquee_->Invalidate();
    }
    SetTimer(kTimerMarquee, std::max<uint32_t>(1, intervalMs));
}

void SfProgressCtrl::OnTimer(uint32_t id) {
    switch (id) {
        case kTimerShow:
        case kTimerHide:
            KillTimer(id);
            if (pendingTimer_ == id) {
                pendingTimer_ = 0;
            }
            // Marks the nested ShowWindow call as the timer's own, so it applies at once.
            ++selfChange_;
            ShowWindow(id == kTimerShow ? HostShow::NoActivate : HostShow::Hide);
            --selfChange_;
            return;
        case kTimerGlide: {
            int next = HostProgressCtrl::GetPos() + glideStep_;
            // The last step is cut to the target: 0 to 52 in steps of 10 reaches 50, then 52
            // instead of 60. The base SetPos is used because this class's own would take the step
            // as a new target.
            if (next >= target_) {
                next = target_;
                KillTimer(kTimerGlide);
            }
            HostProgressCtrl::SetPos(next);
            return;
        }
        case kTimerMarquee:
            if (!marqueeRunning_) {
                KillTimer(kTimerMarquee);
                return;
            }
            if (++phase_ >= SlotCount()) {
                phase_ = 0;
            }
            if (marquee_ != nullptr) {
                marquee_->Invalidate(nullptr, false);
            }
            return;
        default:
            HostProgressCtrl::OnTimer(id);
    }
}

int SfProgressCtrl::BlockPitch() const {
    const int h = GetClientRect().Height();
    // About two thirds of the height inside a 1-pixel border, plus a 2-pixel gap: a height of 16
    // gives blocks 9 wide at a pitch of 11.
    return (2 * h - 4) / 3 + 2;
}

int SfProgressCtrl::SlotCount() const {
    const int s = std::max(1, BlockPitch());
    // Rounded up so a partly visible slot counts: a width of 200 at pitch 11 gives 19 slots.
    return (GetClientRect().Width() + s - 1) / s;
}

void SfProgressCtrl::PaintMarquee(HostCanvas& canvas) {
    const HostRect r = GetClientRect();
    const XpRect whole(r.left, r.top, r.right, r.bottom);
    canvas.FillRect(whole, HostSysColor::ButtonFace);
    const int s = BlockPitch();
    const int n = SlotCount();
    for (int i = 0; i < 5; ++i) {
        // Slots past the end wrap to the left: with 19 slots and phase 17 the blocks fall in 17,
        // 18, 0, 1 and 2. Negative slots of the run-in lie outside the bar and are dropped by the
        // clipping below.
        int k = phase_ + i;
        if (k >= n) {
            k -= n;
        }
        XpRect block(r.left + s * k + 1, r.top + 1, r.left + s * k + s - 1, r.bottom - 1);
        block.left = std::max(block.left, whole.left);
        block.right = std::min(block.right, whole.right);
        if (block.left < block.right && block.top < block.bottom) {
            canvas.FillRect(block, HostSysColor::Highlight);
        }
    }
}
