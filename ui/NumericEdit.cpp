#include "ui/NumericEdit.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/XpStringT.h"
#include "ui/LinkSliderCtrl.h"

namespace {

bool IsDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

// The integer at the start of the text, as the wide atoi reads it: spaces, a sign, digits.
int LeadingInteger(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = std::min<long long>(value * 10 + (text[i] - u'0'), INT_MAX + 1LL);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::u16string Decimal(int value) {
    XpStringT text;
    text.Format(u"%d", value);
    return std::u16string(text.GetView());
}

}  // namespace

NumericEdit::~NumericEdit() {
    Destroy();
}

bool NumericEdit::Create(const HostRect& rect, HostWindow* parent, uint32_t id) {
    HostCreateParams params;
    params.parent = parent;
    params.rect = rect;
    params.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
    params.controlId = id;
    return HostEdit::Create(params);
}

bool NumericEdit::CreateInPlaceOf(uint32_t itemId, HostWindow* parent, uint32_t newId) {
    HostWindow* item = parent != nullptr ? parent->GetDlgItem(itemId) : nullptr;
    if (item == nullptr) {
        return false;
    }
    const HostRect screen = item->GetWindowRect();
    const HostPoint topLeft = parent->ScreenToClient({screen.left, screen.top});
    const HostRect rect{topLeft.x, topLeft.y, topLeft.x + screen.Width(),
                        topLeft.y + screen.Height()};
    item->Destroy();
    return Create(rect, parent, newId);
}

int NumericEdit::OnCreate() {
    if (HostEdit::OnCreate() == -1) {
        return -1;
    }
    SetRightAligned(true);
    return 0;
}

HostSpinCtrl* NumericEdit::Spin() const {
    return dynamic_cast<HostSpinCtrl*>(HostWindow::FromHandle(spin_));
}

LinkSliderCtrl* NumericEdit::Slider() const {
    return dynamic_cast<LinkSliderCtrl*>(HostWindow::FromHandle(slider_));
}

int NumericEdit::Clamp(int value) const {
    // The maximum first, then the minimum.
    return std::max(std::min(value, maximum_), minimum_);
}

int NumericEdit::TextValue() const {
    return LeadingInteger(GetText());
}

void NumericEdit::ShowValue(int value) {
    SetText(Decimal(value));
}

void NumericEdit::SetValue(int value) {
    if (HostSpinCtrl* spin = Spin()) {
        spin->SetPos(value);
        return;
    }
    if (LinkSliderCtrl* slider = Slider()) {
        slider->SetPos(value);
    }
    value_ = Clamp(value);
    ShowValue(value_);
}

int NumericEdit::GetValue() const {
    if (HostSpinCtrl* spin = Spin()) {
        // The buddy's text gives the position, as the arrows read it; a text outside the range
        // gives the value it was clamped to.
        bool error = false;
        const int position = spin->GetPos(&error);
        return error ? value_ : position;
    }
    if (const LinkSliderCtrl* slider = Slider()) {
        return slider->GetPos();
    }
    return value_;
}

void NumericEdit::SetMinimum(int minimum) {
    minimum_ = minimum;
    if (LinkSliderCtrl* slider = Slider()) {
        slider->SetRange(minimum, slider->GetRangeMax());
    }
    if (HostSpinCtrl* spin = Spin()) {
        int low = 0;
        int high = 0;
        spin->GetRange(&low, &high);
        spin->SetRange(minimum, high);
    }
}

void NumericEdit::SetMaximum(int maximum) {
    maximum_ = maximum;
    if (LinkSliderCtrl* slider = Slider()) {
        slider->SetRange(slider->GetRangeMin(), maximum);
    }
    if (HostSpinCtrl* spin = Spin()) {
        int low = 0;
        int high = 0;
        spin->GetRange(&low, &high);
        spin->SetRange(low, maximum);
    }
}

void NumericEdit::SetRange(int minimum, int maximum) {
    SetMinimum(minimum);
    SetMaximum(maximum);
}

void NumericEdit::ApplyRange() {
    SetRange(minimum_, maximum_);
}

void NumericEdit::AttachSpinButton(HostSpinCtrl* spin) {
    if (spin == nullptr) {
        return;
    }
    spin_ = spin->Handle();
    spin->SetBuddy(this, HostSpinCtrl::kSetBuddyInt | HostSpinCtrl::kNoThousands);
    ApplyRange();
}

void NumericEdit::AttachSlider(LinkSliderCtrl* slider) {
    if (slider == nullptr) {
        return;
    }
    slider_ = slider->Handle();
    slider->SetLinkedWindow(this);
    ApplyRange();
}

void NumericEdit::AttachSliderById(uint32_t id) {
    HostWindow* parent = GetParent();
    AttachSlider(parent != nullptr ? dynamic_cast<LinkSliderCtrl*>(parent->GetDlgItem(id))
                                   : nullptr);
}

bool NumericEdit::AcceptsChar(char16_t ch, std::u16string_view text, int start, int end,
                              int maxDigits, int minimum) {
    if (ch < u' ' || ch == 0x7F) {
        return true;  // backspace and the other control characters
    }
    const int limit = maxDigits + (!text.empty() && text.front() == u'-' ? 1 : 0);
    const int newLength = static_cast<int>(text.size()) - (end - start) + 1;
    if (limit != 0 && newLength > limit) {
        return false;
    }
    const bool signAfter = text.find(u'-', static_cast<size_t>(end)) != std::u16string_view::npos;
    if (IsDigit(ch)) {
        return !signAfter;  // no digit before the sign
    }
    return ch == u'-' && minimum < 0 && start == 0 && !signAfter;
}

bool NumericEdit::OnTextChanging(const HostEditChange& change) {
    // The text arrives as UTF-16 characters (typed or pasted from the UTF-8 clipboard), which
    // have no lead bytes: there is no double-byte pair to drop, and each character is judged
    // alone.
    if (change.inserted.empty()) {
        return true;  // deleting, cutting and clearing pass as a backspace does
    }
    // The replaced part: between what both texts share at their ends (as the change's
    // insertion is cut out).
    const std::u16string& before = change.before;
    const std::u16string& after = change.after;
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) {
        ++head;
    }
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    const size_t removed = before.size() - head - tail;
    // Each character against the text as it grows, from the caret on.
    std::u16string working = before.substr(0, head) + before.substr(head + removed);
    size_t caret = head;
    for (char16_t ch : change.inserted) {
        const int at = static_cast<int>(caret);
        if (!AcceptsChar(ch, working, at, at, maxDigits_, minimum_)) {
            return false;
        }
        working.insert(caret, 1, ch);
        ++caret;
    }
    return true;
}

void NumericEdit::OnTextChanged() {
    value_ = Clamp(TextValue());
    if (LinkSliderCtrl* slider = Slider()) {
        slider->SetPos(value_);
    }
}

void NumericEdit::OnSetFocus() {
    SetInputMethodEnabled(false);
    if (TextValue() != value_) {
        ShowValue(value_);
    }
    SetSelection(0, -1);
}

void NumericEdit::OnKillFocus() {
    if (GetText().empty()) {
        ShowValue(defaultValue_);
    }
    // The correction's rewrite is the change the parent hears.
    if (TextValue() != value_) {
        const int value = value_;
        ShowValue(value);
        SetValue(value);
    }
}
