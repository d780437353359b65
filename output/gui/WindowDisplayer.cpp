// Shows or hides one control of a dialog.
#include "output/gui/WindowDisplayer.h"

#include "host/ui/HostWindow.h"

void WindowDisplayer::Attach(HostWindow* parent, uint32_t controlId) {
    parent_ = parent;
    controlId_ = controlId;
    // If the control is not found, rect_ keeps its former value. Attach while the control has its
    // designed size: after Hide it would record 0 by 0.
    if (HostWindow* control = Control()) {
        rect_ = control->GetWindowRect();
    }
}

void WindowDisplayer::SetRect(const HostRect& rect) {
    rect_ = rect;
}

HostWindow* WindowDisplayer::Control() const {
    return parent_ != nullptr ? parent_->GetDlgItem(controlId_) : nullptr;
}

void WindowDisplayer::SizeAtPlace(int width, int height) {
    HostWindow* control = Control();
    if (control == nullptr) {
        return;
    }
    const HostRect now = control->GetWindowRect();
    // GetWindowRect answers in screen coordinates while Move takes the parent's client ones. With
    // the client origin at screen (250, 150), a control at (300, 200) is moved to (50, 50), so it
    // stays put.
    const HostPoint at = parent_->ScreenToClient(HostPoint{now.left, now.top});
    control->Move(HostRect{at.x, at.y, at.x + width, at.y + height});
}

void WindowDisplayer::Show() {
    if (HostWindow* control = Control()) {
        control->Show(HostShow::Show);
        SizeAtPlace(rect_.Width(), rect_.Height());
    }
}

void WindowDisplayer::Hide() {
    if (HostWindow* control = Control()) {
        control->Show(HostShow::Hide);
        SizeAtPlace(0, 0);
    }
}

// Works from the recorded rectangle, so the size is the same while the control is hidden. Without
// a parent the screen coordinates are returned unconverted.
HostRect WindowDisplayer::GetClientRect() const {
    if (parent_ == nullptr) {
        return rect_;
    }
    const HostPoint topLeft = parent_->ScreenToClient(HostPoint{rect_.left, rect_.top});
    return HostRect{topLeft.x, topLeft.y, topLeft.x + rect_.Width(), topLeft.y + rect_.Height()};
}
