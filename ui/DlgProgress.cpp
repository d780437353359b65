/*
 * Runs a modal window around a progress view that follows a job. DoModal starts the view either
 * before the window exists (pre-wait) or from OnInitDialog; from then on the view's callbacks only
 * set atomic flags and post work, and the UI thread turns that work into texts, bar positions and
 * the dialog's result. The finish is tracked by two flags: finished_ is set by the callback and
 * survives even if no window was there to receive the message, while handled_ belongs to the UI
 * thread and keeps the finish from being processed twice. A one-second timer separately derives
 * the remaining time from the percent and the elapsed seconds.
 */
#include "ui/DlgProgress.h"

// States of one run (UI thread unless marked):
//   configured  --DoModal-->        pre-wait (only with SetPreWait: the view starts, the UI
//                                   thread waits up to 1 s, 3 s more past a third)
//   pre-wait    --job ended-->      ended without a window: 1, or 2 when cancelled or failed
//   configured/pre-wait --shown-->  running: estimate ticks (timer 1015), texts and bar posted
//                                   by the dispatcher's callbacks
//   running     --Cancel/Stop-->    cancel requested (the job is asked once; the dialog stays)
//   running     --finish notice-->  finished (dispatcher: flag set, App(102) posted)
//   finished    --App(102)-->       ended at once (1, or 2 when cancelled or failed), or, with
//                                   wait-for-close, waiting for Close (ends with 1)
// A second finish notice does nothing: the job is handled once.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "framework/XfView.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostIcon.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"
#include "ui/DlgMessage.h"
#include "ui/SfProgressCtrl.h"

namespace {

// Ten bar positions per percent, so 45.5 percent stands at position 455.
constexpr int32_t kBarRange = 1000;
// No computed estimate can exceed this value, so the first one after a clock start is accepted
// without being held back.
constexpr int32_t kNoEstimate = 0x7FFFFFFF;
constexpr int kHoldTicks = 5;

// The estimate's texts, looked up once per process.
struct EstimateTexts {
    XpStringT calculating;
    XpStringT under1minute;
    XpStringT under10minutes;
    XpStringT under1hour;
    XpStringT over1hour1;
    XpStringT over1hour2;
};

std::atomic<int> g_estimateLookups{0};

// The reference stays valid for the whole process. Since call_once never runs the lookup again,
// string-table changes after the first call do not show here.
const EstimateTexts& Texts() {
    static std::once_flag once;
    static EstimateTexts texts;
    std::call_once(once, [] {
        g_estimateLookups.fetch_add(1);
        texts.calculating = XfGetString(u"Strings/EstimateTime/Calculating");
        texts.under1minute = XfGetString(u"Strings/EstimateTime/Under1minute");
        texts.under10minutes = XfGetString(u"Strings/EstimateTime/Under10minutes");
        texts.under1hour = XfGetString(u"Strings/EstimateTime/Under1hour");
        texts.over1hour1 = XfGetString(u"Strings/EstimateTime/Over1hour_1");
        texts.over1hour2 = XfGetString(u"Strings/EstimateTime/Over1hour_2");
    });
    return texts;
}

// Seconds of the window layer's clock (virtual time in tests).
int64_t NowSeconds() {
    return static_cast<int64_t>(HostMessageQueue::Instance().Clock().NowMs() / 1000);
}

XpStringT Percent(double p) {
    // Rounds to a whole number while the bar position is truncated: 99.6 shows as "100%" with the
    // bar at 996 of 1000.
    return XpFormat(u"%.0lf%%", p);
}

}  // namespace

void DlgProgress::ViewRelease::operator()(XfViewProgress* view) const {
    XfReleaseView(view);
}

// The view gets a raw pointer to this dialog as its callback context, so Unbind has to run before
// the object goes away.
DlgProgress::DlgProgress(HostWindow* parent)
    : HostDialog(kTemplateId), parent_(parent), view_(new XfViewProgress) {
    bar_ = BindControl<SfProgressCtrl>(kIdBar);
    view_->SetCallbacks(&DlgProgress::NotifyCallback, &DlgProgress::RedrawCallback, this);
}

