// The main window's menu shown as a row of tool bar buttons, so that it can sit in a rebar band:
// each top-level item is a button (its text with two blanks in front) that opens the item's
// popup under itself. While a popup is open the user slides to the neighbouring menus: Left in
// the top popup and Right on an item without a sub-menu open the previous or next button's
// popup (wrapping around), the pointer over another button opens that one, and a click on the
// open button closes it. The menu key (Alt alone) gives the bar the focus with its first button
// hot, and again takes it back; Alt with a letter opens the menu of that mnemonic with its
// first item selected. On the focused bar Return, Up and Down open the hot button's menu, Left
// and Right move the hot button, Esc gives the focus back. Chosen commands are posted to the
// owner (the main window), which prepares the popups (OnInitMenuPopup and the update handlers)
// as their owner. While the styles are active the bar draws itself flat, a hot or pressed
// button in the highlight colours. UI thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostMessage.h"

struct HostMenuTrackEvent;

class ToolBarMenu : public HostToolBarCtrl {
  public:
    // Posted to the bar with the index of the button whose popup is to open by the mouse.
    static constexpr uint32_t kMsgTrackMenu = HostMsg::App(234);
    // The text in front of each item's.
    static constexpr char16_t kTextPrefix[] = u"  ";

    // From the menu resource of the id (empty when missing), or from a menu.
    explicit ToolBarMenu(uint32_t menuResourceId);
    explicit ToolBarMenu(HostMenu menu);
    ~ToolBarMenu() override;

    // The bar in `parent`, 0 wide and `height` high, with a button per top-level item; chosen
    // commands go to `owner` (null: the parent's top-level window).
    bool Create(HostWindow& parent, int height, uint32_t id, HostWindow* owner = nullptr);

    // The menu the bar shows (the main window's command menu).
    HostMenu& GetMenu() { return menu; }
    const HostMenu& GetMenu() const { return menu; }

    // A character opens the menu of that mnemonic (compared in upper case); 0 toggles the bar's
    // focus.
    void HandleMnemonic(char16_t character);

    // Opens the popup of the button and runs the menu loop until a command is chosen or the
    // menus are dismissed; `keyboard` selects the first item of each popup.
    virtual void TrackMenu(int index, bool keyboard);

    // The index of the button whose popup is open, -1 when none.
    int GetOpenIndex() const { return tracking.popupIndex; }

    // The buttons stand for menus, not commands: nothing to update.
    void UpdateCommandUi(HostCommandTarget&, HostAutoDisable) override {}

  protected:
    int OnCreate() override;
    bool OnCustomDraw(HostCanvas& canvas, const HostToolBarDraw& draw) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    bool OnKeyDown(HostKey key, HostModifiers modifiers) override;
    uint32_t WantedKeys() const override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    // What the open popup's input does (the track hook); true eats it.
    bool FilterMenuInput(const HostMenuTrackEvent& event);
    // Closes the open popup and asks for the button's next.
    void SwitchTo(int index, bool keyboard);
    // The focus back to the window that had it.
    void RestoreFocus();
    void RememberFocus();
    HostWindow* CommandOwner() const;

    struct Tracking {
        int popupIndex = -1;
        int nextIndex = -1;
        bool keyboard = false;
    };

    HostMenu menu;
    HostWindow* owner_ = nullptr;
    HostWindowHandle ownerHandle_;
    HostWindowHandle previousFocus;
    Tracking tracking;
    bool inTrack = false;
};
