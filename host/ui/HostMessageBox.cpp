/*
 * Lays out a message box from font metrics as an in-memory dialog template, runs it modally and
 * hands back the id of the pressed button. HostMessageBox splits the style into a button set and
 * an icon, measures the text, places the controls and passes the same button list to
 * MessageBoxDialog. The dialog fills in the icon, sets the focus and decides from that list which
 * commands may end it, so the controls shown and the answers accepted agree.
 */
#include "host/ui/HostMessageBox.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <vector>

#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostFontQt.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostQt.h"
#include "host/ui/HostUiLog.h"
#include "host/ui/HostWindowTypes.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

// Ties the icon control that HostMessageBox adds to the lookup in OnInitDialog; it must differ
// from the button ids and from kTextId.
constexpr uint32_t kIconId = 0x14;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kTextWidthLimit = 420;

// The text points at a string literal, so copies of the list stay valid for as long as the program
// runs.
struct ButtonSpec {
    uint32_t id;
    const char16_t* text;
};

// The order is the order on screen from left to right, and the first entry takes the focus. An
// unknown set falls back to OK, so the list is never empty; the calls to front() rely on that.
std::vector<ButtonSpec> ButtonsOf(uint32_t set) {
    switch (set) {
        case HostMessageBoxStyle::kOkCancel:
            return {{HostDialogId::kOk, u"OK"}, {HostDialogId::kCancel, u"Cancel"}};
        case HostMessageBoxStyle::kAbortRetryIgnore:
            return {{HostDialogId::kAbort, u"&Abort"},
                    {HostDialogId::kRetry, u"&Retry"},
                    {HostDialogId::kIgnore, u"&Ignore"}};
        case HostMessageBoxStyle::kYesNoCancel:
            return {{HostDialogId::kYes, u"&Yes"},
                    {HostDialogId::kNo, u"&No"},
                    {HostDialogId::kCancel, u"Cancel"}};
        case HostMessageBoxStyle::kYesNo:
            return {{HostDialogId::kYes, u"&Yes"}, {HostDialogId::kNo, u"&No"}};
        case HostMessageBoxStyle::kRetryCancel:
            return {{HostDialogId::kRetry, u"&Retry"}, {HostDialogId::kCancel, u"Cancel"}};
        default:
            return {{HostDialogId::kOk, u"OK"}};
    }
}

class MessageBoxDialog final : public HostDialog {
  public:
    MessageBoxDialog(const HostDialogTemplate& t, uint32_t style, std::vector<ButtonSpec> buttons)
        : HostDialog(t), style_(style), buttons_(std::move(buttons)) {}

  protected:
    bool OnInitDialog() override {
        const uint32_t icon = style_ & 0xF0;
        // The template has this control only when the style names an icon; otherwise the cast
        // gives null and nothing is set. A nonzero icon value that is not listed, such as 0x50,
        // shows the information icon.
        if (auto* picture = dynamic_cast<HostStatic*>(GetDlgItem(kIconId))) {
            picture->SetIcon(HostIcon::Standard(
                icon == HostMessageBoxStyle::kIconError      ? HostStandardIcon::Error
                : icon == HostMessageBoxStyle::kIconWarning  ? HostStandardIcon::Warning
                : icon == HostMessageBoxStyle::kIconQuestion ? HostStandardIcon::Question
                                                             : HostStandardIcon::Information));
        }
        // A lone OK gives a size of 1 and Yes/No/Cancel has a Cancel, so both can be closed;
        // Yes/No and Abort/Retry/Ignore cannot, as no button would match the answer.
        EnableClose(Has(HostDialogId::kCancel) || buttons_.size() == 1);
        GetDlgItem(buttons_.front().id)->SetFocus();
        return false;
    }

    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) override {
        if (code != HostNotify::kClicked) {
            return;
        }
        if (id == HostDialogId::kCancel && !Has(HostDialogId::kCancel)) {
            // Esc and the close button: OK when it is the only button, else nothing.
            if (buttons_.size() == 1) {
                EndDialog(buttons_.front().id);
            }
            return;
        }
        // Ends only with the id of a button in the list, so a click reported by another control,
        // such as the text, leaves the box open.
        if (Has(id)) {
            EndDialog(id);
        }
    }

  private:
    bool Has(uint32_t id) const {
        return std::any_of(buttons_.begin(), buttons_.end(),
                           [id](const ButtonSpec& b) { return b.id == id; });
    }
    uint32_t style_;
    std::vector<ButtonSpec> buttons_;
};

}  // namespace

int HostMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t style,
                   HostWindow* owner) {
    HostApplication* app = HostApplication::Instance();
    if (app == nullptr) {
        // With no application no dialog can run, so the text goes to the log instead of being
        // lost.
        HostUiLog::Write("a message box without the application: " +
                         HostToQString(text).toStdString());
        return 0;
    }
    // The low four bits choose the buttons and the next four the icon: 0x31 is OK and Cancel with
    // the warning icon. Higher bits are ignored here.
    const std::vector<ButtonSpec> buttons = ButtonsOf(style & 0xF);
    const bool icon = (style & 0xF0) != 0;

    // The text wraps at a fixed width; the box grows around it and the row of buttons.
    const QFontMetrics metrics(HostToQFont(HostFonts::Stock(HostStockFont::Gui)));
    // The height of 100000 only leaves room for wrapping; the rectangle that comes back is the
    // space the text takes. A single word longer than the limit can make it wider than 420, and
    // the box then grows with it.
    const QRect textBox = metrics.boundingRect(QRect(0, 0, kTextWidthLimit, 100000),
                                               Qt::TextWordWrap, HostToQString(text));
    // The text starts at 12 without an icon and at 12 + 32 + 12 = 56 with one.
    const int textLeft = kMargin + (icon ? kIconSize + kMargin : 0);
    // An empty text still gets a control one pixel wide and one line high.
    const int textWidth = std::max(textBox.width(), 1);
    const int textHeight = std::max(textBox.height(), metrics.height());
    const int contentBottom = kMargin + std::max(textHeight, icon ? kIconSize : 0);
    // Each button takes 75 + 6, less the gap after the last: one button gives 75, two give 156,
    // three give 237.
    const int rowWidth =
        static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    // The wider of text and buttons decides: a text 100 wide without an icon needs 124, but three
    // buttons need 237 + 24 = 261.
    const int width = std::max(textLeft + textWidth + kMargin, rowWidth + 2 * kMargin);
    const int buttonTop = contentBottom + kMargin;
    const int height = buttonTop + kButtonHeight + kMargin;

    HostDialogTemplate t;
    t.id = HostMessageBoxStyle::kTemplateId;
    t.size = {width, height};
    t.style = {"caption", "sysmenu"};
    t.font = "gui";
    t.caption = caption.empty() ? app->Resources().String(128) : std::u16string(caption);
    if (icon) {
        t.controls.push_back({kIconId,
                              "icon",
                              {kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize},
                              {},
                              false,
                              false});
    }
    // A text lower than the icon is centred beside it: 16 high starts at 12 + (32 - 16) / 2 = 20.
    // A taller one starts at the margin.
    const int textTop =
        icon && textHeight < kIconSize ? kMargin + (kIconSize - textHeight) / 2 : kMargin;
    t.controls.push_back({HostMessageBoxStyle::kTextId,
                          "static-noprefix",  // the message shows "&" as it is
                          {textLeft, textTop, textLeft + textWidth, textTop + textHeight},
                          std::u16string(text),
                          false,
                          false});
    int x = (width - rowWidth) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The last flag is set for the first button only, the same one OnInitDialog focuses.
        t.controls.push_back({buttons[i].id,
                              "button",
                              {x, buttonTop, x + kButtonWidth, buttonTop + kButtonHeight},
                              buttons[i].text,
                              true,
                              i == 0});
        x += kButtonWidth + kButtonGap;
    }
    MessageBoxDialog dialog(t, style, buttons);
    const intptr_t result = dialog.DoModal(owner);
    // A negative result is no button id and becomes 0, the same answer as when nothing could be
    // shown.
    return result < 0 ? 0 : static_cast<int>(result);
}

void HostMessageBeep() {
    QApplication::beep();
}
