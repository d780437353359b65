/*
 * Finds, starts and stops the volume watcher, a separate process that the browser controls only
 * through command-line switches and observes through a file lock. Whether it runs is read from the
 * lock each time, with no state kept here. The start and stop commands ask the watcher whether it
 * is registered, show that in a dialog, and on OK send the action first and the registration
 * switch second, each as its own process start.
 */
#include "app/MainViewVolumeWatcher.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/MainView.h"
#include "app/MainViewImporters.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostModal.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"
#include "platform/XpLockFile.h"
#include "ui/DlgStartWatching.h"

XpStringT MainViewGetVolumeWatcherPath() {
    return MainViewSuiteProgramPath(u"VolumeWatcher", u"VolumeWatcher", u"ORVVolumeWatcher");
}

bool MainViewIsVolumeWatcherRunning() {
    // An empty path means that the lock's place could not be determined, which counts as not
    // running.
    const std::string path = XpLockFile::PathForName(kMainViewVolumeWatcherLock);
    if (path.empty()) {
        return false;
    }
    // Opened for reading only and never created: a watcher that never ran left no file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool held = false;
    // Tries the lock without blocking. Getting it proves that nobody holds it, and it is released
    // at once so that a watcher starting now is not kept out.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        (void)::flock(fd, LOCK_UN);
    } else {
        // Only EWOULDBLOCK means that another holder exists; any other flock error is reported as
        // not running.
        held = errno == EWOULDBLOCK;
    }
    ::close(fd);
    return held;
}

XpResult MainViewRunVolumeWatcher(const std::vector<XpStringT>& arguments,
                                  XpChildProcess* process) {
    return XpRunProcessAndWait(MainViewGetVolumeWatcherPath(), arguments, nullptr, process);
}

// ---- the main view's commands ----

namespace {

// How long the watcher may take to answer whether it starts with the system.
constexpr uint32_t kRegistrationAnswerMs = 5000;

// The watcher's answer to "/isregisted" (its exit code), waited for with the main window
// disabled and at most kRegistrationAnswerMs: a watcher that does not answer by then is killed
// and reaped, and the answer is "not registered".
int AskRegistration(HostWindow* frame) {
    // A start that fails gives 0, the same value as "not registered".
    XpChildProcess child;
    if (MainViewRunVolumeWatcher({XpStringT(u"/isregisted")}, &child) != kXpOk) {
        return 0;
    }
    const int code =
        HostWaitForChildModal(child, frame, kRegistrationAnswerMs, HostChildTimeout::Kill);
    // On application quit the child is killed, not released as the exporting programs are: it was
    // started only for an answer nobody will read now.
    if (code == HostModalLoop::kApplicationQuit) {
        child.Kill();
        return 0;
    }
    return code == HostModalLoop::kChildTimedOut ? 0 : code;
}

// Any non-zero value registers, so an exit code other than 1 also counts as yes.
const char16_t* RegistrationSwitch(int registered) {
    return registered != 0 ? u"/regist" : u"/unregist";
}

void RestoreFocusTo(HostWindowHandle focus) {
    if (HostWindow* window = HostWindow::FromHandle(focus)) {
        window->SetFocus();
    }
}

}  // namespace

void MainView::OnStartVolumeWatcher() {
    XP_DCHECK(HostUiWait::IsUiThread());
    // With the question skipped, the watcher is started and its registration stays as it is.
    if (DlgStartWatching::IsSkipped()) {
        (void)MainViewRunVolumeWatcher({});
        return;
    }
    const HostWindowHandle focus = HostWindow::GetFocus();
    DlgStartWatching dialog;
    // Asked before the dialog opens, so that it shows the current state; this can hold the command
    // up for as long as 5 seconds.
    dialog.SetStartWithSystem(AskRegistration(GetTopLevel()));
    // Cancel changes nothing: no start, no switch, and the "do not ask" choice is not stored
    // either.
    if (dialog.DoModal() == HostDialogId::kOk) {
        (void)MainViewRunVolumeWatcher({});
        (void)MainViewRunVolumeWatcher(
            {XpStringT(RegistrationSwitch(dialog.GetStartWithSystem()))});
        DlgStartWatching::SetSkipped(dialog.GetDoNotAsk() != 0);
    }
    RestoreFocusTo(focus);
}

void MainView::OnStopVolumeWatcher() {
    XP_DCHECK(HostUiWait::IsUiThread());
    // The skipped path sends only "/exit"; as with the start, the registration is not touched.
    if (DlgStopWatching::IsSkipped()) {
        (void)MainViewRunVolumeWatcher({XpStringT(u"/exit")});
        return;
    }
    const HostWindowHandle focus = HostWindow::GetFocus();
    DlgStopWatching dialog;
    dialog.SetStartWithSystem(AskRegistration(GetTopLevel()));
    // The registration is a matter of its own: a watcher stopped now can still be set to start
    // with the system.
    if (dialog.DoModal() == HostDialogId::kOk) {
        (void)MainViewRunVolumeWatcher({XpStringT(u"/exit")});
        (void)MainViewRunVolumeWatcher(
            {XpStringT(RegistrationSwitch(dialog.GetStartWithSystem()))});
        DlgStopWatching::SetSkipped(dialog.GetDoNotAsk() != 0);
    }
    RestoreFocusTo(focus);
}

// Probes the lock on each update, so the command follows a watcher that was started or ended
// outside the browser; the stop command uses the opposite answer.
void MainView::OnUpdateStartVolumeWatcher(HostCommandUi& ui) {
    ui.Enable(!MainViewIsVolumeWatcherRunning());
}

void MainView::OnUpdateStopVolumeWatcher(HostCommandUi& ui) {
    ui.Enable(MainViewIsVolumeWatcherRunning());
}
