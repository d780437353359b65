/*
 * Shows the columns of the browser view's detail list and keeps them in step with the
 * configuration. Two lists describe them: `columns_` is the model that gets stored, while
 * `itemColumns_` records what the control's items were built from, so its index is an item index.
 * Changes to the column set go into `columns_` first and then through RebuildItems, which replaces
 * the items and the second list. The sort is not held here: it is written to the configuration
 * first, and the marks are then drawn from what is stored there. The destructor stores the model a
 * last time.
 */
#include "app/BrowserViewHeader.h"

#include <algorithm>
#include <string>

#include "app/BrowserView.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbContentsPropertyHelper.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/XfStringsManager.h"
#include "host/qtdraw/HostFont.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostCursor.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

// Looked up afresh on each call and null without an application, so callers test it before reading
// or writing.
FfConfiguration* Configuration() {
    FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetConfiguration() : nullptr;
}

std::vector<FfColumn> ConfiguredColumns() {
    std::vector<FfColumn> columns;
    if (const FfConfiguration* config = Configuration()) {
        config->GetColumns(&columns);
    } else {
        // The defaults stand in only when there is no configuration to ask.
        columns = FfConfiguration::DefaultColumns();
    }
    return columns;
}

}  // namespace

const std::array<BrowserViewHeader::Toggle, BrowserViewHeader::kToggleCount>&
BrowserViewHeader::ColumnProperties() {
    // The order matters. Entry 0 must stay the thumbnail column, because OnToggleColumn starts its
    // search at 1, and the position of a newly shown column is worked out from the entries before
    // it. The `shown` values are only placeholders; each header copies the table and sets its own
    // flags.
    static const std::array<Toggle, kToggleCount> kTable = {{
        {kCmdColumnThumbnail, kThumbnailColumn, false},
        {kCmdColumnFileName, 0x10001, false},
        {kCmdColumnFileType, 0x10002, false},
        {kCmdColumnDateTaken, 0x9003, false},
        {kCmdColumnModified, 0x10003, false},
        {kCmdColumnFileSize, 0x10008, false},
        {kCmdColumnMaker, 0x010F, false},
        {kCmdColumnModel, 0x0110, false},
        {kCmdColumnImageSize, 0x30002, false},
        {kCmdColumnFocalLength, 0x920A, false},
        {kCmdColumnShutterSpeed, 0x9201, false},
        {kCmdColumnFNumber, 0x829D, false},
        {kCmdColumnIsoSpeed, 0x8827, false},
        {kCmdColumnFlash, 0x30003, false},
    }};
    return kTable;
}

BrowserViewHeader::BrowserViewHeader()
    : HostHeaderCtrl(kButtons | kDragDrop | kFullDrag),
      columns_(ConfiguredColumns()),
      toggles_(ColumnProperties()) {
    // The copied table has every flag false, so the flags must be derived from `columns_` before
    // the menu or a toggle uses them.
    UpdateShownFlags();
}

BrowserViewHeader::~BrowserViewHeader() {
    // Stores the model as it stands; an order dragged in the control gets into it only through
    // SaveColumns.
    if (FfConfiguration* config = Configuration()) {
        config->SetColumns(columns_);
    }
    // Destroyed here, while the overrides of this class still apply; from the base destructor
    // virtual calls would no longer reach them.
    Destroy();
}

bool BrowserViewHeader::CreateHeader(HostWindow* parent) {
    HostCreateParams params;
    params.parent = parent;
    params.style = HostStyle::kChild;
    params.controlId = kControlId;
    if (!Create(params)) {
        return false;
    }
    // RebuildItems does nothing without a window, so the items can only be filled once Create has
    // succeeded.
    RebuildItems();
    return true;
}

// Has to run whenever `columns_` is replaced as a whole; OnToggleColumn keeps the single flag it
// changes up to date itself.
void BrowserViewHeader::UpdateShownFlags() {
    for (Toggle& toggle : toggles_) {
        toggle.shown = std::any_of(columns_.begin(), columns_.end(), [&](const FfColumn& c) {
            return c.propertyId == toggle.property;
        });
    }
}

uint32_t BrowserViewHeader::SortFormat(bool ascending) const {
    // The mark is always the header's own arrow, which Qt's header draws in the current style;
    // no image list of sort images (bitmaps 206 and 207) is made for styles without one.
    return ascending ? kSortUp : kSortDown;
}

