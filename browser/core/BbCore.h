// The browser core: the one object through which browsers, views and the other features reach
// the contents model. It owns the notification sender, the contents tree, the accessor registry,
// the command scheduler and the pixmap cache, and turns each operation on locations and contents
// into a command or a direct call of the accessor that serves the location's scheme. Its
// operations are called on the UI thread, on the worker by accessor code and on the sender's
// thread by observers; the core holds no lock of its own (its parts guard themselves), and its
// accessor registry is filled during Initialize before other threads use it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/BbContentsTree.h"
#include "browser/core/BbDatabaseAccessor.h"
#include "browser/core/BbDatabaseAccessorManager.h"
#include "imaging/XpPixmap.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbPixmapKeeper;
class IBbThumbnailDiskCache;

// Whether enumerations must read TIFF tags for the views' sort key: any EXIF tag (a key up to
// 0xFFFF) except the shooting date 0x9003, which the database holds.
bool BbNeedsTiffTags(int32_t viewSortKey);

class BbCore {
  public:
    // Creates the sender (its thread starts), the tree, the registry, the scheduler (its worker
    // starts) and the pixmap cache, in that order.
    BbCore();
    // Stops the sender, then the scheduler (a running command finishes), releases the pixmap
    // cache, then destroys the scheduler (with the commands that never ran), the registry (with
    // the accessors), the tree and the sender (with the notifications never delivered).
    virtual ~BbCore();

    // What the destructor does first: the process-wide core is cleared, the sender and the
    // scheduler are stopped and their threads joined. An owner calls it before it lets go of its
    // pointer, which running commands still read. Safe to call twice.
    void Stop();

    BbCore(const BbCore&) = delete;
    BbCore& operator=(const BbCore&) = delete;

    // Registers the program's accessors; called once right after construction.
    virtual int32_t Initialize() = 0;
    // A location without a scheme is taken as a file path and made a "file://" location; any
    // other is returned unchanged, query included.
    virtual XpStringT NormalizeLocation(const XpStringT& location);

    BbContentsNotificationSender& GetNotificationSender() { return sender_; }
    BbCommandScheduler& GetCommandScheduler() { return scheduler_; }
    BbCommandQueue& GetCommandQueue() { return scheduler_.GetQueue(); }
    BbContentsTree& GetContentsTree() { return tree_; }
    BbDatabaseAccessorManager& GetAccessorManager() { return accessors_; }
    XpSharedPtr<BbPixmapKeeper> GetPixmapKeeper() const { return pixmapKeeper_; }

    // Null observers are ignored.
    void AddContentsObserver(BbContentsObserver* observer);
    void RemoveContentsObserver(BbContentsObserver* observer);
    XpSharedPtr<BbContents> FindContents(const XpStringT& location);

    // 0xC000 when the accessor is not available (it is deleted); else the registry's result.
    int32_t RegisterAccessor(std::unique_ptr<BbDatabaseAccessor> accessor);

    // Locations.
    bool IsLocationAvailable(const XpStringT& location);
    // 0xC306 when the location (without its query) has no accessor or is not available; else
    // the accessor's enumeration of the normalized location, query kept.
    int32_t Enumerate(const XpStringT& location);
    int32_t EnumerateNormalized(const XpStringT& location);
    // Submits the comparison of the location with the database: 0, or 0xC306 without accessor.
    int32_t CheckChildrenDifference(const XpStringT& location);
    // 0xC301 without an accessor.
    int32_t CancelLocation(const XpStringT& location);
    int32_t MarkLocationDirty(const XpStringT& location);
    int32_t RemoveFromTree(const XpStringT& location);

    // Contents; the accessor is the one of the contents' location.
    int32_t RequestImageRead(XpSharedPtr<BbContents> contents, int32_t type, bool urgent,
                             bool reload);
    int32_t RequestVideoThumbnails(XpSharedPtr<BbContents> movie,
                                   XpSharedPtr<BbContentsVideoThumbnailVector> scenes, int32_t type,
                                   bool urgent);
    int32_t SetComment(XpSharedPtr<BbContents> contents, const XpStringT& comment);
    // True for a null contents or without an accessor.
    bool IsReadOnly(XpSharedPtr<BbContents> contents);
    void SavePhotoContents(XpSharedPtr<BbContents> contents, XpSharedPtr<XpPixmapBase> pixmap,
                           XpSharedPtr<BbCreateContentsInfo> info, XpRectTemplate<int32_t> rect);
    void CreatePhotoContents(XpSharedPtr<XpPixmapBase> pixmap, const XpStringT& path,
                             XpSharedPtr<BbContents> edited, XpSharedPtr<BbCreateContentsInfo> info,
                             XpRectTemplate<int32_t> rect);
    // The synchronous creation used by the file conversion, on the caller's thread.
    int32_t ConvertPhotoContents(XpSharedPtr<XpPixmapBase> pixmap, const XpStringT& path,
                                 XpSharedPtr<BbContents> edited,
                                 XpSharedPtr<BbCreateContentsInfo> info,
                                 XpRectTemplate<int32_t> rect);

    // Lists; nothing happens for a null or empty list or without an accessor of the first.
    void DeleteContents(XpSharedPtr<BbContentsVector> contents);
    void RotateImages(XpSharedPtr<BbContentsVector> contents, int32_t rotation);
    void ChangeRankings(XpSharedPtr<BbContentsVector> contents, int32_t ranking);
    // The date list must hold exactly one date per contents.
    void ModifyDateTimes(XpSharedPtr<BbContentsVector> contents, XpSharedPtr<BbDateTimeList> dates,
                         int32_t mode);
    int32_t ModifyDateTimesNow(XpSharedPtr<BbContentsVector> contents,
                               XpSharedPtr<BbDateTimeList> dates, int32_t mode);

    // What the application hands to the core: where the views' sort key is read (for the
    // TIFF-tags flag) and the thumbnail disk cache that the disk-cache chain fills.
    void SetViewSortSource(std::function<int32_t()> source);
    bool NeedsTiffTags() const;
    void SetDiskCache(IBbThumbnailDiskCache* cache) { diskCache_ = cache; }
    // The cache set here, else the application's thumbnail disk cache when this is the
    // application's core; null without either.
    IBbThumbnailDiskCache* GetDiskCache() const;

  private:
    BbDatabaseAccessor* AccessorOf(const XpSharedPtr<BbContents>& contents);
    BbDatabaseAccessor* AccessorOfFirst(const XpSharedPtr<BbContentsVector>& contents);

    BbContentsNotificationSender sender_;
    BbContentsTree tree_;
    BbDatabaseAccessorManager accessors_;
    BbCommandScheduler scheduler_;
    XpSharedPtr<BbPixmapKeeper> pixmapKeeper_;
    std::function<int32_t()> viewSortSource_;
    IBbThumbnailDiskCache* diskCache_ = nullptr;  // not owned
};

// The program's core, reached by the commands; set by the program right after creating the
// core and to null before deleting it.
BbCore* BbGetCore();
void BbSetCore(BbCore* core);
