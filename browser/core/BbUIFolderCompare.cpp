/*
 * Sorts folder paths by date, then name, then path. The comparator asks the shared cache for both
 * dates, so a sort that compares a folder many times reads its times once.
 */
#include "browser/core/BbUIFolderCompare.h"

#include "platform/XpDir.h"
#include "platform/XpPathFunctions.h"

namespace {

// The text after the last "/" of each path, or both whole paths when either has none.
void FolderNames(const XpStringT& a, const XpStringT& b, XpStringT* nameA, XpStringT* nameB) {
    const int32_t slashA = a.ReverseFindChar(u'/');
    const int32_t slashB = b.ReverseFindChar(u'/');
    if (slashA < 0 || slashB < 0) {
        *nameA = a;
        *nameB = b;
        return;
    }
    *nameA = a.Mid(slashA + 1, a.GetLength());
    *nameB = b.Mid(slashB + 1, b.GetLength());
}

}  // namespace

XpDateTime BbUIFolderDateCache::GetDate(const XpStringT& folder) {
    const auto found = dates_.find(folder);
    if (found != dates_.end()) {
        return found->second;
    }
    XpDateTime creation;
    XpDateTime modification;
    const XpDir dir(folder);
    // On failure both dates are reset, so nothing from an incomplete read can enter the order.
    if (dir.GetTimes(&creation, &modification, nullptr) != kXpOk) {
        creation = XpDateTime();
        modification = XpDateTime();
    }
    const XpDateTime date = form_ == BbUIFolderDate::kCreation ? creation : modification;
    // Failed reads are stored too, so an unreadable folder is not tried again, and a folder
    // changed during the grouping keeps its place.
    dates_.emplace(folder, date);
    return date;
}

bool BbUIFolderCompare::operator()(const XpStringT& a, const XpStringT& b) const {
    if (a == b) {
        return false;
    }
    const XpDateTime dateA = cache_->GetDate(a);
    const XpDateTime dateB = cache_->GetDate(b);
    if (dateA != dateB) {
        return dateA < dateB;
    }
    XpStringT nameA;
    XpStringT nameB;
    FolderNames(a, b, &nameA, &nameB);
    const int byName = XpStrCmpLogical(nameA, nameB);
    if (byName != 0) {
        return byName < 0;
    }
    // Keeps "/a/x" and "/b/x" distinct when their dates are equal.
    return a < b;
}
