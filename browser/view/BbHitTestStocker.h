// The store of hit areas that the views' drawing leaves behind for the mouse: per drawing client
// (an owner id, the style type of the drawing arranger) and kind, the records registered in the
// last drawing pass, and per owner and kind the one record the view marks as hovered or pressed.
// The application object owns the one instance. Safe from any thread: drawing registers areas,
// the views and the main window hit-test and mark them; each map has its own lock, held for the
// whole of an operation, and no operation holds both. Records are shared, so a record found stays
// valid after the areas are cleared.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "browser/view/BbHitTestData.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpSharedPtr.h"

class BbHitTestStocker {
  public:
    BbHitTestStocker();
    virtual ~BbHitTestStocker();
    BbHitTestStocker(const BbHitTestStocker&) = delete;
    BbHitTestStocker& operator=(const BbHitTestStocker&) = delete;

    // Starts a drawing pass of the owner: its areas are removed; returns the owner.
    int32_t ReserveOwner(int32_t owner);
    // Removes the owner's areas; nothing for owner 0.
    void ClearOwner(int32_t owner);
    // Appends the record to the owner's areas of that kind.
    void AddArea(int32_t owner, int32_t kind, const XpSharedPtr<BbHitTestData>& record);
    // The first record of that owner and kind, in registration order, whose rectangle contains
    // the point; empty when none.
    XpSharedPtr<BbHitTestData> HitTest(int32_t owner, int32_t kind, const XpPoint& point) const;
    // The kinds of the owner in increasing order, those in the mask only: the first record that
    // contains the point, with its kind written to `kind` (0 and empty when none).
    XpSharedPtr<BbHitTestData> HitTestAny(int32_t owner, int32_t kindMask, const XpPoint& point,
                                          int32_t* kind) const;

    // The marked record of the owner and kind, replacing the earlier one.
    void SetItem(int32_t owner, int32_t kind, const XpSharedPtr<BbHitTestData>& record);
    XpSharedPtr<BbHitTestData> GetItem(int32_t owner, int32_t kind) const;
    // Removes the marked records of the owner's kinds in the mask; true when one was removed.
    [[nodiscard]] bool RemoveItems(int32_t owner, int32_t kindMask);

  private:
    using Areas = std::map<int32_t, std::map<int32_t, std::vector<XpSharedPtr<BbHitTestData>>>>;
    using Items = std::map<int32_t, std::map<int32_t, XpSharedPtr<BbHitTestData>>>;

    Areas areas_;
    mutable XpCriticalSection areasLock_;
    Items items_;
    mutable XpCriticalSection itemsLock_;
};
