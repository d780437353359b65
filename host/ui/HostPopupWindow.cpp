/*
 * Sets up a window that neither takes the focus nor catches the mouse, and asks the X server
 * whether a compositing manager is running. The translucent look is kept as a widget attribute,
 * which both the query and the background erase read back. The compositing answer is worked out
 * afresh on each call, unless an override is set, which then wins.
 */
#include "host/ui/HostPopupWindow.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// An empty value means that the display is asked. Returning a reference lets the override
// functions set and clear the one static value.
std::optional<bool>& CompositingOverride() {
    static std::optional<bool> value;
    return value;
}

// The screen number of the display name ("host:display.screen"), 0 without one.
int ScreenNumber() {
    const char* display = std::getenv("DISPLAY");
    const std::string name = display != nullptr ? display : "";
    const size_t colon = name.rfind(':');
    // The search starts at the last colon so that dots in a host name don't count: "a.b:0" gives
    // 0, and "a.b:0.1" gives 1.
    const size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? 0 : std::atoi(name.c_str() + dot + 1);
}

}  // namespace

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
    // The client area may be a widget of its own, which then needs the same focus and mouse
    // settings as the outer one.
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
    // Rounds, since the opacity is held as a fraction and truncation could return one step less.
    // Without a widget the popup counts as opaque.
    return w != nullptr ? static_cast<uint8_t>(std::lround(w->windowOpacity() * 255.0)) : 255;
}

bool HostPopupWindow::IsTranslucent() const {
    const QWidget* w = OuterWidget();
    return w != nullptr && w->testAttribute(Qt::WA_TranslucentBackground);
}

bool HostPopupWindow::OnEraseBackground(HostCanvas& canvas) {
    if (IsTranslucent()) {
        // Returns before the base class can fill the background, which would cover the transparent
        // pixels.
        return false;
    }
    return HostWindow::OnEraseBackground(canvas);
}

bool HostPopupWindow::IsCompositing() {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (CompositingOverride()) {
        return *CompositingOverride();
    }
    // The interface is null on platforms other than X11, which leads to false below.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr) {
        return false;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(ScreenNumber());
    // The 0 lets the server create a missing atom, so without a compositing manager it is usually
    // the owner query below that gives false.
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str());
    // The caller must free xcb replies with free. A failed request gives a null reply, which
    // counts as no compositing.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, atomCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const xcb_get_selection_owner_cookie_t ownerCookie = xcb_get_selection_owner(c, atom->atom);
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, ownerCookie, nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void HostPopupWindow::OverrideCompositingForTesting(bool compositing) {
    CompositingOverride() = compositing;
}

void HostPopupWindow::ClearCompositingOverride() {
    CompositingOverride().reset();
}