// Unbinding comes first so that the view drops its pointer to this object before the window is
// torn down. Destroy is called here and not left to the base, because a virtual call from the base
// destructor would no longer reach this class's OnDestroy.
DlgProgress::~DlgProgress() {
    Unbind();
    Destroy();
}

int DlgProgress::EstimateLookupsForTesting() {
    return g_estimateLookups.load();
}

void DlgProgress::SetTitleKey(const XpStringT& prefix) {
    XP_DCHECK(HostUiWait::IsUiThread());
    titlePrefix_ = prefix;
}
void DlgProgress::SetDocument(XpSharedPtr<XfDocument> document) {
    XP_DCHECK(HostUiWait::IsUiThread());
    view_->SetDocument(std::move(document));
}
void DlgProgress::SetSteps(const XfProgressStep* steps, int32_t count) {
    XP_DCHECK(HostUiWait::IsUiThread());
    view_->SetSteps(steps, count);
}
void DlgProgress::SetCycleCount(int32_t count) {
    XP_DCHECK(HostUiWait::IsUiThread());
    view_->SetCycleCount(count);
}
// OnControllerNotify reads this plain bool on a dispatcher thread, so it must not change once the
// view has started.
void DlgProgress::SetWaitForCloseAtEnd(bool wait) {
    XP_DCHECK(HostUiWait::IsUiThread());
    waitForClose_ = wait;
}
void DlgProgress::SetShowDetails(bool show) {
    XP_DCHECK(HostUiWait::IsUiThread());
    showDetails_ = show;
}
void DlgProgress::SetCancelConfirmKey(const XpStringT& text) {
    XP_DCHECK(HostUiWait::IsUiThread());
    cancelQuestion_ = text;
}
void DlgProgress::SetNoCancel(bool noCancel) {
    XP_DCHECK(HostUiWait::IsUiThread());
    noCancel_ = noCancel;
}
void DlgProgress::UseStopButton() {
    XP_DCHECK(HostUiWait::IsUiThread());
    useStop_ = true;
}
void DlgProgress::SetJobId(int32_t jobId) {
    XP_DCHECK(HostUiWait::IsUiThread());
    view_->SetJobId(jobId);
}

void DlgProgress::StartEstimateClock() {
    estimateStart_ = NowSeconds();
    lastEstimate_ = kNoEstimate;
    holdCount_ = 0;
}

void DlgProgress::RestartEstimate() {
    XP_DCHECK(HostUiWait::IsUiThread());
    StartEstimateClock();
}

void DlgProgress::StopEstimate() {
    XP_DCHECK(HostUiWait::IsUiThread());
    // Zero means that no timer runs. DoModal's path without a window ends here and touches no
    // control.
    if (estimateTimer_ == 0) {
        return;
    }
    KillTimer(estimateTimer_);
    estimateTimer_ = 0;
    estimateStart_ = 0;
    SetTextIfChanged(kIdTimeText, XpStringT());
}

// Decides between the results 1 and 2 and also freezes the bar: once a cancel is requested, no
// further redraw is queued or drawn.
bool DlgProgress::Stopped() const {
    return view_->IsCancelRequested() || view_->HasFailed();
}

void DlgProgress::Unbind() {
    view_->SetCallbacks(nullptr, nullptr, nullptr);
}

int32_t DlgProgress::DoModal() {
    XP_DCHECK(HostUiWait::IsUiThread());
    // Kept as a handle and looked up again at the end, since the focused window may have been
    // destroyed while the job ran.
    const HostWindowHandle focus = HostWindow::GetFocus();
    if (preWait_) {
        StartEstimateClock();
        view_->Start(waitForClose_);
        HostWaitCursor wait;
        if (view_->WaitForEvent(1) == kXpErrTimeout) {
            const double p = view_->GetPercent();
            // One more wait pays off only when the job is well advanced: at 40 percent after the
            // first second it may end within the next three, while at 20 percent the dialog is
            // shown at once.
            if (p > 33.0 && p < 100.0) {
                (void)view_->WaitForEvent(3);
            }
        }
    }
    int32_t result = 0;
    // With wait-for-close, a job that already ended still gets its window, so that the user can
    // read it and press Close; OnInitDialog then handles the finish. A cancelled job does not
    // wait.
    if (!finished_.load() || handled_ || (waitForClose_ && !view_->IsCancelRequested())) {
        result = static_cast<int32_t>(HostDialog::DoModal(parent_));
    } else {
        // The job ended before the dialog could show.
        handled_ = true;
        StopEstimate();
        view_->StopRunning();
        Unbind();
        result = Stopped() ? HostDialogId::kCancel : HostDialogId::kOk;
    }
    if (HostWindow* w = HostWindow::FromHandle(focus)) {
        w->SetFocus();
    }
    return result;
}

