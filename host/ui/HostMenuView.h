// Shows menu models as popup menus: the presenter behind HostMenu::Track, which the application
// installs. Each popup (the tracked menu and every sub-menu as it opens) is prepared first on a
// copy of the model: the owner's OnInitMenuPopup, then the update handlers of its items along
// the owner's route (the owner's top-level window when the owner is a child), so items without
// an update handler are enabled only when a handler exists. Then the Qt menu is built from the
// copy; owner-drawn items are measured and painted by the owner. The tracked menu is placed at
// the point by the alignment flags (mirrored in a right-to-left layout: the point is then the
// menu's right edge), inside the work area of the point's monitor, keeping the excluded
// rectangle free: below it (or to its right), and above it (or to its left) when there is no
// room. With kSelectFirst the first enabled item is made active as the Down key makes it (a
// sub-menu's entry then stays closed until Right or Return). The item under the pointer or
// keyboard reaches the owner as OnMenuSelect. The chosen
// command is returned; without kReturnCommand it is also posted to the owner as kCommand. Tests
// script the next choices instead of showing (ScriptForTesting): the popups on the way to the
// scripted item are prepared as they would be, and an item that is missing or disabled there
// cannot be chosen (0). While a menu shows, a hook set for that Track sees the input of its
// popups first (a tool bar's menus move to the next button on Left and Right), and
// CancelTracking closes it. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "host/uicore/HostGeometry.h"
#include "host/uicore/HostKeys.h"
#include "host/uicore/HostMenu.h"

class HostWindow;

// Input to an open popup of a tracked menu, as the track hook sees it.
struct HostMenuTrackEvent {
    enum class Kind { Key, MouseMove, MouseDown };
    Kind kind = Kind::Key;
    HostKey key = HostKey::None;  // Key
    HostModifiers modifiers;
    HostPoint screen;  // the pointer (mouse input)
    int depth = 0;     // the popup it is for: 0 the tracked menu, 1 a sub-menu of it, ...
    // That popup's active item: its command, 0 when none or a sub-menu's entry (then
    // activePopup).
    uint32_t activeCommand = 0;
    bool activePopup = false;
};

// True eats the event: the popup does not get it.
using HostMenuTrackHook = std::function<bool(const HostMenuTrackEvent&)>;

class HostMenuView final : public IHostMenuPresenter {
  public:
    HostMenuView();
    ~HostMenuView() override;

    uint32_t Track(const HostMenu& menu, uint32_t flags, HostPoint point, const HostRect* exclude,
                   HostWindowHandle owner) override;

    // Prepares one popup as it is about to show: the owner's OnInitMenuPopup, then the update
    // of every item (the popup entry of a sub-menu by the sub-menu's first command, never
    // disabled for want of a handler; system commands neither). Without an owner nothing
    // changes.
    static void PreparePopup(HostMenu& menu, int index, HostWindow* owner, bool systemMenu = false);

    // The top-left corner of a menu of `size` tracked at `point` with `flags`.
    static HostPoint Place(HostSize size, uint32_t flags, HostPoint point, const HostRect* exclude,
                           const HostRect& workArea, bool rightToLeft);

    // The hook for the next Track that shows a menu; it ends with that Track.
    static void SetNextTrackHook(HostMenuTrackHook hook);
    // Closes the shown menu's popups: its Track answers 0. Nothing when no menu shows.
    static void CancelTracking();
    // True while Track shows a menu.
    static bool IsTracking();

    // The next Track chooses `command` (0: dismissed) without showing; several queue up.
    // `whileOpen` runs inside that Track, as the user would act while the menu shows.
    static void ScriptForTesting(uint32_t command, std::function<void()> whileOpen = nullptr);
    static bool HasScriptForTesting();
    // The tracked menu as the last scripted Track prepared it, with the sub-menus on the way to
    // the scripted item prepared too; empty before any.
    static const std::optional<HostMenu>& LastScriptedForTesting();
    static void ClearScriptsForTesting();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
