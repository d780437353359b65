/*
 * Turns on drops for a window's outer and client widgets and puts one event filter before them
 * that answers the drag events itself. Register revokes the former window first, so a target
 * serves one window at a time, and the destructor revokes as well. The widgets are held by guarded
 * pointers, so they may be destroyed before the target.
 */
#include "host/ui/HostDropTarget.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "host/ui/HostWindow.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// Refuses what enters, moves and drops on the widgets it watches.
class RefusingFilter final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
                auto* move = static_cast<QDragMoveEvent*>(event);
                move->setDropAction(Qt::IgnoreAction);
                move->ignore();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                drop->setDropAction(Qt::IgnoreAction);
                drop->ignore();
                return true;
            }
            case QEvent::DragLeave:
                return true;
            default:
                return QObject::eventFilter(watched, event);
        }
    }
};

}  // namespace

struct HostDropTarget::Impl {
    RefusingFilter filter;
    QPointer<QWidget> widgets[2];  // the outer widget and the client area (maybe the same)
};

HostDropTarget::HostDropTarget() : impl_(std::make_unique<Impl>()) {}

HostDropTarget::~HostDropTarget() {
    Revoke();
}

bool HostDropTarget::Register(HostWindow& window) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Revoke();
    QWidget* outer = window.OuterWidget();
    QWidget* client = window.ClientWidget();
    if (outer == nullptr || client == nullptr) {
        return false;
    }
    impl_->widgets[0] = outer;
    // A shared widget is stored once. The loop below then visits it twice, which does no harm: Qt
    // keeps a filter installed once per object.
    impl_->widgets[1] = client != outer ? client : nullptr;
    for (QWidget* widget : {outer, client}) {
        widget->setAcceptDrops(true);
        widget->installEventFilter(&impl_->filter);
    }
    return true;
}

void HostDropTarget::Revoke() {
    XP_DCHECK(HostUiWait::IsUiThread());
    for (QPointer<QWidget>& widget : impl_->widgets) {
        // A widget that was destroyed meanwhile reads as null here and needs no undoing.
        if (widget) {
            widget->removeEventFilter(&impl_->filter);
            widget->setAcceptDrops(false);
        }
        widget = nullptr;
    }
}
