// The abstract database accessor: one object serves every location of its scheme, turning the
// core's operations on locations and contents into reads and writes of its store, and its read
// requests into commands of the core's scheduler. The flags are safe from any thread; the
// operations run where their callers run (mostly the scheduler's worker, inside commands).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "contentdb/HxDBContentCalendarCounts.h"

#include "imaging/XpPixmap.h"
#include "platform/XpDateTime.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbCommandScheduler;
class BbContents;
class BbContentsVector;
class BbContentsVideoThumbnail;
class BbCreateContentsInfo;

// The scenes of a movie to read.
using BbContentsVideoThumbnailVector = std::vector<XpSharedPtr<BbContentsVideoThumbnail>>;
using BbDateTimeList = std::vector<XpDateTime>;

// Where an enumeration read in pages stands: the ContentID the next page reads after, the
// ContentIDs of the first page (ascending), which the later pages pass over, whether pages
// are left, and the count of rows the database holds for the whole (read with the first page;
// rows of a kind nobody reads are counted too, so the children may come out fewer). `request`
// is the location asked for, with its query; a calendar's first page comes with the counts of
// every day and ContentType (`dayCounts`), which its rows do not give. The pages of a keyword's
// contents hold its `keywordId`; those of every contents -1.
struct BbEnumerationPages {
    int32_t afterId = 0;
    int32_t keywordId = -1;
    std::vector<int32_t> firstIds;
    bool more = false;
    int64_t total = 0;
    XpStringT request;
    std::vector<HxDBDayTypeCount> dayCounts;
};

class BbDatabaseAccessor {
  public:
    // The scheduler that runs the accessor's commands; not owned, it outlives the accessor.
    explicit BbDatabaseAccessor(BbCommandScheduler* scheduler);
    virtual ~BbDatabaseAccessor();

    BbDatabaseAccessor(const BbDatabaseAccessor&) = delete;
    BbDatabaseAccessor& operator=(const BbDatabaseAccessor&) = delete;

    // The scheme served, without "://".
    virtual XpStringT GetScheme() const = 0;
    virtual bool IsAvailable() const = 0;
    bool IsInitialized() const { return initialized_; }
    // Sets the initialized flag; accessors first insert their root locations into the tree.
    virtual int32_t Initialize();

    virtual bool IsLocationAvailable(const XpStringT& location) = 0;
    // Submits the enumeration of the location (query kept); tiffTags asks for the tags.
    virtual int32_t Enumerate(const XpStringT& location, bool tiffTags) = 0;
    // Fills the node's children: 0, 0xC402 when cancelled, else a failure.
    virtual int32_t EnumerateChildren(XpSharedPtr<BbContents> node, bool tiffTags) = 0;
    // The first page of the node's children, the rows its grid shows first, with `pages.more`
    // set when the rest is left to EnumerateNextPage; this default reads them all at once.
    virtual int32_t EnumerateFirstPage(XpSharedPtr<BbContents> node, bool tiffTags,
                                       BbEnumerationPages& pages);
    // Appends the next page of the node's children after the first page; `pages.more` false
    // after the last. 0, else a failure.
    virtual int32_t EnumerateNextPage(XpSharedPtr<BbContents> node, BbEnumerationPages& pages);
    virtual int32_t GetChildrenDifference(XpSharedPtr<BbContents> node,
                                          XpSharedPtr<BbContentsVector> added,
                                          XpSharedPtr<BbContentsVector> removed,
                                          XpSharedPtr<BbContentsVector> changed) = 0;

    // Deletes every queued read command of the scheduler and marks the accessor cancelled;
    // the location is not looked at. 0.
    virtual int32_t Cancel(const XpStringT& location);
    bool IsCancelled() const { return cancelled_; }
    // Cleared when an enumeration starts.
    void ClearCancelled() { cancelled_ = false; }
    // The stop request that long operations and the ranking loop honour.
    int32_t SetDirty();
    int32_t ClearDirty();
    bool IsDirty() const { return dirty_; }

    virtual bool IsReadOnly(XpSharedPtr<BbContents> contents) = 0;
    virtual int32_t ReadFileInfo(XpSharedPtr<BbContents> contents) = 0;
    virtual int32_t ReadTiffTag(XpSharedPtr<BbContents> contents) = 0;
    virtual int32_t ReadThumbnail(XpSharedPtr<BbContents> contents, bool reload) = 0;
    virtual int32_t ReadFineThumbnail(XpSharedPtr<BbContents> contents, bool reload) = 0;
    virtual int32_t ReadLargeImage(XpSharedPtr<BbContents> contents,
                                   XpPointTemplate<int32_t> displaySize, bool reload) = 0;
    virtual int32_t ReadFullImage(XpSharedPtr<BbContents> contents, bool reload) = 0;
    virtual XpSharedPtr<XpPixmapBase> ReadThumbnailForDiskCache(const XpStringT& path,
                                                                int32_t flags) = 0;
    virtual int32_t ReadVideoThumbnails(XpSharedPtr<BbContents> movie,
                                        XpSharedPtr<BbContentsVideoThumbnailVector> scenes) = 0;

    // Submits the read command of that type (0x304 thumbnail, 0x305 fine thumbnail, 0x306 TIFF
    // tags, 0x307 large image), urgent to the front of the read queue; 0xC002 for any other
    // type, with nothing submitted.
    virtual int32_t RequestImageRead(XpSharedPtr<BbContents> contents, int32_t type, bool urgent,
                                     bool reload);
    // Submits the read of the scenes for type 0x309; 0xC002 for any other type.
    virtual int32_t RequestVideoThumbnails(XpSharedPtr<BbContents> movie,
                                           XpSharedPtr<BbContentsVideoThumbnailVector> scenes,
                                           int32_t type, bool urgent);

    // Submits one command that makes the read commands of those types for every item of the
    // list (BbCommandCreateCommands); 0xC002 for a null list.
    virtual int32_t RequestCreateCommands(XpSharedPtr<BbContentsVector> contents,
                                          const std::vector<uint32_t>& types, bool urgent);

    virtual int32_t RotateImages(XpSharedPtr<BbContentsVector> contents, int32_t rotation) = 0;
    virtual int32_t DeleteContents(XpSharedPtr<BbContentsVector> contents) = 0;
    virtual int32_t ModifyDateTimes(XpSharedPtr<BbContentsVector> contents,
                                    XpSharedPtr<BbDateTimeList> dates, int32_t mode) = 0;
    virtual int32_t ChangeRankings(XpSharedPtr<BbContents> contents, int32_t ranking) = 0;
    virtual int32_t SetComment(XpSharedPtr<BbContents> contents, const XpStringT& comment) = 0;
    virtual int32_t SavePhotoContents(XpSharedPtr<BbContents> contents,
                                      XpSharedPtr<XpPixmapBase> pixmap,
                                      XpSharedPtr<BbCreateContentsInfo> info,
                                      XpRectTemplate<int32_t> rect) = 0;
    // Writes a new file and hands out its contents in `created` (also on 0xC307, when the file
    // was written over an existing contents).
    virtual int32_t CreatePhotoContents(XpSharedPtr<BbContents>& created,
                                        XpSharedPtr<XpPixmapBase> pixmap, const XpStringT& path,
                                        XpSharedPtr<BbContents> edited,
                                        XpSharedPtr<BbCreateContentsInfo> info,
                                        XpRectTemplate<int32_t> rect) = 0;

    BbCommandScheduler* GetCommandScheduler() const { return scheduler_; }

  private:
    BbCommandScheduler* scheduler_;
    std::atomic<bool> initialized_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> dirty_{false};
};
