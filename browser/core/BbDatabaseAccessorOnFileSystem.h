// The accessor that works on the files behind contents nodes: it queues the read commands, and
// on the scheduler's worker reads thumbnails (the disk cache first, then a thumbnail side file,
// the EXIF thumbnail or a scaled decode), decoded thumbnails, large images, TIFF tags, file
// facts and the frames of a movie's scenes from its thumbnail side file, setting each node's
// thumbnail state (1 read, -1 unreadable although reachable, -2 not reachable). It is the base of
// the content-database accessor, which adds enumeration and edits. Availability tests wait at
// most a second for a network path. Requests run on the caller's thread; reads on the worker,
// fine thumbnails and large images on the scheduler's decode pool, each pool thread through a
// file access of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "browser/core/BbDatabaseAccessor.h"
#include "browser/core/BbFileIo.h"
#include "imaging/XpFileType.h"
#include "platform/XpFileAvailableChecker.h"

class BbContentsTree;
class BbCore;
class BbPixmapKeeper;

class BbDatabaseAccessorOnFileSystem : public BbDatabaseAccessor {
  public:
    // The box of thumbnails and decoded thumbnails.
    static constexpr int32_t kThumbnailBox = 112;

    // The core's scheduler, tree and pixmap keeper are used; the core outlives the accessor.
    explicit BbDatabaseAccessorOnFileSystem(BbCore& core);
    ~BbDatabaseAccessorOnFileSystem() override;

    bool IsReadOnly(XpSharedPtr<BbContents> contents) override;
    int32_t ReadFileInfo(XpSharedPtr<BbContents> contents) override;
    int32_t ReadTiffTag(XpSharedPtr<BbContents> contents) override;
    // 0xC401 without reading when the node holds a thumbnail (unless reload); else the disk
    // cache (unless reload), then the files. A thumbnail read from a file reserves its
    // disk-cache entry.
    int32_t ReadThumbnail(XpSharedPtr<BbContents> contents, bool reload) override;
    // 0xC002 when a decoded thumbnail is there already (unless reload).
    int32_t ReadFineThumbnail(XpSharedPtr<BbContents> contents, bool reload) override;
    // 0xC002 when the held large image already has the wanted width or height.
    int32_t ReadLargeImage(XpSharedPtr<BbContents> contents, XpPointTemplate<int32_t> displaySize,
                           bool reload) override;
    // Not used by the program: the picture at full size as the large image.
    int32_t ReadFullImage(XpSharedPtr<BbContents> contents, bool reload) override;
    // The file fitted into 112 x 112, or empty.
    XpSharedPtr<XpPixmapBase> ReadThumbnailForDiskCache(const XpStringT& path,
                                                        int32_t flags) override;
    int32_t ReadVideoThumbnails(XpSharedPtr<BbContents> movie,
                                XpSharedPtr<BbContentsVideoThumbnailVector> scenes) override;

    // The edits that only the content-database accessor carries: 0xC001.
    int32_t RotateImages(XpSharedPtr<BbContentsVector> contents, int32_t rotation) override;
    int32_t DeleteContents(XpSharedPtr<BbContentsVector> contents) override;
    int32_t ModifyDateTimes(XpSharedPtr<BbContentsVector> contents,
                            XpSharedPtr<BbDateTimeList> dates, int32_t mode) override;
    int32_t ChangeRankings(XpSharedPtr<BbContents> contents, int32_t ranking) override;

