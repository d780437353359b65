/*
 * Sets a test window's geometry through its QWindow instead of HostWindow's own methods, first
 * turning the outer rectangle into the inner one.
 */
#include "host/ui/testing/HostWindowSystemDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <QWindow>

void HostResizeByWindowSystem(HostWindow& window, const HostRect& outer) {
    QWidget* w = window.OuterWidget();
    // A widget has no windowHandle until its native window exists.
    if (w == nullptr || w->windowHandle() == nullptr) {
        ADD_FAILURE() << "the window has no window of the window system";
        return;
    }
    // The window's geometry is the outer rectangle less the frame's margins.
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    const int left = inner.left() - frame.left();
    const int top = inner.top() - frame.top();
    // QRect's right and bottom are the last pixels inside; the one-pixel offset cancels out here.
    const int right = frame.right() - inner.right();
    const int bottom = frame.bottom() - inner.bottom();
    w->windowHandle()->setGeometry(QRect(outer.left + left, outer.top + top,
                                         outer.Width() - left - right,
                                         outer.Height() - top - bottom));
    QApplication::processEvents();
}
