// The basic controls, over Qt's widgets: push buttons, check boxes, radio buttons and group
// boxes (HostButton), text, icon and picture statics (HostStatic), single and multi-line edits
// (HostEdit), list and edit combo boxes (HostComboBox: the list's opening and closing, a choice
// from it, and its focus reach the parent), sliders (HostSlider), progress bars
// (HostProgressCtrl), spin arrows (HostSpinCtrl) and size grips (HostSizeGrip). They tell their
// parent what the user did as it is used to hear it: OnCommand with a notification code
// (clicked, edit change, focus, selection change), OnHScroll or OnVScroll with the scroll code
// and position (sliders, spin arrows), or an OnNotify record (the spin arrows' position change,
// which the parent may refuse). A change made by the program through these members notifies
// only where the conventional control does (an edit's text change). UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/qtdraw/HostFont.h"
#include "host/ui/HostWindow.h"

class HostIcon;
class HostImageList;
struct HostDialogControl;

// What an owner-drawn button paints: its client rectangle and the HostOwnerDraw state bits
// (kSelected while pushed, kFocus, kNoFocusRect when the focus came by the mouse, kDisabled,
// kHot under the pointer).
struct HostButtonDrawItem {
    HostRect rect;
    uint32_t state = 0;
};

class HostButton : public HostWindow {
  public:
    // OwnerDraw: a window the program paints (OnDrawItem), pushed by the left button (a release
    // inside clicks), Space or Enter; a double click is kDoubleClicked.
    enum class Kind { Push, DefaultPush, Check, Radio, Group, OwnerDraw };
    explicit HostButton(Kind kind = Kind::Push);

    Kind GetKind() const { return kind_; }
    // Check boxes and radio buttons: 0 clear, 1 checked.
    void SetCheck(int state);
    int GetCheck() const;
    void SetDefault(bool isDefault);
    // Presses the button as a click would (the parent hears kClicked).
    void Click();
    void SetText(std::u16string_view text) override;
    std::u16string GetText() const override;
    // Owner-drawn buttons: shows it pushed or not (no notice).
    void SetState(bool pushed);
    bool GetState() const;
    // Check boxes, once created: the font the text is drawn in (the stock GUI font until set;
    // also the widget's font); with multi-line on, the text wraps between words to the width
    // beside the box, centred in the height, and a click anywhere in the control toggles it.
    void SetFont(const HostFont& font);
    void SetMultiLine(bool multiLine);
    // Check boxes: the client rectangle beside the box that the text takes.
    HostRect GetTextRect() const;

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
    // Owner-drawn buttons: paints the button in its state, enabled or not.
    virtual void OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item);
    // Owner-drawn buttons: each click (mouse, keys or Click), before the parent hears kClicked.
    virtual void OnClick();
    void OnPaint(HostCanvas& canvas) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseLeave() override;
    void OnCaptureLost() override;
    bool OnKeyDown(HostKey key, HostModifiers modifiers) override;
    bool OnKeyUp(HostKey key, HostModifiers modifiers) override;
    void OnSetFocus() override;
    void OnKillFocus() override;

  private:
    void ShowPushed(bool pushed);

    Kind kind_;
    std::u16string text_;  // owner-drawn buttons
    bool pushed_ = false;
    bool hot_ = false;
    bool pressing_ = false;    // the left button went down on it and is held
    bool keyPushed_ = false;   // Space is held
    bool mouseFocus_ = false;  // the focus came with a press
};

// A text static reads "&x" in its text as the mnemonic x and "&&" as a literal "&". With a buddy
// (the dialog gives each such static the next focusable control in its tab order) the mnemonic
// is shown underlined and Alt+x focuses the buddy; without one the text shows without the
// markers. TextNoPrefix shows "&" as it is. GetText returns the text as given.
class HostStatic : public HostWindow {
  public:
    enum class Kind { Text, TextNoPrefix, Icon, Bitmap };
    explicit HostStatic(Kind kind = Kind::Text);

