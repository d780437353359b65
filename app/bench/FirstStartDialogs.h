// The dialogs of the main frame's first start answered for the start benchmarks: the first-run
// question is confirmed, a progress dialog closes itself at the end, and any other dialog is a
// failure of the run, closed at once and noted in `unexpected`. The benchmark clears the
// observer (HostDialog::SetModalObserverForTesting({})) when it ends. Set on the main thread.
// The registration that follows the question runs beside the window: WaitForFirstRegistration
// waits for its end.
#pragma once

#include "app/MainFrame.h"
#include "host/ui/HostDialog.h"
#include "host/uicore/HostUiWait.h"
#include "ui/DlgInitDBConfirm.h"
#include "ui/DlgProgress.h"

inline void AnswerFirstStartDialogs(bool& unexpected) {
    HostDialog::SetModalObserverForTesting([&unexpected](HostDialog& dialog) {
        if (dialog.TemplateId() == DlgInitDBConfirm::kTemplateId) {
            dialog.EndDialog(HostDialogId::kOk);
        } else if (dialog.TemplateId() != DlgProgress::kTemplateId) {
            unexpected = true;
            dialog.EndDialog(HostDialogId::kCancel);
        }
    });
}

// Main thread: until the frame's first registration has ended, serving the questions it asks.
inline void WaitForFirstRegistration(const MainFrame& frame) {
    HostUiWait::WaitServingPrompts([&frame] { return !frame.IsRegistering(); });
}
