/*
 * Tests entries against the stored filter and adds up a folder's contents through the derived
 * class's FindFirst, FindNext and FindClose. Both totals recurse through the entries' own objects,
 * so a nested walk leaves the outer enumeration alone.
 */
#include "platform/XpAbstractDir.h"

#include "platform/XpDir.h"

XpAbstractDir::~XpAbstractDir() = default;

void XpAbstractDir::SetFilter(int32_t flags, const XpStringT& pattern) {
    filterFlags_ = flags;
    pattern_ = pattern;
    patternLength_ = pattern.GetLength();
}

bool XpAbstractDir::IsEntryAccepted(bool isFolder, const XpStringT& name) const {
    // Flags 0x201 with pattern "IMG" accept a folder "IMG1" but refuse a file of that name, as 0x2
    // is not set.
    if ((filterFlags_ & (isFolder ? kXpDirFolders : kXpDirFiles)) == 0) {
        return false;
    }
    const std::u16string_view n = name.GetView();
    const std::u16string_view p = pattern_.GetView().substr(0, static_cast<size_t>(patternLength_));
    // If several name tests are set, the first one here decides: equals, then begins, then ends.
    if ((filterFlags_ & kXpDirNameEquals) != 0) {
        return n == p;
    }
    if ((filterFlags_ & kXpDirNameBegins) != 0) {
        return n.starts_with(p);
    }
    if ((filterFlags_ & kXpDirNameEnds) != 0) {
        return n.ends_with(p);
    }
    return true;
}

int64_t XpAbstractDir::GetSize() const {
    // The size is a query, but it runs the object's own enumeration.
    XpAbstractDir* self = const_cast<XpAbstractDir*>(this);
    if (self->FindFirst(kXpDirAll, XpStringT()) != kXpOk) {
        return -1;
    }
    int64_t total = 0;
    while (XpSharedPtr<XpAbstractFSObj> entry = self->FindNext()) {
        if (entry->IsDirectory() && XpDir::IsSymbolicLink(entry->GetPath())) {
            continue;
        }
        // For a folder this call recurses; its -1 on failure is skipped below, so it cannot lower
        // the total.
        const int64_t size = entry->GetSize();
        if (size > 0) {
            total += size;
        }
    }
    (void)self->FindClose();
    return total;
}

int64_t XpAbstractDir::CountEntries(bool recurse) {
    if (FindFirst(kXpDirAll, XpStringT()) != kXpOk) {
        return 0;
    }
    int64_t count = 0;
    while (XpSharedPtr<XpAbstractFSObj> entry = FindNext()) {
        ++count;
        // A link is already counted above but not entered, so a link back to a parent cannot
        // recurse endlessly.
        if (!recurse || XpDir::IsSymbolicLink(entry->GetPath())) {
            continue;
        }
        if (XpAbstractDir* folder = dynamic_cast<XpAbstractDir*>(entry.get())) {
            count += folder->CountEntries(true);
        }
    }
    (void)FindClose();
    return count;
}
