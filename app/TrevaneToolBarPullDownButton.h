// A tool bar button that drops a menu under itself: the menu bound to it (owned or not), or the
// sub-menu of a bound menu that holds a locator command, looked up at every drop so that later
// changes of the menu are seen. A menu of a single item (unless it always drops) is no menu at
// all: the button issues that item's command and is tipped with its text. The button may carry
// an image of its own, marked with the arrow of bitmap 320 when it drops a menu. A button handed
// to a tool bar as a unique_ptr is the bar's (TrevaneToolBar::AttachPullDownButton), one lent by
// reference stays its creator's; either way the bar lets go of it through Release. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "host/ui/HostWindow.h"
#include "host/uicore/HostMenu.h"
#include "imaging/XpPixmap.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class TrevaneToolBar;

class TrevaneToolBarPullDownButton {
  public:
    // The bitmap of the arrow mark.
    static constexpr uint32_t kArrowBitmapId = 320;
    // The menu's data word while it is bound to a button.
    static constexpr uintptr_t kBoundMenuData = 1;

    // `owner` receives the menu's commands and owns its popup; null: the thread's main window.
    explicit TrevaneToolBarPullDownButton(HostWindow* owner);
    virtual ~TrevaneToolBarPullDownButton();
    TrevaneToolBarPullDownButton(const TrevaneToolBarPullDownButton&) = delete;
    TrevaneToolBarPullDownButton& operator=(const TrevaneToolBarPullDownButton&) = delete;

    // Binds a menu the button owns, or one it does not (which must outlive the button); either
    // drops a previously owned menu. The bound menu's data word becomes 1.
    void SetMenu(std::unique_ptr<HostMenu> menu, bool alwaysDropDown);
    void SetMenu(HostMenu& menu, bool alwaysDropDown);
    // Binds a menu the button does not own; the button drops the sub-menu of it that holds
    // `containedCommandId`, found at every drop.
    void SetSubMenu(HostMenu& menu, uint32_t containedCommandId, bool alwaysDropDown);
    // The rectangle of bitmap `bitmapId` composited by its alpha onto a transparent picture,
    // stored as the button's image; nothing when the bitmap is missing.
    void SetImageFromResource(uint32_t bitmapId, const XpRect& rect, bool markWithArrow);
    void SetImage(XpSharedPtr<XpPixmapBase> image, bool markWithArrow);

    // The menu that drops now: the bound one, or its sub-menu holding the locator; null.
    HostMenu* GetMenu() const;
    // No menu, or one without items.
    bool IsEmpty() const;
    bool AlwaysDropsDown() const { return alwaysDropDown; }

    // Drops the menu under the button, or issues the single item's command.
    virtual void Drop();
    // The text of a single-item button: the string resource of its command, else the item's text
    // without its mnemonic; empty for any other menu.
    virtual XpStringT GetText();
    // The button's image (with the arrow mark) copied into `pixmap`; false when the tool bar is
    // to keep its own image for the button.
    virtual bool DrawImage(XpPixmapBase& pixmap);

    void SetCommandId(int id) { commandId = id; }
    int GetCommandId() const { return commandId; }
    void SetToolBar(TrevaneToolBar* bar) { toolBar = bar; }
    TrevaneToolBar* GetToolBar() const { return toolBar; }

    // The bar lets go of the button: it belongs to no bar and no command any more. Ownership is
    // in the types, not in a flag beside a self-deleting Release: a button the bar owns (handed
    // over as a unique_ptr) is destroyed by the bar right after this call, one lent to it stays
    // alive with its creator. A lent button destroyed while still attached releases itself
    // from its bar first, so the bar never holds a dead button.
    void Release();

  private:
    // The bound menu, owned or not; null.
    HostMenu* BoundMenu() const;
    void Bind(HostMenu* menu, int locator, bool dropAlways);

    HostWindow* owner;
    HostWindowHandle ownerHandle;
    std::unique_ptr<HostMenu> ownedMenu;
    HostMenu* menu = nullptr;  // the bound menu (ownedMenu's or the caller's)
    bool alwaysDropDown = false;
    int subMenuLocatorId = -1;
    XpSharedPtr<XpPixmapBase> image;
    bool markWithArrow = false;
    int commandId = -1;
    TrevaneToolBar* toolBar = nullptr;
};