// Only the top left corner is converted from screen to client coordinates; width and height are
// carried over unchanged.
HostRect DlgProgress::ItemRect(uint32_t id) const {
    HostWindow* w = GetDlgItem(id);
    if (w == nullptr) {
        return {};
    }
    const HostRect r = w->GetWindowRect();
    const HostPoint topLeft = ScreenToClient({r.left, r.top});
    return {topLeft.x, topLeft.y, topLeft.x + r.Width(), topLeft.y + r.Height()};
}

void DlgProgress::MoveItemBy(uint32_t id, int32_t dy) {
    if (HostWindow* w = GetDlgItem(id)) {
        HostRect r = ItemRect(id);
        r.top += dy;
        r.bottom += dy;
        w->Move(r);
    }
}

void DlgProgress::ShrinkClientBy(int32_t dy) {
    const HostRect c = GetClientRect();
    SetClientSize(c.Width(), c.Height() - dy);
}

// The layout steps build on each other: the details area is removed first, then Stop takes over
// the place Cancel has by then. The view starts only after that, when its callbacks have a window
// to post to.
bool DlgProgress::OnInitDialog() {
    if (parent_ == nullptr) {
        const HostIcon icon = HostIcon::FromResource(128);
        SetIcons(icon, icon);
    }
    EnableClose(false);
    if (bar_ != nullptr) {
        bar_->SetRange(0, kBarRange);
        bar_->SetPos(0);
    }

    if (!showDetails_) {
        // The height is measured before anything moves. With a tree 120 high, both buttons go up
        // by 120 and the client area loses 120.
        const int32_t tree = ItemRect(kIdDetails).Height();
        if (HostWindow* w = GetDlgItem(kIdDetails)) {
            w->Show(HostShow::Hide);
        }
        MoveItemBy(kIdCancel, -tree);
        MoveItemBy(kIdStop, -tree);
        ShrinkClientBy(tree);
        if (noCancel_) {
            const int32_t button = ItemRect(kIdCancel).Height();
            if (HostWindow* w = GetDlgItem(kIdCancel)) {
                w->Show(HostShow::Hide);
            }
            ShrinkClientBy(button);
        }
    }

    if (HostWindow* close = GetDlgItem(kIdClose)) {
        close->Show(HostShow::Hide);
    }
    HostWindow* stop = GetDlgItem(kIdStop);
    bool focused = false;
    if (useStop_) {
        const HostRect cancelRect = ItemRect(kIdCancel);
        if (HostWindow* cancel = GetDlgItem(kIdCancel)) {
            cancel->Show(HostShow::Hide);
        }
        if (stop != nullptr) {
            stop->Move(cancelRect);
            stop->Show(HostShow::NoActivate);
            GotoControl(*stop);
            focused = true;
        }
    } else if (stop != nullptr) {
        stop->Show(HostShow::Hide);
    }

    if (!preWait_) {
        StartEstimateClock();
        view_->Start(waitForClose_);
    }
    UpdateTexts();
    estimateTimer_ = kTimerEstimate;
    SetTimer(kTimerEstimate, 1000);
    // Catches a job that ended during the pre-wait, whose finish message was posted before this
    // window existed. Should a finish message still arrive, handled_ makes it a no-op.
    if (finished_.load() && !handled_) {
        OnJobFinished();
    }
    // False tells the dialog layer that the focus was already set, here on Stop, so the default
    // control does not take it.
    return !focused;
}

