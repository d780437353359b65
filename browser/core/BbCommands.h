// The browser commands: thin units of work that call one operation of the accessor serving
// their contents or location and tell the observers through contents notifications, plus the
// enumeration and comparison of a location, the ranking loop with its progress and stop
// request, and the disk-cache chain that fills the thumbnail disk cache while the browser is
// otherwise idle. Made on any thread; executed and deleted on the scheduler's worker.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "browser/core/BbCommand.h"
#include "browser/core/BbDatabaseAccessor.h"
#include "imaging/XpPixmap.h"
#include "platform/XpDateTime.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbCommandScheduler;

// The base of the commands that work on one contents.
class BbCommandAboutContents : public BbCommand {
  public:
    BbCommandAboutContents(int32_t type, XpSharedPtr<BbContents> contents)
        : BbCommand(type), contents_(std::move(contents)) {}
    XpSharedPtr<BbContents> GetTargetContents() const override { return contents_; }

  protected:
    XpSharedPtr<BbContents> contents_;
};

// Turns one request into read commands for many items: for every item of the list (folders and
// empty pointers are skipped) one command per requested type, in list order, each submitted
// with the request's urgent flag. A large-image read is made only for an item without a fine
// thumbnail; unknown types make nothing.
class BbCommandCreateCommands : public BbCommand {
  public:
    BbCommandCreateCommands(XpSharedPtr<BbContentsVector> contents, std::vector<uint32_t> types,
                            BbDatabaseAccessor* accessor, bool urgent);
    void Execute() override;

  private:
    XpSharedPtr<BbContentsVector> list_;
    std::vector<uint32_t> types_;
    BbDatabaseAccessor* accessor_;
    bool urgent_;
};

class BbCommandRotateImages : public BbCommand {
  public:
    BbCommandRotateImages(XpSharedPtr<BbContentsVector> contents, int32_t rotation,
                          BbDatabaseAccessor* accessor);
    void Execute() override;

  private:
    XpSharedPtr<BbContentsVector> list_;
    int32_t rotation_;
    BbDatabaseAccessor* accessor_;
};

class BbCommandModifyDateTimes : public BbCommand {
  public:
    BbCommandModifyDateTimes(XpSharedPtr<BbContentsVector> contents,
                             XpSharedPtr<BbDateTimeList> dates, int32_t mode,
                             BbDatabaseAccessor* accessor);
    void Execute() override;

  private:
    XpSharedPtr<BbContentsVector> list_;
    XpSharedPtr<BbDateTimeList> dates_;
    int32_t mode_;
    BbDatabaseAccessor* accessor_;
};

// Ranks the contents one by one with progress in percent; a stop request seen before a
// contents cuts the shared list to the contents already ranked.
class BbCommandChangeRankings : public BbCommand {
  public:
    BbCommandChangeRankings(XpSharedPtr<BbContentsVector> contents, int32_t ranking,
                            BbDatabaseAccessor* accessor);
    void Execute() override;

  private:
    XpSharedPtr<BbContentsVector> list_;
    int32_t ranking_;
    BbDatabaseAccessor* accessor_;
};

class BbCommandSavePhotoContents : public BbCommandAboutContents {
  public:
    BbCommandSavePhotoContents(XpSharedPtr<BbContents> contents, XpSharedPtr<XpPixmapBase> pixmap,
                               XpSharedPtr<BbCreateContentsInfo> info, BbDatabaseAccessor* accessor,
                               XpRectTemplate<int32_t> rect);
    void Execute() override;

  private:
    XpSharedPtr<XpPixmapBase> pixmap_;
    XpSharedPtr<BbCreateContentsInfo> info_;
    BbDatabaseAccessor* accessor_;
    XpRectTemplate<int32_t> rect_;
};

class BbCommandCreatePhotoContents : public BbCommand {
  public:
    BbCommandCreatePhotoContents(XpSharedPtr<XpPixmapBase> pixmap, XpStringT path,
                                 XpSharedPtr<BbContents> edited,
                                 XpSharedPtr<BbCreateContentsInfo> info,
                                 BbDatabaseAccessor* accessor, XpRectTemplate<int32_t> rect);
    void Execute() override;

