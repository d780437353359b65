// Adapting the menus that the windows load from their resources: removing, graying and checking
// items by command, removing the sub-menu around a command, tidying the separators left behind,
// finding the menu that holds a command, stripping mnemonics for use outside a menu, and
// showing a popup menu under a button. Commands are searched in position order, descending into
// each sub-menu depth first. Pure functions over the menu model, except SfTrackPopupMenu, which
// shows the menu through the installed presenter; menus belong to the thread that holds them,
// and popups are tracked on the UI thread.
#pragma once

#include <cstdint>

#include "host/uicore/HostMenu.h"
#include "host/uicore/HostWindowHandle.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpStringT.h"

// Where SfFindMenuItem found a command: the menu the search began in and the position there of
// the sub-menu it went through (both left alone when the command is in that menu itself), and
// the menu that holds the command.
struct SfMenuItemLocation {
    HostMenu* topMenu = nullptr;
    HostMenu* holdingMenu = nullptr;
    int32_t position = -1;
};

// The search depth that reaches every level.
inline constexpr int32_t kSfMenuSearchAllLevels = 2147483647;

// Remove or gray the first item of the command; true when there was one.
bool SfRemoveMenuItemById(HostMenu& menu, uint32_t id);
bool SfGrayMenuItemById(HostMenu& menu, uint32_t id);
// Removes the sub-menu that holds the command from the menu that holds that sub-menu; a command
// of `menu` itself removes nothing. True when the command was found.
bool SfRemovePopupContainingId(HostMenu& menu, uint32_t id);
// Removes separators at the end and at the top and shrinks each run of them to one; in the
// sub-menus too when `recursive`.
void SfRemoveRedundantSeparators(HostMenu& menu, bool recursive);
// Finds the command in `menu` and, while `depth` is above 0, in its sub-menus down to `depth`
// levels (0: the menu's own items only). False for an empty menu and a command not found.
bool SfFindMenuItem(HostMenu& menu, uint32_t id, SfMenuItemLocation& location, int32_t depth);
// SfFindMenuItem at every level when `recursive`, else at depth 1.
bool SfFindMenuItemInTree(HostMenu& menu, uint32_t id, SfMenuItemLocation& location,
                          bool recursive);
// The menu that holds the command, null when it is not found.
HostMenu* SfGetMenuContainingIdAtDepth(HostMenu& menu, uint32_t id, int32_t depth);
HostMenu* SfGetMenuContainingId(HostMenu& menu, uint32_t id, bool recursive);
// With `radio` the item gets a check shown as a radio mark; without it its check is cleared.
// False when there is no such item.
bool SfCheckMenuItemById(HostMenu& menu, uint32_t id, bool radio);
bool SfCheckMenuItemByPosition(HostMenu& menu, int32_t position, bool radio);
// The text for a control outside a menu: a blank, then the text without a bracketed mnemonic
// ("Open(&O)..." gives " Open..."), or, without one, the text without its "&" marks.
XpStringT SfStripMenuMnemonic(const XpStringT& text);
// Shows the popup menu under `rect` (screen coordinates): at its bottom left corner (its bottom
// right corner in a right-to-left layout), the point kept within the left and right of the
// work area of the monitor under the pointer, and `rect` kept free. The chosen command, 0 for
// none.
uint32_t SfTrackPopupMenu(const HostMenu& menu, uint32_t flags, const XpRect& rect,
                          HostWindowHandle window);
