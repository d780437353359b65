#include "host/ui/HostPopupWindow.h"

#include <QWidget>

#include <cmath>

#include "host/qtdraw/HostCanvas.h"

bool HostPopupWindow::CreatePopup(HostWindow* owner, const HostRect& rect, HostPopupLook look) {
    HostCreateParams p;
    p.parent = owner;
    p.rect = rect;
    p.style = HostStyle::kPopup | HostStyle::kNoActivate | HostStyle::kTopMost;
    if (!Create(p)) {
        return false;
    }
    QWidget* w = OuterWidget();
    w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    w->setFocusPolicy(Qt::NoFocus);
    if (ClientWidget() != nullptr && ClientWidget() != w) {
        ClientWidget()->setFocusPolicy(Qt::NoFocus);
        ClientWidget()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    if (look == HostPopupLook::Translucent) {
        w->setAttribute(Qt::WA_TranslucentBackground, true);
        w->setAttribute(Qt::WA_NoSystemBackground, true);
    }
    return true;
}

void HostPopupWindow::ShowPopup() {
    // A new top-level window shows above the others, and the style keeps it there.
    Show(HostShow::NoActivate);
}

void HostPopupWindow::HidePopup() {
    Show(HostShow::Hide);
}

uint8_t HostPopupWindow::GetOpacity() const {
    const QWidget* w = OuterWidget();
    return w != nullptr ? static_cast<uint8_t>(std::lround(w->windowOpacity() * 255.0)) : 255;
}

bool HostPopupWindow::IsTranslucent() const {
    const QWidget* w = OuterWidget();
    return w != nullptr && w->testAttribute(Qt::WA_TranslucentBackground);
}

bool HostPopupWindow::OnEraseBackground(HostCanvas& canvas) {
    if (IsTranslucent()) {
        return false;
    }
    return HostWindow::OnEraseBackground(canvas);
}