void BrowserViewHeader::RebuildItems() {
    // Without a window `itemColumns_` stays as it was too, since it may only describe items that
    // exist.
    if (!IsCreated()) {
        return;
    }
    DeleteAllItems();
    const FfSortPair sort = GetViewSort();
    for (const FfColumn& column : columns_) {
        HostHeaderItem item;
        item.text = std::u16string(GetColumnTitle(column.propertyId).GetView());
        item.width = column.width;
        // The property id travels with the item, so a handler that is given an item index can find
        // the property even after `columns_` was reordered.
        item.data = column.propertyId;
        item.format =
            kFormatLeft | (column.propertyId == sort.key ? SortFormat(sort.ascending) : 0);
        (void)InsertItem(GetItemCount(), item);
    }
    // Items were appended in the order of `columns_`, so entry i of this copy describes item i
    // until the next rebuild.
    itemColumns_ = columns_;
}

void BrowserViewHeader::ReloadColumns() {
    columns_ = ConfiguredColumns();
    RebuildItems();
    UpdateShownFlags();
}

void BrowserViewHeader::SaveColumns() {
    // With no window or no items there is nothing to read back, and the model is stored unchanged
    // rather than emptied.
    const int count = IsCreated() ? GetItemCount() : 0;
    if (count > 0) {
        // `order[i]` is the index of the item displayed at position i. With items A, B, C and the
        // order {0, 2, 1}, `columns_` becomes A, C, B. The item indexes do not change by this, so
        // `itemColumns_` is left alone and the two lists may differ in order from here on.
        const std::vector<int> order = GetOrderArray();
        columns_.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const HostRect r = GetItemRect(order[i]);
            columns_[i] = {static_cast<int32_t>(GetItemData(order[i])), r.right - r.left};
        }
    }
    if (FfConfiguration* config = Configuration()) {
        config->SetColumns(columns_);
    }
}

XpStringT BrowserViewHeader::GetColumnTitle(int32_t property) {
    if (property == kThumbnailColumn) {
        return {};
    }
    if (const auto found = titles_.find(property); found != titles_.end()) {
        return found->second;
    }
    const XpStringT title = LookUpTitle(property);
    // An empty result is not cached, so a title that could not be found is looked up again on the
    // next call.
    if (!title.IsEmpty()) {
        titles_[property] = title;
    }
    return title;
}

XpStringT BrowserViewHeader::LookUpTitle(int32_t property) {
    XpStringT title;
    if (FfApplication* app = FfGetApplication()) {
        if (const XpSharedPtr<XfStringsManager> strings = app->GetMainStrings()) {
            XpStringT key;
            // The id is written in decimal: property 0x10001 gives the key "FileBrowser/65537".
            key.Format(u"%s/%d", u"FileBrowser", property);
            title = strings->GetString(key);
        }
    }
    return title;
}

FfSortPair BrowserViewHeader::GetViewSort() const {
    const FfConfiguration* config = Configuration();
    return config != nullptr ? config->GetViewSort() : FfSortPair{};
}

void BrowserViewHeader::SetSort(const FfSortPair& sort) {
    if (FfConfiguration* config = Configuration()) {
        config->SetViewSort(sort);
    }
    // Comes after the store, because the mark is placed from the configured key and direction.
    RefreshSortMark();
}

// Takes only the two sort bits out of each format, so the alignment stays.
void BrowserViewHeader::ClearSortMarks() {
    for (int i = 0; i < GetItemCount(); ++i) {
        (void)SetItemFormat(i, GetItemFormat(i) & ~(kSortUp | kSortDown));
    }
}

void BrowserViewHeader::SetSortMark(int item) {
    HostHeaderItem header;
    if (!GetItem(item, &header)) {
        return;
    }
    // The direction is read from the configuration, so a new sort must be stored before this is
    // called. Both sort bits are cleared first, otherwise an item could carry the two arrows at
    // once.
    header.format = (header.format & ~(kSortUp | kSortDown)) | SortFormat(GetViewSort().ascending);
    header.text = std::u16string(GetColumnTitle(static_cast<int32_t>(header.data)).GetView());
    (void)SetItem(item, header);
}

void BrowserViewHeader::RefreshSortMark() {
    ClearSortMarks();
    const int32_t key = GetViewSort().key;
    // Searches `itemColumns_` and not `columns_`, because the position found is used as an item
    // index. When the sort key's column is not shown, no item gets a mark.
    for (size_t i = 0; i < itemColumns_.size(); ++i) {
        if (itemColumns_[i].propertyId == key) {
            SetSortMark(static_cast<int>(i));
            break;
        }
    }
}

