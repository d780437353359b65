/*
 * Fills contents nodes from the files they name and writes edited pictures back as JPEG. Reads
 * take a node, try its files in a fixed order, and leave bitmap, decoded flag and thumbnail state
 * on the node, so later calls can return early. Thumbnail reads pass their results on to the disk
 * cache through queued commands. Both saving paths go through WriteJpeg and then run the ordinary
 * reads on the node, so that it describes the new file. Decodes that may run on pool threads take
 * their file access from GetDecodeFileIo, the other reads from the shared one built in the
 * constructor.
 */
#include "browser/core/BbDatabaseAccessorOnFileSystem.h"

#include <algorithm>
#include <map>

#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbCommands.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbCreateContentsInfo.h"
#include "browser/core/BbDecodePool.h"
#include "browser/core/BbFileIo.h"
#include "browser/core/BbResult.h"
#include "browser/core/IBbThumbnailDiskCache.h"
#include "framework/SfSuiteEnvironment.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "imaging/SfMoffFile.h"
#include "imaging/XpFormatCheckerContent.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpPixmapResample.h"
#include "platform/XpDir.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpRectTemplate.h"

namespace {

constexpr XpFileType kJpegKind = kXpFileTypeJpegBurst;  // always decoded, never its EXIF thumbnail
constexpr XpFileType kThumbnailFile = kXpFileTypeThm;   // a camera's ".THM" beside the picture
constexpr XpFileType kMovieSideFile =
    kXpFileTypeMovieThumbnailSide;  // the movie's thumbnail side file
constexpr int kWaitSeconds = 1;

// Compares only the second-lowest byte, so the still or movie bits above it and the exact kind
// below it do not matter: 0x10000123 gives 0x0100 and belongs, 0x10000201 gives 0x0200 and does
// not.
bool IsJpegFamily(XpFileType type) {
    return (type & 0xFF00) == 0x0100;
}

// A 24-bit copy of the pixmap fitted into the thumbnail box; empty when it cannot be made.
XpSharedPtr<XpPixmapBase> FittedCopy(const XpPixmapBase& pixmap) {
    int32_t width = 0;
    int32_t height = 0;
    // The longer side decides the scale: a 1120 x 560 pixmap is fitted to 112 x 56.
    XpFitSizeInside(pixmap.GetWidth(), pixmap.GetHeight(),
                    BbDatabaseAccessorOnFileSystem::kThumbnailBox,
                    BbDatabaseAccessorOnFileSystem::kThumbnailBox, width, height);
    XpSharedPtr<XpPixmapBase> small = XpMakeShared<XpPixmapBgr24NoHandle>();
    // The order of the tests matters: a side below 1 ends here before Create is asked for it, and
    // the resample runs only into a bitmap that was really created.
    if (width < 1 || height < 1 || small->Create(width, height) != kXpOk ||
        XpPixmapResampleInto(*small, pixmap) != kXpOk) {
        return {};
    }
    return small;
}

}  // namespace

// Entry 0, the main file, is searched along with the side files. A null node simply has no such
// type.
bool BbContentsHasFileType(const XpSharedPtr<BbContents>& contents, XpFileType type) {
    if (!contents) {
        return false;
    }
    const int32_t count = contents->GetFileCount();
    for (int32_t i = 0; i < count; ++i) {
        if (contents->GetFileTypeAt(i) == type) {
            return true;
        }
    }
    return false;
}

BbDatabaseAccessorOnFileSystem::BbDatabaseAccessorOnFileSystem(BbCore& core)
    : BbDatabaseAccessor(&core.GetCommandScheduler()), core_(core), tree_(&core.GetContentsTree()) {
    // allTypes_ stays the full list for the accessor's lifetime. The setters below derive
    // activeTypes_ from it, so a restriction can always be undone.
    XpFormatCheckerGetSupportedTypes(&allTypes_, SfGetSharedFolder());
    ResetSupportedTypes();
    // Made here rather than on first use: the worker and the caller's thread both use it.
    BbFileIoServices services = BbFileIoDefaultServices();
    // The callback captures the core rather than this accessor and asks for the cache on each
    // call, so it works with whatever cache the core has at that moment and returns an empty
    // pointer when there is none.
    BbCore* owner = &core_;
    services.readCachedThumbnail = [owner](const XpStringT& path) {
        IBbThumbnailDiskCache* cache = owner->GetDiskCache();
        return cache != nullptr ? cache->ReadThumbnail(path) : XpSharedPtr<XpPixmapBase>();
    };
    // The copy must come before the move: GetDecodeFileIo builds the pool threads' file accesses
    // from services_ later, and they need the same callbacks as the shared one.
    services_ = services;
    fileIo_ = std::make_unique<BbFileIo>(std::move(services));
}

