#include "browser/core/BbCommands.h"

#include <memory>
#include <utility>

#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/core/BbResult.h"
#include "browser/core/BbUrl.h"
#include "browser/core/IBbThumbnailDiskCache.h"
#include "platform/XpFile.h"

namespace {

using ContentsPtr = XpSharedPtr<BbContents>;
using ListPtr = XpSharedPtr<BbContentsVector>;

// Hands a notification to the core's sender; without a core there is nobody to tell.
void Post(int32_t kind, int32_t code, ContentsPtr contents, ListPtr list, int32_t param,
          XpStringT text = XpStringT()) {
    if (BbCore* core = BbGetCore()) {
        core->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
            kind, code, std::move(contents), std::move(list), param, std::move(text)));
    }
}

// The code of the end notification of the delete, rotate and date commands.
int32_t EndCode(int32_t result) {
    if (result == 0) {
        return kBbCodeEnd;
    }
    return result == kBbStoppedByUser ? kBbCodeCancelled : kBbCodeFailed;
}

// The node of a container location, or empty when the location names no container.
ContentsPtr FindContainer(const XpStringT& location, bool* isContainer) {
    const XpStringT base = BbUrlRemoveQuery(location);
    *isContainer = BbUrlEndsWithSlash(base);
    if (!*isContainer) {
        return ContentsPtr();
    }
    BbCore* core = BbGetCore();
    return core != nullptr ? core->FindContents(base) : ContentsPtr();
}

}  // namespace

std::unique_ptr<BbCommand> BbMakeReadCommand(int32_t type, XpSharedPtr<BbContents> contents,
                                             BbDatabaseAccessor* accessor, bool reload) {
    switch (type) {
        case kBbCmdReadThumbnail:
            return std::make_unique<BbCommandReadThumbnail>(std::move(contents), accessor, reload);
        case kBbCmdReadFineThumbnail:
            return std::make_unique<BbCommandReadFineThumbnail>(std::move(contents), accessor,
                                                                reload);
        case kBbCmdReadTiffTag:
            return std::make_unique<BbCommandReadTiffTag>(std::move(contents), accessor);
        case kBbCmdReadLargeImage:
            return std::make_unique<BbCommandReadLargeImage>(std::move(contents), accessor, reload);
        default:
            return nullptr;
    }
}

BbCommandCreateCommands::BbCommandCreateCommands(ListPtr contents, std::vector<uint32_t> types,
                                                 BbDatabaseAccessor* accessor, bool urgent)
    : BbCommand(kBbCmdCreateCommands),
      m_list(std::move(contents)),
      m_types(std::move(types)),
      m_accessor(accessor),
      m_urgent(urgent) {}

void BbCommandCreateCommands::Execute() {
    BbCommandScheduler* scheduler =
        m_accessor != nullptr ? m_accessor->GetCommandScheduler() : nullptr;
    if (!m_list || scheduler == nullptr) {
        return;
    }
    for (const ContentsPtr& item : *m_list) {
        if (!item || item->GetChildren()) {
            continue;
        }
        for (const uint32_t type : m_types) {
            // The large image is stored as the fine thumbnail; one held is enough.
            if (type == kBbCmdReadLargeImage && item->GetFineThumbnail()) {
                continue;
            }
            std::unique_ptr<BbCommand> command =
                BbMakeReadCommand(static_cast<int32_t>(type), item, m_accessor, false);
            if (command) {
                (void)scheduler->Submit(std::move(command), m_urgent);
            }
        }
    }
}

BbCommandRotateImages::BbCommandRotateImages(ListPtr contents, int32_t rotation,
                                             BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdRotateImages),
      m_list(std::move(contents)),
      m_rotation(rotation),
      m_accessor(accessor) {}

void BbCommandRotateImages::Execute() {
    Post(kBbNotifyRotated, kBbCodeBegin, ContentsPtr(), m_list, m_rotation);
    const int32_t result = m_accessor->RotateImages(m_list, m_rotation);
    Post(kBbNotifyRotated, EndCode(result), ContentsPtr(), m_list, m_rotation);
}

