// The dialogs of the main frame's first start answered for the start benchmarks: the first-run
// question is confirmed, the progress dialog closes itself at the end, and any other dialog is a
// failure of the run, closed at once and noted in `unexpected`. The benchmark clears the
// observer (HostDialog::SetModalObserverForTesting({})) when it ends. Set on the main thread.
#pragma once

#include "host/ui/HostDialog.h"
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