BbDatabaseAccessorOnFileSystem::~BbDatabaseAccessorOnFileSystem() = default;

BbFileIo& BbDatabaseAccessorOnFileSystem::GetFileIo() {
    return *fileIo_;
}

// The lock covers only the vector, not the use of the returned object, which belongs to the
// calling pool thread alone. Growing the vector moves the owning pointers but not the objects, so
// references given to other threads stay valid.
BbFileIo& BbDatabaseAccessorOnFileSystem::GetDecodeFileIo() {
    const int32_t index = BbDecodePool::CurrentIndex();
    if (index < 0) {
        return *fileIo_;
    }
    std::lock_guard<std::mutex> lock(decodeIoMutex_);
    const auto slot = static_cast<size_t>(index);
    // Pool threads may arrive in any order. If thread 2 comes first, the vector grows from 0 to 3
    // entries, and slots 0 and 1 stay empty until their own threads ask.
    if (decodeIo_.size() <= slot) {
        decodeIo_.resize(slot + 1);
    }
    if (!decodeIo_[slot]) {
        decodeIo_[slot] = std::make_unique<BbFileIo>(services_);
    }
    return *decodeIo_[slot];
}

XpSharedPtr<BbPixmapKeeper> BbDatabaseAccessorOnFileSystem::GetPixmapKeeper() const {
    return core_.GetPixmapKeeper();
}

XpSharedPtr<BbContents> BbDatabaseAccessorOnFileSystem::CreateContents(
    const XpStringT& name, const XpSharedPtr<BbContents>& parent, bool folder) const {
    if (folder) {
        return XpSharedPtr<BbContents>(XpMakeShared<BbContentsComposite>(name, parent));
    }
    XpSharedPtr<BbContents> item = XpMakeShared<BbContentsItem>(name, parent);
    item->SetPixmapKeeper(GetPixmapKeeper());
    return item;
}

// The binary search needs activeTypes_ sorted, so code that replaces the list must sort it first,
// as the three setters do.
bool BbDatabaseAccessorOnFileSystem::IsSupportedFileType(XpFileType type) const {
    return std::binary_search(activeTypes_.begin(), activeTypes_.end(), type);
}

// Types that are not in allTypes_ are dropped silently, so a caller cannot switch on a format the
// imaging layer did not report. An empty list leaves no type supported.
void BbDatabaseAccessorOnFileSystem::RestrictSupportedTypes(const std::vector<XpFileType>& types) {
    std::vector<XpFileType> active;
    for (const XpFileType type : types) {
        if (std::find(allTypes_.begin(), allTypes_.end(), type) != allTypes_.end()) {
            active.push_back(type);
        }
    }
    std::sort(active.begin(), active.end());
    activeTypes_ = std::move(active);
}

void BbDatabaseAccessorOnFileSystem::SetSupportedTypeGroup(int32_t group) {
    if (group != kXpFileTypeFamilyStill && group != kXpFileTypeFamilyMovie) {
        return;
    }
    std::vector<XpFileType> active;
    // The choice starts from allTypes_, not from the active list, so switching from stills to
    // movies works without a reset between. With group 0x10000000 a type 0x10000101 is kept and
    // 0x20000101 is dropped.
    for (const XpFileType type : allTypes_) {
        if ((type & static_cast<XpFileType>(group)) != 0) {
            active.push_back(type);
        }
    }
    std::sort(active.begin(), active.end());
    activeTypes_ = std::move(active);
}