BbCommandModifyDateTimes::BbCommandModifyDateTimes(ListPtr contents,
                                                   XpSharedPtr<BbDateTimeList> dates, int32_t mode,
                                                   BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdModifyDateTimes),
      m_list(std::move(contents)),
      m_dates(std::move(dates)),
      m_mode(mode),
      m_accessor(accessor) {}

void BbCommandModifyDateTimes::Execute() {
    Post(kBbNotifyDatesChanged, kBbCodeBegin, ContentsPtr(), m_list, m_mode);
    const int32_t result = m_accessor->ModifyDateTimes(m_list, m_dates, m_mode);
    Post(kBbNotifyDatesChanged, EndCode(result), ContentsPtr(), m_list, m_mode);
}

BbCommandChangeRankings::BbCommandChangeRankings(ListPtr contents, int32_t ranking,
                                                 BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdChangeRankings),
      m_list(std::move(contents)),
      m_ranking(ranking),
      m_accessor(accessor) {}

void BbCommandChangeRankings::Execute() {
    const size_t n = m_list ? m_list->size() : 0;
    (void)m_accessor->ClearDirty();
    Post(kBbNotifyProgress, kBbCodeBegin, ContentsPtr(), ListPtr(), 0);
    bool stopped = false;
    for (size_t i = 0; i < n; ++i) {
        if (m_accessor->IsDirty()) {
            m_list->erase(m_list->begin() + static_cast<std::ptrdiff_t>(i), m_list->end());
            stopped = true;
            break;
        }
        Post(kBbNotifyProgress, kBbCodeProgress, ContentsPtr(), ListPtr(),
             static_cast<int32_t>(static_cast<uint32_t>(i * 100) / static_cast<uint32_t>(n)));
        const ContentsPtr contents = (*m_list)[i];
        if (BbSucceeded(m_accessor->ChangeRankings(contents, m_ranking))) {
            Post(kBbNotifyUpdated, kBbCodeDone, contents, ListPtr(), kBbCmdChangeRankings);
        }
    }
    Post(kBbNotifyProgress, kBbCodeProgress, ContentsPtr(), ListPtr(), 100);
    Post(kBbNotifyProgress, stopped ? kBbCodeCancelled : kBbCodeEnd, ContentsPtr(), ListPtr(), 0);
}

BbCommandSavePhotoContents::BbCommandSavePhotoContents(ContentsPtr contents,
                                                       XpSharedPtr<XpPixmapBase> pixmap,
                                                       XpSharedPtr<BbCreateContentsInfo> info,
                                                       BbDatabaseAccessor* accessor,
                                                       XpRectTemplate<int32_t> rect)
    : BbCommandAboutContents(kBbCmdSavePhotoContents, std::move(contents)),
      m_pixmap(std::move(pixmap)),
      m_info(std::move(info)),
      m_accessor(accessor),
      m_rect(rect) {}

void BbCommandSavePhotoContents::Execute() {
    Post(kBbNotifyLocationChanged, kBbCodeBegin, m_contents, ListPtr(), 0);
    if (BbSucceeded(m_accessor->SavePhotoContents(m_contents, m_pixmap, m_info, m_rect))) {
        if (m_contents) {
            m_contents->ReleasePixmaps();
        }
        Post(kBbNotifyUpdated, kBbCodeDone, m_contents, ListPtr(), kBbWrittenOverExisting);
        Post(kBbNotifyLocationChanged, kBbCodeEnd, m_contents, ListPtr(), 0);
    } else {
        Post(kBbNotifyLocationChanged, kBbCodeFailed, m_contents, ListPtr(), 0);
    }
}

BbCommandCreatePhotoContents::BbCommandCreatePhotoContents(XpSharedPtr<XpPixmapBase> pixmap,
                                                           XpStringT path, ContentsPtr edited,
                                                           XpSharedPtr<BbCreateContentsInfo> info,
                                                           BbDatabaseAccessor* accessor,
                                                           XpRectTemplate<int32_t> rect)
    : BbCommand(kBbCmdCreatePhotoContents),
      m_pixmap(std::move(pixmap)),
      m_path(std::move(path)),
      m_edited(std::move(edited)),
      m_info(std::move(info)),
      m_accessor(accessor),
      m_rect(rect) {}

