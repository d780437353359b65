/*
 * Implements the menu tree and its display. An item owns its sub-menu, so copying an item or a
 * menu copies everything below it, and edits to the copy leave the source alone. Position calls
 * look at one level, while Find walks down through the sub-menus. Track hands the menu to a
 * process-wide presenter held in an atomic pointer, which is swapped but never deleted here.
 */
#include "host/uicore/HostMenu.h"

#include <algorithm>
#include <atomic>
#include <utility>

// Written out because the owning sub-menu pointer cannot be copied by default; copying the
// HostMenu copies its items through this constructor again, level by level. A field added to the
// struct must be added here too, or copies lose it.
HostMenuItem::HostMenuItem(const HostMenuItem& other)
    : kind(other.kind),
      id(other.id),
      text(other.text),
      enabled(other.enabled),
      checked(other.checked),
      radio(other.radio),
      ownerDraw(other.ownerDraw),
      data(other.data),
      icon(other.icon),
      menu(other.menu ? std::make_unique<HostMenu>(*other.menu) : nullptr) {}

HostMenuItem& HostMenuItem::operator=(const HostMenuItem& other) {
    if (this != &other) {
        // Copying before anything is replaced keeps this item whole if an allocation throws, and
        // allows `other` to lie inside this item's own sub-menu, which the move assignment
        // destroys.
        HostMenuItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Defined here because destroying the unique_ptr needs the complete HostMenu, which the header
// only declares ahead of the item.
HostMenuItem::~HostMenuItem() = default;

HostMenuItem HostMenuItem::Command(uint32_t id, std::u16string_view text) {
    HostMenuItem item;
    item.id = id;
    item.text = text;
    return item;
}

HostMenuItem HostMenuItem::Separator() {
    HostMenuItem item;
    item.kind = HostMenuItemKind::Separator;
    return item;
}

HostMenuItem HostMenuItem::Popup(std::u16string_view text, HostMenu menu) {
    HostMenuItem item;
    item.kind = HostMenuItemKind::Popup;
    item.text = text;
    item.menu = std::make_unique<HostMenu>(std::move(menu));
    return item;
}

namespace {

std::atomic<IHostMenuPresenter*>& Presenter() {
    static std::atomic<IHostMenuPresenter*> presenter{nullptr};
    return presenter;
}

}  // namespace

uint32_t HostMenu::IdAt(int position) const {
    if (position < 0 || position >= Count()) {
        return 0;
    }
    const HostMenuItem& item = items_[static_cast<size_t>(position)];
    switch (item.kind) {
        case HostMenuItemKind::Popup:
            return kPopupId;
        case HostMenuItemKind::Separator:
            return 0;
        case HostMenuItemKind::Command:
            break;
    }
    return item.id;
}

HostMenu* HostMenu::SubMenuAt(int position) {
    return position >= 0 && position < Count() ? items_[static_cast<size_t>(position)].menu.get()
                                               : nullptr;
}

const HostMenu* HostMenu::SubMenuAt(int position) const {
    return const_cast<HostMenu*>(this)->SubMenuAt(position);
}

int HostMenu::PositionOf(uint32_t id) const {
    for (int i = 0; i < Count(); ++i) {
        const HostMenuItem& item = items_[static_cast<size_t>(i)];
        if (item.kind == HostMenuItemKind::Command && item.id == id) {
            return i;
        }
    }
    return -1;
}

HostMenuItem* HostMenu::Find(uint32_t id) {
    for (HostMenuItem& item : items_) {
        // A sub-menu is searched in its place, and the id of the item that holds it is not
        // compared. Separators never match, even for id 0.
        if (item.menu) {
            if (HostMenuItem* found = item.menu->Find(id)) {
                return found;
            }
        } else if (item.kind == HostMenuItemKind::Command && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

const HostMenuItem* HostMenu::Find(uint32_t id) const {
    return const_cast<HostMenu*>(this)->Find(id);
}

void HostMenu::Append(HostMenuItem item) {
    items_.push_back(std::move(item));
}

void HostMenu::Insert(int position, HostMenuItem item) {
    // With three items, position -2 inserts at 0 and position 9 at 3, so the iterator stays within
    // the list.
    const size_t at = position < 0 ? 0 : std::min(static_cast<size_t>(position), items_.size());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

void HostMenu::Remove(int position) {
    if (position >= 0 && position < Count()) {
        items_.erase(items_.begin() + position);
    }
}

uint32_t HostMenu::Track(uint32_t flags, HostPoint point, const HostRect* exclude,
                         HostWindowHandle owner) const {
    IHostMenuPresenter* presenter = Presenter().load();
    return presenter ? presenter->Track(*this, flags, point, exclude, owner) : 0;
}

IHostMenuPresenter* HostMenu::SetPresenter(IHostMenuPresenter* presenter) {
    return Presenter().exchange(presenter);
}
