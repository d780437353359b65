/*
 * Works out which menu a tool bar button stands for and acts on it, by tracking a popup under the
 * button or posting the command of a lone item. SetMenu and SetSubMenu store the binding through
 * Bind; Drop, GetText, IsEmpty and DrawImage ask GetMenu anew each time. A popup needs the tool
 * bar and command id set beforehand, since the bar supplies the button's rectangle.
 */
#include "app/TrevaneToolBarPullDownButton.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/TrevaneToolBar.h"
#include "framework/SfMenuUtilities.h"
#include "host/ui/HostApplication.h"
#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "imaging/XpPixmapBlit.h"
#include "platform/XpDCheck.h"
#include "ui/SfBitmapResource.h"

TrevaneToolBarPullDownButton::TrevaneToolBarPullDownButton(HostWindow* owner)
    : owner(owner), ownerHandle(owner != nullptr ? owner->Handle() : HostWindowHandle()) {}

TrevaneToolBarPullDownButton::~TrevaneToolBarPullDownButton() {
    // Release clears the pointer, so a button the bar has already let go of does not call back
    // into it here.
    if (toolBar != nullptr) {
        toolBar->ReleasePullDownButton(*this);
    }
}

void TrevaneToolBarPullDownButton::Release() {
    toolBar = nullptr;
    commandId = -1;
}

void TrevaneToolBarPullDownButton::Bind(HostMenu* bound, int locator, bool dropAlways) {
    menu = bound;
    subMenuLocatorId = locator;
    alwaysDropDown = dropAlways;
}

void TrevaneToolBarPullDownButton::SetMenu(std::unique_ptr<HostMenu> owned, bool dropAlways) {
    // The move deletes the menu owned before, and `menu` may still point at it until Bind runs, so
    // nothing may use it in between. A null argument leaves the button unbound.
    ownedMenu = std::move(owned);
    Bind(ownedMenu.get(), -1, dropAlways);
    if (menu != nullptr) {
        menu->SetData(kBoundMenuData);
    }
}

void TrevaneToolBarPullDownButton::SetMenu(HostMenu& borrowed, bool dropAlways) {
    ownedMenu.reset();
    Bind(&borrowed, -1, dropAlways);
    borrowed.SetData(kBoundMenuData);
}

void TrevaneToolBarPullDownButton::SetSubMenu(HostMenu& borrowed, uint32_t containedCommandId,
                                              bool dropAlways) {
    ownedMenu.reset();
    // -1 means no locator, so a command id of 0xFFFFFFFF would select the whole menu in GetMenu.
    // Unlike SetMenu, this leaves the menu's data word alone.
    Bind(&borrowed, static_cast<int>(containedCommandId), dropAlways);
}

HostMenu* TrevaneToolBarPullDownButton::BoundMenu() const {
    return menu;
}

HostMenu* TrevaneToolBarPullDownButton::GetMenu() const {
    HostMenu* bound = BoundMenu();
    if (bound == nullptr || subMenuLocatorId == -1) {
        return bound;
    }
    return SfGetMenuContainingId(*bound, static_cast<uint32_t>(subMenuLocatorId), true);
}

bool TrevaneToolBarPullDownButton::IsEmpty() const {
    const HostMenu* shown = GetMenu();
    return shown == nullptr || shown->Count() == 0;
}

void TrevaneToolBarPullDownButton::SetImageFromResource(uint32_t bitmapId, const XpRect& rect,
                                                        bool mark) {
    const std::unique_ptr<XpPixmapBase> bitmap = SfLoadBitmapResource(bitmapId);
    if (!bitmap) {
        return;
    }
    auto picture = XpMakeShared<XpPixmapBgra32>();
    if (picture->Create(rect.GetWidth(), rect.GetHeight()) != kXpOk) {
        return;
    }
    XpPixmapBgra32Fill(*picture, 0, 0, 0, 0);
    // The rectangle's corner is the source offset, the target starts at 0, 0: a rect from (16, 0)
    // to (32, 16) yields a 16 by 16 picture taken from x = 16.
    XpPixmapBlendBgraOverBgra(*picture, 0, 0, rect.GetWidth(), rect.GetHeight(), *bitmap, rect.left,
                              rect.top);
    SetImage(XpSharedPtr<XpPixmapBase>(picture), mark);
}

