/*
 * Works on the numbered folders below one layout root and picks the place for new files.
 * ScanFolders fills the folder list and the use counts, NextFolder walks the list, and
 * ClearFolders empties the list but keeps the counts, on which GetNextFolderNumber relies.
 * GetFolderPath, GetDestinationFolder and FindFolderWithFreeNumbers scan anew and clear the list,
 * so a call to them cuts short an enumeration begun with StartObjects. The functions at the end
 * find the root folder on a volume or create it.
 */
#include "platform/XpDCFRootDir.h"

#include <vector>

#include "platform/XpDCFName.h"
#include "platform/XpDir.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

namespace {

// New folders start at 101, although 100 is a valid number for a folder that already exists.
constexpr int kFirstNewFolder = 101;
constexpr int kLastFolder = 999;
constexpr int kLastFile = 9999;

// 101 and "ABCDE" give "101ABCDE". The free part must have exactly five name characters: a shorter
// one is padded with blanks and a longer one is not cut, and neither result passes
// XpDCFIsFolderName.
XpStringT NewFolderName(int number, const XpStringT& freePart) {
    XpStringT name;
    name.Format(u"%03d%5s", number, freePart);
    return name;
}

}  // namespace

XpDCFRootDir::XpDCFRootDir(const XpSharedPtr<XpAbstractDir>& folder) : XpWrappedDir(folder) {}

XpDCFRootDir::~XpDCFRootDir() = default;

// If the listing cannot start, the list and the counts of the previous scan stay as they were.
XpResult XpDCFRootDir::ScanFolders() {
    const XpResult started = FindFirst(kXpDirFolders, XpStringT());
    if (started != kXpOk) {
        return started;
    }
    useCounts_.fill(0);
    folders_.clear();
    while (XpSharedPtr<XpAbstractFSObj> entry = FindNext()) {
        const XpStringT name = XpPathGetFileName(entry->GetPath());
        XpSharedPtr<XpAbstractDir> folder = XpDynamicPointerCast<XpAbstractDir>(entry);
        // The name test must come before the number is read: it limits the number to 100 to 999,
        // which keeps the index inside the 1000 counts.
        if (folder && entry->IsDirectory() && XpDCFIsFolderName(name)) {
            folders_.push_back(XpMakeShared<XpDCFDir>(folder));
            ++useCounts_[static_cast<size_t>(XpDCFGetFolderNumber(name))];
        }
    }
    const XpResult ended = FindClose();
    folderCursor_ = 0;
    return ended;
}

XpSharedPtr<XpDCFDir> XpDCFRootDir::NextFolder() {
    while (folderCursor_ < folders_.size()) {
        const XpSharedPtr<XpDCFDir>& folder = folders_[folderCursor_++];
        // A number shared by two folders is ambiguous, so with 102ABCDE and 102FGHIJ neither is
        // handed out.
        if (useCounts_[static_cast<size_t>(folder->GetFolderNumber())] == 1) {
            return folder;
        }
    }
    return XpSharedPtr<XpDCFDir>();
}

XpResult XpDCFRootDir::ClearFolders() {
    folders_.clear();
    folderCursor_ = 0;
    return kXpOk;
}

// Searches from the top, so gaps are not filled: with 101 and 105 in use the answer is 106.
// Folders with a shared number count as used here, although NextFolder skips them.
int XpDCFRootDir::GetNextFolderNumber() const {
    for (int number = kLastFolder; number >= kFirstNewFolder; --number) {
        if (useCounts_[static_cast<size_t>(number)] != 0) {
            return number + 1;
        }
    }
    return kFirstNewFolder;
}

XpStringT XpDCFRootDir::GetFolderPath(int number, const XpStringT* freePart) {
    if (ScanFolders() != kXpOk) {
        return XpStringT();
    }
    XpStringT path;
    while (XpSharedPtr<XpDCFDir> folder = NextFolder()) {
        if (folder->GetFolderNumber() == number) {
            path = folder->GetPath();
        }
    }
    (void)ClearFolders();
    // Only the path is composed; the folder may not exist yet, which FindFolderWithFreeNumbers
    // tests for.
    if (path.IsEmpty() && freePart != nullptr) {
        path = XpPathCombine(GetPath(), NewFolderName(number, *freePart));
    }
    return path;
}

