/*
 * Carries controller notifications from other threads to a window through the host message queue.
 * Posting and invalidating return without an answer from the window, while a question is sent by
 * address, so its handler works on the caller's own shared pointer. The result of that send
 * decides who completes the notification.
 */
#include "ui/UIAdapterForWin.h"

#include "framework/XfNotification.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostMessageQueue.h"

bool UIAdapterPost(HostWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return HostMessageQueue::Instance().Post(window, message, wParam, lParam);
}

bool UIAdapterSendQuestion(HostWindowHandle window, uint32_t message,
                           XpSharedPtr<XfNotification>& notification) {
    const HostSendResult result = HostMessageQueue::Instance().Send(
        window, message, reinterpret_cast<uintptr_t>(&notification));
    // The handler gets the pointer by reference and may have emptied it; with nothing left to mark
    // or answer, only the send's status counts.
    if (!notification) {
        return result.status == HostSendStatus::Handled;
    }
    if (result.status == HostSendStatus::Handled) {
        notification->SetTaken();
        notification->SetHandled(true);
        return true;
    }
    // Nobody will show it: release a waiting poster as the bus does for untaken questions.
    if (notification->IsWaitable() && !notification->IsAnswered()) {
        notification->SetAnswer(notification->GetDefaultAnswer());
    }
    return false;
}

bool UIAdapterInvalidate(HostWindowHandle window) {
    return HostWindow::InvalidateFromAnyThread(window, false);
}
