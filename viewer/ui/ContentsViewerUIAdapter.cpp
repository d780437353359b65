/*
 * Turns controller notifications into messages for one dialog window, so that the notifying thread
 * need not wait for the dialog in the ordinary cases. The constructor hooks the adapter into the
 * notifier; OnControllerNotify then picks a message by notification id, unpacks the payload into
 * wParam and posts it. The save questions go through Ask instead, which waits for the dialog's
 * reply and writes it back into the notification.
 */
#include "viewer/ui/ContentsViewerUIAdapter.h"

#include <memory>

#include "framework/SfSaveAsOperationInfo.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostMessageQueue.h"
#include "platform/XpStringT.h"
#include "viewer/DecodeCompleteResult.h"
#include "viewer/FfContentsViewerControllerNotifier.h"

namespace {

// The result a notification carries; 0 for a missing or mistyped payload.
uintptr_t ResultOf(const XfNotification& notification) {
    // The cast through 32 bits keeps the upper half of a 64-bit wParam zero: a value of -1 would
    // travel as 4294967295, without sign extension.
    const auto data = XpDynamicPointerCast<XfData<DecodeCompleteResult>>(notification.GetData());
    return data ? static_cast<uintptr_t>(static_cast<uint32_t>(data->value)) : 0;
}

// A missing or mistyped payload gives 0, the same as a carried index of 0.
uintptr_t IndexOf(const XfNotification& notification) {
    const auto data = XpDynamicPointerCast<XfData<unsigned long>>(notification.GetData());
    return data ? static_cast<uintptr_t>(data->value) : 0;
}

}  // namespace

ContentsViewerUIAdapter::ContentsViewerUIAdapter(HostWindow& dialog,
                                                 FfContentsViewerControllerNotifier& plug)
    : dialog_(&dialog), plug_(&plug) {
    // Notifications may arrive as soon as the callbacks are bound, so both pointers are already
    // set in the initializer list.
    SetCallbacks(&NotifyCallback, &UpdateCallback);
}

ContentsViewerUIAdapter::~ContentsViewerUIAdapter() = default;

HostWindowHandle ContentsViewerUIAdapter::Handle() const {
    return dialog_->Handle();
}

void ContentsViewerUIAdapter::SetCallbacks(XfUIPlug::NotifyCallback notify,
                                           XfUIPlug::UpdateCallback redraw) {
    // The user data leads the static callbacks back to this adapter. A single non-null callback is
    // enough to keep it; it becomes null only together with both.
    plug_->SetCallbacks(
        notify, redraw,
        notify != nullptr || redraw != nullptr ? static_cast<void*>(this) : nullptr);
}

bool ContentsViewerUIAdapter::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) const {
    return PostToWindow(message, wParam, lParam);
}

void ContentsViewerUIAdapter::Ask(XfNotification& question, uint32_t message,
                                  uintptr_t wParam) const {
    // The answer is the handler's return value, so this has to be a send: a post would return
    // before the user has chosen.
    const HostSendResult sent = HostMessageQueue::Instance().Send(Handle(), message, wParam, 0);
    (void)question.SetAnswer(sent.status == HostSendStatus::Handled
                                 ? static_cast<int32_t>(sent.value)
                                 : kXfButtonCancel);
}

bool ContentsViewerUIAdapter::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return false;
    }
    XfNotification& n = *notification;
    // A listed id returns true whatever became of its post, so true means the notification was
    // recognised, not that the dialog received it.
    switch (n.GetId()) {
        case kFfNotifyDecodeComplete:
            (void)Post(ContentsViewerMsg::kDecodeComplete, ResultOf(n), 0);
            return true;
        case kFfNotifyQuickImage:
            (void)Post(ContentsViewerMsg::kPictureShown, ResultOf(n), 0);
            return true;
        case kFfNotifyQuickPreview:
            (void)Post(ContentsViewerMsg::kPictureRefreshed, ResultOf(n), 0);
            return true;
        case kFfNotifyBurstDecoded:
            (void)Post(ContentsViewerMsg::kBurstDecoded, ResultOf(n), 0);
            return true;
        case kFfNotifyUnsent:
            (void)Post(ContentsViewerMsg::kUnused10, 0, 0);
            return true;
        case kFfNotifyOpenMovie: {
            // The path travels as the message's own copy; a dropped message frees it.
            HostPayload path;
            // Without a string payload the message still goes out, only with an empty payload.
            if (const auto data = XpDynamicPointerCast<XfData<XpStringT>>(n.GetData())) {
                path = HostPayload::Make<XpStringT>(data->value);
            }
            (void)HostMessageQueue::Instance().Post(Handle(), ContentsViewerMsg::kMovieOpen, 0, 0,
                                                    std::move(path));
            return true;
        }
        case kFfNotifyPlayMovie:
            (void)Post(ContentsViewerMsg::kPlaybackStarted, 0, 0);
            return true;
        case kFfNotifyStopMovie:
            (void)Post(ContentsViewerMsg::kPlaybackPaused, 0, 0);
            return true;
        case kFfNotifyCloseMovie:
            (void)Post(ContentsViewerMsg::kPlaybackClosed, 0, 0);
            return true;
        case kFfNotifyRotated:
            (void)Post(ContentsViewerMsg::kEditResult, ResultOf(n), 0);
            return true;
        case kFfNotifySaved:
            (void)Post(ContentsViewerMsg::kSaveFinished, 0, 0);
            return true;
        // Both failures share one message without parameters, so the dialog cannot tell from it
        // which kind of save failed.
        case kFfNotifySaveFailed:
        case kFfNotifySaveAsFailed:
            (void)Post(ContentsViewerMsg::kBusyEnd, 0, 0);
            return true;
        case kFfNotifySavedAsInserted:
            (void)Post(ContentsViewerMsg::kOpenEntryRequest, IndexOf(n), 0);
            return true;
        case kFfNotifyAskSave:
            Ask(n, ContentsViewerMsg::kAskSave, 0);
            return true;
        case kFfNotifyAskSaveAs: {
            // The wParam is a raw pointer, valid because this local keeps the info alive until Ask
            // returns. A payload of another type arrives as 0.
            const auto info = XpDynamicPointerCast<SfSaveAsOperationInfo>(n.GetData());
            Ask(n, ContentsViewerMsg::kAskSaveAs, reinterpret_cast<uintptr_t>(info.get()));
            return true;
        }
        // Shares its message with the plain decode case, which passes lParam 0; lParam alone tells
        // the two apart.
        case kFfNotifyEditApplied:
            (void)Post(ContentsViewerMsg::kDecodeComplete, ResultOf(n), 1);
            return true;
        case kFfNotifyClipInserted:
            (void)Post(ContentsViewerMsg::kStateChanged, IndexOf(n), 0);
            return true;
        default:
            return false;
    }
}

void ContentsViewerUIAdapter::RequestRedraw() {
    (void)Post(ContentsViewerMsg::kRedraw, 0, 0);
}
