#include "host/ui/HostInstanceWindow.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <utility>

#include "host/ui/HostWindow.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// When a request to come forward looks again whether the window is minimised.
constexpr int kLaterLooksMs[] = {250, 1000, 3000};

}  // namespace

HostInstanceWindow::HostInstanceWindow(HostWindow& window)
    : window_(window), dataHandler_(std::make_shared<DataHandler>()) {}

HostInstanceWindow::~HostInstanceWindow() {
    Unmark();
}

bool HostInstanceWindow::Mark(int state) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (!SfSetInstanceWindowProperty(this, state)) {
        // A refused state leaves a marked window marked.
        return false;
    }
    marked_ = true;
    return true;
}

void HostInstanceWindow::Unmark() {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (marked_) {
        SfRemoveInstanceWindowProperty(this);
        marked_ = false;
    }
}

void HostInstanceWindow::SetDataHandler(std::function<void(const SfInstanceData&)> handler) {
    XP_DCHECK(HostUiWait::IsUiThread());
    // Calls posted before keep the old handler; a new box leaves them theirs.
    auto box = std::make_shared<DataHandler>(std::move(handler));
    std::lock_guard<std::mutex> lock(mutex_);
    dataHandler_ = std::move(box);
}

void HostInstanceWindow::BringForward(HostWindow& window) {
    XP_DCHECK(HostUiWait::IsUiThread());
    QWidget* outer = window.OuterWidget();
    if (outer == nullptr || !outer->isWindow() || !outer->isVisible()) {
        return;
    }
    if (outer->isMinimized()) {
        outer->setWindowState((outer->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    // The offscreen platform has no stacking to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        outer->raise();
    }
    outer->activateWindow();
}

void HostInstanceWindow::ActivateFromInstance() {
    const HostWindowHandle handle = window_.Handle();
    (void)HostMessageQueue::Instance().PostCall(handle, [handle] {
        HostWindow* window = HostWindow::FromHandle(handle);
        if (window == nullptr) {
            return;
        }
        BringForward(*window);
        // A busy UI thread can run this request before the window system's news that the window
        // was minimised meanwhile; the window then still looks normal here and stays minimised.
        // A later look, once that news is in, restores it.
        QWidget* outer = window->OuterWidget();
        if (outer == nullptr) {
            return;
        }
        for (const int ms : kLaterLooksMs) {
            QTimer::singleShot(ms, outer, [handle] {
                HostWindow* again = HostWindow::FromHandle(handle);
                QWidget* top = again != nullptr ? again->OuterWidget() : nullptr;
                if (top != nullptr && top->isMinimized()) {
                    BringForward(*again);
                }
            });
        }
    });
}

void HostInstanceWindow::ReceiveInstanceData(const SfInstanceData& data) {
    std::shared_ptr<DataHandler> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handler = dataHandler_;
    }
    (void)HostMessageQueue::Instance().PostCall(window_.Handle(),
                                                [handler = std::move(handler), data] {
                                                    if (handler && *handler) {
                                                        (*handler)(data);
                                                    }
                                                });
}

void HostInstanceWindow::NotifyFromInstance(pid_t peer) {
    (void)HostMessageQueue::Instance().Post(window_.Handle(), kMsgInstanceNotify, 0,
                                            static_cast<intptr_t>(peer));
}
