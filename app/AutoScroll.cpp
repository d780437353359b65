/*
 * Turns the pointer's distance past the inset client edge into line scrolls. Track measures the
 * distance and calls the virtual Scroll, which in AutoScroll steps at once and in AutoScrollT
 * starts or stops a window timer. Each firing of TimerProc stops that timer, measures again and
 * restarts it while the left button is down and the pointer is outside. Without an attached
 * target, Track and Scroll do nothing.
 */
#include "app/AutoScroll.h"

#include <algorithm>
#include <cstdlib>

#include "app/VScrollWnd.h"
#include "host/ui/HostInputState.h"
#include "host/uicore/HostMessageQueue.h"

namespace {

void StartTimer(VScrollWnd& window, uint32_t periodMs);

// The timer procedure: it cannot reach the auto-scroller, only the window by its handle.
void TimerProc(HostWindowHandle handle, uint32_t id) {
    if (id != AutoScrollT::kTimerId) {
        return;
    }
    // A firing can come after the window has gone; the lookup then gives null and nothing is
    // restarted.
    auto* window = dynamic_cast<VScrollWnd*>(HostWindow::FromHandle(handle));
    if (window == nullptr) {
        return;
    }
    const HostPoint cursor = window->ScreenToClient(HostInputState::CursorPosition());
    const HostPoint d = AutoScrollDistance(window->GetClientRect(), cursor);
    // Stopped at each firing and set again below, so that the period follows the distance.
    window->KillTimer(AutoScrollT::kTimerId);
    if ((HostInputState::MouseKeyFlags() & HostModifiers::kLeftButton) == 0) {
        return;
    }
    const int m = std::max(std::abs(d.x), std::abs(d.y));
    // Restarted before the step, because the step can destroy the window.
    if (m > 0) {
        StartTimer(*window, AutoScrollPeriod(m));
    }
    if (d.x != 0 || d.y != 0) {
        AutoScrollStep(*window, d.x, d.y);
    }
}

void StartTimer(VScrollWnd& window, uint32_t periodMs) {
    const HostWindowHandle handle = window.Handle();
    window.SetTimer(AutoScrollT::kTimerId, periodMs,
                    [handle](uint32_t id) { TimerProc(handle, id); });
}

}  // namespace

HostPoint AutoScrollDistance(const HostRect& client, HostPoint cursor) {
    const HostRect inner{client.left + AutoScroll::kInset, client.top + AutoScroll::kInset,
                         client.right - AutoScroll::kInset, client.bottom - AutoScroll::kInset};
    HostPoint d;
    if (cursor.x < inner.left) {
        // With client.left 0 and x = 5 the distance is 15 - 5 = 10; with client.right 200 and x =
        // 230 it is 185 - 230 = -45.
        d.x = inner.left - cursor.x;
    } else if (cursor.x > inner.right) {
        d.x = inner.right - cursor.x;
    }
    if (cursor.y < inner.top) {
        d.y = inner.top - cursor.y;
    } else if (cursor.y > inner.bottom) {
        d.y = inner.bottom - cursor.y;
    }
    return d;
}

uint32_t AutoScrollPeriod(int m) {
    if (m < 50) {
        return 100;
    }
    // So 49 gives 100 ms, 50 and 99 give 60, and 100 gives 20.
    return m < 100 ? 60 : 20;
}

void AutoScrollStep(VScrollWnd& window, int dx, int dy) {
    HostMessageQueue& queue = HostMessageQueue::Instance();
    const HostWindowHandle handle = window.Handle();
    if (dx != 0) {
        const auto code = dx > 0 ? HostScrollCode::LineUp : HostScrollCode::LineDown;
        (void)queue.Send(handle, HostMsg::kHScroll, static_cast<uintptr_t>(code));
    }
    if (dy != 0) {
        const auto code = dy > 0 ? HostScrollCode::LineUp : HostScrollCode::LineDown;
        (void)queue.Send(handle, HostMsg::kVScroll, static_cast<uintptr_t>(code));
    }
    // A handler of the scroll messages may destroy the window and leave the reference dangling, so
    // the handle is looked up first.
    if (HostWindow::FromHandle(handle) == nullptr) {
        return;
    }
    const HostPoint p = window.ScreenToClient(HostInputState::CursorPosition());
    // y takes the high 16 bits and x the low; the masks keep a negative x out of y's half: (-3,
    // 10) packs as 0x000AFFFD.
    const intptr_t lParam = static_cast<intptr_t>((static_cast<uint32_t>(p.y) & 0xFFFF) << 16 |
                                                  (static_cast<uint32_t>(p.x) & 0xFFFF));
    (void)queue.Post(handle, HostMsg::kMouseMove, HostInputState::MouseKeyFlags(), lParam);
}

void AutoScroll::Attach(VScrollWnd* target) {
    target_ = target;
}

void AutoScroll::Detach() {
    target_ = nullptr;
}

void AutoScroll::Track(HostPoint cursor) {
    if (target_ == nullptr) {
        return;
    }
    const HostPoint d = AutoScrollDistance(target_->GetClientRect(), cursor);
    Scroll(d.x, d.y);
}

void AutoScroll::Scroll(int dx, int dy) {
    if (target_ != nullptr && (dx != 0 || dy != 0)) {
        AutoScrollStep(*target_, dx, dy);
    }
}

void AutoScrollT::Attach(VScrollWnd* target) {
    // A second target is ignored until Detach, since a running timer belongs to the first window.
    if (target_ == nullptr) {
        target_ = target;
        timerStarted_ = false;
    }
}

void AutoScrollT::Detach() {
    if (target_ != nullptr) {
        target_->KillTimer(kTimerId);
    }
    timerStarted_ = false;
    target_ = nullptr;
}

void AutoScrollT::Scroll(int dx, int dy) {
    if (target_ == nullptr) {
        return;
    }
    // Only a change of state touches the timer, so repeated moves outside do not put off its next
    // firing.
    if (timerStarted_ && dx == 0 && dy == 0) {
        target_->KillTimer(kTimerId);
        timerStarted_ = false;
    } else if (!timerStarted_ && (dx != 0 || dy != 0)) {
        StartTimer(*target_, kFirstPeriodMs);
        timerStarted_ = true;
    }
}