    // Writes the edited picture over the node's JPEG file (through a temporary file renamed over
    // it only when complete) and reads its facts and tags again; 0xC300 for a file that is not
    // a JPEG, 0xC002 without contents, pixmap or JPEG parameters.
    int32_t SavePhotoContents(XpSharedPtr<BbContents> contents, XpSharedPtr<XpPixmapBase> pixmap,
                              XpSharedPtr<BbCreateContentsInfo> info,
                              XpRectTemplate<int32_t> rect) override;
    // Encodes the picture with the parameters into the path; a failure is told to the user
    // with the path (a missing file as access denied) and returned.
    int32_t WriteJpeg(const XpStringT& path, const XpPixmapBase& pixmap,
                      const BbCreateContentsInfo& info, const XpRectTemplate<int32_t>& rect);
    // Writes a new JPEG file at the path, copies the source's side files beside it when asked and
    // fills `holder` (a new item under the source's parent unless it holds one) with the file;
    // the node is not added to the parent. 0xC202 when the source has no parent (the file stays).
    int32_t CreateFile(XpSharedPtr<BbContents>& holder, const XpSharedPtr<XpPixmapBase>& pixmap,
                       const XpStringT& path, const XpSharedPtr<BbContents>& source,
                       const XpSharedPtr<BbCreateContentsInfo>& info,
                       const XpRectTemplate<int32_t>& rect);
    // Copies the source's side files (other than the excluded type) beside the target under
    // its title, never over an existing file; only the files actually copied are listed.
    void CopySideFiles(const XpSharedPtr<BbContents>& source, const XpStringT& target,
                       XpFileType excluded, std::vector<XpStringT>* paths,
                       std::vector<XpFileType>* types);
    // Posts the error text of the code with the path on the bus; does not wait.
    void ReportPathError(int32_t code, const XpStringT& path);

    // Writes a date into the file: tag 306 (DateTime) or 36867 (DateTimeOriginal, also the
    // recording date of a camcorder metadata document); 0xC000 for another tag.
    int32_t SetFileDateTime(const XpStringT& path, const XpDateTime& date, int32_t tag);

    // Whether a thumbnail can be shown: 0, 0xC306 when the file is not reachable, 0xC30A when
    // it has no readable thumbnail.
    int32_t CheckThumbnail(const XpSharedPtr<BbContents>& contents);
    // The thumbnail of the node's files in the order side file, EXIF, scaled decode.
    XpSharedPtr<XpPixmapBase> ReadThumbnailFromFile(const XpSharedPtr<BbContents>& contents);

    // A new composite when folder, else an item with the core's pixmap keeper.
    XpSharedPtr<BbContents> CreateContents(const XpStringT& name,
                                           const XpSharedPtr<BbContents>& parent,
                                           bool folder) const;
    BbContentsTree* GetContentsTree() const { return tree_; }
    XpSharedPtr<BbPixmapKeeper> GetPixmapKeeper() const;

    // The supported file types, sorted; every type the imaging layer reads by default.
    bool IsSupportedFileType(XpFileType type) const;
    void RestrictSupportedTypes(const std::vector<XpFileType>& types);
    // 0x10000000 still pictures or 0x20000000 movies; other values change nothing.
    void SetSupportedTypeGroup(int32_t group);
    void ResetSupportedTypes();

    BbFileIo& GetFileIo();
    // The file access for a picture decode: on a decode pool thread that thread's own (the
    // readers of one BbFileIo serve one operation at a time), elsewhere GetFileIo().
    BbFileIo& GetDecodeFileIo();
    XpFileAvailableChecker& GetAvailableChecker() { return checker_; }
    // Whether the node's main file is reachable (at most a second for a network path).
    bool IsMainFileAvailable(const XpSharedPtr<BbContents>& contents);

  protected:
    BbCore& GetCore() const { return core_; }

  private:
    BbCore& core_;
    BbContentsTree* tree_;
    std::unique_ptr<BbFileIo> fileIo_;  // safe from any thread
    BbFileIoServices services_;
    std::mutex decodeIoMutex_;                         // guards decodeIo_
    std::vector<std::unique_ptr<BbFileIo>> decodeIo_;  // by decode pool thread, made on first use
    XpFileAvailableChecker checker_{true};
    std::vector<XpFileType> allTypes_;
    std::vector<XpFileType> activeTypes_;
};

// Whether any file entry of the node has exactly that type.
bool BbContentsHasFileType(const XpSharedPtr<BbContents>& contents, XpFileType type);
