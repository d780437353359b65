/*
 * Asks a question described by a notification and returns the pressed button as a single bit.
 * DoModal either answers at once from the stored check flag or opens the dialog, where
 * OnInitDialog lays out text, check box and buttons from the template's rectangles and the
 * measured texts. OnCommand turns a click into an answer bit, and Finish stores it if the box is
 * ticked and ends the dialog. SetNotification has to come before DoModal, since the layout and
 * Finish use the notification without testing it.
 */
#include "ui/DlgMessage.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "framework/XfStringsManager.h"
#include "host/qtdraw/HostFont.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostMessageBox.h"
#include "host/uicore/HostResourceLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

// Ties a control of the template to the style bit that both offers the button and is returned as
// its answer.
struct ButtonSlot {
    uint32_t id;
    int32_t bit;
};

// The answer buttons in their display order, left to right.
constexpr ButtonSlot kDisplayOrder[] = {
    {HostDialogId::kOk, kXfButtonOk},         {HostDialogId::kYes, kXfButtonYes},
    {DlgMessage::kIdExtra1, kXfButtonExtra1}, {HostDialogId::kNo, kXfButtonNo},
    {DlgMessage::kIdExtra2, kXfButtonExtra2}, {HostDialogId::kAbort, kXfButtonExtra3},
    {HostDialogId::kCancel, kXfButtonCancel},
};

// The order in which a silenced question picks its answer when the stored value names no
// button it offers.
constexpr int32_t kReplayOrder[] = {kXfButtonOk, kXfButtonYes,    kXfButtonExtra1,
                                    kXfButtonNo, kXfButtonExtra2, kXfButtonExtra3};

constexpr int32_t kMinTextHeight = 24;
constexpr int32_t kCheckBoxMargin = 20;  // box and gap before the caption
constexpr int32_t kCheckRightMargin = 24;
constexpr int32_t kButtonGap = 4;
constexpr int32_t kRowMargin = 32;

// The extent of a text as drawing measures it (no prefixes): its widest line and the height of
// its lines.
HostSize MeasureLines(std::u16string_view text, const HostFont& font) {
    // The width limit is the largest integer, so only line breaks already in the text split it.
    const HostTextLayout layout([&font](std::u16string_view s) { return font.TextWidth(s); });
    const std::vector<HostTextLine> lines =
        layout.Lines(text, std::numeric_limits<int32_t>::max(), HostTextFlags::kNoPrefix);
    int32_t width = 0;
    for (const HostTextLine& line : lines) {
        width = std::max(width, line.width);
    }
    // An empty text still counts as one line, so the height is never zero.
    const int32_t count = std::max<int32_t>(1, static_cast<int32_t>(lines.size()));
    return {width, count * font.Metrics().height};
}

