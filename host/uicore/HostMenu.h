// The model of a menu: an ordered list of items, each a command (id, text with "&" mnemonics,
// enabled, checked, radio mark, item data, icon, owner-drawn), a separator, or a sub-menu, plus
// the menu's own data word. Menus are values: loading a menu resource gives a fresh copy that
// the program adapts (removes, inserts, marks) before showing it. Showing goes through the
// presenter the window layer installs, which tracks the menu and answers the chosen command.
// A menu belongs to the thread that holds it; the presenter is installed and used on the UI
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/uicore/HostGeometry.h"
#include "host/uicore/HostWindowHandle.h"

class HostMenu;

enum class HostMenuItemKind { Command, Separator, Popup };

struct HostMenuItem {
    HostMenuItemKind kind = HostMenuItemKind::Command;
    uint32_t id = 0;  // 0 for separators and sub-menus
    std::u16string text;
    bool enabled = true;
    bool checked = false;
    bool radio = false;  // a check shows as a radio mark
    bool ownerDraw = false;
    uintptr_t data = 0;
    int32_t icon = 0;                // resource id of the item's icon, 0 for none
    std::unique_ptr<HostMenu> menu;  // the sub-menu of a Popup item

    HostMenuItem() = default;
    HostMenuItem(const HostMenuItem& other);
    HostMenuItem& operator=(const HostMenuItem& other);
    HostMenuItem(HostMenuItem&&) noexcept = default;
    HostMenuItem& operator=(HostMenuItem&&) noexcept = default;
    ~HostMenuItem();

    static HostMenuItem Command(uint32_t id, std::u16string_view text);
    static HostMenuItem Separator();
    static HostMenuItem Popup(std::u16string_view text, HostMenu menu);
};

// Flags of Track, with the values of the program's tables.
struct HostTrack {
    static constexpr uint32_t kLeftAlign = 0x0000;
    static constexpr uint32_t kRightButton = 0x0002;
    static constexpr uint32_t kCenterAlign = 0x0004;
    static constexpr uint32_t kRightAlign = 0x0008;
    static constexpr uint32_t kVCenterAlign = 0x0010;
    static constexpr uint32_t kBottomAlign = 0x0020;
    static constexpr uint32_t kVertical = 0x0040;
    static constexpr uint32_t kNoNotify = 0x0080;
    static constexpr uint32_t kReturnCommand = 0x0100;
    static constexpr uint32_t kSelectFirst =
        0x00010000;  // opens with the first enabled item active
};

class IHostMenuPresenter;

class HostMenu {
  public:
    // The id at a sub-menu's position, as position queries report it.
    static constexpr uint32_t kPopupId = 0xFFFFFFFF;

    int Count() const { return static_cast<int>(items_.size()); }
    HostMenuItem& At(int position) { return items_.at(static_cast<size_t>(position)); }
    const HostMenuItem& At(int position) const { return items_.at(static_cast<size_t>(position)); }
    // The command id at a position; 0 for a separator, kPopupId for a sub-menu, 0 outside.
    uint32_t IdAt(int position) const;
    // The sub-menu at a position; null for other items and outside.
    HostMenu* SubMenuAt(int position);
    const HostMenu* SubMenuAt(int position) const;
    // The position of the command in this menu itself; -1 when it is not there.
    int PositionOf(uint32_t id) const;
    // The first item with the id, searching sub-menus depth first in position order; null when
    // there is none.
    HostMenuItem* Find(uint32_t id);
    const HostMenuItem* Find(uint32_t id) const;

    void Append(HostMenuItem item);
    // Inserts before `position` (at the end when it is past the last item).
    void Insert(int position, HostMenuItem item);
    void Remove(int position);
    void Clear() { items_.clear(); }

    uintptr_t Data() const { return data_; }
    void SetData(uintptr_t data) { data_ = data; }

    // Shows the menu through the installed presenter (UI thread) and answers the chosen
    // command, 0 when the menu was dismissed or no presenter is installed.
    uint32_t Track(uint32_t flags, HostPoint point, const HostRect* exclude,
                   HostWindowHandle owner) const;
    // Installs the presenter (null: none) and returns the previous one.
    static IHostMenuPresenter* SetPresenter(IHostMenuPresenter* presenter);

  private:
    std::vector<HostMenuItem> items_;
    uintptr_t data_ = 0;
};

// Shows a menu: at `point` (screen coordinates) with the alignment of `flags`, keeping
// `exclude` free when given (a menu under a button), owned by `owner`; returns the chosen
// command or 0.
class IHostMenuPresenter {
  public:
    virtual ~IHostMenuPresenter() = default;
    virtual uint32_t Track(const HostMenu& menu, uint32_t flags, HostPoint point,
                           const HostRect* exclude, HostWindowHandle owner) = 0;
};
