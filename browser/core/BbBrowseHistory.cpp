/*
 * Keeps a list of locations with the content ids selected at each, and a cursor, current_, for
 * going back and forward. The cursor may stand one past the last item: adding a new entry leaves
 * it there, and an add that is not new fills that slot. Stepping back without filling it leaves
 * nothing to go forward to. The getters only look at a neighbour; moving is a separate call.
 */
#include "browser/core/BbBrowseHistory.h"

#include "browser/core/BbContents.h"

BbBrowseHistoryItem::BbBrowseHistoryItem(const XpStringT& location,
                                         const BbContentsVector& selected)
    : location_(location) {
    selectedIds_.reserve(selected.size());
    for (const XpSharedPtr<BbContents>& contents : selected) {
        if (contents) {
            selectedIds_.push_back(contents->GetContentId());
        }
    }
}

BbBrowseHistoryItem::~BbBrowseHistoryItem() = default;

BbBrowseHistory::BbBrowseHistory() = default;

BbBrowseHistory::~BbBrowseHistory() = default;

bool BbBrowseHistory::CanGoBack() const {
    return current_ > 0;
}

void BbBrowseHistory::MoveBack() {
    if (CanGoBack()) {
        --current_;
    }
}

bool BbBrowseHistory::CanGoForward() const {
    return current_ < GetCount() - 1;
}

void BbBrowseHistory::MoveForward() {
    if (CanGoForward()) {
        ++current_;
    }
}

XpSharedPtr<BbBrowseHistoryItem> BbBrowseHistory::GetBackItem() const {
    return current_ >= 1 ? GetItem(current_ - 1) : XpSharedPtr<BbBrowseHistoryItem>();
}

XpSharedPtr<BbBrowseHistoryItem> BbBrowseHistory::GetForwardItem() const {
    return CanGoForward() ? GetItem(current_ + 1) : XpSharedPtr<BbBrowseHistoryItem>();
}

void BbBrowseHistory::AddItem(const XpSharedPtr<BbBrowseHistoryItem>& item, bool newEntry) {
    if (newEntry) {
        // With A, B, C stored and current_ at 1, a new X cuts the list to A and leaves A, X with
        // current_ at 2: B is replaced and C dropped.
        if (current_ < GetCount()) {
            items_.resize(static_cast<size_t>(current_));
        }
        items_.push_back(item);
        current_ = GetCount();
        return;
    }
    if (current_ >= GetCount()) {
        items_.resize(static_cast<size_t>(current_) + 1);
    }
    items_[static_cast<size_t>(current_)] = item;
}

XpSharedPtr<BbBrowseHistoryItem> BbBrowseHistory::GetItem(int32_t index) const {
    if (index < 0 || index >= GetCount()) {
        return XpSharedPtr<BbBrowseHistoryItem>();
    }
    return items_[static_cast<size_t>(index)];
}
