// The list box over Qt's list widget: rows of text, each with item data, one selected at a time.
// Owner-drawn boxes paint their rows themselves (OnDrawItem with HostListBoxDrawItem), all of
// one height (kOwnerDrawFixed: OnMeasureItem asked once, for row 0) or each of its own
// (kOwnerDrawVariable: asked for each row as it is added). With kNotify the parent hears
// kSelChange when the user selects another row and kListDoubleClick on a double click; the
// program's changes tell nothing. Rows of one height show whole: the box's height is cut to a
// whole number of rows, unless kNoIntegralHeight. Owner-drawn boxes keep the rows' texts only
// with kHasStrings (without it a row has its item data and an empty text); the others always do.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/ui/HostWindow.h"

class HostCanvas;

// A row to paint: its place, the HostOwnerDraw state bits (kSelected, kFocus, kDisabled).
struct HostListBoxDrawItem {
    int index = -1;
    HostRect rect;  // client coordinates
    uint32_t state = 0;
    intptr_t data = 0;
    std::u16string text;
};

class HostListBox : public HostWindow {
  public:
    // List box styles, with their conventional values.
    static constexpr uint32_t kNotify = 0x0001;
    static constexpr uint32_t kOwnerDrawFixed = 0x0010;
    static constexpr uint32_t kOwnerDrawVariable = 0x0020;
    static constexpr uint32_t kHasStrings = 0x0040;
    static constexpr uint32_t kNoIntegralHeight = 0x0100;

    explicit HostListBox(uint32_t listStyle = kNotify | kHasStrings);
    ~HostListBox() override;

    // The new row's index.
    int AddString(std::u16string_view text);
    // At `index` (-1: at the end); the row's index, -1 outside.
    int InsertString(int index, std::u16string_view text);
    // The rows left, -1 outside.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    // -1 clears the selection; no notification. False outside.
    bool SetCurSel(int index);
    int GetCurSel() const;
    bool SetItemData(int index, intptr_t data);
    intptr_t GetItemData(int index) const;
    using HostWindow::GetText;
    std::u16string GetText(int index) const;
    // Owner-drawn boxes: the height of every row (fixed) or of the row (variable).
    bool SetItemHeight(int index, int height);
    int GetItemHeight(int index) const;
    // The row's rectangle in client coordinates; empty outside.
    HostRect GetItemRect(int index) const;
    // The nearest row to a client point; `outside` true when the point is on no row.
    int ItemFromPoint(HostPoint point, bool* outside = nullptr) const;
    // Scrolls the row to the top.
    bool SetTopIndex(int index);
    int GetTopIndex() const;

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;
    uint32_t WantedKeys() const override;
    // Without kNoIntegralHeight, the height cut to whole rows.
    void OnWindowPosChanging(HostWindowPos& pos) override;
    // Owner-drawn boxes: the row's height (it comes in with the box's default).
    virtual void OnMeasureItem(int index, int& height);
    // Owner-drawn boxes: paints the row.
    virtual void OnDrawItem(HostCanvas& canvas, const HostListBoxDrawItem& item);

  private:
    bool HasStrings() const;

    struct Impl;
    friend struct Impl;

    uint32_t listStyle_;
    std::unique_ptr<Impl> impl_;
};