void BbDatabaseAccessorOnFileSystem::ResetSupportedTypes() {
    activeTypes_ = allTypes_;
    std::sort(activeTypes_.begin(), activeTypes_.end());
}

// The node must not be null. An empty path counts as unreachable at once, without asking the
// checker and its possible wait.
bool BbDatabaseAccessorOnFileSystem::IsMainFileAvailable(const XpSharedPtr<BbContents>& contents) {
    const XpStringT path = contents->GetFilePathAt(0);
    return !path.IsEmpty() && checker_.IsFileAvailable(path, kWaitSeconds);
}

bool BbDatabaseAccessorOnFileSystem::IsReadOnly(XpSharedPtr<BbContents> contents) {
    // A missing node counts as read-only, so a caller that asks before editing is turned away.
    return !contents || XpFileIsReadOnly(contents->GetFilePathAt(0));
}

int32_t BbDatabaseAccessorOnFileSystem::ReadFileInfo(XpSharedPtr<BbContents> contents) {
    if (!contents || contents->GetFilePathAt(0).IsEmpty()) {
        return kBbInvalidArgument;
    }
    const XpStringT path = contents->GetFilePathAt(0);
    // A node with a child list is taken as a folder, which decides below whether times come from
    // the directory or the file, and whether a size is set at all.
    const bool folder = static_cast<bool>(contents->GetChildren());
    // Name and type are filled in only when missing, so values set earlier, as CreateFile does,
    // survive. Size and dates are read anew on each call.
    if (contents->GetFileName().IsEmpty()) {
        contents->SetFileName(XpPathGetFileNameOfFullPath(path));
    }
    if (contents->GetFileType() == 0) {
        contents->SetFileTypeAt(GetFileIo().ReadFileInfo(path), 0);
    }
    XpDateTime created;
    XpDateTime modified;
    XpDateTime accessed;
    XpResult result;
    if (folder) {
        result = XpDir(path).GetTimes(&created, &modified, &accessed);
    } else {
        contents->SetFileSize(XpGetFileSize64(path));
        result = XpFile(path).GetTimes(&created, &modified, &accessed);
    }
    // The platform's own code is returned here, not a kBb code. Name, type and size may already
    // have been updated by then, while both dates keep their old values.
    if (result != kXpOk) {
        return result;
    }
    contents->SetCreatedDateTime(created);
    contents->SetModifiedDateTime(modified);
    return kBbOk;
}

int32_t BbDatabaseAccessorOnFileSystem::ReadTiffTag(XpSharedPtr<BbContents> contents) {
    if (!contents) {
        return kBbInvalidArgument;
    }
    const XpSharedPtr<XpTiffTagManager> tags = GetFileIo().ReadTiffTags(contents, 0);
    // The size is first set to -1 x -1 so that a failed read cannot leave the dimensions of an
    // earlier picture on the node. It is replaced only when both sides are nonzero.
    contents->SetImageSize({-1, -1});
    XpPointTemplate<int32_t> size;
    if (GetFileIo().ReadImageSize(contents, &size) && size.x != 0 && size.y != 0) {
        contents->SetImageSize(size);
    }
    // The missing tags are reported only after the size was handled: a 4000 x 3000 picture without
    // tags still gets its dimensions, although the call returns an error.
    if (!tags) {
        return kBbPixelsUnreadable;
    }
    contents->SetFromTiffTags(tags);
    return kBbOk;
}

