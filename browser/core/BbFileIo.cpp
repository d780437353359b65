/*
 * Serves picture operations by finding the right reader for a file and passing the work to it. A
 * type maps to a slot in GetSlot, and GetImageIo creates that slot's reader once and keeps it in
 * readers_. Calls with a path judge the type by extension through ReaderForPath, while calls with
 * a BbContents mostly start from the type it records. Operations call one another with lock_
 * already held, so the lock has to be recursive. Reader results of writes pass through MapResult
 * to become browser results.
 */
#include "browser/core/BbFileIo.h"

#include <errno.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "browser/core/BbPictureReaderImageIo.h"
#include "browser/core/BbResult.h"
#include "imaging/SfModdXML.h"
#include "imaging/XpFileType.h"
#include "imaging/XpImageIoFactory.h"
#include "platform/XpFileError.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpSingleLock.h"

namespace {

// The high byte decides the group: 0x0105 masks to 0x0100 and belongs, 0x0201 masks to 0x0200 and
// does not.
bool IsJpegGroup(XpFileType type) {
    return (type & 0xFF00) == 0x0100;
}

// For 1 to 3 the code handed to the reader is 8 less the rotation, so 1 gives 7 and 3 gives 5. Any
// other value gives 0.
int TransformationOf(int rotation) {
    switch (rotation) {
        case 1:
            return 7;
        case 2:
            return 6;
        case 3:
            return 5;
        default:
            return 0;
    }
}

}  // namespace

BbFileIoServices BbFileIoDefaultServices() {
    BbFileIoServices services;
    // The table is indexed by the slot's number, so its order must follow BbReaderSlot: kTiff is 2
    // and picks kXpFileTypeTiff. A new slot needs an entry here and room in readers_, which holds
    // five.
    services.createReader = [](BbReaderSlot slot) -> std::unique_ptr<IBbPictureReader> {
        // One file type of each slot picks the imaging layer's reader for the slot.
        static constexpr XpFileType kSlotTypes[] = {kXpFileTypeJpegPicture, kXpFileTypeKxr,
                                                    kXpFileTypeTiff, kXpFileTypeGifPicture,
                                                    kXpFileTypeMp4Mpeg4};
        const XpSharedPtr<XpImageIo> reader =
            XpImageIoCreateForType(kSlotTypes[static_cast<int>(slot)]);
        if (!reader) {
            return nullptr;
        }
        return std::make_unique<BbPictureReaderImageIo>(reader, slot == BbReaderSlot::kJpeg);
    };
    services.typeByExtension = [](const XpStringT& path) -> XpFileType {
        return XpFormatCheckerGetTypeByExtension(path);
    };
    return services;
}

BbFileIo::BbFileIo() : BbFileIo(BbFileIoDefaultServices()) {}

BbFileIo::BbFileIo(BbFileIoServices services) : services_(std::move(services)) {}

BbFileIo::~BbFileIo() = default;

// The tests run in order and the first match wins, so the movie flag is looked at only for a type
// that none of the picture tests took. slot may be null when only the answer matters, and it is
// left untouched on false.
bool BbFileIo::GetSlot(XpFileType type, BbReaderSlot* slot) {
    BbReaderSlot found;
    if (IsJpegGroup(type)) {
        found = BbReaderSlot::kJpeg;
    } else if (type == kXpFileTypeKxr || type == kXpFileTypeKx2 ||
               (type >= kXpFileTypeKxa && type <= kXpFileTypeKxaOtherModels)) {
        found = BbReaderSlot::kRaw;
    } else if (type == kXpFileTypeTiff) {
        found = BbReaderSlot::kTiff;
    } else if (type == kXpFileTypeGifPicture || type == kXpFileTypeGifAnimation) {
        found = BbReaderSlot::kGif;
    } else if ((type & kXpFileTypeFamilyMovie) != 0) {
        found = BbReaderSlot::kMovie;
    } else {
        return false;
    }
    if (slot != nullptr) {
        *slot = found;
    }
    return true;
}