void BbCommandCreatePhotoContents::Execute() {
    Post(kBbNotifyAdded, kBbCodeBegin, ContentsPtr(), ListPtr(), 0);
    ContentsPtr created;
    if (BbSucceeded(
            m_accessor->CreatePhotoContents(created, m_pixmap, m_path, m_edited, m_info, m_rect))) {
        Post(kBbNotifyAdded, kBbCodeEnd, created, ListPtr(), 0);
    } else {
        Post(kBbNotifyAdded, kBbCodeFailed, ContentsPtr(), ListPtr(), 0);
    }
}

BbCommandDeleteContents::BbCommandDeleteContents(ListPtr contents, BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdDeleteContents), m_list(std::move(contents)), m_accessor(accessor) {}

void BbCommandDeleteContents::Execute() {
    Post(kBbNotifyRemoved, kBbCodeBegin, ContentsPtr(), m_list, 0);
    const int32_t result = m_accessor->DeleteContents(m_list);
    Post(kBbNotifyRemoved, EndCode(result), ContentsPtr(), m_list, 0);
}

BbCommandEnumContents::BbCommandEnumContents(XpStringT location, bool tiffTags,
                                             BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdEnumContents),
      m_location(std::move(location)),
      m_tiffTags(tiffTags),
      m_accessor(accessor) {}

void BbCommandEnumContents::Execute() {
    bool isContainer = false;
    const ContentsPtr node = FindContainer(m_location, &isContainer);
    if (!isContainer) {
        return;
    }
    Post(kBbNotifyEnumeration, kBbCodeBegin, node, ListPtr(), 0);
    if (!node) {
        Post(kBbNotifyEnumeration, kBbCodeFailed, ContentsPtr(), ListPtr(), kBbNoSuchNode);
        return;
    }
    const int32_t result = m_accessor->EnumerateChildren(node, m_tiffTags);
    if (BbSucceeded(result)) {
        Post(kBbNotifyEnumeration, kBbCodeEnd, node, node->GetChildren(), 4, m_location);
    } else if (result == kBbStoppedByUser) {
        Post(kBbNotifyEnumeration, kBbCodeCancelled, node, ListPtr(), 0);
    } else {
        Post(kBbNotifyEnumeration, kBbCodeFailed, node, ListPtr(), result);
    }
}

BbCommandCheckChildrenDifference::BbCommandCheckChildrenDifference(XpStringT location,
                                                                   bool tiffTags,
                                                                   BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdCheckChildrenDifference),
      m_location(std::move(location)),
      m_tiffTags(tiffTags),
      m_accessor(accessor) {}

bool BbCommandCheckChildrenDifference::IsSameAs(const BbCommand& last) const {
    if (last.GetType() != GetType()) {
        return false;
    }
    const auto& other = static_cast<const BbCommandCheckChildrenDifference&>(last);
    return m_location.CompareNoCase(other.m_location.GetCStr()) == 0;
}

void BbCommandCheckChildrenDifference::Execute() {
    bool isContainer = false;
    const ContentsPtr node = FindContainer(m_location, &isContainer);
    if (!node) {
        return;
    }
    ListPtr added(new BbContentsVector);
    ListPtr removed(new BbContentsVector);
    ListPtr changed(new BbContentsVector);
    if (BbSucceeded(m_accessor->GetChildrenDifference(node, added, removed, changed))) {
        Post(kBbNotifyUpdated, kBbCodeDone, node, changed, 0);
        Post(kBbNotifyRemoved, kBbCodeDone, node, removed, 0);
        Post(kBbNotifyAdded, kBbCodeDone, node, added, 0);
    }
}

BbCommandReadFileInfo::BbCommandReadFileInfo(ContentsPtr contents, BbDatabaseAccessor* accessor)
    : BbCommandAboutContents(kBbCmdReadFileInfo, std::move(contents)), m_accessor(accessor) {}

void BbCommandReadFileInfo::Execute() {
    if (BbSucceeded(m_accessor->ReadFileInfo(m_contents))) {
        Post(kBbNotifyUpdated, kBbCodeDone, m_contents, ListPtr(), kBbCmdReadFileInfo);
    }
}

