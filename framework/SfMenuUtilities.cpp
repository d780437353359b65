/*
 * Finds commands in a tree of menus and changes the items or sub-menus around them. SfFindMenuItem
 * is the base of the search: the functions that take a command id get the holding menu from it and
 * then work on the item's position there. Removing items can leave stray separators, which
 * SfRemoveRedundantSeparators clears in a separate call once the removals are done. The remaining
 * functions turn a menu text into plain text and place a popup on the screen.
 */
#include "framework/SfMenuUtilities.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/uicore/HostDisplay.h"

namespace {

// The menu that holds `child` as a sub-menu, with its position there; depth first.
bool FindParent(HostMenu& menu, const HostMenu* child, HostMenu*& parent, int& position) {
    for (int i = 0; i < menu.Count(); ++i) {
        HostMenu* sub = menu.SubMenuAt(i);
        if (sub == nullptr) {
            continue;
        }
        // Menus are compared by address, so the child must be the very object found in this tree.
        // The outputs are written only on a match.
        if (sub == child) {
            parent = &menu;
            position = i;
            return true;
        }
        if (FindParent(*sub, child, parent, position)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A popup item is entered but its own id is not compared, so the search finds plain items only.
// The location may be partly filled from the caller's earlier use, since a direct hit sets
// holdingMenu alone.
bool SfFindMenuItem(HostMenu& menu, uint32_t id, SfMenuItemLocation& location, int32_t depth) {
    if (menu.Count() == 0) {
        return false;
    }
    for (int i = 0; i < menu.Count(); ++i) {
        if (HostMenu* sub = menu.SubMenuAt(i)) {
            if (depth > 0 && SfFindMenuItem(*sub, id, location, depth - 1)) {
                // The outer levels come last, so they are what the caller sees.
                location.topMenu = &menu;
                // For a command at position 3 of a popup that sits at position 0 of a sub-menu,
                // which is itself at position 2 here, the inner call writes 0 and this level then
                // replaces it with 2.
                location.position = i;
                return true;
            }
            continue;
        }
        if (menu.IdAt(i) == id) {
            location.holdingMenu = &menu;
            return true;
        }
    }
    return false;
}

bool SfFindMenuItemInTree(HostMenu& menu, uint32_t id, SfMenuItemLocation& location,
                          bool recursive) {
    return SfFindMenuItem(menu, id, location, recursive ? kSfMenuSearchAllLevels : 1);
}

HostMenu* SfGetMenuContainingIdAtDepth(HostMenu& menu, uint32_t id, int32_t depth) {
    SfMenuItemLocation location;
    return SfFindMenuItem(menu, id, location, depth) ? location.holdingMenu : nullptr;
}

HostMenu* SfGetMenuContainingId(HostMenu& menu, uint32_t id, bool recursive) {
    return SfGetMenuContainingIdAtDepth(menu, id, recursive ? kSfMenuSearchAllLevels : 1);
}

bool SfRemoveMenuItemById(HostMenu& menu, uint32_t id) {
    HostMenu* holding = SfGetMenuContainingIdAtDepth(menu, id, kSfMenuSearchAllLevels);
    if (holding == nullptr) {
        return false;
    }
    // One call takes away one item, so a command that appears twice needs a second call. The
    // position is valid because the search found the item directly in this menu.
    holding->Remove(holding->PositionOf(id));
    return true;
}

bool SfGrayMenuItemById(HostMenu& menu, uint32_t id) {
    HostMenu* holding = SfGetMenuContainingIdAtDepth(menu, id, kSfMenuSearchAllLevels);
    if (holding == nullptr) {
        return false;
    }
    holding->At(holding->PositionOf(id)).enabled = false;
    return true;
}

bool SfRemovePopupContainingId(HostMenu& menu, uint32_t id) {
    HostMenu* holding = SfGetMenuContainingIdAtDepth(menu, id, kSfMenuSearchAllLevels);
    if (holding == nullptr) {
        return false;
    }
    HostMenu* parent = nullptr;
    int position = -1;
    // FindParent is needed because the search reports the outermost menu, while the popup may hang
    // several levels down. A command in the top menu itself has no popup around it, so nothing is
    // removed and the result is still true.
    if (holding != &menu && FindParent(menu, holding, parent, position)) {
        parent->Remove(position);
    }
    return true;
}

void SfRemoveRedundantSeparators(HostMenu& menu, bool recursive) {
    const bool hadItems = menu.Count() > 0;
    // From the last item to the first: a separator goes while the item after it is a separator
    // or the end.
    bool separatorFollows = true;
    // Going backwards keeps the positions still to be visited unchanged when an item is removed.
    // Separator, A, separator, separator, B, separator loses its last item, then one of the middle
    // pair, and keeps the first one for the check after the loop.
    for (int i = menu.Count() - 1; i >= 0; --i) {
        HostMenuItem& item = menu.At(i);
        if (item.kind == HostMenuItemKind::Separator) {
            if (separatorFollows) {
                menu.Remove(i);
            }
            separatorFollows = true;
            continue;
        }
        // A popup whose own items have all gone stays in this menu and counts as an ordinary item.
        if (item.kind == HostMenuItemKind::Popup && recursive && item.menu) {
            SfRemoveRedundantSeparators(*item.menu, true);
        }
        separatorFollows = false;
    }
    if (hadItems && menu.Count() > 0 && menu.At(0).kind == HostMenuItemKind::Separator) {
        menu.Remove(0);
    }
}

bool SfCheckMenuItemById(HostMenu& menu, uint32_t id, bool radio) {
    HostMenu* holding = SfGetMenuContainingIdAtDepth(menu, id, kSfMenuSearchAllLevels);
    if (holding == nullptr) {
        return false;
    }
    return SfCheckMenuItemByPosition(*holding, holding->PositionOf(id), radio);
}

bool SfCheckMenuItemByPosition(HostMenu& menu, int32_t position, bool radio) {
    if (position < 0 || position >= menu.Count()) {
        return false;
    }
    HostMenuItem& item = menu.At(position);
    if (radio) {
        // The only radio choice of a range that holds just this item.
        item.checked = true;
        item.radio = true;
    } else {
        item.checked = false;
    }
    return true;
}

XpStringT SfStripMenuMnemonic(const XpStringT& text) {
    const std::u16string_view view = text.GetView();
    std::u16string result(u" ");
    const size_t open = view.find(u"(&");
    if (open != std::u16string_view::npos) {
        const size_t close = view.find(u')', open + 2);
        // Exactly one character must stand between the ampersand and the bracket. In "Open(&O)..."
        // the bracket opens at 4 and closes at 7, so the group goes; "Save(&As)" closes at 8
        // instead of 7 and only loses its ampersand, giving " Save(As)".
        if (close == open + 3) {
            result += view.substr(0, open);
            result += view.substr(close + 1);
            return XpStringT(XpStringT::View(result));
        }
    }
    for (char16_t c : view) {
        if (c != u'&') {
            result += c;
        }
    }
    return XpStringT(XpStringT::View(result));
}

uint32_t SfTrackPopupMenu(const HostMenu& menu, uint32_t flags, const XpRect& rect,
                          HostWindowHandle window) {
    HostPoint point{rect.left, rect.bottom};
    if (const IHostDisplay* display = IHostDisplay::Installed()) {
        if (display->IsRightToLeft()) {
            point.x = rect.right;
        }
        const std::vector<HostMonitor> monitors = display->Monitors();
        const int under = display->MonitorFromPoint(display->CursorPosition());
        if (under >= 0 && static_cast<size_t>(under) < monitors.size()) {
            const HostRect& work = monitors[static_cast<size_t>(under)].workArea;
            // Only the horizontal position is clamped: with a work area from 0 to 1920, -30
            // becomes 0 and 2000 becomes 1920. If no monitor is found under the pointer, the point
            // stays as it is.
            point.x = std::max(work.left, std::min(point.x, work.right));
        }
    }
    const HostRect keepFree{rect.left, rect.top, rect.right, rect.bottom};
    return menu.Track(flags, point, &keepFree, window);
}