IBbPictureReader* BbFileIo::GetImageIo(XpFileType type) {
    XpSingleLock lock(&lock_);
    BbReaderSlot slot;
    if (!GetSlot(type, &slot)) {
        return nullptr;
    }
    // A reader once made is not replaced, so the pointer stays valid as long as this object. A
    // failed creation leaves the slot empty, and the next call tries again.
    std::unique_ptr<IBbPictureReader>& reader = readers_[static_cast<size_t>(slot)];
    if (!reader && services_.createReader) {
        reader = services_.createReader(slot);
    }
    return reader.get();
}

// The caller must hold lock_ until it is done with the reader: GetImageIo takes the lock only for
// the lookup and lets it go on return.
IBbPictureReader* BbFileIo::ReaderForPath(const XpStringT& path) {
    const XpFileType type =
        services_.typeByExtension ? services_.typeByExtension(path) : kXpFileTypeUnknown;
    return GetImageIo(type);
}

XpFileType BbFileIo::ReadFileInfo(const XpStringT& path) {
    return services_.typeByContent ? services_.typeByContent(path) : kXpFileTypeUnknown;
}

bool BbFileIo::ReadImageSizeFromPath(const XpStringT& path, XpPointTemplate<int32_t>* size) {
    XpSingleLock lock(&lock_);
    IBbPictureReader* reader = ReaderForPath(path);
    return reader != nullptr && reader->GetImageSizeFromPath(path, size);
}

bool BbFileIo::ReadImageSize(const XpSharedPtr<BbContents>& contents,
                             XpPointTemplate<int32_t>* size) {
    XpSingleLock lock(&lock_);
    if (!contents) {
        return false;
    }
    // A size stored in the contents is taken as it is; only without one is the reader asked for
    // the main file's.
    if (contents->GetImageSize(size)) {
        return true;
    }
    IBbPictureReader* reader = GetImageIo(contents->GetFileType());
    return reader != nullptr && reader->GetImageSizeFromPath(contents->GetFilePath(), size);
}

bool BbFileIo::WriteImage(const XpSharedPtr<BbContents>& contents, XpPointTemplate<int32_t>* size) {
    XpSingleLock lock(&lock_);
    if (!contents) {
        return false;
    }
    // No stored size is consulted here, unlike in ReadImageSize: the reader is asked each time.
    IBbPictureReader* reader = GetImageIo(contents->GetFileType());
    return reader != nullptr && reader->GetPreviewSizeFromPath(contents->GetFilePath(), size);
}

int32_t BbFileIo::GetColorSpace(const XpStringT& path) {
    // The readers' own test, so that a page is printed in the colour space its pixels decode in.
    const XpSharedPtr<XpTiffTagManager> tags = ReadTiffTagsFromPath(path);
    // A file without a reader or without tags gives 1, as does one whose tags yield no
    // description.
    return tags && tags->GetIccDescription() ? 2 : 1;
}

XpSharedPtr<XpTiffTagManager> BbFileIo::ReadTiffTagsFromPath(const XpStringT& path) {
    XpSingleLock lock(&lock_);
    IBbPictureReader* reader = ReaderForPath(path);
    return reader != nullptr ? reader->ReadExifTagsFromPath(path) : XpSharedPtr<XpTiffTagManager>();
}

XpSharedPtr<XpTiffTagManager> BbFileIo::ReadTiffTags(const XpSharedPtr<BbContents>& contents,
                                                     int32_t fileIndex) {
    // With a file count of 2, indexes 0 and 1 pass, while -1 and 2 give an empty result.
    if (!contents || fileIndex < 0 || fileIndex >= contents->GetFileCount()) {
        return XpSharedPtr<XpTiffTagManager>();
    }
    const XpFileType type = contents->GetFileTypeAt(fileIndex);
    const bool tagged = IsJpegGroup(type) || type == kXpFileTypeTiff ||
                        type == kXpFileTypeKxaFirstModel || type == kXpFileTypeKxaOtherModels ||
                        type == kXpFileTypeMrw || type == kXpFileTypeKx2 || type == kXpFileTypeKxr;
    // The recorded type only decides whether tags are read; the reader is then picked from the
    // path's extension.
    return tagged ? ReadTiffTagsFromPath(contents->GetFilePathAt(fileIndex))
                  : XpSharedPtr<XpTiffTagManager>();
}