bool BrowserViewHeader::OnItemClick(int item) {
    const HostWaitCursor wait;
    if (item < 0 || item >= GetItemCount()) {
        return false;
    }
    const auto property = static_cast<int32_t>(GetItemData(item));
    if (property == kThumbnailColumn) {
        return false;
    }
    FfSortPair sort = GetViewSort();
    // With 0x10001 ascending, a click on that column gives 0x10001 descending; a click on 0x9003
    // after that gives 0x9003, still descending.
    if (sort.key == property) {
        sort.ascending = !sort.ascending;
    }
    sort.key = property;
    if (FfConfiguration* config = Configuration()) {
        config->SetViewSort(sort);
    }
    // The old mark may sit on another item, so all are cleared before the clicked one is marked.
    ClearSortMarks();
    SetSortMark(item);
    return true;
}

// `widest` already includes the margin, `titleWidth` does not. A widest text of 0 and a title of
// 50 give 58; 120 and 50 give 120; 0 and 0 give the margin of 8.
int BrowserViewHeader::FittedWidth(int widest, int titleWidth) {
    // A column whose texts are all empty keeps its title readable and its divider in reach.
    return std::max({widest, titleWidth + kFitMargin, kMinimumColumnWidth});
}

bool BrowserViewHeader::AutoFitColumn(int item, BbUIView& view) {
    const HostWaitCursor wait;
    if (item < 0 || item >= GetItemCount()) {
        return false;
    }
    const auto property = static_cast<int32_t>(GetItemData(item));
    const auto column = std::find_if(columns_.begin(), columns_.end(),
                                     [&](const FfColumn& c) { return c.propertyId == property; });
    if (property == kThumbnailColumn || column == columns_.end()) {
        return false;
    }
    BbContentsVector contents;
    (void)view.GetContentsList(contents, 0, false, nullptr);
    // Without a text manager nothing is measured, `widest` stays 0 and the title alone decides the
    // width.
    FfApplication* app = FfGetApplication();
    BbTextManager* text = app != nullptr ? app->GetTextManager() : nullptr;
    int widest = 0;
    if (text != nullptr && property == kBbPropertyFileName) {
        // File names through one buffer: no string is made for a name measured before.
        std::u16string name;
        for (const XpSharedPtr<BbContents>& c : contents) {
            if (c) {
                c->GetFileNameInto(&name);
                if (!name.empty()) {
                    widest =
                        std::max(widest, text->GetTextSizeOf(name, kFitTextSize).x + kFitMargin);
                }
            }
        }
    } else if (text != nullptr) {
        for (const XpSharedPtr<BbContents>& c : contents) {
            const XpStringT value = BbContentsPropertyHelper::GetPropertyText(c, property);
            // An empty value adds nothing, not even the margin, so `widest` stays 0 when all are
            // empty.
            if (!value.IsEmpty()) {
                widest = std::max(widest, text->GetTextSize(value, kFitTextSize).x + kFitMargin);
            }
        }
    }
    const XpStringT title = GetColumnTitle(property);
    const int titleWidth =
        title.IsEmpty() ? 0 : HostFonts::Stock(HostStockFont::Gui).TextWidth(title.GetView());
    const int width = FittedWidth(widest, titleWidth);
    // Written before SaveColumns, which resizes and refills `columns_` and may leave this iterator
    // invalid.
    column->width = width;
    (void)SetItemWidth(item, width);
    SaveColumns();
    return true;
}

void BrowserViewHeader::SetColumnWidth(int32_t property, int width) {
    // The index must come from `itemColumns_`, whose order is that of the items.
    for (size_t i = 0; i < itemColumns_.size(); ++i) {
        if (itemColumns_[i].propertyId == property) {
            itemColumns_[i].width = width;
            (void)SetItemWidth(static_cast<int>(i), width);
            return;
        }
    }
}

void BrowserViewHeader::NoteItemWidth(int item, int width) {
    if (item < 0 || item >= GetItemCount()) {
        return;
    }
    const auto property = static_cast<int32_t>(GetItemData(item));
    // Both lists are searched by property, as the same column can stand at different positions in
    // them.
    for (std::vector<FfColumn>* list : {&columns_, &itemColumns_}) {
        for (FfColumn& column : *list) {
            if (column.propertyId == property) {
                column.width = width;
            }
        }
    }
}

