// The folder pane's list without a button for every folder: one small entry per folder holding
// contents, its child vector holding the entry's button or nothing (as the grid's rows do), so
// group spans and indexes mean entries. Sorting and grouping order the entries by their folders'
// contents nodes through the folder sorter, the buttons with them; a button is made from its
// entry near the view and gives its selection back to the entry when dropped. Used under the
// owning style's lock or on the view's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/view/BbUIObjectCompositeWithGroups.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

struct BbUIFolderListRow {
    XpSharedPtr<BbContents> contents;
    XpStringT location;
    uint32_t flags = 0;  // the button's flag word
    bool network = false;
    bool selected = false;
};

class BbUIFolderListRows : public BbUIObjectCompositeWithGroups {
  public:
    explicit BbUIFolderListRows(std::unique_ptr<IBbUIObjectSorter> sorter);
    ~BbUIFolderListRows() override;

    // An entry without a button at `index` (past the end, or negative: at the end).
    void AddRow(BbUIFolderListRow row, int32_t index);
    void RemoveRowAt(uint32_t index);
    void RemoveAll() override;
    // Both order the entries and their buttons together.
    void SortChildren(const BbSortSpec* spec) override;
    void GroupChildren(const BbSortSpec* spec, const BbSortSpec* groupSpec) override;

    uint32_t GetRowCount() const { return static_cast<uint32_t>(rows_.size()); }
    const BbUIFolderListRow& GetRow(uint32_t index) const { return rows_[index]; }
    BbUIFolderListRow& GetRowMutable(uint32_t index) { return rows_[index]; }
    // The entry's button, or null while it has none.
    BbUIObject* GetObjectAt(uint32_t index) const { return GetChildVector()[index].get(); }
    // The button's selection while it has one, else the entry's.
    bool IsRowSelected(uint32_t index) const;
    void SetRowSelected(uint32_t index, bool selected);
    // The entry takes the button made from it.
    void SetObject(uint32_t index, const XpSharedPtr<BbUIObject>& object);
    // The button goes; the entry keeps whether it was selected.
    void DropObject(uint32_t index);
    // The entry of the location, without regard to case; -1 when none.
    int64_t IndexOfLocation(const XpStringT& location) const;
    // Entries with a button now.
    int64_t CountObjects() const;

  private:
    void Order(const BbSortSpec* spec, const BbSortSpec* groupSpec);

    std::vector<BbUIFolderListRow> rows_;
};