XpSharedPtr<XpPixmapBase> BbFileIo::ReadEmbeddedThumbnail(const XpStringT& path) {
    XpSingleLock lock(&lock_);
    // The cache service is optional, and a miss in it falls through to the reader.
    if (services_.readCachedThumbnail) {
        XpSharedPtr<XpPixmapBase> cached = services_.readCachedThumbnail(path);
        if (cached) {
            return cached;
        }
    }
    IBbPictureReader* reader = ReaderForPath(path);
    if (reader == nullptr) {
        return XpSharedPtr<XpPixmapBase>();
    }
    XpSharedPtr<XpPixmapBase> embedded = reader->DecodeFromPath(path);
    if (embedded) {
        return embedded;
    }
    return reader->ReadFittedPixmapFromPath(path, {kThumbnailSize, kThumbnailSize});
}

XpSharedPtr<XpPixmapBase> BbFileIo::ReadThumbnail(const XpSharedPtr<BbContents>& contents,
                                                  int32_t fileIndex) {
    XpSingleLock lock(&lock_);
    if (!contents) {
        return XpSharedPtr<XpPixmapBase>();
    }
    XpSharedPtr<XpPixmapBase> held = contents->GetThumbnail();
    // Only a thumbnail made from the picture itself is reused. One taken from the file's embedded
    // thumbnail was stored with decoded false, so the next call reads it again. This test comes
    // before the index check, so a held decoded thumbnail is returned whatever fileIndex is.
    if (held && contents->IsThumbnailDecoded()) {
        return held;
    }
    if (fileIndex < 0 || fileIndex >= contents->GetFileCount()) {
        return XpSharedPtr<XpPixmapBase>();
    }
    IBbPictureReader* reader = GetImageIo(contents->GetFileTypeAt(fileIndex));
    if (reader == nullptr) {
        return XpSharedPtr<XpPixmapBase>();
    }
    const XpStringT path = contents->GetFilePathAt(fileIndex);
    bool decoded = false;
    XpSharedPtr<XpPixmapBase> thumbnail = reader->DecodeFromPath(path);
    if (!thumbnail) {
        thumbnail = reader->ReadFittedPixmapFromPath(path, {kThumbnailSize, kThumbnailSize});
        decoded = true;
    }
    // A failed read leaves the contents as they were, so a thumbnail held before stays.
    if (thumbnail) {
        contents->SetThumbnail(thumbnail);
        contents->SetThumbnailDecoded(decoded);
        contents->SetThumbnailState(1);
    }
    return thumbnail;
}

XpSharedPtr<XpPixmapBase> BbFileIo::ReadScaledImage(const XpStringT& path,
                                                    XpPointTemplate<int32_t> box) {
    XpSingleLock lock(&lock_);
    IBbPictureReader* reader = ReaderForPath(path);
    return reader != nullptr ? reader->ReadFittedPixmapFromPath(path, box)
                             : XpSharedPtr<XpPixmapBase>();
}

XpSharedPtr<XpPixmapBase> BbFileIo::ReadLargeImage(const XpSharedPtr<BbContents>& contents,
                                                   XpPointTemplate<int32_t> box,
                                                   int32_t fileIndex) {
    XpSingleLock lock(&lock_);
    if (!contents || fileIndex < 0 || fileIndex >= contents->GetFileCount()) {
        return XpSharedPtr<XpPixmapBase>();
    }
    IBbPictureReader* reader = GetImageIo(contents->GetFileTypeAt(fileIndex));
    return reader != nullptr
               ? reader->ReadFittedPixmapFromPath(contents->GetFilePathAt(fileIndex), box)
               : XpSharedPtr<XpPixmapBase>();
}

XpSharedPtr<XpPixmapBase> BbFileIo::ReadFullImage(const XpStringT& path, bool flag) {
    XpSingleLock lock(&lock_);
    IBbPictureReader* reader = ReaderForPath(path);
    return reader != nullptr ? reader->ReadReducedPixmapFromPath(path, 1, flag)
                             : XpSharedPtr<XpPixmapBase>();
}

