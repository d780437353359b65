/*
 * Holds a snapshot of the monitors, layout direction and cursor position behind a mutex. Refresh
 * fills it on the UI thread, and other threads read copies of it.
 */
#include "host/ui/HostScreenDisplay.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "host/ui/HostQt.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostUiWait.h"

std::vector<HostMonitor> HostScreenDisplay::Monitors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return monitors_;
}

HostPoint HostScreenDisplay::CursorPosition() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Other threads get the position last read by a call on the UI thread or by Refresh.
    if (HostUiWait::IsUiThread()) {
        cursor_ = HostFromQPoint(QCursor::pos());
    }
    return cursor_;
}

bool HostScreenDisplay::IsRightToLeft() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rightToLeft_;
}

bool HostScreenDisplay::WindowRect(HostWindowHandle window, HostRect& rect) const {
    // Windows are looked up on the UI thread only; elsewhere the call fails and leaves `rect`
    // unchanged.
    if (!HostUiWait::IsUiThread()) {
        return false;
    }
    const HostWindow* w = HostWindow::FromHandle(window);
    if (w == nullptr) {
        return false;
    }
    rect = w->GetWindowRect();
    return true;
}

void HostScreenDisplay::Refresh() {
    std::vector<HostMonitor> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        HostMonitor m;
        m.rect = HostFromQRect(screen->geometry());
        m.workArea = HostFromQRect(screen->availableGeometry());
        m.primary = screen == primary;
        monitors.push_back(m);
    }
    // Locked only after the list is built, so readers don't wait for the screen queries and never
    // see a half-filled list.
    std::lock_guard<std::mutex> lock(mutex_);
    monitors_ = std::move(monitors);
    rightToLeft_ = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    cursor_ = HostFromQPoint(QCursor::pos());
}
