// The back and forward list of one browser (BbBrowseHistory) and its entries
// (BbBrowseHistoryItem: a location with the ids of the contents selected there). A browser's
// history is used on the UI thread and by its view while the view holds its lock.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbContentsVector;

class BbBrowseHistoryItem {
  public:
    // Keeps the location and the content ids of the selection, in selection order.
    BbBrowseHistoryItem(const XpStringT& location, const BbContentsVector& selected);
    virtual ~BbBrowseHistoryItem();

    const XpStringT& GetLocation() const { return location_; }
    const std::vector<int32_t>& GetSelectedIds() const { return selectedIds_; }

  private:
    XpStringT location_;
    std::vector<int32_t> selectedIds_;
};

class BbBrowseHistory {
  public:
    BbBrowseHistory();
    virtual ~BbBrowseHistory();

    bool CanGoBack() const;
    void MoveBack();
    bool CanGoForward() const;
    void MoveForward();
    // The entry before (after) the current position; empty when there is none or it is empty.
    XpSharedPtr<BbBrowseHistoryItem> GetBackItem() const;
    XpSharedPtr<BbBrowseHistoryItem> GetForwardItem() const;
    // With `newEntry` the entries from the current position on are dropped, the item is appended
    // and becomes the back entry of the new current position; without it the item replaces the
    // entry at the current position (the list grows with empty entries up to it).
    void AddItem(const XpSharedPtr<BbBrowseHistoryItem>& item, bool newEntry);

    int32_t GetCurrent() const { return current_; }
    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    // The entry at that position; empty outside the list.
    XpSharedPtr<BbBrowseHistoryItem> GetItem(int32_t index) const;
    void SetCurrentForTesting(int32_t current) { current_ = current; }

  private:
    std::vector<XpSharedPtr<BbBrowseHistoryItem>> items_;
    int32_t current_ = 0;
};
