/*
 * Draws each row itself: OnDrawItem picks the colours, fills the row and prints the text where
 * TextRect puts it. Measuring and drawing share kTextFlags, so both break the lines alike.
 */
#include "ui/ListBoxEx.h"

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"

namespace {

constexpr uint32_t kTextFlags = HostTextFlags::kWordBreak;

}  // namespace

ListBoxEx::ListBoxEx() : HostListBox(kNotify | kHasStrings | kOwnerDrawFixed) {}

void ListBoxEx::OnMeasureItem(int, int& height) {
    height = kItemHeight;
}

XpRect ListBoxEx::TextRect(HostCanvas& canvas, const HostRect& row,
                           std::u16string_view text) const {
    const XpRect box{row.left + 3, row.top, row.right - 1, row.bottom};
    const XpRect measured = canvas.DrawText(text, box, kTextFlags | HostTextFlags::kCalcRect).rect;
    const int height = measured.bottom - measured.top;
    // Text 26 high in a row of 36 starts 5 below the row's top; text 40 high starts 2 above it.
    const int top = row.top + (row.Height() - height) / 2;
    return {box.left, top, box.right, top + height};
}

void ListBoxEx::OnDrawItem(HostCanvas& canvas, const HostListBoxDrawItem& item) {
    HostSysColor text = HostSysColor::WindowText;
    HostSysColor ground = HostSysColor::Window;
    // Tested before the selection, so a selected row in a disabled box is grey on the window
    // colour.
    if ((item.state & HostOwnerDraw::kDisabled) != 0) {
        text = HostSysColor::GrayText;
    } else if ((item.state & HostOwnerDraw::kSelected) != 0) {
        text = HostSysColor::HighlightText;
        ground = HostSysColor::Highlight;
    }
    const XpRect row{item.rect.left, item.rect.top, item.rect.right, item.rect.bottom};
    canvas.FillRect(row, ground);
    // Keeps the text from painting its own background over the row's fill.
    canvas.SetBackMode(HostBackMode::Transparent);
    canvas.SetTextColor(HostSysColors::Get(text));
    canvas.DrawText(item.text, TextRect(canvas, item.rect, item.text), kTextFlags);
    if ((item.state & HostOwnerDraw::kFocus) != 0) {
        canvas.DrawFocusRect(row);
    }
}