int32_t BbDatabaseAccessorOnFileSystem::ReadThumbnail(XpSharedPtr<BbContents> contents,
                                                      bool reload) {
    if (!contents) {
        return kBbInvalidArgument;
    }
    if (!reload) {
        if (contents->GetThumbnail()) {
            return kBbPixelsUnreadable;
        }
    } else {
        // A reload drops the held bitmaps before anything is read, so a read that fails afterwards
        // cannot leave the old picture showing.
        contents->ReleasePixmaps();
    }
    // Reachability is tested before the cache is asked, so a file that has gone away shows state
    // -2 even if a cached thumbnail of it exists.
    if (!IsMainFileAvailable(contents)) {
        contents->SetThumbnail({});
        contents->SetThumbnailState(-2);
        return kBbPixelsUnreadable;
    }
    // A reload passes the cache by, since the entry may still show the picture as it was before a
    // change to the file.
    if (!reload) {
        IBbThumbnailDiskCache* cache = core_.GetDiskCache();
        XpSharedPtr<XpPixmapBase> cached = cache != nullptr
                                               ? cache->ReadThumbnail(contents->GetFilePathAt(0))
                                               : XpSharedPtr<XpPixmapBase>();
        if (cached) {
            contents->SetThumbnail(cached);
            contents->SetThumbnailState(1);
            // A cached bitmap counts as decoded, so a later ReadFineThumbnail without reload
            // returns early instead of decoding the file.
            contents->SetThumbnailDecoded(true);
            return kBbOk;
        }
    }
    XpSharedPtr<XpPixmapBase> pixmap = ReadThumbnailFromFile(contents);
    if (!pixmap) {
        contents->SetThumbnail({});
        // The file was found reachable above, so a failure here means unreadable, -1, and not -2.
        contents->SetThumbnailState(-1);
        return kBbPixelsUnreadable;
    }
    contents->SetThumbnail(pixmap);
    contents->SetThumbnailState(1);
    (void)GetCommandScheduler()->Submit(
        std::make_unique<BbCommandReserveDiskCacheCommand>(contents, this, GetCommandScheduler()),
        false);
    return kBbOk;
}

// The node must not be null. Besides returning the bitmap it sets the node's decoded flag on some
// paths, while the thumbnail and its state are left to the caller.
XpSharedPtr<XpPixmapBase> BbDatabaseAccessorOnFileSystem::ReadThumbnailFromFile(
    const XpSharedPtr<BbContents>& contents) {
    BbFileIo& io = GetFileIo();
    // For this type the scaled decode is the only attempt: when it fails the result is empty, and
    // the side files are not tried.
    if (contents->GetFileType() == kJpegKind) {
        XpSharedPtr<XpPixmapBase> pixmap =
            io.ReadScaledImage(contents->GetFilePathAt(0), {kThumbnailBox, kThumbnailBox});
        if (pixmap) {
            contents->SetThumbnailDecoded(true);
        }
        return pixmap;
    }
    int32_t thumbnailFile = -1;
    int32_t jpegFamily = -1;
    const int32_t count = contents->GetFileCount();
    // When several entries match, the last one wins. A side thumbnail is tested first and so is
    // never counted as a JPEG. For a raw picture, a THM and a JPEG the indexes become 1 and 2, and
    // the files are tried in the order 1, 2, 0.
    for (int32_t i = 0; i < count; ++i) {
        const XpFileType type = contents->GetFileTypeAt(i);
        if (type == kThumbnailFile) {
            thumbnailFile = i;
        } else if (IsJpegFamily(type)) {
            jpegFamily = i;
        }
    }
    if (thumbnailFile >= 0) {
        XpSharedPtr<XpPixmapBase> pixmap =
            io.ReadEmbeddedThumbnail(contents->GetFilePathAt(thumbnailFile));
        // The flag is cleared before the result is known: a side thumbnail is not a decode of the
        // picture, and ReadFineThumbnail must still be able to replace it.
        contents->SetThumbnailDecoded(false);
        if (pixmap) {
            return pixmap;
        }
    }
    if (jpegFamily >= 0) {
        XpSharedPtr<XpPixmapBase> pixmap = io.ReadThumbnail(contents, jpegFamily);
        if (pixmap) {
            return pixmap;
        }
    }
    // Index 0 in either variable means the main file was among the attempts that just failed, so
    // it is not read a second time. A lone JPEG therefore gets one attempt, and a lone raw picture
    // reaches the last line.
    if (thumbnailFile == 0 || jpegFamily == 0) {
        return {};
    }
    return io.ReadThumbnail(contents, 0);
}

// Fit for pool threads, as it takes the calling thread's own file access. A bitmap without pixels
// is turned into an empty pointer, so callers need only one test.
XpSharedPtr<XpPixmapBase> BbDatabaseAccessorOnFileSystem::ReadThumbnailForDiskCache(
    const XpStringT& path, int32_t) {
    XpSharedPtr<XpPixmapBase> pixmap =
        GetDecodeFileIo().ReadScaledImage(path, {kThumbnailBox, kThumbnailBox});
    return pixmap && !pixmap->IsEmpty() ? pixmap : XpSharedPtr<XpPixmapBase>();
}

