/*
 * ScanObjects fills candidates_ with the matching entries in number order, and NextObject takes
 * them off the front, one number at a time. Entries of one number therefore have to be adjacent,
 * which the sort ensures. GetMaxFileNumber runs a scan of its own through the same queue, so it
 * discards whatever an earlier scan left.
 */
#include "platform/XpDCFDir.h"

#include <algorithm>

#include "platform/XpDCFName.h"
#include "platform/XpPath.h"

XpDCFDir::XpDCFDir(const XpSharedPtr<XpAbstractDir>& folder) : XpWrappedDir(folder) {}

XpDCFDir::~XpDCFDir() = default;

int XpDCFDir::GetFolderNumber() const {
    return XpDCFGetFolderNumber(XpPathGetFileName(GetPath()));
}

XpResult XpDCFDir::ScanObjects() {
    // If the listing cannot start, the candidates of an earlier scan stay as they were.
    const XpResult started = FindFirst(kXpDirAll, XpStringT());
    if (started != kXpOk) {
        return started;
    }
    candidates_.clear();
    while (XpSharedPtr<XpAbstractFSObj> entry = FindNext()) {
        if (XpDCFIsFileName(XpPathGetTitle(entry->GetPath()))) {
            candidates_.push_back(entry);
        }
    }
    const XpResult ended = FindClose();
    // The listing comes sorted by name, so members of one number keep that order.
    std::stable_sort(
        candidates_.begin(), candidates_.end(),
        [](const XpSharedPtr<XpAbstractFSObj>& a, const XpSharedPtr<XpAbstractFSObj>& b) {
            return XpDCFGetFileNumber(XpPathGetTitle(a->GetPath())) <
                   XpDCFGetFileNumber(XpPathGetTitle(b->GetPath()));
        });
    return ended;
}

XpSharedPtr<XpDCFObj> XpDCFDir::NextObject() {
    if (candidates_.empty()) {
        return XpSharedPtr<XpDCFObj>();
    }
    XpSharedPtr<XpDCFObj> object = XpMakeShared<XpDCFObj>();
    // With DSC_0007.JPG, DSC_0007.WAV and DSC_0008.JPG queued, the number is 7; the loop takes the
    // first two and leaves the third for the next call.
    const int number = XpDCFGetFileNumber(XpPathGetTitle(candidates_.front()->GetPath()));
    while (!candidates_.empty() &&
           XpDCFGetFileNumber(XpPathGetTitle(candidates_.front()->GetPath())) == number) {
        (void)object->AddMember(candidates_.front());
        candidates_.pop_front();
    }
    return object;
}

XpResult XpDCFDir::ClearObjects() {
    candidates_.clear();
    return kXpOk;
}

int XpDCFDir::GetMaxFileNumber() {
    const XpResult scanned = ScanObjects();
    if (scanned != kXpOk) {
        // A missing folder counts as one without objects.
        return scanned == kXpErrFileNotFound || scanned == kXpErrPathNotFound ? 0 : -1;
    }
    int highest = 0;
    while (XpSharedPtr<XpDCFObj> object = NextObject()) {
        highest = std::max(highest, object->GetFileNumber());
        // Four digits allow nothing higher, so the rest need not be grouped.
        if (highest >= 9999) {
            break;
        }
    }
    (void)ClearObjects();
    return highest;
}
