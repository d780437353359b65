// One value of the viewer's slider tools: a slider, a numeric edit and a spin button of a tool's
// template, bound together so that each follows the others. The edit is the master: its change
// notification is the one event a tool acts on. The slider has a tick every 100 units and the
// edit takes at most 3 digits. UI thread only.
#pragma once

#include <cstdint>

class HostDialog;
class HostSpinCtrl;
class LinkSliderCtrl;
class NumericEdit;

class ContentsEditValueControls {
  public:
    // Replaces the template's slider and edit by the program's classes; call before the dialog
    // is built.
    ContentsEditValueControls(HostDialog& dialog, uint32_t sliderId, uint32_t editId,
                              uint32_t spinId);

    // Once the controls exist: links them and gives them the range (the caller then sets the
    // value).
    void Init(int minimum, int maximum);
    int GetValue() const;
    // The edit, the slider and the spin button take the value (clamped into the range).
    void SetValue(int value);

    uint32_t EditId() const { return editId_; }
    NumericEdit* Edit() const { return edit_; }
    LinkSliderCtrl* Slider() const { return slider_; }
    HostSpinCtrl* Spin() const;

  private:
    static constexpr int kTickFrequency = 100;
    static constexpr int kMaxDigits = 3;

    HostDialog& dialog_;
    uint32_t spinId_;
    uint32_t editId_;
    LinkSliderCtrl* slider_;
    NumericEdit* edit_;
};

// Raises a tool's updating counter for its own value changes: their change notifications are
// ignored meanwhile.
class ContentsEditUpdatingScope {
  public:
    explicit ContentsEditUpdatingScope(int& counter) : counter_(counter) { ++counter_; }
    ~ContentsEditUpdatingScope() { --counter_; }
    ContentsEditUpdatingScope(const ContentsEditUpdatingScope&) = delete;
    ContentsEditUpdatingScope& operator=(const ContentsEditUpdatingScope&) = delete;

  private:
    int& counter_;
};
