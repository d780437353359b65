// The sorter interface of the view engine's composites: it orders the children of a composite
// by a property and splits them into titled groups. The view engine's UI object types are named
// here by declaration only; the sorters (BbUIObjectSorter, BbUIObjectRegisteredFolderSorter) are
// in browser/core/browsers, and the view engine makes them through BbUIObjectSorters. A sorter
// holds no state of a pass; it is used under the lock of the style that owns the composite.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "browser/core/BbContents.h"
#include "platform/XpSharedPtr.h"

class BbUIObject;

// The children of a composite, or the groups made of them (each a BbUIObjectGroup).
using BbUIObjectVector = std::vector<XpSharedPtr<BbUIObject>>;

class IBbUIObjectSorter {
  public:
    virtual ~IBbUIObjectSorter() = default;
    // A new sorter of the same class.
    virtual std::unique_ptr<IBbUIObjectSorter> Clone() const = 0;
    // Replaces `groups` by the groups of `objects` under the group order (key 0: one group of
    // everything) and orders `objects` group after group, by the sort order inside each group.
    virtual void Group(BbUIObjectVector& objects, const BbSortSpec& sortOrder,
                       BbUIObjectVector& groups, const BbSortSpec& groupOrder) = 0;
    // A stable sort of `objects` by the sort order; 0 when the key is one the sorter knows.
    virtual int32_t Sort(BbUIObjectVector& objects, const BbSortSpec& sortOrder) = 0;
    // Sort (without a group order) or Group (with one, `groups` then replaced) over the contents
    // alone, for a list that keeps no object for most of them: `order` becomes the index in
    // `contents` of each entry of the new order. False, and nothing changed, for a sorter that
    // orders objects only.
    virtual bool OrderContents(const std::vector<BbContents*>& contents,
                               const BbSortSpec& sortOrder, const BbSortSpec* groupOrder,
                               BbUIObjectVector& groups, std::vector<int32_t>& order) {
        (void)contents;
        (void)sortOrder;
        (void)groupOrder;
        (void)groups;
        (void)order;
        return false;
    }
};
