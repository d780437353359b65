/*
 * Runs nested event loops while a window is held disabled. HostModalScope does the holding,
 * HostModalLoop the waiting, and HostRunModalLoop joins the two; the child wait and the
 * framework's host are built on that. A quit is kept as a flag and a code beside the Qt loop, so
 * it counts even when it comes before the loop starts. Quits from other threads are queued to the
 * application's thread, where the loop's state is changed.
 */
#include "host/ui/HostModal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdint>

#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowPrivate.h"
#include "platform/XpChildProcess.h"

HostModalScope::HostModalScope(HostWindow* owner) {
    if (owner != nullptr && owner->IsCreated()) {
        HostWindow* top = owner->GetTopLevel();
        // The handle is kept, not the pointer, because the window may be destroyed while the
        // nested loop runs. Keeping the top-level window itself also makes the destructor lower
        // the count on the window where it was raised.
        owner_ = top->Handle();
        HostWindowAccess::ChangeModalCount(*top, +1);
    }
}

HostModalScope::~HostModalScope() {
    if (HostWindow* owner = HostWindow::FromHandle(owner_)) {
        HostWindowAccess::ChangeModalCount(*owner, -1);
    }
}

// Held by a shared pointer so that a queued quit can tell whether the loop object still exists.
struct HostModalLoop::Impl {
    QPointer<QEventLoop> loop;
    bool quit = false;
    int code = 0;
};

HostModalLoop::HostModalLoop() : impl_(std::make_shared<Impl>()) {}

HostModalLoop::~HostModalLoop() = default;

int HostModalLoop::Run() {
    Impl& d = *impl_;
    // An early quit is used up here, so the object can run again afterwards.
    if (d.quit) {
        d.quit = false;
        return d.code;
    }
    QEventLoop loop;
    d.loop = &loop;
    const int result = loop.exec(QEventLoop::DialogExec);
    d.loop = nullptr;
    // Quit sets the flag before it ends the loop, so a loop that ends without it was ended from
    // elsewhere.
    if (!d.quit) {
        return kApplicationQuit;  // the application's exit ended the loop
    }
    d.quit = false;
    return result;
}

void HostModalLoop::Quit(int code) {
    Impl& d = *impl_;
    d.quit = true;
    d.code = code;
    if (d.loop) {
        d.loop->exit(code);
    }
}

void HostModalLoop::QuitFromAnyThread(int code) {
    // The queued call holds only a weak pointer: if the loop object is gone by the time it runs,
    // it does nothing. Being queued, it takes effect after this method returns, even when called
    // on the UI thread.
    std::weak_ptr<Impl> weak = impl_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, code] {
            if (std::shared_ptr<Impl> d = weak.lock()) {
                d->quit = true;
                d->code = code;
                if (d->loop) {
                    d->loop->exit(code);
                }
            }
        },
        Qt::QueuedConnection);
}

bool HostModalLoop::IsRunning() const {
    return impl_->loop != nullptr;
}

int HostRunModalLoop(HostModalLoop& loop, HostWindow* owner) {
    // The scope outlives the run, so the owner's count drops only once the loop has ended.
    HostModalScope scope(owner);
    return loop.Run();
}

