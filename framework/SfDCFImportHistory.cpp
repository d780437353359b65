/*
 * Remembers imported camera files as records of path, times and size, and answers by comparing a
 * fresh record from the disk with the stored ones. Add and Contains therefore read the file
 * itself, which must still be reachable at the path given. Load and Save are the only steps that
 * touch the history document: a caller loads before it asks, and saves after adding, or the
 * additions stay in memory.
 */
#include "framework/SfDCFImportHistory.h"

#include "framework/XfResetList.h"
#include "platform/XpAbstractDir.h"
#include "platform/XpFile.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpFileOperations.h"
#include "platform/XpIniDict.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"
#include "platform/XpSpecialFolder.h"

// The path is recorded even when the file cannot be read. Both times are set together or not at
// all, since they go through locals first.
_SfDCFImportedFile::_SfDCFImportedFile(const XpStringT& path) : Path(PathOnMedium(path)) {
    XpFile file(path);
    XpDateTime created;
    XpDateTime modified;
    if (file.GetTimes(&created, &modified, nullptr) == kXpOk) {
        Created = created;
        Modified = modified;
    }
    // A negative size stands for a failed query and must not reach the record, which then keeps 0.
    const int64_t size = XpGetFileSize64(path);
    if (size >= 0) {
        Size = size;
    }
}

_SfDCFImportedFile::~_SfDCFImportedFile() = default;

// With the root "/media/card", "/media/card/DCIM/A.JPG" becomes "/DCIM/A.JPG", and the same card
// mounted at "/media/card1" gives the same text.
XpStringT _SfDCFImportedFile::PathOnMedium(const XpStringT& path) {
    const XpStringT root = XpPathGetRoot(path);
    // A root that is not literally the start of the path would make Mid cut off characters of the
    // path proper, so such a path is kept whole.
    if (root.IsEmpty() || path.Left(root.GetLength()) != root) {
        return path;
    }
    return path.Mid(root.GetLength(), path.GetLength() - root.GetLength());
}

XpResult _SfDCFImportedFile::Read(XpIniElement& dictionary) {
    (void)ReadString(dictionary, u"Path", &Path);
    (void)ReadDate(dictionary, u"Modified", &Modified);
    (void)ReadDate(dictionary, u"Created", &Created);
    // Read into a local, so that a missing or unreadable size leaves the field as it was.
    int64_t size = 0;
    const XpIniElement* element = dictionary.GetElement(u"Size");
    if (element != nullptr && element->GetInt64(&size) == kXpOk) {
        Size = size;
    }
    return kXpOk;
}

XpResult _SfDCFImportedFile::Write(XpIniElement& dictionary) {
    // The chain stops at the first key that fails and reports the general error; only the size
    // passes on its own error code.
    if (!WriteString(dictionary, u"Path", Path) || !WriteDate(dictionary, u"Modified", Modified) ||
        !WriteDate(dictionary, u"Created", Created)) {
        return kXpErrGeneral;
    }
    // Sizes of movies reach past 4 GiB: the whole 64-bit size is stored.
    return dictionary.AddElement(u"Size", kXpIniInt, Size);
}

// Times are compared by exact value, so a file rewritten on the card under the same name counts as
// a new one.
bool _SfDCFImportedFile::IsSame(const _SfDCFImportedFile& other) const {
    return Path == other.Path && Created.GetValue() == other.Created.GetValue() &&
           Modified.GetValue() == other.Modified.GetValue() && Size == other.Size;
}

bool SfDCFImportHistory::HasValidName() const {
    return XpPathIsValidFileName(name_ + u".xml");
}

XpStringT SfDCFImportHistory::GetFilePath() const {
    XpStringT folder = XpGetSpecialFolderPath(kXpSpecialFolderApplicationData, true);
    folder = XpPathCombine(folder, u"Kivo Corporation");
    folder = XpPathCombine(folder, u"Orvanta");
    folder = XpPathCombine(folder, u"Importer");
    (void)XpDirectoryCreateRecursive(folder);
    return XpPathCombine(folder, name_ + u".xml");
}

