// A top-level window that shows each question handed to the application's plug in a DlgMessage
// and answers it with the pressed button, as the main window does: the plug's callback (Notify,
// on the thread that delivers the notification) sends the question to the window, whose handler
// runs the dialog on the UI thread. Shared by the offscreen and the X server tests of the
// dialog.
#pragma once

#include <cstdint>

#include "framework/XfNotification.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"
#include "ui/DlgMessage.h"

namespace uitest {

class PromptWindow final : public HostWindow {
  public:
    static constexpr uint32_t kMsgShowPrompt = HostMsg::kPromptFirst;

    // An overlapped window at the rectangle with the title.
    bool CreateTop(const HostRect& rect, const char16_t* title) {
        HostCreateParams p;
        p.rect = rect;
        p.style = HostStyle::kOverlapped;
        p.text = title;
        if (!Create(p)) {
            return false;
        }
        handle_ = Handle();
        return true;
    }
    // The plug's notify callback, `self` the window.
    static bool Notify(XpSharedPtr<XfNotification> n, void* self) {
        auto prompt = XpSharedPtr<XfNotificationWithPrompt>(n);
        if (!prompt) {
            return false;
        }
        HostMessageQueue::Instance().Send(
            static_cast<PromptWindow*>(self)->handle_, kMsgShowPrompt, 0, 0,
            HostPayload::Make<XpSharedPtr<XfNotificationWithPrompt>>(prompt));
        return true;
    }

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        if (m.id == kMsgShowPrompt) {
            auto* prompt = m.payload.Get<XpSharedPtr<XfNotificationWithPrompt>>();
            DlgMessage dialog;
            dialog.SetNotification(*prompt);
            (*prompt)->SetAnswer(dialog.DoModal());
            return 1;
        }
        return HostWindow::OnMessage(m);
    }

  private:
    HostWindowHandle handle_;  // set before the window is handed to the plug
};

}  // namespace uitest