XpStringT XpDCFRootDir::GetDestinationFolder(int* folderNumber, int* fileNumber, bool search,
                                             int64_t limit, const XpStringT* freePart) {
    // The outputs are meaningful only with a path that is not empty; a search that fails can leave
    // interim values in them.
    if (folderNumber == nullptr || fileNumber == nullptr || ScanFolders() != kXpOk) {
        return XpStringT();
    }
    XpSharedPtr<XpDCFDir> last;
    int lastNumber = 0;
    while (XpSharedPtr<XpDCFDir> folder = NextFolder()) {
        // The listing need not be in numeric order, so the highest number is looked for among all
        // folders.
        if (!last || folder->GetFolderNumber() > lastNumber) {
            last = folder;
            lastNumber = folder->GetFolderNumber();
        }
    }
    (void)ClearFolders();

    // A new folder after the highest used number, when there is one below 1000.
    auto newFolder = [&]() -> XpStringT {
        // The counts outlive the ClearFolders call above, so no second scan is needed. Callers of
        // this lambda must have checked that freePart is not null.
        const int next = GetNextFolderNumber();
        *folderNumber = next;
        if (next > kLastFolder) {
            return XpStringT();
        }
        *fileNumber = 1;
        return XpPathCombine(GetPath(), NewFolderName(next, *freePart));
    };

    XpStringT answer;
    if (last) {
        const int64_t entries = last->CountEntries(false);
        const int highest = last->GetMaxFileNumber();
        *fileNumber = highest;
        if (entries < limit) {
            // A folder without numbered files starts at file 1, but folder 100 is not begun this
            // way; the search moves on to a new folder instead.
            if (highest == 0 && lastNumber >= kFirstNewFolder && lastNumber <= kLastFolder) {
                *folderNumber = lastNumber;
                *fileNumber = 1;
                return last->GetPath();
            }
            // A highest number of 42 gives 43. At 9999 the folder is full even if lower numbers
            // are free; those are used only by FindFolderWithFreeNumbers.
            if (highest >= 1 && highest < kLastFile) {
                *folderNumber = lastNumber;
                *fileNumber = highest + 1;
                return last->GetPath();
            }
        }
        // This can still come back empty: if 998 is the last usable folder but two folders share
        // 999, the next number would be 1000.
        if (freePart != nullptr && lastNumber < kLastFolder) {
            answer = newFolder();
        }
        if (answer.IsEmpty() && search) {
            answer = FindFolderWithFreeNumbers(folderNumber, fileNumber, limit, freePart);
        }
        return answer;
    }
    if (freePart != nullptr) {
        answer = newFolder();
        if (answer.IsEmpty() && search) {
            answer = FindFolderWithFreeNumbers(folderNumber, fileNumber, limit, freePart);
        }
    }
    return answer;
}

XpStringT XpDCFRootDir::FindFolderWithFreeNumbers(int* folderNumber, int* fileNumber, int64_t limit,
                                                  const XpStringT* freePart) {
    if (freePart == nullptr) {
        return XpStringT();
    }
    for (int number = kFirstNewFolder; number <= kLastFolder; ++number) {
        // Scans the whole root again for each number, up to 899 times, so this search is much
        // slower than taking the last folder.
        const XpStringT path = GetFolderPath(number, freePart);
        if (path.IsEmpty()) {
            continue;
        }
        if (!XpDirectoryExists(path)) {
            *folderNumber = number;
            *fileNumber = 1;
            return path;
        }
        XpDCFDir folder(XpSharedPtr<XpAbstractDir>(XpMakeShared<XpDir>(path)));
        if (folder.ScanObjects() != kXpOk) {
            continue;
        }
        // One slot more than the highest file number, so that a file number is its own index.
        std::vector<bool> used(kLastFile + 1, false);
        int64_t objects = 0;
        while (XpSharedPtr<XpDCFObj> object = folder.NextObject()) {
            const int file = object->GetFileNumber();
            // An object with a number outside 1 to 9999 takes up no file number but still counts
            // towards the limit.
            if (file >= 1 && file <= kLastFile) {
                used[static_cast<size_t>(file)] = true;
            }
            ++objects;
        }
        if (objects >= limit) {
            continue;
        }
        // Takes the lowest gap: with files 1, 2 and 4 the answer is 3.
        for (int file = 1; file <= kLastFile; ++file) {
            if (!used[static_cast<size_t>(file)]) {
                *folderNumber = number;
                *fileNumber = file;
                return path;
            }
        }
    }
    *folderNumber = 0;
    *fileNumber = 0;
    return XpStringT();
}