void BrowserViewHeader::OnToggleColumn(uint32_t id) {
    for (size_t i = 1; i < toggles_.size(); ++i) {
        Toggle& toggle = toggles_[i];
        if (toggle.command != id) {
            continue;
        }
        toggle.shown = !toggle.shown;
        if (!toggle.shown) {
            std::erase_if(columns_,
                          [&](const FfColumn& c) { return c.propertyId == toggle.property; });
        } else {
            // Position 1 follows the thumbnail column, and each shown toggle earlier in the table
            // moves it one further. With thumbnail, file name and file size shown, adding the date
            // taken (entry 3) counts the file name but not the file type, so p is 2 and the column
            // lands before the file size.
            size_t p = 1;
            for (size_t j = 1; j < i; ++j) {
                p += toggles_[j].shown ? 1 : 0;
            }
            const FfColumn added{toggle.property, kShownColumnWidth};
            // The count may reach or pass the end of the list, where inserting at an offset would
            // be out of range.
            if (p >= columns_.size()) {
                columns_.push_back(added);
            } else {
                columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(p), added);
            }
        }
        RebuildItems();
        if (HostWindow* parent = GetParent()) {
            (void)HostMessageQueue::Instance().Post(parent->Handle(),
                                                    BrowserView::kMsgHeaderColumnsChanged);
        }
        return;
    }
}

void BrowserViewHeader::Reposition(int scrollX) {
    if (!shown_ || GetParent() == nullptr) {
        return;
    }
    const HostRect client = GetParent()->GetClientRect();
    // Wide enough for the client area even when scrolled: with a client width of 800, columns of
    // 1000 and a scroll of 150, the header runs from -150 to 850.
    const int width = std::max({client.right - client.left, GetTotalWidth(), minimumWidth_});
    Move({client.left - scrollX, client.top, client.left - scrollX + width,
          client.top + GetPreferredHeight()});
    // The HostShow overload of the base; `shown_` is already true here.
    Show(HostShow::Show);
    Invalidate(nullptr, false);
}

void BrowserViewHeader::SetMinimumWidth(int width, int height) {
    minimumWidth_ = width;
    minimumHeight_ = height;
}

int BrowserViewHeader::GetHeight() const {
    if (!shown_) {
        return 0;
    }
    const HostRect r = GetWindowRect();
    const int height = r.bottom - r.top;
    // A header that has not been placed yet has a window height of 0, so the preferred height is
    // given instead.
    return height != 0 ? height : GetPreferredHeight();
}

int BrowserViewHeader::GetTotalWidth() const {
    if (!shown_) {
        return 0;
    }
    int total = 0;
    for (const FfColumn& c : columns_) {
        total += c.width;
    }
    return total;
}

void BrowserViewHeader::Show(bool show) {
    // Reposition shows the window again unless this flag is false, so hiding the window alone
    // would not last.
    shown_ = show;
    Show(show ? HostShow::Show : HostShow::Hide);
}

void BrowserViewHeader::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    // The base class sees every button first, and only a right click goes on to the menu.
    HostHeaderCtrl::OnMouseUp(button, mouse);
    if (button != HostMouseButton::Right) {
        return;
    }
    HostApplication* app = HostApplication::Instance();
    HostMenu menu;
    if (app == nullptr || !app->Resources().LoadMenu(kMenuViewHeader, menu) ||
        menu.SubMenuAt(0) == nullptr) {
        return;
    }
    HostWindow* owner = app->MainWindow() != nullptr ? app->MainWindow() : GetTopLevel();
    (void)menu.SubMenuAt(0)->Track(HostTrack::kRightButton, ClientToScreen(mouse.point), nullptr,
                                   owner->Handle());
}

// One entry covers the whole range of 32 ids, more than there are toggles; the handlers look the
// id up in `toggles_` and leave an id without an entry alone.
const HostCommandMap<BrowserViewHeader> BrowserViewHeader::kCommands = {
    {kFirstColumnCommand, kLastColumnCommand, nullptr, &BrowserViewHeader::OnColumnCommand,
     &BrowserViewHeader::OnUpdateColumnCommand},
};

const HostCommandMapBase* BrowserViewHeader::Commands() const {
    return &kCommands;
}

void BrowserViewHeader::OnColumnCommand(uint32_t id) {
    OnToggleColumn(id);
}

void BrowserViewHeader::OnUpdateColumnCommand(HostCommandUi& ui) {
    // The thumbnail column can't be switched off, so its entry is shown checked and disabled
    // whatever its flag says.
    if (ui.Id() == kCmdColumnThumbnail) {
        ui.Enable(false);
        ui.SetCheck(1);
        return;
    }
    for (const Toggle& toggle : toggles_) {
        if (toggle.command == ui.Id()) {
            ui.SetCheck(toggle.shown ? 1 : 0);
            return;
        }
    }
}