// Compares with what the control shows now, so the frequent ticks and redraws that bring the same
// text neither rewrite the control nor count as a change.
void DlgProgress::SetTextIfChanged(uint32_t id, const XpStringT& text) {
    if (GetDlgItem(id) == nullptr) {
        return;
    }
    if (GetItemText(id) != text.GetView()) {
        SetItemText(id, text.GetView());
        ++textChanges_;
    }
}

void DlgProgress::UpdateTexts() {
    if (!titlePrefix_.IsEmpty()) {
        XpStringT title = titlePrefix_;
        title += u"/Progress/Title";
        SetText(XfGetString(title).GetView());
        XpStringT stepKey = titlePrefix_;
        stepKey += u"/Progress/";
        stepKey.AppendFormat(u"%d", 0);
        const XpStringT format = XfGetString(stepKey);
        XpStringT step;
        step.Format(format.GetCStr(), XpStringT());
        SetTextIfChanged(kIdStepText, step);
    }
    // A one-line step text needs half of its area, once.
    const std::u16string stepText = GetItemText(kIdStepText);
    // UpdateTexts runs again after each step or cycle notice, and without the compacted_ flag each
    // run would halve the area once more. An area 40 high keeps 20, the controls below move up 20
    // and the client area shrinks by 20. Close is not moved, since OnJobFinished places it over
    // the visible button.
    if (!compacted_ && !showDetails_ && stepText.find(u'\n') == std::u16string::npos) {
        compacted_ = true;
        HostRect r = ItemRect(kIdStepText);
        const int32_t half = r.Height() / 2;
        if (HostWindow* w = GetDlgItem(kIdStepText)) {
            w->Move({r.left, r.top, r.right, r.top + half});
        }
        for (uint32_t id : {kIdTimeText, kIdBar, kIdPercentText, kIdCancel, kIdStop}) {
            MoveItemBy(id, -half);
        }
        ShrinkClientBy(half);
    }
    Redraw();
}

void DlgProgress::Redraw() {
    // Cleared before the percent is read: a change that comes in during the drawing can then queue
    // another redraw. Clearing it afterwards could lose the last change.
    redrawPending_.store(false);
    if (Stopped() || !IsCreated()) {
        return;
    }
    const double p = view_->GetPercent();
    if (bar_ != nullptr) {
        bar_->SetPos(static_cast<int>(p * 10));
    }
    SetTextIfChanged(kIdPercentText, Percent(p));
}

bool DlgProgress::NotifyCallback(XpSharedPtr<XfNotification> notification, void* self) {
    return static_cast<DlgProgress*>(self)->OnControllerNotify(notification);
}

int32_t DlgProgress::RedrawCallback(void* self) {
    return static_cast<DlgProgress*>(self)->RequestRedraw();
}

int32_t DlgProgress::RequestRedraw() {
    if (Stopped()) {
        return 0;
    }
    // One redraw waiting at a time is enough: it reads the latest percent.
    if (!redrawPending_.exchange(true)) {
        if (!HostMessageQueue::Instance().PostCall(Handle(), [this] { Redraw(); })) {
            // Without this reset a failed post would leave the flag set and block later redraw
            // requests.
            redrawPending_.store(false);
        }
    }
    return 0;
}

bool DlgProgress::OnControllerNotify(const XpSharedPtr<XfNotification>& notification) {
    auto& queue = HostMessageQueue::Instance();
    switch (notification->GetId()) {
        case kXfIdJobDocument:
        case kXfIdStepFinished:
        case kXfIdCycleFinished:
            queue.PostCall(Handle(), [this] { UpdateTexts(); });
            break;
        case kXfIdJobFinished:
        case kXfIdProgressMessage:
        case kXfIdJobError:
        case kXfIdJobStopped:
            // The four notices end the job alike; whether it counts as normal or stopped is read
            // from the view later. The flag is needed besides the message because DoModal checks
            // it when the job ends before there is a window.
            finished_.store(true);
            // With wait-for-close the callbacks stay bound, so detail lines that arrive after the
            // finish can still reach the tree.
            if (!waitForClose_ || view_->IsCancelRequested()) {
                Unbind();
            }
            queue.Post(Handle(), kMsgJobFinished);
            break;
        case kXfIdProgressNotice: {
            auto line = XpSharedPtr<XfData<XpStringT>>(notification->GetData());
            if (line) {
                // A notice without a document becomes a top-level line, one with a document goes
                // below the latest top-level line. The text travels as the message's payload, so
                // the UI thread does not need the notification.
                const intptr_t topLevel = notification->GetDocument() ? 0 : 1;
                queue.Post(Handle(), kMsgDetailLine, 0, topLevel,
                           HostPayload::Make<XpStringT>(line->value));
            }
            break;
        }
        default:
            break;
    }
    return true;
}