    void SetText(std::u16string_view text) override;
    std::u16string GetText() const override;
    // The control the mnemonic focuses (none: no mnemonic shown); kept by handle.
    void SetBuddy(HostWindow* buddy);
    // Whether the text marks a mnemonic or a literal "&" ("&" read as a prefix).
    bool HasPrefix() const;
    // Shows the icon at the control's size.
    void SetIcon(const HostIcon& icon);
    bool HasPicture() const;

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;

  private:
    void ShowText();

    Kind kind_;
    std::u16string text_;
    HostWindowHandle buddy_;
};

// A change the user is about to make to an edit's text.
struct HostEditChange {
    enum Source { kTyped, kPasted, kCut, kCleared, kDeleted };
    std::u16string before;
    std::u16string after;
    std::u16string inserted;  // what the change puts in (empty for a deletion)
    Source source = kTyped;
};

class HostEdit : public HostWindow {
  public:
    enum class Kind { SingleLine, MultiLine };
    explicit HostEdit(Kind kind = Kind::SingleLine);

    void SetText(std::u16string_view text) override;
    std::u16string GetText() const override;
    // At most this many characters can be typed (0: no limit).
    void SetLimitText(int limit);
    void SetReadOnly(bool readOnly);
    void SetSelection(int start, int end);
    // Deletes the selection as the context menu's Delete does.
    void Clear();
    // The space between the edge and the text, in pixels.
    void SetMargins(int left, int right);
    // The text's rectangle inside the control (client coordinates).
    void SetTextRect(const HostRect& rect);
    // False: the input method (compose window) stays off for this edit.
    void SetInputMethodEnabled(bool enabled);
    // The font of the text (the widget's font until changed).
    void SetFont(const HostFont& font);
    // Single-line edits: the text stands at the right (numbers) or at the left.
    void SetRightAligned(bool right);
    // Single-line edits: a typed folder name's first completion is offered; Tab takes it.
    void EnableFolderCompletion();

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
    uint32_t WantedKeys() const override;
    // The parent hears kSetFocus and kKillFocus.
    void OnSetFocus() override;
    void OnKillFocus() override;
    // A change of the user's before it stands; false drops it silently.
    virtual bool OnTextChanging(const HostEditChange& change);
    // After a change stands, before the parent hears kChange.
    virtual void OnTextChanged();

  private:
    // The widget's hooks into OnTextChanging, and into OnTextChanged and the parent's kChange.
    std::function<bool(const HostEditChange&)> Judge();
    std::function<void()> Changed();

    Kind kind_;
    bool folderCompletion_ = false;
};

class HostComboBox : public HostWindow {
  public:
    enum class Kind { List, Edit };
    explicit HostComboBox(Kind kind = Kind::List);

    int AddString(std::u16string_view text);
    int InsertString(int index, std::u16string_view text);
    void DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    // -1 clears the selection; no notification.
    void SetCurSel(int index);
    int GetCurSel() const;
    void SetItemData(int index, intptr_t data);
    intptr_t GetItemData(int index) const;
    std::u16string GetItemText(int index) const;
    // The edit's text (edit combos), or the selected item's.
    void SetText(std::u16string_view text) override;
    std::u16string GetText() const override;
    void SetLimitText(int limit);
    bool IsDroppedDown() const;
    // Edit combos: a typed folder name's first completion is offered; Tab takes it.
    void EnableFolderCompletion();
    // The cells rows show (null: none), kept while set.
    void SetImageList(std::shared_ptr<const HostImageList> list);
    // The row's cell, its cell while selected, and its overlay number (0: none); -1: no picture.
    bool SetItemImage(int index, int image, int selectedImage, int overlay = 0);
    // What SetItemImage gave the row; false outside or when it gave nothing.
    bool GetItemImage(int index, int* image, int* selectedImage, int* overlay) const;
    // The row stands `indent` steps of 10 pixels in from the left of the list.
    bool SetItemIndent(int index, int indent);
    static constexpr int kIndentStep = 10;
    // Opens or closes the list, with the notices a user's opening and closing give.
    void ShowDropDown(bool show);

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
    uint32_t WantedKeys() const override;
    // The parent hears kComboSetFocus and kComboKillFocus.
    void OnSetFocus() override;
    void OnKillFocus() override;

