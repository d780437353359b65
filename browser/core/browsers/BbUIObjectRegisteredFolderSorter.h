// The sorter of the registered-folder pane: it orders the folder buttons by their title or by
// the folder's update or create date and groups them by the year or month of either date. It
// holds no state: a clone is another instance. The view engine's types are named by declaration
// only. Used under the lock of the style that owns
// the composite.
#pragma once

#include <cstdint>
#include <memory>

#include "browser/core/IBbUIObjectSorter.h"

class BbUIObjectRegisteredFolderSorter : public IBbUIObjectSorter {
  public:
    BbUIObjectRegisteredFolderSorter() = default;
    ~BbUIObjectRegisteredFolderSorter() override;

    std::unique_ptr<IBbUIObjectSorter> Clone() const override;
    // Group keys 0x40008 (year of the update date), 0x40009 (its month), 0x4000A and 0x4000B (the
    // same of the create date; a date that is not valid gives the unknown group): the year or
    // month builder, then the buttons ordered group by group, inside a group by title (sort key
    // 0x10001), update date (0x40008, 0x40009) or create date (0x4000A, 0x4000B), else in their
    // order. Any other group key: Sort, then one group of every button.
    void Group(BbUIObjectVector& objects, const BbSortSpec& sortOrder, BbUIObjectVector& groups,
               const BbSortSpec& groupOrder) override;
    // Keys 0x10001 (title), 0x10003 (update date) and 0x10004 (create date) sort stably and give
    // 0; any other key gives key - 0x10004 and leaves the order.
    int32_t Sort(BbUIObjectVector& objects, const BbSortSpec& sortOrder) override;
    // The same orders over the folders' contents nodes (title: the file name; dates: the modified
    // and created ones, which a folder's button takes from them), for a list that keeps buttons
    // only for the folders near its view.
    bool OrderContents(const std::vector<BbContents*>& contents, const BbSortSpec& sortOrder,
                       const BbSortSpec* groupOrder, BbUIObjectVector& groups,
                       std::vector<int32_t>& order) override;
};