BbCommandReadThumbnail::BbCommandReadThumbnail(ContentsPtr contents, BbDatabaseAccessor* accessor,
                                               bool reload)
    : BbCommandAboutContents(kBbCmdReadThumbnail, std::move(contents)),
      m_accessor(accessor),
      m_reload(reload) {}

void BbCommandReadThumbnail::Execute() {
    const bool read = BbSucceeded(m_accessor->ReadThumbnail(m_contents, m_reload));
    Post(kBbNotifyPictureRead, read ? kBbCodeDone : kBbCodeFailed, m_contents, ListPtr(),
         kBbCmdReadThumbnail);
}

BbCommandReadFineThumbnail::BbCommandReadFineThumbnail(ContentsPtr contents,
                                                       BbDatabaseAccessor* accessor, bool reload)
    : BbCommandAboutContents(kBbCmdReadFineThumbnail, std::move(contents)),
      m_accessor(accessor),
      m_reload(reload) {}

void BbCommandReadFineThumbnail::Execute() {
    if (BbSucceeded(m_accessor->ReadFineThumbnail(m_contents, m_reload))) {
        Post(kBbNotifyPictureRead, kBbCodeDone, m_contents, ListPtr(), kBbCmdReadFineThumbnail);
    }
}

BbCommandReadTiffTag::BbCommandReadTiffTag(ContentsPtr contents, BbDatabaseAccessor* accessor)
    : BbCommandAboutContents(kBbCmdReadTiffTag, std::move(contents)), m_accessor(accessor) {}

void BbCommandReadTiffTag::Execute() {
    if (BbSucceeded(m_accessor->ReadTiffTag(m_contents))) {
        Post(kBbNotifyUpdated, kBbCodeDone, m_contents, ListPtr(), kBbCmdReadTiffTag);
    }
}

BbCommandReadLargeImage::BbCommandReadLargeImage(ContentsPtr contents, BbDatabaseAccessor* accessor,
                                                 bool reload)
    : BbCommandAboutContents(kBbCmdReadLargeImage, std::move(contents)),
      m_accessor(accessor),
      m_reload(reload) {}

void BbCommandReadLargeImage::Execute() {
    if (!m_contents) {
        return;
    }
    XpPointTemplate<int32_t> displaySize(112, 112);  // the keeper's initial display size
    if (const XpSharedPtr<BbPixmapKeeper> keeper = m_contents->GetPixmapKeeper()) {
        displaySize = keeper->GetDisplaySize();
    }
    if (BbSucceeded(m_accessor->ReadLargeImage(m_contents, displaySize, m_reload))) {
        Post(kBbNotifyPictureRead, kBbCodeDone, m_contents, ListPtr(), kBbCmdReadLargeImage);
    }
}

BbCommandReadFullImage::BbCommandReadFullImage(ContentsPtr contents, BbDatabaseAccessor* accessor,
                                               bool reload)
    : BbCommandAboutContents(kBbCmdReadFullImage, std::move(contents)),
      m_accessor(accessor),
      m_reload(reload) {}

void BbCommandReadFullImage::Execute() {
    if (BbSucceeded(m_accessor->ReadFullImage(m_contents, m_reload))) {
        Post(kBbNotifyPictureRead, kBbCodeDone, m_contents, ListPtr(), kBbCmdReadFullImage);
    }
}

BbCommandReadVideoThumbnails::BbCommandReadVideoThumbnails(
    ContentsPtr movie, XpSharedPtr<BbContentsVideoThumbnailVector> scenes,
    BbDatabaseAccessor* accessor)
    : BbCommandAboutContents(kBbCmdReadVideoThumbnails, std::move(movie)),
      m_scenes(std::move(scenes)),
      m_accessor(accessor) {}

void BbCommandReadVideoThumbnails::Execute() {
    const bool read = BbSucceeded(m_accessor->ReadVideoThumbnails(m_contents, m_scenes));
    Post(kBbNotifyPictureRead, read ? kBbCodeDone : kBbCodeFailed, m_contents, ListPtr(),
         kBbCmdReadVideoThumbnails);
}