  private:
    void UpdateIcon(int index);

    Kind kind_;
    bool folderCompletion_ = false;
    std::shared_ptr<const HostImageList> images_;
};

class HostSlider : public HostWindow {
  public:
    // Slider styles, with their conventional values (the default: horizontal, ticks below).
    static constexpr uint32_t kVertical = 0x0002;
    static constexpr uint32_t kTop = 0x0004;   // ticks above (left of a vertical one)
    static constexpr uint32_t kBoth = 0x0008;  // ticks on both sides
    static constexpr uint32_t kNoTicks = 0x0010;
    static constexpr uint32_t kFixedLength = 0x0040;  // the thumb's length by SetThumbLength
    // Down, Page Down and the wheel toward the user lower the position as Left does; without it
    // they raise it as Right does. Left always lowers, Right raises.
    static constexpr uint32_t kDownIsLeft = 0x0400;

    explicit HostSlider(uint32_t sliderStyle = 0);

    uint32_t GetSliderStyle() const { return sliderStyle_; }
    void SetRange(int min, int max);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
    void SetPageSize(int page);
    void SetLineSize(int line);
    void SetTickFrequency(int frequency);
    // True while the user drags the thumb.
    bool IsDragging() const;
    // kFixedLength: the thumb's size across the channel, in pixels.
    void SetThumbLength(int length);
    int GetThumbLength() const { return thumbLength_; }
    // The thumb and the channel it runs in, client coordinates.
    HostRect GetThumbRect() const;
    HostRect GetChannelRect() const;

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
    // Before the slider paints: true when the handler painted all of it (Qt then paints
    // nothing).
    virtual bool OnCustomDraw(HostCanvas& canvas);
    // After the slider has painted (marks over it).
    virtual void OnPostPaint(HostCanvas& canvas);
    // Each scroll of the slider, after its parent's OnHScroll or OnVScroll.
    virtual void OnReflectedScroll(HostScrollCode code, int pos);

  private:
    void Scrolled(HostScrollCode code, int pos);

    uint32_t sliderStyle_;
    int thumbLength_ = 0;  // 0: the look's own
};

class HostProgressCtrl : public HostWindow {
  public:
    void SetRange(int min, int max);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
    void SetStep(int step);
    // Advances by the step, wrapping to the minimum past the maximum.
    void StepIt();

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;

  private:
    int step_ = 10;
};

class HostSpinCtrl : public HostWindow {
  public:
    // Buddy flags, with their conventional values.
    static constexpr uint32_t kSetBuddyInt = 0x0002;  // the buddy shows the position
    static constexpr uint32_t kAlignRight = 0x0004;   // the arrows stand at the buddy's right
    static constexpr uint32_t kArrowKeys = 0x0020;    // Up and Down in the buddy step
    static constexpr uint32_t kNoThousands = 0x0080;  // the buddy's number without separators

    void SetRange(int min, int max);
    void GetRange(int* min, int* max) const;
    void SetPos(int pos);
    int GetPos() const;
    // With a buddy, the position its text gives (kept when valid); `error` true when there is
    // no buddy or its text is no number within the range (the kept position is returned).
    int GetPos(bool* error);
    // One press of an arrow: the parent hears the position change (and may refuse it), then,
    // unless refused, the new position as a thumb-position scroll of this control. A buddy that
    // shows the position is read first and shows the new one.
    void Step(int delta);
    // The edit that goes with the arrows (null: none), kept by handle.
    void SetBuddy(HostEdit* buddy, uint32_t flags);
    HostEdit* GetBuddy() const;

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;

  private:
    void ShowInBuddy();

    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
    HostWindowHandle buddy_;
    uint32_t buddyFlags_ = 0;
};

class HostSizeGrip : public HostWindow {
  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
};

// The control a dialog template's kind stands for (a plain window for kinds that have no
// control here yet, which the program replaces by BindControl).
std::unique_ptr<HostWindow> HostMakeTemplateControl(const HostDialogControl& control);
