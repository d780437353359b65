// The progress notification of an enumeration read in pages that carries its first page, with
// what the page's rows do not tell: for the calendar, the counts of every day and ContentType.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/core/BbContentsNotification.h"
#include "contentdb/HxDBContentCalendarCounts.h"

class BbFirstPageNotification : public BbContentsNotification {
  public:
    BbFirstPageNotification(XpSharedPtr<BbContents> node, XpSharedPtr<BbContentsVector> page,
                            XpStringT location, std::vector<HxDBDayTypeCount> dayCounts);

    // Empty unless the page is the calendar's.
    const std::vector<HxDBDayTypeCount>& GetDayCounts() const { return dayCounts_; }

  private:
    std::vector<HxDBDayTypeCount> dayCounts_;
};