int32_t BbFileIo::SetDateTime(const XpStringT& path, const XpDateTime& dateTime) {
    XpSingleLock lock(&lock_);
    IBbPictureReader* reader = ReaderForPath(path);
    if (reader == nullptr) {
        return kBbNotPossible;
    }
    return MapResult(reader->SetDateTimeInPath(path, dateTime), path);
}

int32_t BbFileIo::SetDateTimeOriginal(const XpStringT& path, const XpDateTime& dateTime) {
    XpSingleLock lock(&lock_);
    IBbPictureReader* reader = ReaderForPath(path);
    if (reader != nullptr) {
        return MapResult(reader->SetDateTimeOriginalInPath(path, dateTime), path);
    }
    // A camcorder metadata document keeps the recording date as a value of its own, replaced
    // or added, and the document is written back over the file.
    const XpFileType type =
        services_.typeByExtension ? services_.typeByExtension(path) : kXpFileTypeUnknown;
    if (type != kXpFileTypeCamcorderMetadata || !XpFileExists(path)) {
        return kBbNotPossible;
    }
    SfModdXML document;
    // The steps stop at the first failure, so the file is written only after the document was
    // loaded and its date set. Each failure becomes kBbNotPossible, without the distinction
    // between causes that MapResult makes.
    if (document.Load(path) != kXpOk ||
        document.SetDateTimeOriginal(dateTime, SfModdOverwrite::kReplace) != kXpOk ||
        document.SaveFile(path) != kXpOk) {
        return kBbNotPossible;
    }
    return kBbOk;
}

int32_t BbFileIo::RotateImage(const XpStringT& path, int rotation) {
    XpSingleLock lock(&lock_);
    IBbPictureReader* reader = ReaderForPath(path);
    if (reader == nullptr) {
        return kBbNotPossible;
    }
    const int32_t result = MapResult(reader->SetOrientationInPath(path, rotation), path);
    // Only kBbNoExifData leads to the second way; a read-only file, for example, gets its
    // kBbFileReadOnly returned at once. The call takes lock_ again while it is held here.
    if (result == kBbNoExifData && XpFormatCheckerIsJpegExtension(path)) {
        return RotateFileLosslessly(path, rotation);
    }
    return result;
}

int32_t BbFileIo::RotateFileLosslessly(const XpStringT& path, int rotation) {
    XpSingleLock lock(&lock_);
    IBbPictureReader* reader = ReaderForPath(path);
    if (reader == nullptr) {
        return kBbNotPossible;
    }
    // Only an existing picture is turned; a missing one is not created.
    struct stat info {};
    // errno is read straight after the failed stat, before another call can change it.
    if (::stat(XpToUtf8(path).c_str(), &info) != 0) {
        return MapResult(XpResultFromErrno(errno), path);
    }
    XpFileReplacement replacement(path);
    // Each step runs only if the one before succeeded, and result keeps the first failure. The
    // reader takes the picture from path while it writes into the replacement's file, so the two
    // must stay separate until Commit. A failed Commit is reported like any other failure.
    XpResult result = replacement.Begin();
    if (result == kXpOk) {
        result = reader->RotateFileInto(path, replacement.GetFile(), TransformationOf(rotation));
    }
    if (result == kXpOk) {
        result = replacement.Commit();
    } else {
        replacement.Abandon();
    }
    return MapResult(result, path);
}

// RotateImage relies on kXpErrMarkerNotFound becoming kBbNoExifData. Results without a case of
// their own, such as kXpErrDiskFull, end as kBbFileWriteFailed.
int32_t BbFileIo::MapResult(XpResult result, const XpStringT& path) {
    switch (result) {
        case kXpOk:
            return kBbOk;
        case kXpErrFileNotFound:
            return kBbLocationUnavailable;
        case kXpErrAccessDenied:
            return XpFileIsReadOnly(path) ? kBbFileReadOnly : kBbFileNotWritable;
        case kXpErrMarkerNotFound:
            return kBbNoExifData;
        case kXpErrNotPossible:
            return kBbNotPossible;
        default:
            return kBbFileWriteFailed;
    }
}
