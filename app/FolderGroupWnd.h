// The thin bar above the folder pane: the label "Group by:" (string 10020) on the button face
// and the pull-down button that chooses how the pane is grouped (menu 0 the main menu's grouping
// sub-menu for the folder tab, menu 1 the first sub-menu of menu 281 for the calendar tab,
// captioned with a blank and the text of menu 281's first item). Menu 281 stays loaded while
// the bar lives. Without a button the bar's operations do nothing and GetMenuIndex answers -1.
// HostMsg::kUpdateControls (no parameters) refreshes the button's choice while menu 0 shows.
//
// Threads: UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/ui/HostWindow.h"

class HostFont;
class PullDownButtonEx;

class FolderGroupWnd : public HostWindow {
  public:
    static constexpr uint32_t kButtonId = 100;
    static constexpr uint32_t kLabelStringId = 10020;
    static constexpr int kMenuMinimumWidth = 100;
    static constexpr int kLabelPadding = 8;
    static constexpr int kLabelLeft = 4;

    FolderGroupWnd();
    ~FolderGroupWnd() override;
    FolderGroupWnd(const FolderGroupWnd&) = delete;
    FolderGroupWnd& operator=(const FolderGroupWnd&) = delete;

    // A visible child.
    bool Create(const HostRect& rect, HostWindow* parent, uint32_t id);

    // The button shows its menu `index` (0 the folder tab, 1 the calendar tab), its choice and
    // its place again.
    void ShowMenu(int index);
    // The button's menu; -1 without a button.
    int GetMenuIndex() const;
    // While the button shows menu 0: the configuration's folder group key as its choice.
    void RefreshChoice();
    // The button beside the label, vertically centred, no wider than its ideal width.
    void Layout();

    // The command shown as chosen for a folder group key; 0 for a key of none.
    static uint32_t ChoiceOfFolderGroupKey(int32_t key);

    int LabelWidth() const { return labelWidth_; }
    int LabelHeight() const { return labelHeight_; }
    const std::u16string& Label() const { return label_; }
    // The caption of the button's menu 1: a blank and the first item of menu 281.
    const std::u16string& CalendarMenuCaption() const { return calendarCaption_; }
    bool HasMenu() const { return menu_ != nullptr; }
    // The pull-down button; null when it could not be created.
    PullDownButtonEx* GetButton() const { return button_.get(); }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    intptr_t OnMessage(HostMessage& message) override;

  private:
    std::unique_ptr<HostFont> font_;
    std::unique_ptr<HostMenu> menu_;
    std::unique_ptr<PullDownButtonEx> button_;
    std::u16string label_;
    std::u16string calendarCaption_;
    int labelWidth_ = 0;
    int labelHeight_ = 0;
    int buttonHeight_ = 0;
};