intptr_t DlgProgress::OnMessage(HostMessage& message) {
    if (message.id == kMsgJobFinished) {
        OnJobFinished();
        return 0;
    }
    if (message.id == kMsgDetailLine) {
        if (const XpStringT* text = message.payload.Get<XpStringT>()) {
            OnDetailLine(*text, message.lParam == 1);
        }
        return 0;
    }
    return HostDialog::OnMessage(message);
}

void DlgProgress::OnJobFinished() {
    if (handled_) {
        return;
    }
    handled_ = true;
    if (!waitForClose_ || view_->IsCancelRequested()) {
        StopEstimate();
        view_->StopRunning();
        Unbind();
        EndDialog(Stopped() ? HostDialogId::kCancel : HostDialogId::kOk);
        return;
    }
    EnableClose(true);
    // Close takes the place of whichever button was visible, Stop or Cancel, after all earlier
    // layout shifts.
    const HostRect cancelRect = ItemRect(useStop_ ? kIdStop : kIdCancel);
    for (uint32_t id : {kIdCancel, kIdStop}) {
        if (HostWindow* w = GetDlgItem(id)) {
            w->Show(HostShow::Hide);
        }
    }
    if (HostWindow* close = GetDlgItem(kIdClose)) {
        close->Move(cancelRect);
        close->Show(HostShow::NoActivate);
        GotoControl(*close);
    }
    if (bar_ != nullptr) {
        bar_->SetPos(kBarRange);
    }
    SetTextIfChanged(kIdPercentText, Percent(100.0));
}

void DlgProgress::OnDetailLine(const XpStringT& text, bool topLevel) {
    if (!showDetails_) {
        return;
    }
    auto* tree = dynamic_cast<HostTreeCtrl*>(GetDlgItem(kIdDetails));
    if (tree == nullptr) {
        return;
    }
    // A tree row is a single line, so each line break character becomes a space; "\r\n" therefore
    // leaves two.
    std::u16string line(text.GetView());
    std::replace(line.begin(), line.end(), u'\n', u' ');
    std::replace(line.begin(), line.end(), u'\r', u' ');
    const HostTreeItem item =
        tree->InsertItem(line, topLevel ? HostTreeCtrl::kRoot : detailParent_);
    // Later document lines are inserted under this item. When the insertion fails, the previous
    // parent stays in use.
    if (topLevel && item != 0) {
        detailParent_ = item;
    }
    if (item != 0) {
        tree->EnsureVisible(item);
    }
}

void DlgProgress::Close(int32_t result) {
    StopEstimate();
    view_->StopRunning();
    Unbind();
    EndDialog(result);
}

void DlgProgress::OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) {
    if (code != HostNotify::kClicked) {
        return;
    }
    switch (id) {
        case kIdClose:
            Close(HostDialogId::kOk);
            return;
        case HostDialogId::kCancel:
            // Esc and the close item end the dialog only once the job is over.
            if (handled_) {
                Close(HostDialogId::kOk);
            }
            return;
        case kIdCancel:
        case kIdStop:
            OnCancelOrStop(id);
            return;
        default:
            // The OK command (Enter without a focused button) does nothing.
            return;
    }
}

