// The column header of the browser view's detail list: the column model (which of the fourteen
// properties are shown, in which order, how wide) read from and written to the configuration,
// the titles ("FileBrowser/<property id>" of the main string table; none for the thumbnail
// column), the sort mark of the configured sort key (the control's own arrow), sorting by a
// click on a title, fitting a column to its widest text on a divider double click, and showing
// and hiding columns through the context menu 233 (commands 33045-33076). After a column was
// shown or hidden it posts BrowserView::kMsgHeaderColumnsChanged to its parent, which saves the
// columns and lays out again. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "framework/FfConfiguration.h"
#include "host/ui/HostHeaderCtrl.h"
#include "host/ui/HostResourceIds.h"
#include "platform/XpStringT.h"

class BbUIView;

class BrowserViewHeader : public HostHeaderCtrl {
  public:
    static constexpr uint32_t kControlId = 1;
    static constexpr int32_t kThumbnailColumn = 0x30001;
    static constexpr int kShownColumnWidth = 140;
    // A fit measures at this text size and adds the margin.
    static constexpr int32_t kFitTextSize = 12;
    static constexpr int kFitMargin = 8;
    static constexpr int kMinimumColumnWidth = 3;
    // The commands of the context menu's range.
    static constexpr uint32_t kFirstColumnCommand = kCmdColumnThumbnail;
    static constexpr uint32_t kLastColumnCommand = kCmdColumnThumbnail + 31;
    static constexpr int kToggleCount = 14;

    struct Toggle {
        uint32_t command = 0;
        int32_t property = 0;
        bool shown = false;
    };
    // The fourteen column properties in their fixed order, with the command of each.
    static const std::array<Toggle, kToggleCount>& ColumnProperties();

    BrowserViewHeader();
    ~BrowserViewHeader() override;
    BrowserViewHeader(const BrowserViewHeader&) = delete;
    BrowserViewHeader& operator=(const BrowserViewHeader&) = delete;

    // The control as the child `kControlId` of `parent`, hidden and empty-sized, with an item
    // per column.
    bool CreateHeader(HostWindow* parent);
    // The items again from the columns, the sort key's item marked.
    void RebuildItems();
    // The columns from the configuration, then RebuildItems.
    void ReloadColumns();
    // The columns in the control's display order with the items' widths, into the
    // configuration.
    void SaveColumns();
    std::vector<FfColumn> GetColumns() const { return columns_; }
    // The empty text for the thumbnail column; else the string table's title (empty when none).
    XpStringT GetColumnTitle(int32_t property);
    // The string table's title of a property ("FileBrowser/<id>"), the thumbnail column's too.
    static XpStringT LookUpTitle(int32_t property);

    FfSortPair GetViewSort() const;
    // Stores the sort in the configuration and moves the mark to it.
    void SetSort(const FfSortPair& sort);
    void ClearSortMarks();
    void SetSortMark(int item);
    void RefreshSortMark();

    // A click on the title of `item`: the same key flips the order, another becomes the key in
    // the order in force; the thumbnail column does nothing. True when the sort was stored.
    bool OnItemClick(int item);
    // Fits the column of `item` to the widest text of its property over the view's contents
    // (at least its title plus the margin, never below kMinimumColumnWidth) and saves. False
    // for the thumbnail column and a property that is not shown.
    bool AutoFitColumn(int item, BbUIView& view);
    // The width of the property's item; nothing when it has none.
    void SetColumnWidth(int32_t property, int width);
    // The control's item `item` took `width` (a divider drag): the column model follows.
    void NoteItemWidth(int item, int width);
    // Shows or hides the column of a toggle command; the thumbnail column's and ids outside the
    // toggles do nothing.
    void OnToggleColumn(uint32_t id);

    // Places the header at the top of the parent's client area, moved left by `scrollX`.
    void Reposition(int scrollX);
    void SetMinimumWidth(int width, int height);
    int GetHeight() const;
    int GetTotalWidth() const;
    using HostWindow::Show;
    void Show(bool show);
    bool IsShown() const { return shown_; }
    const std::vector<FfColumn>& ItemColumns() const { return itemColumns_; }
    // The width a fit gives when the widest text measures `widest` (0: all empty).
    static int FittedWidth(int widest, int titleWidth);

  protected:
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    const HostCommandMapBase* Commands() const override;

  private:
    static const HostCommandMap<BrowserViewHeader> kCommands;

    void UpdateShownFlags();
    uint32_t SortFormat(bool ascending) const;
    void OnColumnCommand(uint32_t id);
    void OnUpdateColumnCommand(HostCommandUi& ui);

    std::vector<FfColumn> columns_;
    std::vector<FfColumn> itemColumns_;
    std::map<int32_t, XpStringT> titles_;
    std::array<Toggle, kToggleCount> toggles_;
    int minimumWidth_ = 0;
    int minimumHeight_ = 0;
    bool shown_ = false;
};