// Records are appended to those already held, so a second Load on the same object would list each
// of them twice.
XpResult SfDCFImportHistory::Load() {
    if (name_.IsEmpty()) {
        return kXpOk;
    }
    if (!HasValidName()) {
        return kXpErrFileInvalidArg;
    }
    const XpStringT path = GetFilePath();
    if (!XpFileExists(path)) {
        return kXpErrFileNotFound;
    }
    XpIniDict document;
    if (const XpResult result = document.LoadFile(path); result != kXpOk) {
        return result;
    }
    // A document without the list loads as an empty history with result 0.
    const XpIniElement* list = document.GetElement(u"ImportedFiles");
    for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
        XpIniElement* item = list->GetAt(i);
        if (item == nullptr) {
            continue;
        }
        _SfDCFImportedFile record;
        (void)record.Read(*item);
        files_.push_back(record);
    }
    return kXpOk;
}

XpResult SfDCFImportHistory::Save() {
    if (name_.IsEmpty()) {
        return kXpOk;
    }
    if (!HasValidName()) {
        return kXpErrFileInvalidArg;
    }
    XpIniDict document;
    if (const XpResult result = document.AddElement(u"ImportedFiles", kXpIniArray);
        result != kXpOk) {
        return result;
    }
    // Each dictionary is first inserted empty and then filled in place through GetAt, so the index
    // of both calls must agree.
    XpIniElement* list = document.GetElement(u"ImportedFiles");
    for (size_t i = 0; i < files_.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        if (const XpResult result = list->InsertAt(index, kXpIniDict); result != kXpOk) {
            return result;
        }
        if (const XpResult result = files_[i].Write(*list->GetAt(index)); result != kXpOk) {
            return result;
        }
    }
    const XpStringT path = GetFilePath();
    // The reset tool is told only after the save, so it gets no path of a document that failed to
    // save.
    if (const XpResult result = document.SaveFile(path); result != kXpOk) {
        return result;
    }
    (void)XfResetList(kXfResetApplication).AddItem(u"ImportHistory", u"Delete", path);
    return kXpOk;
}

// Replacing keeps one record for a path. After a card is reformatted and a new picture takes an
// old name, Contains then matches the new picture and no longer the old one.
void SfDCFImportHistory::Add(const XpStringT& path) {
    const _SfDCFImportedFile record(path);
    for (_SfDCFImportedFile& known : files_) {
        if (known.Path.CompareNoCase(record.Path.GetCStr()) == 0) {
            known = record;
            return;
        }
    }
    files_.push_back(record);
}

bool SfDCFImportHistory::Contains(const XpStringT& path) const {
    const _SfDCFImportedFile record(path);
    for (const _SfDCFImportedFile& known : files_) {
        if (known.IsSame(record)) {
            return true;
        }
    }
    return false;
}

// Walks the folder tree depth first and stops at the first file that is not recorded.
bool SfDCFImportHistory::ContainsAll(XpAbstractFSObj& object) const {
    if (object.IsFile()) {
        return Contains(object.GetPath());
    }
    auto* folder = dynamic_cast<XpAbstractDir*>(&object);
    if (folder == nullptr || folder->FindFirst(kXpDirAll, XpStringT()) != kXpOk) {
        return false;
    }
    // The entries are taken first: a folder's own enumeration ends when it is used again.
    std::vector<XpSharedPtr<XpAbstractFSObj>> entries;
    while (XpSharedPtr<XpAbstractFSObj> entry = folder->FindNext()) {
        entries.push_back(entry);
    }
    (void)folder->FindClose();
    for (const XpSharedPtr<XpAbstractFSObj>& entry : entries) {
        if (!ContainsAll(*entry)) {
            return false;
        }
    }
    return true;
}