  private:
    XpSharedPtr<XpPixmapBase> pixmap_;
    XpStringT path_;
    XpSharedPtr<BbContents> edited_;
    XpSharedPtr<BbCreateContentsInfo> info_;
    BbDatabaseAccessor* accessor_;
    XpRectTemplate<int32_t> rect_;
};

class BbCommandDeleteContents : public BbCommand {
  public:
    BbCommandDeleteContents(XpSharedPtr<BbContentsVector> contents, BbDatabaseAccessor* accessor);
    void Execute() override;

  private:
    XpSharedPtr<BbContentsVector> list_;
    BbDatabaseAccessor* accessor_;
};

// Fills the node of a container location (one ending with "/" once the query is removed) and
// reports the children; the end notification carries the location with its query. A location
// the accessor reads in pages reports its first page as a progress notification (a copy of the
// children, with the location) and leaves the rest to a BbCommandEnumContentsPage.
class BbCommandEnumContents : public BbCommand {
  public:
    BbCommandEnumContents(XpStringT location, bool tiffTags, BbDatabaseAccessor* accessor);
    void Execute() override;

  private:
    XpStringT location_;
    bool tiffTags_;
    BbDatabaseAccessor* accessor_;
};

// The next page of a paged enumeration, in the lowest class, so that the reads of what the
// first page shows go first: it appends the page to the node and queues the next one; after the
// last it reports the end with every child, as a complete enumeration does. A later
// enumeration of the same node ends the pages unreported.
class BbCommandEnumContentsPage : public BbCommand {
  public:
    BbCommandEnumContentsPage(XpStringT location, XpSharedPtr<BbContents> node,
                              BbEnumerationPages pages, uint64_t generation,
                              BbDatabaseAccessor* accessor);
    void Execute() override;

    // The count of enumerations begun on the node, which tells a page whether it is still
    // the node's; any thread.
    static uint64_t BeginEnumeration(const BbContents* node);
    static uint64_t CurrentEnumeration(const BbContents* node);
    // The rows the database holds for the node while its pages are read after the first (the
    // count read with the first page), 0 once they ended or before; any thread.
    static void SetAwaitedCount(const BbContents* node, uint64_t generation, int64_t count);
    static int64_t GetAwaitedCount(const BbContents* node);
    // While held, the pages after the first wait unread (the grid shows the first page alone);
    // released, they go on in order. For tests.
    static void HoldPagesForTesting(bool hold);
    // Drops the held pages of a reader that goes, so that a release after it reads nothing freed.
    static void DropHeldPages(const BbDatabaseAccessor* accessor);

  private:
    XpStringT location_;
    XpSharedPtr<BbContents> node_;
    BbEnumerationPages pages_;
    uint64_t generation_;
    BbDatabaseAccessor* accessor_;
};

// Compares a container's node with the database and reports what changed, was removed and
// was added. A second comparison of the same location (ignoring case) right behind the first
// is dropped. A node whose pages are still read is compared after its last page (and not at
// all once it is read anew).
class BbCommandCheckChildrenDifference : public BbCommand {
  public:
    BbCommandCheckChildrenDifference(XpStringT location, bool tiffTags,
                                     BbDatabaseAccessor* accessor);
    void Execute() override;
    bool IsSameAs(const BbCommand& last) const override;
    const XpStringT& GetLocation() const { return location_; }

  private:
    XpStringT location_;
    bool tiffTags_;
    BbDatabaseAccessor* accessor_;
};

// The reads of one contents; each reports success and some their failure (kind 10 or 9).
class BbCommandReadFileInfo : public BbCommandAboutContents {
  public:
    BbCommandReadFileInfo(XpSharedPtr<BbContents> contents, BbDatabaseAccessor* accessor);
    void Execute() override;

  private:
    BbDatabaseAccessor* accessor_;
};

class BbCommandReadThumbnail : public BbCommandAboutContents {
  public:
    BbCommandReadThumbnail(XpSharedPtr<BbContents> contents, BbDatabaseAccessor* accessor,
                           bool reload);
    void Execute() override;