int32_t BbDatabaseAccessorOnFileSystem::ReadFineThumbnail(XpSharedPtr<BbContents> contents,
                                                          bool reload) {
    if (!contents) {
        return kBbInvalidArgument;
    }
    if (!reload) {
        // Both conditions are needed: a thumbnail taken from EXIF or a side file is held but not
        // decoded, and must still be replaced by the finer one.
        if (contents->IsThumbnailDecoded() && contents->GetThumbnail()) {
            return kBbInvalidArgument;
        }
    } else {
        contents->ReleasePixmaps();
    }
    XpSharedPtr<XpPixmapBase> pixmap = ReadThumbnailForDiskCache(contents->GetFilePathAt(0), 0);
    // Remembered because cache entries go by the main file's path: a bitmap decoded from the
    // second file is shown on the node but not stored under that path.
    const bool fromMainFile = static_cast<bool>(pixmap);
    if (!pixmap && contents->GetFileCount() > 1) {
        pixmap = ReadThumbnailForDiskCache(contents->GetFilePathAt(1), 0);
    }
    if (!pixmap) {
        // Reachability is tested only after the decodes have failed, to choose between -1 and -2,
        // so a successful read does not pay for the test. A thumbnail still held is left in place.
        contents->SetThumbnailState(IsMainFileAvailable(contents) ? -1 : -2);
        return kBbPixelsUnreadable;
    }
    contents->SetThumbnail(pixmap);
    contents->SetThumbnailState(1);
    contents->SetThumbnailDecoded(true);
    // Into the disk cache at once, so that a program closed early never decodes it again.
    XpDateTime created;
    XpDateTime modified;
    XpDateTime accessed;
    const XpStringT path = contents->GetFilePathAt(0);
    // The file's times are read last, only when there is a cache and the bitmap came from the main
    // file. If they cannot be read nothing is queued, but the node keeps its new thumbnail and the
    // call succeeds.
    if (fromMainFile && core_.GetDiskCache() != nullptr &&
        XpFile(path).GetTimes(&created, &modified, &accessed) == kXpOk) {
        (void)GetCommandScheduler()->Submit(
            std::make_unique<BbCommandSaveDiskCache>(path, pixmap, created, modified, this), false);
    }
    return kBbOk;
}

int32_t BbDatabaseAccessorOnFileSystem::ReadLargeImage(XpSharedPtr<BbContents> contents,
                                                       XpPointTemplate<int32_t> size, bool) {
    if (!contents) {
        return kBbInvalidArgument;
    }
    const XpSharedPtr<XpPixmapBase> held = contents->GetFineThumbnail();
    // One matching side is enough, because a fitted picture usually touches the box on one side
    // only: 6000 x 4000 fitted into 1200 x 900 gives 1200 x 800, and the width matches.
    if (held && (held->GetWidth() == size.x || held->GetHeight() == size.y)) {
        return kBbInvalidArgument;
    }
    BbFileIo& io = GetDecodeFileIo();
    XpSharedPtr<XpPixmapBase> pixmap = io.ReadLargeImage(contents, size, 0);
    // The second file, such as a JPEG beside a raw picture, stands in when the main file yields no
    // image.
    if (!pixmap && contents->GetFileCount() > 1) {
        pixmap = io.ReadScaledImage(contents->GetFilePathAt(1), size);
    }
    if (!pixmap) {
        contents->SetThumbnailState(IsMainFileAvailable(contents) ? -1 : -2);
        return kBbPixelsUnreadable;
    }
    contents->SetFineThumbnail(pixmap);
    // A node without a decoded thumbnail gets one scaled down from the image just read, which
    // saves a second decode of the file. If the copy cannot be made, the thumbnail and its state
    // stay as they were and the call still succeeds.
    if (contents->GetThumbnailState() != 1 || !contents->IsThumbnailDecoded()) {
        XpSharedPtr<XpPixmapBase> thumbnail = FittedCopy(*pixmap);
        if (thumbnail) {
            contents->SetThumbnail(thumbnail);
            contents->SetThumbnailState(1);
            contents->SetThumbnailDecoded(true);
        }
    }
    return kBbOk;
}