void TrevaneToolBarPullDownButton::SetImage(XpSharedPtr<XpPixmapBase> picture, bool mark) {
    image = std::move(picture);
    markWithArrow = mark;
}

void TrevaneToolBarPullDownButton::Drop() {
    XP_DCHECK(HostUiWait::IsUiThread());
    const HostMenu* shown = GetMenu();
    if (shown == nullptr) {
        return;
    }
    // The main window stands in only when no owner was given. An owner destroyed since leaves the
    // target null: a popup is then tracked with an empty handle, and a lone item's command is not
    // posted.
    HostWindow* target = owner != nullptr && ownerHandle.IsAlive() ? owner : nullptr;
    if (target == nullptr && owner == nullptr) {
        if (HostApplication* app = HostApplication::Instance()) {
            target = app->MainWindow();
        }
    }
    // An empty menu takes this branch too, as its count is not 1.
    if (alwaysDropDown || shown->Count() != 1) {
        if (toolBar == nullptr || commandId < 0) {
            return;
        }
        const auto command = static_cast<uint32_t>(commandId);
        const HostRect r = toolBar->GetRect(command);
        const HostPoint topLeft = toolBar->ClientToScreen({r.left, r.top});
        const HostPoint bottomRight = toolBar->ClientToScreen({r.right, r.bottom});
        // The menu is tracked on a copy: its owner's handlers may change the bound menu.
        const HostMenu copy = *shown;
        // Handlers run during tracking may destroy the bar, so its handle is taken first and
        // checked before the button is let up.
        const HostWindowHandle bar = toolBar->Handle();
        (void)toolBar->PressButton(command, true);
        (void)SfTrackPopupMenu(copy, HostTrack::kVertical | HostTrack::kRightButton,
                               XpRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y),
                               target != nullptr ? target->Handle() : HostWindowHandle());
        if (bar.IsAlive()) {
            (void)toolBar->PressButton(command, false);
        }
        return;
    }
    if (target != nullptr) {
        (void)HostMessageQueue::Instance().Post(target->Handle(), HostMsg::kCommand, shown->IdAt(0),
                                                0);
    }
}

XpStringT TrevaneToolBarPullDownButton::GetText() {
    const HostMenu* shown = GetMenu();
    if (shown == nullptr || shown->Count() != 1 || alwaysDropDown) {
        return XpStringT();
    }
    XpStringT text;
    if (HostApplication* app = HostApplication::Instance()) {
        text = XpStringT(app->Resources().String(shown->IdAt(0)));
    }
    if (text.IsEmpty()) {
        // Without its mnemonic and the blanks around it.
        const XpStringT stripped = SfStripMenuMnemonic(XpStringT(shown->At(0).text));
        // From "  Open " the first cut leaves "Open ", whose last non-blank at 3 keeps 4
        // characters. For blanks only, npos + 1 wraps to 0 and the text is empty.
        std::u16string_view view = stripped.GetView();
        const size_t first = view.find_first_not_of(u' ');
        view = first == std::u16string_view::npos ? std::u16string_view() : view.substr(first);
        text = XpStringT(view.substr(0, view.find_last_not_of(u' ') + 1));
    }
    return text;
}

// True is returned only once the arrow has been blended in. After false the pixmap may already
// hold the plain image, so the return value decides, not the pixmap's contents.
bool TrevaneToolBarPullDownButton::DrawImage(XpPixmapBase& pixmap) {
    if (!image || image->IsEmpty()) {
        return false;
    }
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    if (pixmap.Create(width, height) != kXpOk) {
        return false;
    }
    std::memcpy(pixmap.GetPixelMemory(), image->GetPixelMemory(),
                static_cast<size_t>(std::min(pixmap.GetByteCount(), image->GetByteCount())));
    const HostMenu* shown = GetMenu();
    const bool dropsMenu = shown != nullptr && shown->Count() >= 2;
    // A button that always drops gets the arrow whatever the mark says; any other needs both the
    // mark and at least two items.
    if (!alwaysDropDown && !(markWithArrow && dropsMenu)) {
        return false;
    }
    const std::unique_ptr<XpPixmapBase> arrow = SfLoadBitmapResource(kArrowBitmapId);
    if (!arrow) {
        return false;
    }
    XpPixmapBlendBgraOverBgra(pixmap, 0, 0, width, height, *arrow, 0, 0);
    return true;
}
