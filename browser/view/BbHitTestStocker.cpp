/*
 * Keeps two independent tables by owner and kind: areas_ holds lists that drawing fills and hit
 * tests search, items_ holds single records that callers set and take back. A drawing pass calls
 * ReserveOwner first and then AddArea for each record, so hit tests see only what was added since.
 * Both hit tests share FirstContaining, which relies on the caller holding areasLock_.
 */
#include "browser/view/BbHitTestStocker.h"

#include "platform/XpSingleLock.h"

namespace {

XpSharedPtr<BbHitTestData> FirstContaining(const std::vector<XpSharedPtr<BbHitTestData>>& records,
                                           const XpPoint& point) {
    for (const XpSharedPtr<BbHitTestData>& record : records) {
        // AddArea stores records unchecked, so an empty pointer is passed over here instead of
        // being dereferenced.
        if (record && record->rect.Contains(point)) {
            return record;
        }
    }
    return XpSharedPtr<BbHitTestData>();
}

}  // namespace

BbHitTestStocker::BbHitTestStocker() = default;

BbHitTestStocker::~BbHitTestStocker() {
    {
        XpSingleLock lock(&areasLock_);
        areas_.clear();
    }
    XpSingleLock lock(&itemsLock_);
    items_.clear();
}

int32_t BbHitTestStocker::ReserveOwner(int32_t owner) {
    ClearOwner(owner);
    return owner;
}

void BbHitTestStocker::ClearOwner(int32_t owner) {
    if (owner == 0) {
        return;
    }
    XpSingleLock lock(&areasLock_);
    areas_.erase(owner);
}

void BbHitTestStocker::AddArea(int32_t owner, int32_t kind,
                               const XpSharedPtr<BbHitTestData>& record) {
    XpSingleLock lock(&areasLock_);
    // The first record of an owner or kind creates its map entry. Appending keeps registration
    // order, which decides the hit where rectangles overlap.
    areas_[owner][kind].push_back(record);
}

XpSharedPtr<BbHitTestData> BbHitTestStocker::HitTest(int32_t owner, int32_t kind,
                                                     const XpPoint& point) const {
    XpSingleLock lock(&areasLock_);
    const auto byOwner = areas_.find(owner);
    if (byOwner == areas_.end()) {
        return XpSharedPtr<BbHitTestData>();
    }
    const auto byKind = byOwner->second.find(kind);
    if (byKind == byOwner->second.end()) {
        return XpSharedPtr<BbHitTestData>();
    }
    return FirstContaining(byKind->second, point);
}

XpSharedPtr<BbHitTestData> BbHitTestStocker::HitTestAny(int32_t owner, int32_t kindMask,
                                                        const XpPoint& point, int32_t* kind) const {
    // Cleared before the lookup, so both ways of finding nothing leave 0 in the caller's variable.
    if (kind != nullptr) {
        *kind = 0;
    }
    XpSingleLock lock(&areasLock_);
    const auto byOwner = areas_.find(owner);
    if (byOwner == areas_.end()) {
        return XpSharedPtr<BbHitTestData>();
    }
    // The map yields kinds in ascending order, so the lower kind wins an overlap: mask 6 skips
    // kind 1, then tries kind 2 before kind 4.
    for (const auto& [k, records] : byOwner->second) {
        if ((k & kindMask) == 0) {
            continue;
        }
        XpSharedPtr<BbHitTestData> hit = FirstContaining(records, point);
        if (hit) {
            if (kind != nullptr) {
                *kind = k;
            }
            return hit;
        }
    }
    return XpSharedPtr<BbHitTestData>();
}

void BbHitTestStocker::SetItem(int32_t owner, int32_t kind,
                               const XpSharedPtr<BbHitTestData>& record) {
    XpSingleLock lock(&itemsLock_);
    items_[owner][kind] = record;
}

XpSharedPtr<BbHitTestData> BbHitTestStocker::GetItem(int32_t owner, int32_t kind) const {
    XpSingleLock lock(&itemsLock_);
    const auto byOwner = items_.find(owner);
    if (byOwner == items_.end()) {
        return XpSharedPtr<BbHitTestData>();
    }
    const auto byKind = byOwner->second.find(kind);
    return byKind == byOwner->second.end() ? XpSharedPtr<BbHitTestData>() : byKind->second;
}

bool BbHitTestStocker::RemoveItems(int32_t owner, int32_t kindMask) {
    XpSingleLock lock(&itemsLock_);
    const auto byOwner = items_.find(owner);
    if (byOwner == items_.end()) {
        return false;
    }
    bool removed = false;
    for (auto it = byOwner->second.begin(); it != byOwner->second.end();) {
        // Entries go by kind alone, so one holding an empty record counts as removed too. erase
        // returns the next position, which is why only the other branch advances the iterator.
        if ((it->first & kindMask) != 0) {
            it = byOwner->second.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}
