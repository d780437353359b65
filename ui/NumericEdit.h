// An integer field: a value within [minimum, maximum] (0 and 100 at first), at most a number of
// digits (4 at first; one more with a leading "-"), a "-" only where the minimum allows it and
// only at the start, and an optional buddy kept in step both ways (a spin control that shows the
// value, or a LinkSliderCtrl). Typed, pasted, cut, cleared and deleted text passes the character
// filter (a refused change is dropped silently; a paste is taken whole or not at all). The
// stored value follows every change, clamped, while the text is corrected only when the field
// is left (an empty field then takes the default value). The input method stays off. UI thread
// only.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/ui/HostControls.h"

class HostSpinCtrl;
class LinkSliderCtrl;

class NumericEdit : public HostEdit {
  public:
    static constexpr int kDefaultMaxDigits = 4;

    NumericEdit() = default;
    ~NumericEdit() override;
    NumericEdit(const NumericEdit&) = delete;
    NumericEdit& operator=(const NumericEdit&) = delete;

    // A visible child edit with the text at the right, reached by Tab.
    bool Create(const HostRect& rect, HostWindow* parent, uint32_t id);
    // The same in the rectangle of the dialog item `itemId`, which is destroyed.
    bool CreateInPlaceOf(uint32_t itemId, HostWindow* parent, uint32_t newId);

    // With a spin buddy the buddy takes the value (and shows it); otherwise the slider buddy
    // moves to it and the value, clamped, is shown.
    void SetValue(int value);
    int GetValue() const;
    void SetMinimum(int minimum);
    void SetMaximum(int maximum);
    void SetRange(int minimum, int maximum);
    int GetMinimum() const { return minimum_; }
    int GetMaximum() const { return maximum_; }
    void SetMaxDigits(int digits) { maxDigits_ = digits; }
    void SetDefaultValue(int value) { defaultValue_ = value; }

    // The buddies (not owned); each takes the range again.
    void AttachSpinButton(HostSpinCtrl* spin);
    void AttachSlider(LinkSliderCtrl* slider);
    void AttachSliderById(uint32_t id);

    // The filter: whether `ch` may replace the selection [start, end) of `text`.
    static bool AcceptsChar(char16_t ch, std::u16string_view text, int start, int end,
                            int maxDigits, int minimum);

  protected:
    int OnCreate() override;
    bool OnTextChanging(const HostEditChange& change) override;
    void OnTextChanged() override;
    // Taken here: the parent does not hear the focus notices.
    void OnSetFocus() override;
    void OnKillFocus() override;

  private:
    int Clamp(int value) const;
    int TextValue() const;
    void ShowValue(int value);
    void ApplyRange();
    HostSpinCtrl* Spin() const;
    LinkSliderCtrl* Slider() const;

    int value_ = 0;
    int minimum_ = 0;
    int maximum_ = 100;
    int defaultValue_ = 0;
    int maxDigits_ = kDefaultMaxDigits;
    HostWindowHandle spin_;
    HostWindowHandle slider_;
};
