// A button that looks like a drop-down list (a text face with an arrow part at its right): a
// click drops its menu below itself with the main window as the owner, so that the chosen item
// reaches the main window as an ordinary command, and then posts kMsgMenuClosed to the parent;
// the owner shows the choice through SelectCommand, which makes the item's text (without its
// mnemonic, after one blank) the caption. The face and the text are drawn with the "EDIT"
// theme, the arrow with the "COMBOBOX" theme, or in the classic look while those do not open.
// A caption cut short by its end ellipsis gets a tooltip over the cut part that shows the
// whole caption exactly over it. The menu is the caller's (usually a sub-menu of the main
// window's menu) and must outlive the button. PullDownButtonEx switches between several menus
// and keeps the choice made in each. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/qtdraw/HostFont.h"
#include "host/ui/HostControls.h"
#include "host/uicore/HostMessage.h"
#include "ui/SfUxTheme.h"

class HostMenu;
class HostToolTipCtrl;

class PullDownButton : public HostButton {
  public:
    // Posted to the parent (both parameters 0) once the dropped menu closed.
    static constexpr uint32_t kMsgMenuClosed = HostMsg::kUpdateControls;
    // No command chosen.
    static constexpr int32_t kNoCommand = -1;
    // Added to the widest item text for the ideal width, beside the arrow part.
    static constexpr int kIdealWidthPadding = 10;
    // The theme parts and states.
    static constexpr int kPartArrow = 1;
    static constexpr int kPartFace = 1;
    static constexpr int kStateNormal = 1;
    static constexpr int kStateHot = 2;
    static constexpr int kStateSelected = 3;
    static constexpr int kStateDisabled = 4;

    PullDownButton();
    // A button whose visual-styles wrappers are unloaded: always the classic look.
    explicit PullDownButton(SfUxTheme::UnloadedTag unloaded);
    ~PullDownButton() override;
    PullDownButton(const PullDownButton&) = delete;
    PullDownButton& operator=(const PullDownButton&) = delete;

    // A visible child without text in `rect`, with the GUI font; with a command id other than
    // 0 it takes the menu of the main window's menu that holds the command at any depth (none
    // when no menu holds it) and its ideal width. False when the window cannot be created.
    bool CreateButton(const HostRect& rect, HostWindow* parent, uint32_t id, int32_t commandId,
                      int minimumWidth);
    // CreateButton without a menu.
    bool Create(const HostRect& rect, HostWindow* parent, uint32_t id);

    // The widest item text of the menu without its mnemonic, in the button's font, plus the
    // vertical scroll bar's width and kIdealWidthPadding; at least `minimumWidth`.
    int GetIdealWidth(const HostMenu& menu, int minimumWidth) const;
    // The ideal width of the attached menu (0 without one).
    int GetIdealWidth() const { return idealWidth_; }

    // The command becomes the chosen one and its item's text the caption; the same command
    // again changes nothing, and so does any command while no menu is attached.
    void SelectCommand(int32_t commandId);
    // The same by the item's position; a position outside the menu changes nothing.
    void SelectCommandAt(int position);
    int32_t GetSelectedCommand() const { return selected_; }
    HostMenu* GetMenu() const { return menu_; }

    // Where the caption was cut at the last paint (client coordinates); empty when it fit.
    HostRect GetOverflowRect() const { return overflow_; }
    bool IsHover() const { return hover_; }
    bool IsThemed() const { return comboTheme_.IsOpen(); }
    // The overflow tooltip (null before creation).
    HostToolTipCtrl* GetToolTip() const { return toolTip_.get(); }

    // The menu of the main window's menu that holds the command at any depth; null when none
    // does. The main window is the application's, else the top level of `near`.
    static HostMenu* FindMainMenuHolding(HostWindow* near, uint32_t commandId);

  protected:
    // Attaches a menu (null: none) with its ideal width; the chosen command is forgotten.
    void AttachMenu(HostMenu* menu, int idealWidth);
    void ForgetSelection() { selected_ = kNoCommand; }

    int OnCreate() override;
    void OnDestroy() override;
    void OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item) override;
    void OnClick() override;
    void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseLeave() override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnSettingChange() override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;

  private:
    // The caption from a menu text: without its mnemonic, set only when it differs.
    void ShowCaption(std::u16string_view menuText);
    void DropMenu();
    void DrawThemed(HostCanvas& canvas, const XpRect& rect, int state,
                    const std::u16string& caption, XpRect* space);
    void DrawClassic(HostCanvas& canvas, const XpRect& rect, uint32_t itemState, bool hover,
                     const std::u16string& caption, XpRect* space);
    // The overflow rectangle after a paint; the tooltip follows it.
    void UpdateOverflow(const XpRect& space, const std::u16string& caption);
    void PlaceTip();

    SfUxTheme comboTheme_;
    SfUxTheme editTheme_;
    HostFont font_;
    HostMenu* menu_ = nullptr;
    int idealWidth_ = 0;
    int32_t selected_ = kNoCommand;
    bool hover_ = false;
    HostRect overflow_;
    std::unique_ptr<HostToolTipCtrl> toolTip_;
};

class PullDownButtonEx : public PullDownButton {
  public:
    PullDownButtonEx();
    explicit PullDownButtonEx(SfUxTheme::UnloadedTag unloaded);
    ~PullDownButtonEx() override;

    // A record of the menu (the caller's; it must outlive the button) with its ideal width
    // and the caption shown while nothing is chosen in it; its index.
    int AddMenu(HostMenu* menu, int minimumWidth, std::u16string_view defaultCaption);
    // AddMenu of the main window's menu that holds the command; -1 when none does.
    int AddMainMenuSubmenu(uint32_t commandId, int minimumWidth, std::u16string_view caption);
    // Shows record `index`: the current record keeps its choice, the new one shows its own
    // choice or its default caption. Out of range or already current: nothing changes.
    void SelectMenu(int index);
    // The current record; -1 before any is shown.
    int GetMenuIndex() const { return current_; }
    int GetMenuCount() const { return static_cast<int>(records_.size()); }

  private:
    struct Record {
        HostMenu* menu = nullptr;
        int idealWidth = 0;
        int32_t chosen = kNoCommand;
        std::u16string caption;
    };
    std::vector<Record> records_;
    int current_ = -1;
};
