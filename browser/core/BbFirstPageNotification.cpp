/*
 * Builds an enumeration progress notification from a node, its first page and a location, handing
 * these to the base class, and keeps the day counts beside them for the receiver.
 */
#include "browser/core/BbFirstPageNotification.h"

#include <utility>

BbFirstPageNotification::BbFirstPageNotification(XpSharedPtr<BbContents> node,
                                                 XpSharedPtr<BbContentsVector> page,
                                                 XpStringT location,
                                                 std::vector<HxDBDayTypeCount> dayCounts)
    : BbContentsNotification(kBbNotifyEnumeration, kBbCodeProgress, std::move(node),
                             std::move(page), 4, std::move(location)),
      dayCounts_(std::move(dayCounts)) {}
