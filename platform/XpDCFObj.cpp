/*
 * Handles the files that share one DCF number as a single object. The members sit in one list in
 * the order they were added; the first supplies the folder and file numbers through its path,
 * while type, dates and pictures are chosen by extension. A copy runs in two phases:
 * MakeDestinationPaths creates an empty file for each member under a free name, then CopyTo fills
 * these files in the same order. During the copy the object itself observes the file copy, and
 * OnProgress turns the percent of one member into that of the whole before passing it to the
 * caller's observer.
 */
#include "platform/XpDCFObj.h"

#include <sys/stat.h>

#include "platform/IXpCameraContentInfo.h"
#include "platform/XpAbstractFile.h"
#include "platform/XpDCFName.h"
#include "platform/XpDir.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"

namespace {

// More attempts than any folder of 9999 files can need; stops a folder that refuses every
// name for a reason that looks like a taken name.
constexpr int kLastAttempt = 100000;

// When XpGetCameraContentInfo yields nothing, every member counts as unknown, and GetContentType
// can then only give the codes it derives from extensions.
uint32_t TypeOf(const XpSharedPtr<XpAbstractFSObj>& member) {
    IXpCameraContentInfo* info = XpGetCameraContentInfo();
    return info != nullptr ? info->GetTypeByContent(member->GetPath()) : kXpFileTypeUnknown;
}

// The names of the folder's entries, for the test against names that differ only by case.
std::vector<XpStringT> EntryNames(const XpStringT& folder) {
    // A folder that cannot be listed gives an empty list, not an error; MakeDestinationPaths then
    // depends on file creation alone to notice a problem.
    std::vector<XpStringT> names;
    XpDir dir(folder);
    if (dir.FindFirst(kXpDirAll, XpStringT()) == kXpOk) {
        while (XpSharedPtr<XpAbstractFSObj> entry = dir.FindNext()) {
            names.push_back(XpPathGetFileName(entry->GetPath()));
        }
        (void)dir.FindClose();
    }
    return names;
}

// Serves for bare names against a folder listing and for full paths against the targets reserved
// so far; both arguments must be of the same kind.
bool IsTakenInAnyCase(const std::vector<XpStringT>& names, const XpStringT& name) {
    for (const XpStringT& existing : names) {
        if (existing.CompareNoCase(name.GetCStr()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

XpDCFObj::~XpDCFObj() = default;

XpResult XpDCFObj::AddMember(const XpSharedPtr<XpAbstractFSObj>& member) {
    members_.push_back(member);
    return kXpOk;
}

// An empty path is how the memory-card path getters say that there is no companion, so
// AddMemoryCardFiles can pass their results on untested.
XpResult XpDCFObj::AddMemberByPath(const XpStringT& path) {
    if (!path.IsEmpty()) {
        members_.push_back(XpSharedPtr<XpAbstractFSObj>(XpMakeShared<XpFile>(path)));
    }
    return kXpOk;
}

// Call this after the first member is added: the companion paths come from its volume and numbers,
// and without it nothing is appended. The companions go to the end of the list, so the numbers of
// the object stay the same. A second call appends them again.
XpResult XpDCFObj::AddMemoryCardFiles() {
    (void)AddMemberByPath(GetMemoryCardMpegPath());
    (void)AddMemberByPath(GetMemoryCardTiffPath());
    return kXpOk;
}

// For a first member DCIM/100ABCDE/DSC00001.JPG the parent folder name is 100ABCDE and the answer
// is 100.
int XpDCFObj::GetFolderNumber() const {
    if (members_.empty()) {
        return -1;
    }
    return XpDCFGetFolderNumber(XpPathGetFileName(XpPathGetDirectory(members_.front()->GetPath())));
}

// The title DSC00001 gives 1, read from its last four characters, 0001.
int XpDCFObj::GetFileNumber() const {
    if (members_.empty()) {
        return -1;
    }
    return XpDCFGetFileNumber(XpPathGetTitle(members_.front()->GetPath()));
}

XpSharedPtr<XpAbstractFSObj> XpDCFObj::FindMemberByExtension(const XpStringT& extension) const {
    for (const XpSharedPtr<XpAbstractFSObj>& member : members_) {
        if (XpPathGetExtension(member->GetPath()).CompareNoCase(extension.GetCStr()) == 0) {
            return member;
        }
    }
    return XpSharedPtr<XpAbstractFSObj>();
}

XpSharedPtr<XpAbstractFSObj> XpDCFObj::GetMainImage() const {
    // The extension is the outer choice and the member order the inner one: with a .JPG added
    // before a .TIF, the .TIF is still returned.
    for (const char16_t* extension : {u".TIF", u".JPG", u".KX2", u".KXR", u".KXA"}) {
        if (XpSharedPtr<XpAbstractFSObj> member = FindMemberByExtension(XpStringT(extension))) {
            return member;
        }
    }
    return XpSharedPtr<XpAbstractFSObj>();
}

XpSharedPtr<XpAbstractFSObj> XpDCFObj::GetThumbnailFile() const {
    return FindMemberByExtension(XpStringT(u".THM"));
}

// The prefix DSC0 already holds the first of the five digits, so four more follow: folder 100 and
// file 1 lead to ZUVODA/IMCIF100/DSC00001.TIF.
XpStringT XpDCFObj::GetMemoryCardTiffPath() const {
    return MakeMemoryCardPath(XpStringT(u"ZUVODA"), XpStringT(u"IMCIF"), XpStringT(u"DSC0"),
                              XpStringT(u".TIF"));
}

XpStringT XpDCFObj::GetMemoryCardMpegPath() const {
    return MakeMemoryCardPath(XpStringT(u"ZUVODA"), XpStringT(u"MOMLV"), XpStringT(u"DSC0"),
                              XpStringT(u".MPG"));
}

XpStringT XpDCFObj::MakeMemoryCardPath(const XpStringT& rootName, const XpStringT& prefix,
                                       const XpStringT& filePrefix,
                                       const XpStringT& extension) const {
    const int folder = GetFolderNumber();
    const int file = GetFileNumber();
    // Also keeps members_.front() below from being used on an empty list.
    if (folder == -1 || file == -1) {
        return XpStringT();
    }
    XpStringT folderName;
    folderName.Format(u"%s%03d", prefix, folder);
    XpStringT fileName;
    fileName.Format(u"%s%04d%s", filePrefix, file, extension);
    // Each part is looked up in any case: Linux may show the FAT names in lower case.
    XpStringT path = XpPathGetRoot(members_.front()->GetPath());
    for (const XpStringT& part : {rootName, folderName, fileName}) {
        // An empty volume root or a part that is not found ends the search. Otherwise the path
        // grows with the name as the volume spells it, not as it was asked for.
        const XpStringT name = path.IsEmpty() ? XpStringT() : XpDCFFindNameNoCase(path, part);
        if (name.IsEmpty()) {
            return XpStringT();
        }
        path = XpPathCombine(path, name);
    }
    bool isFolder = false;
    return XpFileExistsGetIsDir(path, &isFolder) && !isFolder ? path : XpStringT();
}

uint32_t XpDCFObj::GetContentType() const {
    const XpSharedPtr<XpAbstractFSObj> mainImage = GetMainImage();
    // The order of these tests decides the type. A movie is tested before the picture, because a
    // picture beside it changes the meaning of the pair: .MP4 with .JPG is a twin recording, .MP4
    // alone a plain movie.
    if (FindMemberByExtension(XpStringT(u".MP4"))) {
        return mainImage ? kXpFileTypeJpegTwinRec : kXpFileTypeMp4Mpeg4;
    }
    if (const XpSharedPtr<XpAbstractFSObj> mpeg = FindMemberByExtension(XpStringT(u".MPG"))) {
        const uint32_t type = TypeOf(mpeg);
        if (!mainImage) {
            return type;
        }
        // Beside a picture, an .MPG counts as a voice memo only when its content is an MPEG-1
        // program stream; with other content the object stays unknown.
        return type == kXpFileTypeMpeg1Ps ? kXpFileTypeJpegVoice : kXpFileTypeUnknown;
    }
    if (const XpSharedPtr<XpAbstractFSObj> avi = FindMemberByExtension(XpStringT(u".AVI"))) {
        return TypeOf(avi);
    }
    if (mainImage) {
        return TypeOf(mainImage);
    }
    // Reached only without a movie extension or a main image, for example by a lone .THM; the
    // first member with a known type decides.
    for (const XpSharedPtr<XpAbstractFSObj>& member : members_) {
        const uint32_t type = TypeOf(member);
        if (type != kXpFileTypeUnknown) {
            return type;
        }
    }
    return kXpFileTypeUnknown;
}

XpSharedPtr<XpAbstractFSObj> XpDCFObj::FileForDates() const {
    if (XpSharedPtr<XpAbstractFSObj> mainImage = GetMainImage()) {
        return mainImage;
    }
    if (XpSharedPtr<XpAbstractFSObj> thumbnail = GetThumbnailFile()) {
        return thumbnail;
    }
    return members_.empty() ? XpSharedPtr<XpAbstractFSObj>() : members_.front();
}

XpDateTime XpDCFObj::GetShotDate() const {
    XpDateTime date;
    const XpSharedPtr<XpAbstractFSObj> file = FileForDates();
    if (!file) {
        return date;
    }
    IXpCameraContentInfo* info = XpGetCameraContentInfo();
    // When FileForDates had to fall back to the first member, its content is not asked for a
    // shooting date and the modification time is used at once.
    const bool hasDate = GetMainImage() || GetThumbnailFile();
    if (hasDate && info != nullptr && info->GetShootingDate(file->GetPath(), &date) &&
        date.IsValid()) {
        return date;
    }
    return file->GetModificationTime();
}

XpStringT XpDCFObj::GetTitle() const {
    XpStringT title;
    if (!members_.empty()) {
        // Folder 100 and file 1 give "100-0001".
        title.Format(u"%3d-%04d", GetFolderNumber(), GetFileNumber());
    }
    return title;
}

XpResult XpDCFObj::GetTimes(XpDateTime* creation, XpDateTime* modification,
                            XpDateTime* access) const {
    const XpSharedPtr<XpAbstractFSObj> file = FileForDates();
    return file ? file->GetTimes(creation, modification, access) : kXpErrFileNotOpen;
}

bool XpDCFObj::IsReadOnly() const {
    for (const XpSharedPtr<XpAbstractFSObj>& member : members_) {
        if (member->IsReadOnly()) {
            return true;
        }
    }
    return false;
}

// The object has a single cursor, which Delete uses too, so starting either one during an
// enumeration moves that enumeration.
XpResult XpDCFObj::FindFirst(int32_t flags, const XpStringT& pattern) {
    SetFilter(flags, pattern);
    memberCursor_ = 0;
    return kXpOk;
}

XpSharedPtr<XpAbstractFSObj> XpDCFObj::FindNext() {
    return memberCursor_ < members_.size() ? members_[memberCursor_++]
                                           : XpSharedPtr<XpAbstractFSObj>();
}

XpResult XpDCFObj::FindClose() {
    return kXpOk;
}

XpResult XpDCFObj::MakeDestinationPaths(std::vector<XpStringT>* targets, const XpStringT& folder) {
    if (targets == nullptr) {
        return kXpErrFileInvalidArg;
    }
    targets->clear();
    // Read once, before anything is reserved, so the files that a failed attempt created and
    // removed do not count as taken in the next one.
    const std::vector<XpStringT> existing = EntryNames(folder);
    // Attempt 0 tries the members' own names. If the folder holds dsc00001.thm, the members
    // DSC00001.JPG and DSC00001.THM fail together on the second name, the reserved .JPG is
    // removed, and attempt 1 tries "DSC00001 (1).JPG" and "DSC00001 (1).THM". Without members,
    // attempt 0 succeeds with an empty list.
    for (int attempt = 0; attempt <= kLastAttempt; ++attempt) {
        XpResult failure = kXpOk;
        bool ownCollision = false;
        for (const XpSharedPtr<XpAbstractFSObj>& member : members_) {
            XpStringT name = XpPathGetFileName(member->GetPath());
            if (attempt > 0) {
                XpStringT title;
                XpStringT extension;
                XpPathSplit(member->GetPath(), nullptr, &title, &extension);
                name.Format(u"%s (%d)%s", title, attempt, extension);
            }
            // A name that differs from a taken one only by case would be the same file on FAT.
            if (IsTakenInAnyCase(existing, name)) {
                failure = kXpErrAlreadyExists;
                break;
            }
            const XpStringT target = XpPathCombine(folder, name);
            if (IsTakenInAnyCase(*targets, target)) {
                // Two members whose names differ only by case can never share one folder.
                ownCollision = true;
                failure = kXpErrAlreadyExists;
                break;
            }
            // Creating the file claims the name on the medium, which also covers an entry that
            // appeared after the listing was read.
            failure = XpFileCreateNew(target);
            if (failure != kXpOk) {
                break;
            }
            targets->push_back(target);
        }
        if (failure == kXpOk) {
            return kXpOk;
        }
        for (const XpStringT& reserved : *targets) {
            if (XpFileDeletePermanently(reserved) != kXpOk) {
                break;
            }
        }
        targets->clear();
        // Only a taken name is worth another number. Two members with the same name get the same
        // suffix in each attempt, so they would collide again.
        if (failure != kXpErrAlreadyExists || ownCollision) {
            return failure;
        }
    }
    return kXpErrAlreadyExists;
}

XpResult XpDCFObj::CopyTo(const XpStringT& folder, IXpFileOpProgressObserver* observer) {
    // Cleared first, so that after a failed copy GetCopiedTargets does not show the files of an
    // earlier one.
    copiedTargets_.clear();
    std::vector<XpStringT> reserved;
    XpResult result = MakeDestinationPaths(&reserved, folder);
    bytesCopied_ = 0;
    progressTarget_ = observer;
    if (result == kXpOk) {
        for (size_t i = 0; i < members_.size() && result == kXpOk; ++i) {
            XpSharedPtr<XpAbstractFile> stream = XpDynamicPointerCast<XpAbstractFile>(members_[i]);
            if (!stream) {
                continue;
            }
            result = stream->Open(kXpFileRead);
            if (result != kXpOk) {
                break;
            }
            // The object observes the copy only when the caller wants progress. Targets and
            // members run in the same order, so index i pairs them.
            result = XpFileCopyWithTimes(stream.get(), reserved[i],
                                         observer != nullptr ? this : nullptr);
            (void)stream->Close();
            if (result == kXpOk) {
                // Added only after the member is complete; until then OnProgress counts its share
                // from the percent.
                bytesCopied_ += stream->GetSize();
                copiedTargets_.push_back(reserved[i]);
            }
        }
        // Goes through all reserved names, not just the copied ones, since the members not yet
        // reached already have an empty file in the folder.
        if (result != kXpOk) {
            for (const XpStringT& target : reserved) {
                (void)XpFileDeletePermanently(target);
            }
            copiedTargets_.clear();
        }
    }
    // The observer belongs to the caller and may be gone after the return, so the pointer must not
    // outlive the copy.
    bytesCopied_ = 0;
    progressTarget_ = nullptr;
    return result;
}

// Weighs each member by its bytes. With 10,000,000 bytes in total, 4,000,000 already copied and a
// current file of 2,000,000 at 50 percent, the result is (1,000,000 + 4,000,000) / 10,000,000, or
// 50 percent. A total of 0 reports 0.
bool XpDCFObj::OnProgress(double percent) {
    const int64_t total = GetSize();
    double overall = 0.0;
    if (total > 0) {
        struct stat info {};
        // A source whose size cannot be read counts as 0 bytes, so the progress rests at the
        // finished members.
        const double current = ::stat(XpToUtf8(sourcePath).c_str(), &info) == 0
                                   ? static_cast<double>(info.st_size)
                                   : 0.0;
        overall = (current * percent * 0.01 + static_cast<double>(bytesCopied_)) /
                  static_cast<double>(total) * 100.0;
    }
    if (progressTarget_ == nullptr) {
        return false;
    }
    // The paths name the member being copied, while the percent is that of the whole object.
    progressTarget_->sourcePath = sourcePath;
    progressTarget_->targetPath = targetPath;
    progressTarget_->percent = overall;
    return progressTarget_->OnProgress(overall);
}

// Members deleted before a failure stay deleted, and the member list is not changed, so afterwards
// it still names files that are gone.
XpResult XpDCFObj::Delete() {
    XpResult result = FindFirst(kXpDirAll, XpStringT());
    if (result != kXpOk) {
        return result;
    }
    while (XpSharedPtr<XpAbstractFSObj> member = FindNext()) {
        result = XpFileDeletePermanently(member->GetPath());
        if (result != kXpOk) {
            break;
        }
    }
    (void)FindClose();
    return result;
}
