/*
 * Shows the controller's pane texts in a three-part bar and limits how often they are fetched. A
 * selection change travels from OnControllerNotify through a posted call to StartRefresh, then
 * through a timer to UpdatePaneTexts; kMsgControllerChanged goes there directly. The atomic
 * refreshPosted_ is what the notifying thread and the UI thread share. A progress text, while set,
 * takes the place of the first pane's text both in the update and in the drawing.
 */
#include "app/TrevaneStatusBar.h"

#include <vector>

#include "browser/view/BbUIView.h"
#include "framework/XfNotification.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/uicore/HostMessageQueue.h"

namespace {

constexpr int kFirstPartEdge = 100;
constexpr int kPartWidth = 100;

}  // namespace

TrevaneStatusBar::TrevaneStatusBar() : controller_(XfMakeSharedView<FfViewStatusBar>()) {
    BindController(*controller_);
}

TrevaneStatusBar::~TrevaneStatusBar() {
    // Destroyed here, while the object is still a TrevaneStatusBar, so that its own OnDestroy can
    // run; that one uses controller_, which is therefore reset only afterwards.
    if (IsCreated()) {
        Destroy();
    }
    controller_.Reset();
}

bool TrevaneStatusBar::Create(HostWindow& parent, uint32_t id) {
    if (!CreateBar(parent, id)) {
        return false;
    }
    return SetParts({kFirstPartEdge, kFirstPartEdge + kPartWidth, kFirstPartEdge + 2 * kPartWidth});
}

void TrevaneStatusBar::RegisterContentsObserver() {
    controller_->RegisterContentsObserver();
}

void TrevaneStatusBar::UnregisterContentsObserver() {
    controller_->UnregisterContentsObserver();
}

void TrevaneStatusBar::UpdatePaneTexts() {
    for (unsigned pane = 0; pane < FfViewStatusBar::kPaneCount; ++pane) {
        const XpStringT text =
            pane == 0 && !progressText_.IsEmpty() ? progressText_ : controller_->GetPaneText(pane);
        const std::u16string_view view(text.GetCStr(), static_cast<size_t>(text.GetLength()));
        const int part = static_cast<int>(pane);
        // Parts whose text is unchanged are left alone. Part 0 is set as owner-drawn, which leads
        // its painting to OnDrawItem.
        if (GetText(part) != view) {
            (void)SetText(part, view, pane == 0 ? kOwnerDraw : 0);
        }
    }
}

void TrevaneStatusBar::SetProgressText(const XpStringT& text) {
    if (progressText_ == text) {
        return;
    }
    progressText_ = text;
    // Before the window exists the text is only stored; a later UpdatePaneTexts picks it up.
    if (IsCreated()) {
        UpdatePaneTexts();
    }
}

bool TrevaneStatusBar::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    // The exchange comes last in the condition, so other notifications do not set the flag.
    if (notification && notification->GetId() == kBbUIViewSelectionSetChanged &&
        !refreshPosted_.exchange(true)) {
        // If the call cannot be queued, StartRefresh will not clear the flag, and leaving it set
        // would block all later refreshes.
        if (!HostMessageQueue::Instance().PostCall(Handle(), [this] { StartRefresh(); })) {
            refreshPosted_ = false;
        }
    }
    return false;
}

void TrevaneStatusBar::StartRefresh() {
    // Cleared before anything else, so that a change arriving from here on queues a new call.
    refreshPosted_ = false;
    if (IsCreated() && IsVisible() && SetTimer(kTimerRefresh, kRefreshDelayMs)) {
        refreshTimer_ = kTimerRefresh;
    }
}

void TrevaneStatusBar::OnDrawItem(HostCanvas& canvas, const HostStatusDrawItem& item) {
    if (item.part != 0) {
        return;
    }
    const XpStringT text = progressText_.IsEmpty() ? controller_->GetPaneText(0) : progressText_;
    if (text.IsEmpty()) {
        return;
    }
    const HostBackMode mode = canvas.BackMode();
    const XpColorRef color = canvas.TextColor();
    canvas.SetBackMode(HostBackMode::Transparent);
    canvas.SetTextColor(kTextColor);
    // This call only measures and shortens the text to the part's width; TextOut below draws the
    // result.
    const HostTextResult fitted = canvas.DrawText(
        std::u16string_view(text.GetCStr(), static_cast<size_t>(text.GetLength())), item.rect,
        HostTextFlags::kCalcRect | HostTextFlags::kEndEllipsis | HostTextFlags::kSingleLine |
            HostTextFlags::kNoPrefix);
    const int height = item.rect.bottom - item.rect.top;
    const int textHeight = fitted.rect.bottom - fitted.rect.top;
    // In a part 20 high, a text 14 high starts 3 below the top; a part of at most 3 has no room
    // for centring.
    const int y = height <= 3 ? item.rect.top + 1 : item.rect.top + (height - textHeight) / 2;
    canvas.TextOut(XpPoint(item.rect.left, y), fitted.text);
    canvas.SetTextColor(color);
    canvas.SetBackMode(mode);
}

void TrevaneStatusBar::OnSize(HostSizeKind kind, int cx, int cy) {
    HostStatusBarCtrl::OnSize(kind, cx, cy);
    // The values are right edges: a width of 800 gives 600, 700 and -1, the last meaning up to the
    // bar's end.
    const int width = GetClientRect().Width();
    (void)SetParts({width - 2 * kPartWidth, width - kPartWidth, -1});
}

void TrevaneStatusBar::OnDestroy() {
    UnbindController(*controller_);
    HostStatusBarCtrl::OnDestroy();
    if (refreshTimer_ != 0) {
        (void)KillTimer(refreshTimer_);
        refreshTimer_ = 0;
    }
}

void TrevaneStatusBar::OnTimer(uint32_t id) {
    // The timer serves once per start. The test of refreshTimer_ drops a tick that arrives after
    // the timer was stopped.
    if (id == kTimerRefresh && refreshTimer_ != 0) {
        (void)KillTimer(refreshTimer_);
        refreshTimer_ = 0;
        UpdatePaneTexts();
    }
    HostStatusBarCtrl::OnTimer(id);
}

intptr_t TrevaneStatusBar::OnMessage(HostMessage& message) {
    if (message.id == kMsgControllerChanged) {
        UpdatePaneTexts();
        return 0;
    }
    return HostStatusBarCtrl::OnMessage(message);
}
