// The main view's commands while the contents pane's grid shows the first rows of a list whose
// rest is still read: a command that takes the selection or every contents would see a part, so
// it waits behind the input that waits for the rows and runs once they have joined.
#include <functional>
#include <utility>

#include "app/BrowserView.h"
#include "app/ExtProgramLauncher.h"
#include "app/MainView.h"
#include "browser/view/BbUIView.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostMessageQueue.h"

bool MainView::WaitForRows(std::function<void()> again) {
    if (!contentsPane) {
        return false;
    }
    // The view runs what waited under its lock: the command is posted to run after.
    const HostWindowHandle self = Handle();
    return contentsPane->View().WaitForRows([self, again = std::move(again)] {
        (void)HostMessageQueue::Instance().PostCall(self, again);
    });
}

bool MainView::TakesContents(uint32_t id) {
    const auto in = [id](int32_t first, int32_t last) {
        return id >= static_cast<uint32_t>(first) && id <= static_cast<uint32_t>(last);
    };
    switch (id) {
        case kCmdShowInCalendar:
        case kCmdShowInFolder:
        case kCmdDelete:
        case kCmdRotateRight:
        case kCmdRotateLeft:
        case kCmdHide:
        case kCmdShowAgain:
        case kCmdChangeDate:
        case kCmdPrint:
        case kCmdSendByMail:
        case kCmdConvert:
        case kCmdCopyToFolder:
        case kCmdExportToCameraMedia:
        case kCmdExportPaneToCameraMedia:
        case kCmdExportToDevice:
        case kCmdExportPaneToDevice:
            return true;
        default:
            return in(kCmdRatingNone, kCmdRating5) ||
                   in(ExtProgramLauncher::kFirstMainCommand,
                      ExtProgramLauncher::kLastFourthCommand) ||
                   in(ExtProgramLauncher::kFirstFifthCommand,
                      ExtProgramLauncher::kLastFifthCommand) ||
                   in(ExtProgramLauncher::kFirstSixthCommand,
                      ExtProgramLauncher::kLastSixthCommand);
    }
}