int32_t BbDatabaseAccessorOnFileSystem::ReadFullImage(XpSharedPtr<BbContents> contents, bool) {
    if (!contents) {
        return kBbInvalidArgument;
    }
    // On failure neither the thumbnail state nor a held image is changed, unlike in the thumbnail
    // reads above.
    XpSharedPtr<XpPixmapBase> pixmap = GetFileIo().ReadFullImage(contents->GetFilePathAt(0), false);
    if (!pixmap) {
        return kBbPixelsUnreadable;
    }
    contents->SetLargeImage(pixmap);
    return kBbOk;
}

int32_t BbDatabaseAccessorOnFileSystem::ReadVideoThumbnails(
    XpSharedPtr<BbContents> movie, XpSharedPtr<BbContentsVideoThumbnailVector> scenes) {
    if (!movie || !scenes) {
        return kBbInvalidArgument;
    }
    // Used for failures that concern the whole side file, so that no scene is left looking as if
    // its read were still to come. Null entries in the list are allowed and skipped.
    auto markAll = [&](int32_t state) {
        for (const XpSharedPtr<BbContentsVideoThumbnail>& scene : *scenes) {
            if (scene) {
                scene->SetPixmapState(state);
            }
        }
    };
    XpStringT sideFile;
    const int32_t count = movie->GetFileCount();
    // The loop stops at the first side file with a path that is not empty.
    for (int32_t i = 0; i < count && sideFile.IsEmpty(); ++i) {
        if (movie->GetFileTypeAt(i) == kMovieSideFile) {
            sideFile = movie->GetFilePathAt(i);
        }
    }
    if (sideFile.IsEmpty() || !checker_.IsFileAvailable(sideFile, kWaitSeconds)) {
        markAll(-2);
        return kBbPixelsUnreadable;
    }
    SfMoffFile file;
    if (file.Open(sideFile) != kXpOk) {
        markAll(-1);
        return kBbPixelsUnreadable;
    }
    // Keeps each group for the length of the call, including a group that was not found, so
    // FindGroup runs at most twice, once for key 1 and once for key 2, however many scenes there
    // are.
    std::map<int32_t, XpSharedPtr<SfMoffGroup>> groups;
    for (const XpSharedPtr<BbContentsVideoThumbnail>& scene : *scenes) {
        if (!scene) {
            continue;
        }
        // Scenes with the film roll bit take their frames from group 2, the others from group 1.
        // The frame within the group is chosen by the scene's film roll index.
        const int32_t key = (scene->GetSceneType() & kSfSceneTypeFilmrollFrame) != 0 ? 2 : 1;
        auto found = groups.find(key);
        if (found == groups.end()) {
            found = groups.emplace(key, file.FindGroup(key)).first;
        }
        if (found->second) {
            std::unique_ptr<XpPixmapBase> frame =
                found->second->GetPixmap(scene->GetFilmrollIndex());
            if (frame) {
                // FindGroup's object hands out the frame as sole owner; release passes that
                // ownership to the shared pointer, so the bitmap is deleted once.
                scene->SetPixmap(XpSharedPtr<XpPixmapBase>(frame.release()));
            }
        }
        // The test looks at the scene and not at the frame just read, so a scene that already held
        // a picture is not marked unreadable when its frame is missing now. Single failures show
        // only in the scene's state; the call itself returns kBbOk.
        if (!scene->GetPixmap()) {
            scene->SetPixmapState(-1);
        }
    }
    (void)file.Close(SfMoffClose::kDiscard);
    return kBbOk;
}