// A root without usable folders is not an error: the result is kXpOk and NextObject returns empty
// at once.
XpResult XpDCFRootDir::StartObjects() {
    const XpResult scanned = ScanFolders();
    if (scanned != kXpOk) {
        return scanned;
    }
    currentFolder_ = NextFolder();
    return currentFolder_ ? currentFolder_->ScanObjects() : kXpOk;
}

// The loop passes over folders without objects, so an empty result means the end of all folders.
// The scan result of later folders is dropped, whereas StartObjects returns that of the first.
XpSharedPtr<XpDCFObj> XpDCFRootDir::NextObject() {
    while (currentFolder_) {
        if (XpSharedPtr<XpDCFObj> object = currentFolder_->NextObject()) {
            return object;
        }
        (void)currentFolder_->ClearObjects();
        currentFolder_ = NextFolder();
        if (currentFolder_) {
            (void)currentFolder_->ScanObjects();
        }
    }
    return XpSharedPtr<XpDCFObj>();
}

// May be called before the enumeration has reached its end; it releases the current folder and the
// list.
XpResult XpDCFRootDir::EndObjects() {
    if (currentFolder_) {
        (void)currentFolder_->ClearObjects();
    }
    currentFolder_.Reset();
    (void)ClearFolders();
    return kXpOk;
}

XpSharedPtr<XpDCFRootDir> XpDCFFindRoots(const XpSharedPtr<XpAbstractDir>& volume, int32_t layout) {
    const XpStringT rootName = XpDCFGetRootName(layout);
    if (!volume || rootName.IsEmpty() || volume->FindFirst(kXpDirFolders, XpStringT()) != kXpOk) {
        return XpSharedPtr<XpDCFRootDir>();
    }
    // FAT keeps one name in any case; Linux may show it as "DCIM" or "dcim", so the exact name
    // is taken first and a case variant otherwise.
    XpSharedPtr<XpAbstractDir> found;
    while (XpSharedPtr<XpAbstractFSObj> entry = volume->FindNext()) {
        const XpStringT name = XpPathGetFileName(entry->GetPath());
        if (name.CompareNoCase(rootName.GetCStr()) != 0) {
            continue;
        }
        XpSharedPtr<XpAbstractDir> folder = XpDynamicPointerCast<XpAbstractDir>(entry);
        // A case variant is kept only until the exact name turns up: with "dcim" listed before
        // "DCIM", the second replaces the first and ends the search.
        if (folder && (!found || name == rootName)) {
            found = folder;
            if (name == rootName) {
                break;
            }
        }
    }
    (void)volume->FindClose();
    return found ? XpMakeShared<XpDCFRootDir>(found) : XpSharedPtr<XpDCFRootDir>();
}

namespace {

XpSharedPtr<XpDCFRootDir> FindOrCreateRoot(const XpStringT& volumePath, int32_t layout,
                                           bool create) {
    const XpSharedPtr<XpAbstractDir> volume = XpMakeShared<XpDir>(volumePath);
    XpSharedPtr<XpDCFRootDir> root = XpDCFFindRoots(volume, layout);
    if (root || !create) {
        return root;
    }
    const XpResult created = XpDirectoryCreateRecursive(XpDCFGetRootPath(volumePath, layout));
    // A folder that already exists is no failure here, since it may have appeared after the first
    // search; the second search decides.
    if (created != kXpOk && created != kXpErrAlreadyExists) {
        return root;
    }
    // Searching again wraps the folder as the volume lists it, in the same way as for a root that
    // was there from the start.
    return XpDCFFindRoots(volume, layout);
}

}  // namespace

XpSharedPtr<XpDCFRootDir> XpDCFCreateRoots(const XpStringT& volumePath, bool create) {
    return FindOrCreateRoot(volumePath, kXpDCFLayoutDcim, create);
}

XpSharedPtr<XpDCFRootDir> XpDCFCreateMpRoots(const XpStringT& volumePath, bool create) {
    return FindOrCreateRoot(volumePath, kXpDCFLayoutMpRoot, create);
}
