/*
 * Shows a scrollable window whose picture is drawn off screen in screen_ and copied out on paint.
 * A worker thread posts ticks once the window has a handle. OnTick, UpdateLayout and ScrollBy draw
 * a frame and set redrawPending_; OnPaint copies it out and clears the flag, which lets the next
 * tick draw again. The scroll bars hold the scroll position: wheel and bar input goes through
 * ScrollBy, and DrawFrame reads the position back from them. The atomics stop_, finished_ and
 * pending_ carry state between the two threads.
 */
#include "host/ui/demo/HostDemoWindow.h"

#include <algorithm>
#include <string>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostMetrics.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostMessageQueue.h"

namespace {

constexpr uint32_t kTickPeriodMs = 33;
// Also the longest sleep of the tick thread, so StopTicks must advance a manual clock by at least
// this much.
constexpr uint32_t kWaitForHandleMs = 200;
constexpr int kMaxPendingTicks = 5;

// Widening char by char is enough here, since std::to_string gives only digits and a minus sign
// for an int.
std::u16string Number(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

HostDemoWindow::HostDemoWindow() {
    // The thread starts with the object and idles until the window has a handle.
    thread_ = std::thread([this] { TickThread(); });
}

// The thread must be joined before thread_ is destroyed, because destroying a joinable std::thread
// terminates the program. StopTicks sets stop_ itself, so this also works for a window that was
// never created.
HostDemoWindow::~HostDemoWindow() {
    Destroy();
    StopTicks();
}

bool HostDemoWindow::CreateTopLevel(const HostRect& rect) {
    HostCreateParams p;
    p.rect = rect;
    p.style = HostStyle::kOverlapped | HostStyle::kHScroll | HostStyle::kVScroll |
              HostStyle::kOpaquePaint;
    p.text = u"HostUiDemo";
    return Create(p);
}

void HostDemoWindow::StopTicks() {
    // After the first join the thread is no longer joinable, so a later call does nothing.
    if (!thread_.joinable()) {
        return;
    }
    stop_ = true;
    // With any other clock the cast gives null and the join simply waits for the current sleep to
    // end. A manual clock moves only when told to, so the loop has to wake the thread itself.
    auto* manual = dynamic_cast<HostManualClock*>(&HostMessageQueue::Instance().Clock());
    while (manual != nullptr && !finished_) {
        if (manual->Sleepers() > 0) {
            // One step of 200 ms covers both sleeps, the wait for a handle and the 33 ms tick
            // period.
            manual->Advance(std::max(kTickPeriodMs, kWaitForHandleMs));
        } else {
            // The thread is between sleeps: it will either go to sleep, and be woken by the next
            // round, or set finished_.
            std::this_thread::yield();
        }
    }
    thread_.join();
}

void HostDemoWindow::TickThread() {
    IHostClock& clock = HostMessageQueue::Instance().Clock();
    // Polls for the handle, so ticks may start up to 200 ms after the window is created. A stop
    // during this wait skips the second loop too.
    while (!stop_ && !Handle()) {
        clock.SleepFor(kWaitForHandleMs);
    }
    while (!stop_) {
        clock.SleepFor(kTickPeriodMs);
        // The stop may have come during the sleep; without this second check one more tick would
        // be posted.
        if (stop_) {
            break;
        }
        // A busy UI thread loses ticks instead of piling them up.
        if (pending_.load() < kMaxPendingTicks) {
            // Counted before posting, because the UI thread may handle the tick and decrement
            // before Post returns. A failed post is never handled, so its count is taken back
            // here.
            ++pending_;
            if (!HostMessageQueue::Instance().Post(Handle(), kMsgTick)) {
                --pending_;
            }
        }
    }
    finished_ = true;
}

std::u16string HostDemoWindow::Caption() const {
    const int show = static_cast<int>(GetPlacement().showCommand);
    return u"HostUiDemo single=" + Number(singleClicks_) + u" double=" + Number(doubleClicks_) +
           u" wheel=" + Number(wheelNotches_) + u" show=" + Number(show);
}

void HostDemoWindow::UpdateCaption() {
    SetText(Caption());
}

int HostDemoWindow::OnCreate() {
    const HostIcon icon = HostIcon::FromResource(128);
    SetIcons(icon, icon);
    lineStep_ = 20;
    return 0;
}

void HostDemoWindow::OnDestroy() {
    // No tick reaches a window that is gone: the handle goes after this, and its posts with it.
    stop_ = true;
}

intptr_t HostDemoWindow::OnMessage(HostMessage& m) {
    switch (m.id) {
        case kMsgTick:
            --pending_;
            OnTick();
            return 0;
        case kMsgLayoutRequest:
            // A request steps aside while another is still queued, so of three waiting in a row
            // only the last one does the layout.
            if (!HostMessageQueue::Instance().IsPending(Handle(), kMsgLayoutRequest)) {
                UpdateLayout();
            }
            return 0;
        default:
            return HostWindow::OnMessage(m);
    }
}

void HostDemoWindow::OnTick() {
    ++ticks_;
    // While the last frame is still unpainted the tick is counted but draws nothing, so a slow
    // paint lowers the frame rate and queues no extra work.
    if (!redrawPending_) {
        DrawFrame();
        redrawPending_ = true;
        InvalidateFromAnyThread(Handle());
    }
}

// Renders the whole visible picture into screen_ for the current scroll position. With an empty
// client area or no canvas it leaves the buffer as it is, and frames_ counts only the frames
// really drawn.
void HostDemoWindow::DrawFrame() {
    const HostRect client = GetClientRect();
    if (client.IsEmpty()) {
        return;
    }
    // The buffer is remade only when the client outgrows it in one direction, and then takes the
    // client's size in both: 900x640 with a client of 1000x500 becomes 1000x500. A smaller client
    // keeps the larger buffer.
    if (screen_.GetWidth() < client.Width() || screen_.GetHeight() < client.Height()) {
        if (screen_.Create(std::max(client.Width(), 1), std::max(client.Height(), 1)) != kXpOk) {
            return;
        }
    }
    std::unique_ptr<HostCanvas> c = HostCanvas::ForPixmap(screen_);
    if (!c) {
        return;
    }
    ++frames_;
    const int x0 = GetScrollPos(HostBar::Horizontal);
    const int y0 = GetScrollPos(HostBar::Vertical);
    const XpRect all(0, 0, screen_.GetWidth(), screen_.GetHeight());
    c->FillGradientV(all, 0x00F0E8E0, 0x00907060);
    // Stripes that scroll with the content, and a bar that moves with the frames.
    for (int y = -(y0 % 200); y < all.bottom; y += 200) {
        c->FillRect(XpRect(0, y, all.right, y + 2), 0x00404040);
    }
    for (int x = -(x0 % 200); x < all.right; x += 200) {
        c->FillRect(XpRect(x, 0, x + 2, all.bottom), 0x00404040);
    }
    // Moves 4 pixels per frame and wraps at the client width: at 900 wide, frame 230 gives 920 %
    // 900 = 20.
    const int bar = (frames_ * 4) % std::max(1, client.Width());
    c->FillRect(XpRect(bar, client.Height() - 24, bar + 40, client.Height() - 8), 0x000080FF);
    c->FillRect(XpRect(0, 0, kMarkSize, kMarkSize), kMarkColor);
    c->SetBackMode(HostBackMode::Transparent);
    c->SetTextColor(0x00000000);
    c->TextOut(XpPoint(kMarkSize + 8, 8),
               u"frame " + Number(frames_) + u", scrolled to " + Number(x0) + u", " + Number(y0));
}

void HostDemoWindow::OnPaint(HostCanvas& canvas) {
    ++paints_;
    const HostRect client = GetClientRect();
    // Before the first frame there is no buffer to copy. The flag below is cleared even so, or no
    // tick would ever draw again.
    if (screen_.GetWidth() > 0) {
        canvas.DrawPixmap(XpPoint(0, 0), screen_,
                          XpRect(0, 0, std::min(client.Width(), screen_.GetWidth()),
                                 std::min(client.Height(), screen_.GetHeight())));
    }
    redrawPending_ = false;
}

void HostDemoWindow::OnSize(HostSizeKind kind, int cx, int cy) {
    // A minimized or zero-sized window keeps its last layout and scroll ranges.
    if (kind != HostSizeKind::Minimized && cx > 0 && cy > 0) {
        UpdateLayout();
    }
    if (IsTopLevel()) {
        // The caption includes the show command, which can change together with the size.
        UpdateCaption();
    }
}

void HostDemoWindow::UpdateLayout() {
    ++layouts_;
    // Bars appear only when the content is larger than the view; one bar can bring the other.
    const HostRect outer = GetWindowRect();
    HostRect view = GetClientRect();
    // Adds the visible bars back first, so the decision starts from the full area and does not
    // depend on which bars are showing now.
    if (IsScrollBarVisible(HostBar::Vertical)) {
        view.right += HostMetrics::Get(HostMetric::VScrollWidth);
    }
    if (IsScrollBarVisible(HostBar::Horizontal)) {
        view.bottom += HostMetrics::Get(HostMetric::HScrollHeight);
    }
    (void)outer;
    bool h = kContentWidth > view.Width();
    if (h) {
        view.bottom -= HostMetrics::Get(HostMetric::HScrollHeight);
    }
    bool v = kContentHeight > view.Height();
    if (v) {
        view.right -= HostMetrics::Get(HostMetric::VScrollWidth);
    }
    // The vertical bar may have taken the width the content needed. With bars 16 wide and a view
    // of 2410x3990, only the height is short at first; the vertical bar leaves 2394, less than
    // 2400, so the horizontal one is needed too. No further check follows, as v is already true
    // here.
    if (!h && kContentWidth > view.Width()) {
        h = true;
        view.bottom -= HostMetrics::Get(HostMetric::HScrollHeight);
    }
    HostScrollInfo info;
    info.mask = HostScrollInfo::kRange | HostScrollInfo::kPage;
    info.min = 0;
    // The range is inclusive, so 2400 pixels run from 0 to 2399. Without a bar, a page of 2 covers
    // the whole range 0 to 1 and leaves nothing to scroll.
    info.max = h ? kContentWidth - 1 : 1;
    info.page = h ? static_cast<uint32_t>(view.Width()) : 2;
    SetScrollInfo(HostBar::Horizontal, info, false);
    info.max = v ? kContentHeight - 1 : 1;
    info.page = v ? static_cast<uint32_t>(view.Height()) : 2;
    SetScrollInfo(HostBar::Vertical, info, false);
    ShowScrollBars(h, v);
    // A line is a tenth of the view height, 60 pixels for a view of 600, and serves horizontal
    // scrolling as well.
    lineStep_ = std::max(1, view.Height() / 10);
    DrawFrame();
    redrawPending_ = true;
    Invalidate();
}

void HostDemoWindow::ScrollBy(int dx, int dy) {
    const int x = GetScrollPos(HostBar::Horizontal);
    const int y = GetScrollPos(HostBar::Vertical);
    const int nx = SetScrollPos(HostBar::Horizontal, x + dx);
    const int ny = SetScrollPos(HostBar::Vertical, y + dy);
    // Compares the positions that SetScrollPos reports with the old ones, so a request that moves
    // nothing costs no frame. A real move is drawn at once, without waiting for a tick.
    if (nx != x || ny != y) {
        DrawFrame();
        redrawPending_ = true;
        Invalidate();
    }
}

void HostDemoWindow::OnMouseDown(HostMouseButton button, const HostMouse&) {
    if (button == HostMouseButton::Left) {
        ++singleClicks_;
        UpdateCaption();
    }
}

void HostDemoWindow::OnMouseDoubleClick(HostMouseButton button, const HostMouse&) {
    if (button == HostMouseButton::Left) {
        ++doubleClicks_;
        UpdateCaption();
    }
}

bool HostDemoWindow::OnMouseWheel(const HostMouse&, int delta) {
    // One notch is 120 units, so a delta of 240 adds 2 and -120 takes 1 away.
    wheelNotches_ += delta / 120;
    UpdateCaption();
    const uint32_t lines = HostMetrics::WheelScrollLines();
    const HostScrollInfo v = GetScrollInfo(HostBar::Vertical);
    // The system setting can ask for a whole page per notch in place of a line count. Otherwise 3
    // lines at a line step of 60 move 180 pixels, and a positive delta moves towards the top.
    const int step = lines == HostMetrics::kWheelPageScroll ? static_cast<int>(v.page)
                                                            : static_cast<int>(lines) * lineStep_;
    ScrollBy(0, delta > 0 ? -step : step);
    return true;
}

// Turns each scroll code into a target position and passes on the difference. The target is not
// limited here: Bottom asks for info.max, and ScrollBy goes by the position SetScrollPos reports.
void HostDemoWindow::OnVScroll(HostScrollCode code, int trackPos, HostWindow*) {
    const HostScrollInfo info = GetScrollInfo(HostBar::Vertical);
    int target = info.pos;
    switch (code) {
        case HostScrollCode::LineUp:
            target -= lineStep_;
            break;
        case HostScrollCode::LineDown:
            target += lineStep_;
            break;
        case HostScrollCode::PageUp:
            target -= static_cast<int>(info.page);
            break;
        case HostScrollCode::PageDown:
            target += static_cast<int>(info.page);
            break;
        case HostScrollCode::ThumbTrack:
            target = trackPos;
            break;
        case HostScrollCode::Top:
            target = info.min;
            break;
        case HostScrollCode::Bottom:
            target = info.max;
            break;
        default:
            return;
    }
    ScrollBy(0, target - info.pos);
}

// Same scheme as OnVScroll for the other axis; the Line, Page, Top and Bottom codes here mean left
// and right.
void HostDemoWindow::OnHScroll(HostScrollCode code, int trackPos, HostWindow*) {
    const HostScrollInfo info = GetScrollInfo(HostBar::Horizontal);
    int target = info.pos;
    switch (code) {
        case HostScrollCode::LineUp:
            target -= lineStep_;
            break;
        case HostScrollCode::LineDown:
            target += lineStep_;
            break;
        case HostScrollCode::PageUp:
            target -= static_cast<int>(info.page);
            break;
        case HostScrollCode::PageDown:
            target += static_cast<int>(info.page);
            break;
        case HostScrollCode::ThumbTrack:
            target = trackPos;
            break;
        case HostScrollCode::Top:
            target = info.min;
            break;
        case HostScrollCode::Bottom:
            target = info.max;
            break;
        default:
            return;
    }
    ScrollBy(target - info.pos, 0);
}