// The node must not be null. A known state answers without touching the file. Only state 0 reads,
// and that result is neither kept nor written to the state, so asking again reads again.
int32_t BbDatabaseAccessorOnFileSystem::CheckThumbnail(const XpSharedPtr<BbContents>& contents) {
    switch (contents->GetThumbnailState()) {
        case -2:
            return kBbLocationUnavailable;
        case 0:
            if (!IsMainFileAvailable(contents)) {
                return kBbLocationUnavailable;
            }
            // Only a thumbnail embedded in the main file counts here: a picture that ReadThumbnail
            // could still show through a side file or a decode gives kBbNoThumbnail.
            return GetFileIo().ReadEmbeddedThumbnail(contents->GetFilePathAt(0)) ? kBbOk
                                                                                 : kBbNoThumbnail;
        case -1:
            return kBbNoThumbnail;
        default:
            return kBbOk;
    }
}

// This and the next three edits answer without looking at their arguments, so nothing on disk or
// in the nodes changes unless a derived accessor overrides them.
int32_t BbDatabaseAccessorOnFileSystem::RotateImages(XpSharedPtr<BbContentsVector>, int32_t) {
    return kBbNotAvailable;
}

int32_t BbDatabaseAccessorOnFileSystem::DeleteContents(XpSharedPtr<BbContentsVector>) {
    return kBbNotAvailable;
}

int32_t BbDatabaseAccessorOnFileSystem::ModifyDateTimes(XpSharedPtr<BbContentsVector>,
                                                        XpSharedPtr<BbDateTimeList>, int32_t) {
    return kBbNotAvailable;
}

int32_t BbDatabaseAccessorOnFileSystem::ChangeRankings(XpSharedPtr<BbContents>, int32_t) {
    return kBbNotAvailable;
}

int32_t BbDatabaseAccessorOnFileSystem::SetFileDateTime(const XpStringT& path,
                                                        const XpDateTime& date, int32_t tag) {
    constexpr int32_t kDateTime = 306;
    constexpr int32_t kDateTimeOriginal = 36867;
    if (tag == kDateTime) {
        return GetFileIo().SetDateTime(path, date);
    }
    // Other tags are refused before the file is opened.
    if (tag != kDateTimeOriginal) {
        return kBbFailed;
    }
    // The file access also writes the date of a camcorder metadata document.
    return GetFileIo().SetDateTimeOriginal(path, date);
}

void BbDatabaseAccessorOnFileSystem::ReportPathError(int32_t code, const XpStringT& path) {
    XpSharedPtr<XfNotificationError> error = XpMakeShared<XfNotificationError>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    error->SetMessage(XfGetErrorString(code, path));
    XfPostNotification(XpSharedPtr<XfNotification>(error));
}

int32_t BbDatabaseAccessorOnFileSystem::WriteJpeg(const XpStringT& path, const XpPixmapBase& pixmap,
                                                  const BbCreateContentsInfo& info,
                                                  const XpRectTemplate<int32_t>& rect) {
    // The parameters arrive as their base type, and only the JPEG kind can be written. A wrong
    // kind is returned without a message; the user is told only of a failed write.
    const auto* jpeg = dynamic_cast<const BbCreateContentsInfoJpeg*>(&info);
    if (jpeg == nullptr) {
        return kBbInvalidArgument;
    }
    XpImageIoJpeg writer(jpeg->GetQuality(), jpeg->GetSoftware().IsEmpty() ? XpStringA("Lumivane")
                                                                           : jpeg->GetSoftware());
    XpResult result = writer.SaveViaTempFile(pixmap, jpeg->GetTiffTags(), path, nullptr, rect,
                                             jpeg->GetWriteFlag() != 0, true);
    if (result == kXpOk) {
        return kBbOk;
    }
    // The code is replaced before it is reported, so the message and the caller get the same one.
    if (result == kXpErrFileNotFound) {
        result = kXpErrAccessDenied;
    }
    ReportPathError(result, path);
    return result;
}

