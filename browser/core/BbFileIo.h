// The browser core's single entry to picture and movie files: it picks the reader of a file type,
// creates it on first use and keeps it, and offers what the rest of the system reads and writes:
// file type by content, image and preview sizes, tags, the colour space, thumbnails (disk cache,
// embedded, or scaled from the picture), pictures in a box or at full size, new dates, and
// rotation through the EXIF orientation or losslessly through a new file that replaces the
// picture only once it is complete. Safe from any thread: the readers keep the state of the file
// they work on, so each operation holds the object's lock while it uses one (an accessor reads on
// the browser worker while its caller's thread writes dates or new pictures).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "browser/core/BbContents.h"
#include "browser/core/IBbPictureReader.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpDateTime.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// The reader slots; every file type is served by at most one.
enum class BbReaderSlot : int { kJpeg = 0, kRaw, kTiff, kGif, kMovie };

// What BbFileIo reaches outside itself; the default is the system's own, tests replace parts.
struct BbFileIoServices {
    // A new reader for a slot; null when that kind cannot be read.
    std::function<std::unique_ptr<IBbPictureReader>(BbReaderSlot)> createReader;
    std::function<XpFileType(const XpStringT&)> typeByExtension;
    std::function<XpFileType(const XpStringT&)> typeByContent;
    // The thumbnail of the application's disk cache; empty when it has none.
    std::function<XpSharedPtr<XpPixmapBase>(const XpStringT&)> readCachedThumbnail;
};
BbFileIoServices BbFileIoDefaultServices();

class BbFileIo {
  public:
    static constexpr int32_t kThumbnailSize = 112;

    BbFileIo();
    explicit BbFileIo(BbFileIoServices services);
    virtual ~BbFileIo();
    BbFileIo(const BbFileIo&) = delete;
    BbFileIo& operator=(const BbFileIo&) = delete;

    // The slot of a file type, false for a type that no reader serves.
    static bool GetSlot(XpFileType type, BbReaderSlot* slot);
    // The reader of the type, created on first use and kept; null when there is none.
    IBbPictureReader* GetImageIo(XpFileType type);
    // The type judged by the file's content.
    XpFileType ReadFileInfo(const XpStringT& path);

    [[nodiscard]] bool ReadImageSizeFromPath(const XpStringT& path, XpPointTemplate<int32_t>* size);
    // The stored size when the contents has one, else the main file's.
    bool ReadImageSize(const XpSharedPtr<BbContents>& contents, XpPointTemplate<int32_t>* size);
    // The size of the preview the main file shows; writes nothing.
    bool WriteImage(const XpSharedPtr<BbContents>& contents, XpPointTemplate<int32_t>* size);
    // 2 when the picture's pixels are Adobe RGB as its reader decides it (the EXIF ColorSpace
    // is uncalibrated, and the maker's Adobe RGB profile or, without a profile, the
    // interoperability index "R03" says so: XpTiffTagManager::GetIccDescription), else 1.
    int32_t GetColorSpace(const XpStringT& path);
    XpSharedPtr<XpTiffTagManager> ReadTiffTagsFromPath(const XpStringT& path);
    // Only for the picture kinds that carry tags; empty otherwise.
    XpSharedPtr<XpTiffTagManager> ReadTiffTags(const XpSharedPtr<BbContents>& contents,
                                               int32_t fileIndex);

    // The first of: the disk cache, the embedded thumbnail, the picture in a 112 x 112 box.
    XpSharedPtr<XpPixmapBase> ReadEmbeddedThumbnail(const XpStringT& path);
    // A decoded thumbnail the contents holds is reused; otherwise the embedded thumbnail, else
    // the picture in a 112 x 112 box, is read and stored in the contents with state 1.
    XpSharedPtr<XpPixmapBase> ReadThumbnail(const XpSharedPtr<BbContents>& contents,
                                            int32_t fileIndex);
    XpSharedPtr<XpPixmapBase> ReadScaledImage(const XpStringT& path, XpPointTemplate<int32_t> box);
    XpSharedPtr<XpPixmapBase> ReadLargeImage(const XpSharedPtr<BbContents>& contents,
                                             XpPointTemplate<int32_t> box, int32_t fileIndex);
    XpSharedPtr<XpPixmapBase> ReadFullImage(const XpStringT& path, bool flag);

    // Writes: 0 or a browser result (BbResult.h); 0xC309 for a file no reader serves.
    [[nodiscard]] int32_t SetDateTime(const XpStringT& path, const XpDateTime& dateTime);
    [[nodiscard]] int32_t SetDateTimeOriginal(const XpStringT& path, const XpDateTime& dateTime);
    // Sets the EXIF orientation; a JPEG without EXIF data is rotated losslessly instead.
    [[nodiscard]] int32_t RotateImage(const XpStringT& path, int rotation);
    // Writes the rotated picture into a temporary file beside it (XpFileReplacement), which
    // keeps the picture's permissions and takes its place only once flushed. On any failure the
    // picture is left as it was and nothing temporary remains.
    [[nodiscard]] int32_t RotateFileLosslessly(const XpStringT& path, int rotation);

    // A reader result as a browser result; the path decides between read-only and not writable.
    static int32_t MapResult(XpResult result, const XpStringT& path);

  private:
    IBbPictureReader* ReaderForPath(const XpStringT& path);

    BbFileIoServices services_;
    XpCriticalSection lock_;  // held by every operation that uses a reader; recursive
    std::array<std::unique_ptr<IBbPictureReader>, 5> readers_;
};
