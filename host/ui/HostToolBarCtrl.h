// The tool bar control, drawn by the program through the canvas: one row of buttons and
// separators laid out left to right, each button with a command id, an image of the normal
// list (the disabled list's image, or the normal one faded, when disabled), an optional text,
// its state (enabled, checked, pressed, hidden, indeterminate), its style (check button, check
// group, drop-down arrow) and a data word. Item rectangles are exact and addressable by index
// and by command. A click on an enabled button sends the command to the bar's owner (its parent
// unless SetOwner said another) as OnCommand with kClicked; a check button toggles first, a
// check-group button checks itself and clears the others of its group (the run of adjacent
// group buttons). A press on a drop-down part sends kDropDown to the owner's OnNotify instead.
// The button under the pointer is the hot one (kHotItemChange on each change). Tooltips show
// after the pointer rests on a button: GetTipText (the default asks the owner with
// kGetInfoTip) gives the whole text; a text of "status\ntip" form shows only its tip. Before
// each button is painted the custom-draw hook may paint it itself. As a docked bar it wants the
// button height and updates its buttons' command items from the frame's route at idle. UI
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/ui/HostDockedBar.h"
#include "host/ui/HostWindow.h"

class HostImageList;
class HostToolTipCtrl;
struct HostToolBarResource;

struct HostToolState {
    static constexpr uint8_t kChecked = 0x01;
    static constexpr uint8_t kPressed = 0x02;
    static constexpr uint8_t kEnabled = 0x04;
    static constexpr uint8_t kHidden = 0x08;
    static constexpr uint8_t kIndeterminate = 0x10;
};

struct HostToolStyle {
    static constexpr uint8_t kButton = 0x00;
    static constexpr uint8_t kSeparator = 0x01;
    static constexpr uint8_t kCheck = 0x02;
    static constexpr uint8_t kGroup = 0x04;
    static constexpr uint8_t kCheckGroup = kCheck | kGroup;
    static constexpr uint8_t kDropDown = 0x08;       // an arrow part that drops a menu
    static constexpr uint8_t kAutoSize = 0x10;       // as wide as its image and text
    static constexpr uint8_t kWholeDropDown = 0x80;  // the whole button drops the menu
};

struct HostToolButton {
    int image = -1;  // index in the image lists; -1 none
    uint32_t command = 0;
    uint8_t state = HostToolState::kEnabled;
    uint8_t style = HostToolStyle::kButton;
    uintptr_t data = 0;
    std::u16string text;  // shown beside the image; empty: none
};

// Notifications of the bar to its owner's OnNotify.
struct HostToolBarNotification : HostNotification {
    static constexpr int32_t kGetInfoTip = -719;     // fill `text` with the tip of `command`
    static constexpr int32_t kDropDown = -710;       // the drop-down part of `command` pressed
    static constexpr int32_t kHotItemChange = -713;  // `command` became hot (0: none)
    uint32_t command = 0;
    uint32_t previousCommand = 0;  // kHotItemChange: the one hot before
    HostRect rect;                 // the button's rectangle in the bar
    std::u16string text;
};

// What the custom-draw hook is painting.
struct HostToolBarDraw {
    int index = 0;
    const HostToolButton* button = nullptr;
    HostRect rect;
    bool hot = false;
};

class HostToolBarCtrl : public HostWindow, public IHostDockedBar {
  public:
    HostToolBarCtrl();
    ~HostToolBarCtrl() override;

    // A child of `parent` with the control id, visible.
    bool CreateBar(HostWindow& parent, uint32_t controlId);
    // The window commands and notifications go to; null: the parent.
    void SetOwner(HostWindow* owner);

    // The buttons of a tool bar resource, images numbered in order, and its button size.
    void LoadResource(const HostToolBarResource& resource);
    // Button size (separators are kSeparatorWidth wide).
    void SetButtonSize(HostSize size);
    HostSize GetButtonSize() const;
    static constexpr int kSeparatorWidth = 8;
    static constexpr int kDropDownWidth = 14;

    void SetImageList(std::shared_ptr<const HostImageList> list);
    void SetDisabledImageList(std::shared_ptr<const HostImageList> list);
    const HostImageList* GetImageList() const;
    const HostImageList* GetDisabledImageList() const;

    int GetButtonCount() const;
    // Appends; inserts before `index` (appends past the end); deletes.
    void AddButton(const HostToolButton& button);
    void InsertButton(int index, const HostToolButton& button);
    bool DeleteButton(int index);
    // The button at the index; false outside.
    bool GetButton(int index, HostToolButton& button) const;
    bool SetButton(int index, const HostToolButton& button);
    // The index of the (first) button of the command; -1 when none.
    int CommandToIndex(uint32_t command) const;

    // Empty for a hidden button and outside.
    HostRect GetItemRect(int index) const;
    HostRect GetRect(uint32_t command) const;
    // The index of the button at a client point; -1 for none (separators count as none).
    int HitTest(HostPoint point) const;
    // The width of the whole row.
    int GetRowWidth() const;

    // State by command (the first button of it). Setters answer false for an unknown command.
    bool SetState(uint32_t command, uint8_t state);
    uint8_t GetState(uint32_t command) const;
    bool EnableButton(uint32_t command, bool enable = true);
    bool CheckButton(uint32_t command, bool check = true);
    bool PressButton(uint32_t command, bool press = true);
    bool HideButton(uint32_t command, bool hide = true);
    bool IsButtonEnabled(uint32_t command) const;
    bool IsButtonChecked(uint32_t command) const;
    bool IsButtonPressed(uint32_t command) const;
    bool IsButtonHidden(uint32_t command) const;
    bool SetButtonData(uint32_t command, uintptr_t data);
    uintptr_t GetButtonData(uint32_t command) const;
    bool SetButtonText(uint32_t command, std::u16string_view text);

    // The hot button; -1 for none.
    void SetHotItem(int index);
    int GetHotItem() const;

    // The tooltip control of the bar (made when the bar is created); its initial delay is the
    // control's default.
    HostToolTipCtrl* GetToolTips() const;

    // IHostDockedBar.
    HostWindow& BarWindow() override { return *this; }
    int PreferredHeight(int width) override;
    void UpdateCommandUi(HostCommandTarget& route, HostAutoDisable autoDisable) override;

  protected:
    // The whole tip of a button; empty: no tip. The default asks the owner (kGetInfoTip) and
    // keeps the part after the first line feed when one stands after the first character.
    virtual std::u16string GetTipText(uint32_t command);
    // Paints a button itself; true skips the default painting of it.
    virtual bool OnCustomDraw(HostCanvas& canvas, const HostToolBarDraw& draw);
    // The click of an enabled button, after a check button changed its state. The default sends
    // the command to the owner.
    virtual void OnButtonClicked(int index, uint32_t command);

    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(HostCanvas& canvas) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseLeave() override;
    void OnCaptureLost() override;
    bool OnNotify(HostNotification& notification, intptr_t& result) override;

  private:
    void Relayout();
    void InvalidateButton(int index);
    bool IsDropDownPart(int index, HostPoint point) const;
    void PaintButton(HostCanvas& canvas, int index);
    HostWindow* Owner() const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};