  private:
    BbDatabaseAccessor* accessor_;
    bool reload_;
};

class BbCommandReadFineThumbnail : public BbCommandAboutContents {
  public:
    BbCommandReadFineThumbnail(XpSharedPtr<BbContents> contents, BbDatabaseAccessor* accessor,
                               bool reload);
    void Execute() override;

  private:
    BbDatabaseAccessor* accessor_;
    bool reload_;
};

class BbCommandReadTiffTag : public BbCommandAboutContents {
  public:
    BbCommandReadTiffTag(XpSharedPtr<BbContents> contents, BbDatabaseAccessor* accessor);
    void Execute() override;

  private:
    BbDatabaseAccessor* accessor_;
};

class BbCommandReadLargeImage : public BbCommandAboutContents {
  public:
    BbCommandReadLargeImage(XpSharedPtr<BbContents> contents, BbDatabaseAccessor* accessor,
                            bool reload);
    void Execute() override;

  private:
    BbDatabaseAccessor* accessor_;
    bool reload_;
};

// The read command of the kind (thumbnail, fine thumbnail, TIFF tags or large image) for the
// contents; none for any other kind.
std::unique_ptr<BbCommand> BbMakeReadCommand(int32_t type, XpSharedPtr<BbContents> contents,
                                             BbDatabaseAccessor* accessor, bool reload);

class BbCommandReadFullImage : public BbCommandAboutContents {
  public:
    BbCommandReadFullImage(XpSharedPtr<BbContents> contents, BbDatabaseAccessor* accessor,
                           bool reload);
    void Execute() override;

  private:
    BbDatabaseAccessor* accessor_;
    bool reload_;
};

class BbCommandReadVideoThumbnails : public BbCommandAboutContents {
  public:
    BbCommandReadVideoThumbnails(XpSharedPtr<BbContents> movie,
                                 XpSharedPtr<BbContentsVideoThumbnailVector> scenes,
                                 BbDatabaseAccessor* accessor);
    void Execute() override;

  private:
    XpSharedPtr<BbContentsVideoThumbnailVector> scenes_;
    BbDatabaseAccessor* accessor_;
};

// The disk-cache chain. A reservation (lowest queue) leads to a thumbnail read for the cache
// (queue 3), which leads to a save. The create command runs the reservations in batches of at
// most 50, each batch only while every higher queue is empty.
class BbCommandSaveDiskCache : public BbCommand {
  public:
    BbCommandSaveDiskCache(XpStringT path, XpSharedPtr<XpPixmapBase> thumbnail, XpDateTime created,
                           XpDateTime modified, BbDatabaseAccessor* accessor);
    void Execute() override;

  private:
    XpStringT path_;
    XpSharedPtr<XpPixmapBase> thumbnail_;
    XpDateTime created_;
    XpDateTime modified_;
    BbDatabaseAccessor* accessor_;  // kept, not used
};

class BbCommandReadThumbForDiskCache : public BbCommandAboutContents {
  public:
    BbCommandReadThumbForDiskCache(XpSharedPtr<BbContents> contents, BbDatabaseAccessor* accessor,
                                   BbCommandScheduler* scheduler);
    void Execute() override;

  private:
    BbDatabaseAccessor* accessor_;
    BbCommandScheduler* scheduler_;
};

class BbCommandReserveDiskCacheCommand : public BbCommandAboutContents {
  public:
    // Starts a create command (urgent) when the lowest queue is empty.
    BbCommandReserveDiskCacheCommand(XpSharedPtr<BbContents> contents, BbDatabaseAccessor* accessor,
                                     BbCommandScheduler* scheduler);
    void Execute() override;

  private:
    BbDatabaseAccessor* accessor_;
    BbCommandScheduler* scheduler_;
};

class BbCommandCreateDiskCacheCommand : public BbCommand {
  public:
    static constexpr int kBatchSize = 50;

    explicit BbCommandCreateDiskCacheCommand(BbCommandScheduler* scheduler);
    void Execute() override;

  private:
    BbCommandScheduler* scheduler_;
};
