// The sorter of the contents panes: it orders the contents objects of a composite by a property
// of their contents (date taken, file name, size, camera values, ...) and groups them by a group
// key (file type, image size, folder, date, camera, ranking, file size, any other property),
// with a group builder (BbUIGroupBuilders.h) making the titled groups. Each object's key is read
// from its contents once, into a record, before the stable sort; comparisons never touch the
// contents. It holds no state: a clone is another instance. The view engine's types are named
// by declaration only. Used under the lock of the
// style that owns the composite; the contents getters take each content's own lock.
#pragma once

#include <cstdint>
#include <memory>

#include "browser/core/IBbUIObjectSorter.h"

class BbUIObjectSorter : public IBbUIObjectSorter {
  public:
    BbUIObjectSorter() = default;
    ~BbUIObjectSorter() override;

    std::unique_ptr<IBbUIObjectSorter> Clone() const override;
    // Group key 0: Sort, then one group of every object. Otherwise each object's bucket, the
    // key's builder (groups in bucket order, backward for a descending group order; group
    // numbers up for an ascending sort order, down otherwise), then the objects ordered by
    // (group number, sort key) in the sort order's direction: group after group.
    void Group(BbUIObjectVector& objects, const BbSortSpec& sortOrder, BbUIObjectVector& groups,
               const BbSortSpec& groupOrder) override;
    // A stable sort by the key's value (equal keys keep their order in both directions); 0.
    int32_t Sort(BbUIObjectVector& objects, const BbSortSpec& sortOrder) override;
    // The same two orders read from the contents themselves; true.
    bool OrderContents(const std::vector<BbContents*>& contents, const BbSortSpec& sortOrder,
                       const BbSortSpec* groupOrder, BbUIObjectVector& groups,
                       std::vector<int32_t>& order) override;
};

// Installs this sorter and the registered-folder sorter as the view engine's
// (BbUIObjectSorters::Install) for the rest of the program; again is harmless.
void BbInstallUIObjectSorters();