namespace {

// Cannot be mistaken for a caller's limit: the largest uint32_t widens to 4294967295 in the
// int64_t parameter, not to -1.
constexpr int kNoLimit = -1;

// The wait of both forms; `timeoutMs` kNoLimit waits as long as the child runs.
int WaitForChild(XpChildProcess& child, HostWindow* owner, int64_t timeoutMs,
                 HostChildTimeout onTimeout) {
    if (!child.IsRunning()) {
        return HostModalLoop::kApplicationQuit;
    }
    HostModalLoop loop;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> poll;
    std::unique_ptr<QTimer> limit;
    if (child.GetPidFd() >= 0) {
        // The process descriptor becomes readable when the child ends.
        notifier = std::make_unique<QSocketNotifier>(child.GetPidFd(), QSocketNotifier::Read);
        // The 0 only wakes the loop; the child's real exit code is fetched by Wait further down.
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                         [&loop] { loop.Quit(0); });
    } else {
        // Without process descriptors the child is looked at on a timer.
        poll = std::make_unique<QTimer>();
        QObject::connect(poll.get(), &QTimer::timeout, poll.get(), [&loop, &child] {
            int code = 0;
            // A wait of 0 only looks. Any answer but a timeout ends the loop, and here the child's
            // code travels through Quit.
            if (child.Wait(0, &code) != kXpErrTimeout) {
                loop.Quit(code);
            }
        });
        poll->start(50);
    }
    if (timeoutMs != kNoLimit) {
        limit = std::make_unique<QTimer>();
        limit->setSingleShot(true);
        limit->setTimerType(Qt::PreciseTimer);
        QObject::connect(limit.get(), &QTimer::timeout, limit.get(),
                         [&loop] { loop.Quit(HostModalLoop::kChildTimedOut); });
        // QTimer takes an int, so longer limits are cut to 2147483647 ms, about 24 days.
        limit->start(static_cast<int>(std::min<int64_t>(timeoutMs, INT32_MAX)));
    }
    const int result = HostRunModalLoop(loop, owner);
    // The watchers go before the child is reaped or released below, so the notifier is not left on
    // a descriptor that may go with the child.
    notifier.reset();
    poll.reset();
    limit.reset();
    if (result == HostModalLoop::kApplicationQuit) {
        return result;
    }
    if (!child.IsRunning()) {
        return result;  // reaped by the timer
    }
    int code = 0;
    if (result == HostModalLoop::kChildTimedOut) {
        // The child may have ended just at the limit: then its code stands.
        if (child.Wait(0, &code) == kXpOk) {
            return code;
        }
        if (onTimeout == HostChildTimeout::Kill) {
            child.Kill();
        } else {
            child.Release();
        }
        return HostModalLoop::kChildTimedOut;
    }
    // The descriptor has already reported the end, so a short wait is enough to collect the code.
    if (child.Wait(5, &code) != kXpOk) {
        return HostModalLoop::kApplicationQuit;
    }
    return code;
}

}  // namespace

int HostWaitForChildModal(XpChildProcess& child, HostWindow* owner) {
    // Without a limit the timeout branch is not reached, so the Kill given here has no effect.
    return WaitForChild(child, owner, kNoLimit, HostChildTimeout::Kill);
}

int HostWaitForChildModal(XpChildProcess& child, HostWindow* owner, uint32_t timeoutMs,
                          HostChildTimeout onTimeout) {
    return WaitForChild(child, owner, timeoutMs, onTimeout);
}

SfWindowHandle HostModalLoopHost::GetFocusWindow() {
    return static_cast<SfWindowHandle>(HostWindow::GetFocus().Value());
}

void HostModalLoopHost::SetFocusWindow(SfWindowHandle window) {
    if (HostWindow* w = HostWindow::FromHandle(HostWindowHandle::FromValue(window))) {
        w->SetFocus();
    }
}

void HostModalLoopHost::EnableWindow(SfWindowHandle window, bool enable) {
    if (HostWindow* w = HostWindow::FromHandle(HostWindowHandle::FromValue(window))) {
        w->Enable(enable);
    }
}

void HostModalLoopHost::RunModalLoop(SfWindowHandle window) {
    HostModalLoop loop;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A quit that came first is used up by this run, which returns without disabling the
        // window: the count goes from 1 to 0 and the next run waits as usual.
        if (pendingQuits_ > 0) {
            --pendingQuits_;
            return;
        }
        loops_.push_back(&loop);
    }
    // Runs without the lock, since QuitModalLoop needs it to end this loop.
    HostRunModalLoop(loop, HostWindow::FromHandle(HostWindowHandle::FromValue(window)));
    std::lock_guard<std::mutex> lock(mutex_);
    // The loop lives on this stack frame, so its pointer must leave the list before the method
    // returns.
    loops_.erase(std::remove(loops_.begin(), loops_.end(), &loop), loops_.end());
}

void HostModalLoopHost::QuitModalLoop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loops_.empty()) {
        ++pendingQuits_;
        return;
    }
    // Quits the innermost loop. Holding the lock keeps it alive for the call, because RunModalLoop
    // must take the same lock to remove it before it is destroyed.
    loops_.back()->QuitFromAnyThread(0);
}