bool DlgProgress::ConfirmCancel() {
    if (cancelQuestion_.IsEmpty()) {
        return true;
    }
    XpSharedPtr<XfNotificationWithPrompt> question(
        XpMakeShared<XfNotificationWarning>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                            kIdCancelQuestion, XpSharedPtr<XfObject>()));
    question->SetButtons(kXfButtonYes | kXfButtonNo);
    question->SetMessage(cancelQuestion_);
    // Owned by this dialog, so that the estimate pauses while it is open.
    DlgMessage dialog(this);
    dialog.SetNotification(question);
    // Any answer other than No confirms the cancel, including one that was stored earlier and is
    // returned without a window.
    return dialog.DoModal() != kXfButtonNo;
}

void DlgProgress::OnCancelOrStop(uint32_t id) {
    // The job may end while the question is open: then there is nothing left to cancel.
    if (handled_ || !ConfirmCancel() || handled_) {
        return;
    }
    if (HostWindow* button = GetDlgItem(id)) {
        // Disabled so that a second press cannot ask the job again. The dialog stays open until
        // the finish notice arrives, and OnJobFinished then ends it even with wait-for-close,
        // because the cancel was requested.
        button->Enable(false);
    }
    view_->RequestCancel();
}

void DlgProgress::OnTimer(uint32_t id) {
    // The second test drops a tick that was still queued when StopEstimate ran; it goes to the
    // base class and does not bring the emptied text back.
    if (id != kTimerEstimate || estimateTimer_ != kTimerEstimate) {
        HostDialog::OnTimer(id);
        return;
    }
    UpdateEstimate();
}

// Assumes that the rest runs at the average speed so far: remaining = (100 - p) / p * elapsed. At
// 25 percent after 20 seconds that gives 60 seconds.
void DlgProgress::UpdateEstimate() {
    const int64_t now = NowSeconds();
    if (!IsEnabled()) {
        // Another modal window is open over the dialog: that time does not count.
        estimateStart_ = std::min(estimateStart_ + 1, now);
        return;
    }
    if (estimateStart_ <= 0) {
        return;
    }
    const EstimateTexts& texts = Texts();
    const double p = view_->GetPercent();
    const int64_t elapsed = now - estimateStart_;
    XpStringT text;
    // Early percentages are too rough to extrapolate: 8 percent after 4 seconds still shows the
    // calculating text, 12 percent after 3 seconds gives 22 seconds. Both branches also keep p
    // above zero for the division.
    if ((elapsed > 5 && p > 1.0) || (elapsed > 2 && p > 10.0)) {
        int32_t e = std::max<int32_t>(
            1, static_cast<int32_t>(std::trunc((100.0 - p) / p * static_cast<double>(elapsed))));
        // A falling estimate is shown at once, a rising one is held back for five ticks in a row.
        // With 40 shown and 50 computed, five ticks keep 40 and the sixth shows 50; an estimate
        // that does not rise resets the count.
        if (e > lastEstimate_ && holdCount_ < kHoldTicks) {
            ++holdCount_;
            e = lastEstimate_;
        } else {
            holdCount_ = 0;
            lastEstimate_ = e;
        }
        // Minutes within the hour, without the full hours: 5000 seconds are 83 minutes, which
        // leaves 23.
        const int32_t m = (e / 60) % 60;
        if (e < 60) {
            text.Format(texts.under1minute.GetCStr(), e);
        } else if (e < 600) {
            text.Format(texts.under10minutes.GetCStr(), m);
        } else if (e < 3600) {
            // Rounded down to tens of minutes: 2850 seconds are 47 minutes and show as 40.
            text.Format(texts.under1hour.GetCStr(), (m / 10) * 10);
        } else if (m % 10 == 0) {
            text.Format(texts.over1hour1.GetCStr(), e / 3600);
        } else {
            text.Format(texts.over1hour2.GetCStr(), e / 3600, (m / 10) * 10);
        }
    } else {
        text = texts.calculating;
    }
    SetTextIfChanged(kIdTimeText, text);
}

// Stops the timer however the window came to its end. StopEstimate is not used here because it
// would also write to a control of the window being destroyed.
void DlgProgress::OnDestroy() {
    if (estimateTimer_ != 0) {
        KillTimer(estimateTimer_);
        estimateTimer_ = 0;
    }
    HostDialog::OnDestroy();
}