const HostDialogControl* ControlOf(const HostDialogTemplate& t, uint32_t id) {
    for (const HostDialogControl& c : t.controls) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

HostRect Offset(HostRect r, int32_t dx, int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace

DlgMessage::DlgMessage(HostWindow* parent) : HostDialog(kTemplateId), parent_(parent) {}

void DlgMessage::SetNotification(XpSharedPtr<XfNotificationWithPrompt> notification) {
    XP_DCHECK(HostUiWait::IsUiThread());
    notification_ = std::move(notification);
}

int32_t DlgMessage::Buttons() const {
    // Without a notification the question counts as a plain OK box.
    return notification_ ? notification_->GetStyle() & kXfButtonMask : kXfButtonOk;
}

int32_t DlgMessage::DoModal() {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (!notification_) {
        return kXfButtonCancel;
    }
    if (notification_->IsCheckFlagSet()) {
        // The button pressed when the box was ticked, while the question still offers it; a
        // plain "set" (1) and a button it no longer has take the first button it offers.
        const int32_t buttons = Buttons();
        const uint32_t stored = notification_->GetCheckFlagValue();
        // Only a value with exactly one bit set can name a button; zero and combined bits go on to
        // the fixed order below.
        if (std::has_single_bit(stored) && (static_cast<int32_t>(stored) & buttons) != 0) {
            return static_cast<int32_t>(stored);
        }
        for (int32_t bit : kReplayOrder) {
            if ((buttons & bit) != 0) {
                return bit;
            }
        }
        // Reached when Cancel is the only button offered, or none is, as the order above leaves
        // Cancel out.
        return kXfButtonCancel;
    }
    return static_cast<int32_t>(HostDialog::DoModal(parent_));
}

bool DlgMessage::OnInitDialog() {
    const HostDialogTemplate* t = Template();
    if (t == nullptr) {
        return true;
    }
    if (parent_ == nullptr) {
        const HostIcon icon = HostIcon::FromResource(128);
        SetIcons(icon, icon);
    }
    const HostFont font = HostFonts::Stock(HostStockFont::Gui);
    const HostTextMeasure measure = [&font](std::u16string_view s) { return font.TextWidth(s); };

    // W and H are the client size, B the rectangle of the first button and K that of the check
    // box. They start at the template's values and are shifted step by step; the window itself
    // gets its size only at the end.
    int32_t W = t->size.cx;
    int32_t H = t->size.cy;
    const HostDialogControl* okControl = ControlOf(*t, HostDialogId::kOk);
    const HostDialogControl* checkControl = ControlOf(*t, kIdCheck);
    const HostDialogControl* messageControl = ControlOf(*t, kIdMessage);
    HostRect B = okControl != nullptr ? okControl->rect : HostRect{};
    HostRect K = checkControl != nullptr ? checkControl->rect : HostRect{};
    const HostRect M = messageControl != nullptr ? messageControl->rect : HostRect{};

    // The message, wrapped when too wide, at least the narrowest width.
    XpStringT message = notification_->GetMessage();
    HostSize extent = MeasureLines(message.GetView(), font);
    if (extent.cx > kMaxTextWidth) {
        message = WrapText(message, kMaxTextWidth, measure);
        // Measured again, because wrapping changes both the widest line and the number of lines.
        extent = MeasureLines(message.GetView(), font);
    } else if (extent.cx < kMinTextWidth) {
        extent.cx = kMinTextWidth;
    }
    if (HostWindow* text = GetDlgItem(kIdMessage)) {
        text->Move({M.left, M.top, M.left + extent.cx, M.top + extent.cy});
        text->SetText(message.GetView());
    }
    W += extent.cx - M.Width();
    // d is the height the text leaves unused. With a template height of 40, a text 16 high counts
    // as 24, so d is 16 and everything below moves up by 16; a text 48 high gives -8 and moves it
    // down by 8.
    const int32_t d = M.Height() - std::max(extent.cy, kMinTextHeight);
    H -= d;
    B = Offset(B, 0, -d);
    K = Offset(K, 0, -d);

    // The do-not-show-again box, sized to its caption, or gone.
    auto* check = dynamic_cast<HostButton*>(GetDlgItem(kIdCheck));
    const XpStringT& checkText = notification_->GetCheckText();
    if (!checkText.IsEmpty()) {
        const int32_t c = MeasureLines(checkText.GetView(), font).cx;
        if (check != nullptr) {
            check->SetText(checkText.GetView());
            check->Move({K.left, K.top, K.left + c + kCheckBoxMargin, K.bottom});
        }
        // A caption longer than the message widens the dialog too.
        W = std::max(W, K.left + c + kCheckRightMargin);
    } else {
        if (check != nullptr) {
            check->Show(HostShow::Hide);
        }
        // Without a caption the buttons move up into the space of the hidden box, and the dialog
        // loses the same height.
        B = Offset(B, 0, -K.Height());
        H -= K.Height();
    }

    // The buttons in one row, centred; absent ones hidden.
    const int32_t style = notification_->GetStyle();
    const int32_t buttons = style & kXfButtonMask;
    const int32_t n = std::popcount(static_cast<uint32_t>(buttons));
    const int32_t bw = B.Width();
    // Three buttons 75 wide give 3 * 79 - 4 = 233, as the last one has no gap after it. The dialog
    // must then be at least 265 wide, which puts the first button at x = 16.
    const int32_t row = n * (bw + kButtonGap) - kButtonGap;
    if (row + kRowMargin > W) {
        W = row + kRowMargin;
    }
    // Computed only after the text, the check box and the row have had their say in W; a later
    // change of W would leave the row off centre.
    int32_t x = (W - row) / 2;
    for (const ButtonSlot& slot : kDisplayOrder) {
        HostWindow* button = GetDlgItem(slot.id);
        if (button == nullptr) {
            continue;
        }
        if ((buttons & slot.bit) != 0) {
            button->Move({x, B.top, x + bw, B.top + B.Height()});
            x += bw + kButtonGap;
        } else {
            button->Show(HostShow::Hide);
        }
    }

    // The default: the n-th present button in display order.
    int32_t counter = std::max(1, (style >> 24) & 0xF);
    HostWindow* focused = nullptr;
    for (const ButtonSlot& slot : kDisplayOrder) {
        if ((buttons & slot.bit) == 0) {
            continue;
        }
        if (--counter == 0) {
            focused = GetDlgItem(slot.id);
            if (focused != nullptr) {
                SetDefaultId(slot.id);
                GotoControl(*focused);
            }
            break;
        }
    }
    // Matches OnCommand, which has an answer for closing only when Cancel is offered or OK is the
    // sole button. Otherwise the user has to press one of the buttons.
    if ((buttons & kXfButtonCancel) == 0 && buttons != kXfButtonOk) {
        EnableClose(false);
    }

    // The kind's icon and sound.
    const int32_t icon = style & kXfIconMask;
    // Any kind other than error and warning, including none, shows the information icon.
    const HostStandardIcon which = icon == kXfIconError     ? HostStandardIcon::Error
                                   : icon == kXfIconWarning ? HostStandardIcon::Warning
                                                            : HostStandardIcon::Information;
    if (auto* iconStatic = dynamic_cast<HostStatic*>(GetDlgItem(kIdIcon))) {
        if (const HostDialogControl* c = ControlOf(*t, kIdIcon)) {
            // Keeps the template's top left corner but forces the control to 32 x 32 pixels.
            iconStatic->Move({c->rect.left, c->rect.top, c->rect.left + 32, c->rect.top + 32});
        }
        iconStatic->SetIcon(HostIcon::Standard(which));
    }

    SetText(XfGetString(u"Strings/ApplicationName").GetView());
    // The size is set before centring, so that the dialog is centred with its final extent.
    SetClientSize(W, H);
    CenterOver(parent_);
    HostMessageBeep();
    // False tells the caller that the focus has already been set here.
    return focused == nullptr;
}

void DlgMessage::OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) {
    if (code != HostNotify::kClicked) {
        return;
    }
    const int32_t buttons = Buttons();
    if (id == HostDialogId::kCancel) {
        // The Cancel button, Esc and the close item.
        if ((buttons & kXfButtonCancel) != 0) {
            Finish(kXfButtonCancel);
        } else if (buttons == kXfButtonOk) {
            Finish(kXfButtonOk);
        }
        return;
    }
    for (const ButtonSlot& slot : kDisplayOrder) {
        // The bit is tested as well as the id, so a command for a button the question does not
        // offer never ends the dialog.
        if (slot.id == id && (buttons & slot.bit) != 0) {
            Finish(slot.bit);
            return;
        }
    }
}

// Every answer leaves through here, so a ticked box stores whichever button was pressed, Cancel
// included. DoModal reads that value at the next showing.
void DlgMessage::Finish(int32_t answer) {
    auto* check = dynamic_cast<HostButton*>(GetDlgItem(kIdCheck));
    if (check != nullptr && check->GetCheck() != 0) {
        // The pressed button is what later showings answer with.
        notification_->SetCheckFlagValue(static_cast<uint32_t>(answer));
    }
    EndDialog(answer);
}

XpStringT DlgMessage::WrapText(const XpStringT& text, int32_t maxWidth,
                               const HostTextMeasure& measure) {
    const std::u16string_view all = text.GetView();
    std::u16string out;
    size_t start = 0;
    while (true) {
        // Each existing line is wrapped on its own, so the breaks and empty lines of the message
        // survive. For the last line end is npos, and substr then stops at the end of the text.
        const size_t end = all.find(u'\n', start);
        out += WrapLine(all.substr(start, end - start), maxWidth, measure).GetView();
        if (end == std::u16string_view::npos) {
            break;
        }
        out += u'\n';
        start = end + 1;
    }
    return XpStringT(std::u16string_view(out));
}

// Breaks off one line and calls itself for the rest, until what remains fits into maxWidth. Widths
// are those of whole prefixes, measured from the start of the remaining text.
XpStringT DlgMessage::WrapLine(std::u16string_view text, int32_t maxWidth,
                               const HostTextMeasure& measure) {
    auto width = [&](size_t n) { return n == 0 ? 0 : measure(text.substr(0, n)); };
    const size_t length = text.size();
    if (width(length) <= maxWidth) {
        return XpStringT(text);
    }
    size_t cut = 0;
    for (size_t n = 0; n < length; ++n) {
        if (width(n) > maxWidth) {
            cut = n;
            break;
        }
    }
    const int32_t half = maxWidth / 2;
    size_t candidate = 0;
    // Looks for the last space or slash whose preceding text is wider than half the limit but
    // narrower than the limit, so a break does not leave a very short line. With a limit of 100
    // and characters 10 wide, a space at index 3 (30) is passed over and one at index 7 (70) gives
    // a cut at 8. The separator stays at the end of the upper line.
    for (size_t p = 0; p < length; ++p) {
        if (text[p] != u' ' && text[p] != u'/') {
            continue;
        }
        const int32_t w = width(p);
        if (w > half && w < maxWidth) {
            candidate = p + 1;
        }
    }
    // A break at a separator takes precedence over one in the middle of a word.
    if (candidate != 0) {
        cut = candidate;
    }
    // Beyond this point both parts hold at least one character, so each recursive call gets a
    // shorter text and the recursion ends.
    if (cut == 0 || cut >= length) {
        return XpStringT(text);
    }
    std::u16string out(text.substr(0, cut));
    out += u'\n';
    out += WrapLine(text.substr(cut), maxWidth, measure).GetView();
    return XpStringT(std::u16string_view(out));
}