int32_t BbDatabaseAccessorOnFileSystem::SavePhotoContents(XpSharedPtr<BbContents> contents,
                                                          XpSharedPtr<XpPixmapBase> pixmap,
                                                          XpSharedPtr<BbCreateContentsInfo> info,
                                                          XpRectTemplate<int32_t> rect) {
    if (!contents || !pixmap || !info) {
        return kBbInvalidArgument;
    }
    // Tested before writing, because the encoder would otherwise put JPEG data into a file of
    // another format, such as a raw picture, and replace it.
    if (!IsJpegFamily(contents->GetFileType())) {
        return kBbNotJpeg;
    }
    // Once this succeeds the picture is on disk, so failures of the two reads that follow are
    // ignored and do not turn the save into an error. The thumbnail is not read again here;
    // showing the edit takes a ReadThumbnail with reload.
    const int32_t result = WriteJpeg(contents->GetFilePathAt(0), *pixmap, *info, rect);
    if (result != kBbOk) {
        return result;
    }
    (void)ReadFileInfo(contents);
    (void)ReadTiffTag(contents);
    return kBbOk;
}

// Appends to both lists in step, so entry i of one belongs to entry i of the other; CreateFile
// relies on that when it adds the files to the node.
void BbDatabaseAccessorOnFileSystem::CopySideFiles(const XpSharedPtr<BbContents>& source,
                                                   const XpStringT& target, XpFileType excluded,
                                                   std::vector<XpStringT>* paths,
                                                   std::vector<XpFileType>* types) {
    const XpStringT folder = XpPathGetDirectory(target);
    const XpStringT title = XpPathGetTitle(target);
    const int32_t count = source->GetFileCount();
    // Starts at 1 because entry 0 is the main file, which the caller writes itself.
    for (int32_t i = 1; i < count; ++i) {
        if (source->GetFileTypeAt(i) == excluded) {
            continue;
        }
        const XpStringT from = source->GetFilePathAt(i);
        // The copy takes the target's title and keeps its own extension: a side file P9.THM beside
        // a target IMG_1.JPG becomes IMG_1.THM. Of two side files with the same extension only the
        // first is copied, as the second then finds the name in use.
        const XpStringT to = XpPathCombine(folder, title + XpPathGetExtension(from));
        // An unrelated file of that name must neither be replaced nor become a side file.
        if (XpFileCopyNoOverwriteUi(from, to, false, nullptr) != kXpOk) {
            continue;
        }
        paths->push_back(to);
        types->push_back(source->GetFileTypeAt(i));
    }
}

int32_t BbDatabaseAccessorOnFileSystem::CreateFile(XpSharedPtr<BbContents>& holder,
                                                   const XpSharedPtr<XpPixmapBase>& pixmap,
                                                   const XpStringT& path,
                                                   const XpSharedPtr<BbContents>& source,
                                                   const XpSharedPtr<BbCreateContentsInfo>& info,
                                                   const XpRectTemplate<int32_t>& rect) {
    if (!pixmap || !info || !source) {
        return kBbInvalidArgument;
    }
    // The picture is written before the side files are copied, so a failed write leaves no side
    // files behind.
    const int32_t written = WriteJpeg(path, *pixmap, *info, rect);
    if (written != kBbOk) {
        return written;
    }
    std::vector<XpStringT> paths;
    std::vector<XpFileType> types;
    if (info->GetCopySideFiles() && source->GetFileCount() > 1) {
        // JPEG pictures among the side files are left out, since the new file is itself the JPEG
        // under that title.
        CopySideFiles(source, path, kXpFileTypeJpegPicture, &paths, &types);
    }
    const XpSharedPtr<BbContents> parent = source->GetParent();
    if (!parent) {
        return kBbNoSuchNode;
    }
    XpSharedPtr<BbContents> node = holder;
    if (!node) {
        node = CreateContents(XpPathGetFileNameOfFullPath(path), parent, false);
    }
    node->SetFilePathAt(path, 0);
    // Set before the reads below: ReadFileInfo looks into the file for its type only when the node
    // has none.
    node->SetFileTypeAt(info->GetFileType(), 0);
    for (size_t i = 0; i < paths.size(); ++i) {
        node->AddFile(paths[i], types[i]);
    }
    (void)ReadFileInfo(node);
    (void)ReadTiffTag(node);
    (void)ReadThumbnail(node, false);
    // Assigned last, so every earlier error return leaves the caller's holder as it was. The three
    // reads before it may fail without failing the call, because the file has been written by
    // then.
    holder = node;
    return kBbOk;
}
