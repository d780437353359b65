/*
 * Keeps a popup whose size always follows from its text. SetText shortens and joins the lines,
 * measures them and resizes the window; ShowAt then only moves that finished size to the cursor.
 * Font and colours are cached by UpdateMetrics at creation and after a setting change, and OnPaint
 * draws from that cache.
 */
#include "app/GroupInfoPanel.h"

#include <algorithm>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/qtdraw/HostTextLayout.h"

GroupInfoPanel::~GroupInfoPanel() {
    Destroy();
}

bool GroupInfoPanel::CreatePanel(HostWindow* owner) {
    return CreatePopup(owner, {0, 0, 0, 0});
}

int GroupInfoPanel::OnCreate() {
    if (HostPopupWindow::OnCreate() == -1) {
        return -1;
    }
    UpdateMetrics();
    return 0;
}

void GroupInfoPanel::UpdateMetrics() {
    font_ = HostFonts::Stock(HostStockFont::Status);
    textColor_ = HostSysColors::Get(HostSysColor::InfoText);
    backColor_ = HostSysColors::Get(HostSysColor::InfoBackground);
}

void GroupInfoPanel::OnSettingChange() {
    HostPopupWindow::OnSettingChange();
    UpdateMetrics();
    // No erase is asked for, since OnPaint fills the whole client.
    Invalidate(nullptr, false);
}

void GroupInfoPanel::SetText(std::u16string_view text) {
    if (text.empty()) {
        text_.clear();
        HidePopup();
        return;
    }
    // text_ holds the shortened lines, so this quick test matches only when nothing was cut; the
    // comparison after the loop catches the rest.
    if (text == text_) {
        return;
    }
    const HostFont font = font_;
    const HostTextLayout layout([font](std::u16string_view s) { return font.TextWidth(s); });
    std::u16string joined;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further line break find gives npos, which min turns into the text's end; start
        // then passes the size and the loop stops.
        const size_t end = std::min(text.find(u'\n', start), text.size());
        // Empty lines are dropped: "a\n\nb" becomes "a\nb".
        if (end > start) {
            if (!joined.empty()) {
                joined += u'\n';
            }
            joined += layout.PathEllipsis(text.substr(start, end - start), kMaxLineWidth);
        }
        start = end + 1;
    }
    if (joined == text_) {
        return;
    }
    const XpPoint size = font_.TextExtent(joined, 0, HostTextFlags::kNoPrefix);
    text_ = std::move(joined);
    const HostRect r = GetWindowRect();
    const int width = size.x + 2 * kPadding;
    // A text of 100 by 30 gives a box of 108 by 38.
    Move({r.right - width, r.top, r.right, r.top + size.y + 2 * kPadding});
}

void GroupInfoPanel::ShowAt(int right, int top) {
    const HostRect r = GetWindowRect();
    ShowPopup();
    Move({right - r.Width(), top, right, top + r.Height()});
}

bool GroupInfoPanel::OnEraseBackground(HostCanvas&) {
    return true;
}

void GroupInfoPanel::OnPaint(HostCanvas& canvas) {
    const HostRect c = GetClientRect();
    const XpRect client(c.left, c.top, c.right, c.bottom);
    canvas.FillRect(client, backColor_);
    canvas.FrameRect(client, textColor_);
    const HostFont before = canvas.Font();
    const XpColorRef color = canvas.TextColor();
    canvas.SelectFont(font_);
    canvas.SetTextColor(textColor_);
    canvas.SetBackMode(HostBackMode::Transparent);
    XpRect inside = client;
    inside.Inflate(-kPadding, -kPadding);
    (void)canvas.DrawText(text_, inside, HostTextFlags::kNoPrefix);
    // The canvas gets back the font and text colour it came with.
    canvas.SelectFont(before);
    canvas.SetTextColor(color);
}