BbCommandSaveDiskCache::BbCommandSaveDiskCache(XpStringT path, XpSharedPtr<XpPixmapBase> thumbnail,
                                               XpDateTime created, XpDateTime modified,
                                               BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdSaveDiskCache),
      m_path(std::move(path)),
      m_thumbnail(std::move(thumbnail)),
      m_created(created),
      m_modified(modified),
      m_accessor(accessor) {}

void BbCommandSaveDiskCache::Execute() {
    BbCore* core = BbGetCore();
    IBbThumbnailDiskCache* cache = core != nullptr ? core->GetDiskCache() : nullptr;
    if (cache == nullptr || cache->HasThumbnail(m_path)) {
        return;
    }
    (void)cache->WriteThumbnail(m_path, m_thumbnail, m_created, m_modified);
}

BbCommandReadThumbForDiskCache::BbCommandReadThumbForDiskCache(ContentsPtr contents,
                                                               BbDatabaseAccessor* accessor,
                                                               BbCommandScheduler* scheduler)
    : BbCommandAboutContents(kBbCmdReadThumbForDiskCache, std::move(contents)),
      m_accessor(accessor),
      m_scheduler(scheduler) {}

void BbCommandReadThumbForDiskCache::Execute() {
    if (!m_contents || m_accessor == nullptr || m_scheduler == nullptr) {
        return;
    }
    const XpStringT path = m_contents->GetFilePathAt(0);
    XpDateTime created;
    XpDateTime modified;
    XpDateTime accessed;
    if (XpFile(path).GetTimes(&created, &modified, &accessed) != kXpOk) {
        return;
    }
    // Only a thumbnail scaled from the picture itself goes into the cache, never an embedded one.
    XpSharedPtr<XpPixmapBase> pixmap;
    if (m_contents->IsThumbnailDecoded()) {
        pixmap = m_contents->GetThumbnail();
    }
    if (!pixmap) {
        pixmap = m_accessor->ReadThumbnailForDiskCache(path, 0);
    }
    if (pixmap) {
        m_scheduler->Submit(
            std::make_unique<BbCommandSaveDiskCache>(path, pixmap, created, modified, m_accessor),
            false);
    }
}

BbCommandReserveDiskCacheCommand::BbCommandReserveDiskCacheCommand(ContentsPtr contents,
                                                                   BbDatabaseAccessor* accessor,
                                                                   BbCommandScheduler* scheduler)
    : BbCommandAboutContents(kBbCmdReserveDiskCache, std::move(contents)),
      m_accessor(accessor),
      m_scheduler(scheduler) {
    // The first reservation of a burst starts one create command; later ones queue behind it.
    if (m_scheduler != nullptr &&
        !m_scheduler->GetQueue().HasClassCommands(BbCommandQueue::kDiskCacheQueue)) {
        m_scheduler->Submit(std::make_unique<BbCommandCreateDiskCacheCommand>(m_scheduler), true);
    }
}

void BbCommandReserveDiskCacheCommand::Execute() {
    if (!m_contents || m_accessor == nullptr || m_scheduler == nullptr) {
        return;
    }
    m_scheduler->Submit(
        std::make_unique<BbCommandReadThumbForDiskCache>(m_contents, m_accessor, m_scheduler),
        false);
}

BbCommandCreateDiskCacheCommand::BbCommandCreateDiskCacheCommand(BbCommandScheduler* scheduler)
    : BbCommand(kBbCmdCreateDiskCache), m_scheduler(scheduler) {}

void BbCommandCreateDiskCacheCommand::Execute() {
    if (m_scheduler == nullptr) {
        return;
    }
    m_scheduler->Pause(false);
    bool ranDry = false;
    for (int i = 0; i < kBatchSize; ++i) {
        std::unique_ptr<BbCommand> next =
            m_scheduler->GetQueue().PopFromClass(BbCommandQueue::kDiskCacheQueue);
        if (!next) {
            ranDry = true;
            break;
        }
        next->Execute();
    }
    m_scheduler->Resume();
    if (!ranDry) {
        m_scheduler->Submit(std::make_unique<BbCommandCreateDiskCacheCommand>(m_scheduler), true);
    }
}
