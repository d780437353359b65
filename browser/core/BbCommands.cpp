/*
 * Each command here runs one operation on photos or folders through a database accessor, and most
 * report the outcome through the core's notification sender. Longer jobs are chains in which a
 * running command submits its successor to the scheduler: an enumeration hands its remaining pages
 * from command to command, and a disk-cache reservation leads to a read and then to a save.
 * Enumerations, their pages and comparisons share tables keyed by node and guarded by one mutex; a
 * generation number drawn at the start of an enumeration tells its pages when a newer one has
 * replaced them. Accessors and schedulers are held as raw pointers, so they must outlive the
 * commands using them.
 */
#include "browser/core/BbCommands.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDecodeClaims.h"
#include "browser/core/BbFirstPageNotification.h"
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
        // The sender takes ownership of the notification. The list travels as a shared pointer, so
        // no copy of the vector is made here and a command that later changes its list changes
        // what was posted.
        core->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
            kind, code, std::move(contents), std::move(list), param, std::move(text)));
    }
}

// The code of the end notification of the delete, rotate and date commands.
int32_t EndCode(int32_t result) {
    // Stricter than BbSucceeded-style tests elsewhere: only exactly 0 counts as the normal end,
    // and any other value except the user's stop becomes a failure.
    if (result == 0) {
        return kBbCodeEnd;
    }
    return result == kBbStoppedByUser ? kBbCodeCancelled : kBbCodeFailed;
}

// The node of a container location, or empty when the location names no container.
ContentsPtr FindContainer(const XpStringT& location, bool* isContainer) {
    // The query is cut off first because the slash test and the node lookup both work on the bare
    // location; the caller keeps the full one for its reports.
    const XpStringT base = BbUrlRemoveQuery(location);
    *isContainer = BbUrlEndsWithSlash(base);
    // isContainer is set on every path, so a caller can tell a location that is no container from
    // a container for which no node was found. Both give an empty pointer.
    if (!*isContainer) {
        return ContentsPtr();
    }
    BbCore* core = BbGetCore();
    return core != nullptr ? core->FindContents(base) : ContentsPtr();
}

}  // namespace

// The switch must cover each type that BbCommandCreateCommands is expected to turn into work,
// since a type missing here yields null and is skipped there without a report. The reload flag has
// no effect on the TIFF tag read, whose command takes none.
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
      list_(std::move(contents)),
      types_(std::move(types)),
      accessor_(accessor),
      urgent_(urgent) {}

void BbCommandCreateCommands::Execute() {
    // The commands go to the scheduler of the accessor that will serve them, so without an
    // accessor or a scheduler there is nowhere to submit and the request ends quietly.
    BbCommandScheduler* scheduler =
        accessor_ != nullptr ? accessor_->GetCommandScheduler() : nullptr;
    if (!list_ || scheduler == nullptr) {
        return;
    }
    for (const ContentsPtr& item : *list_) {
        // An item that has a children list counts as a folder, even if that list is empty, and
        // gets no picture reads.
        if (!item || item->GetChildren()) {
            continue;
        }
        // Types form the inner loop, so two items with two types are submitted as first item type
        // one, first item type two, then the second item likewise.
        for (const uint32_t type : types_) {
            // The large image is stored as the fine thumbnail; one held is enough.
            if (type == kBbCmdReadLargeImage && item->GetFineThumbnail()) {
                continue;
            }
            std::unique_ptr<BbCommand> command =
                BbMakeReadCommand(static_cast<int32_t>(type), item, accessor_, false);
            if (command) {
                (void)scheduler->Submit(std::move(command), urgent_);
            }
        }
    }
}

BbCommandRotateImages::BbCommandRotateImages(ListPtr contents, int32_t rotation,
                                             BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdRotateImages),
      list_(std::move(contents)),
      rotation_(rotation),
      accessor_(accessor) {}

void BbCommandRotateImages::Execute() {
    // The begin notification goes out before the accessor call, which does the whole rotation in
    // one step. The closing one carries the same list and rotation, so observers can pair the two.
    Post(kBbNotifyRotated, kBbCodeBegin, ContentsPtr(), list_, rotation_);
    const int32_t result = accessor_->RotateImages(list_, rotation_);
    Post(kBbNotifyRotated, EndCode(result), ContentsPtr(), list_, rotation_);
}

BbCommandModifyDateTimes::BbCommandModifyDateTimes(ListPtr contents,
                                                   XpSharedPtr<BbDateTimeList> dates, int32_t mode,
                                                   BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdModifyDateTimes),
      list_(std::move(contents)),
      dates_(std::move(dates)),
      mode_(mode),
      accessor_(accessor) {}

void BbCommandModifyDateTimes::Execute() {
    Post(kBbNotifyDatesChanged, kBbCodeBegin, ContentsPtr(), list_, mode_);
    // One call handles the whole list, so the result is a single code for all contents and EndCode
    // reduces it to end, cancelled or failed.
    const int32_t result = accessor_->ModifyDateTimes(list_, dates_, mode_);
    Post(kBbNotifyDatesChanged, EndCode(result), ContentsPtr(), list_, mode_);
}

BbCommandChangeRankings::BbCommandChangeRankings(ListPtr contents, int32_t ranking,
                                                 BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdChangeRankings),
      list_(std::move(contents)),
      ranking_(ranking),
      accessor_(accessor) {}

void BbCommandChangeRankings::Execute() {
    // The count is taken once and serves both as loop bound and as divisor for the percentage. The
    // list is shared, so nobody else may shorten it while the loop runs. An empty pointer counts
    // as zero items, and the loop with its division is then never entered.
    const size_t n = list_ ? list_->size() : 0;
    (void)accessor_->ClearDirty();
    // The stop flag was cleared just before this, so a request left over from earlier work does
    // not cancel this run, while one made in answer to this notification is still seen by the
    // loop.
    Post(kBbNotifyProgress, kBbCodeBegin, ContentsPtr(), ListPtr(), 0);
    bool stopped = false;
    for (size_t i = 0; i < n; ++i) {
        // The flag is looked at between items only, so a ranking already under way is finished
        // first. With five contents and a stop seen at i = 2, items 2 to 4 are erased and the two
        // already tried remain in the shared list.
        if (accessor_->IsDirty()) {
            list_->erase(list_->begin() + static_cast<std::ptrdiff_t>(i), list_->end());
            stopped = true;
            break;
        }
        // Progress is sent before the item is ranked and rounds down: with 8 items and i = 3 it is
        // 300 / 8 = 37. The last index gives 700 / 8 = 87, so the loop itself never reports 100.
        Post(kBbNotifyProgress, kBbCodeProgress, ContentsPtr(), ListPtr(),
             static_cast<int32_t>(static_cast<uint32_t>(i * 100) / static_cast<uint32_t>(n)));
        const ContentsPtr contents = (*list_)[i];
        // A contents that cannot be ranked is passed over without a notification and stays in the
        // list; the loop goes on and the final code does not show it.
        if (BbSucceeded(accessor_->ChangeRankings(contents, ranking_))) {
            Post(kBbNotifyUpdated, kBbCodeDone, contents, ListPtr(), kBbCmdChangeRankings);
        }
    }
    // The closing 100 is sent after a stop and for an empty list as well. Whether the run was
    // completed is told only by the code of the notification that follows.
    Post(kBbNotifyProgress, kBbCodeProgress, ContentsPtr(), ListPtr(), 100);
    Post(kBbNotifyProgress, stopped ? kBbCodeCancelled : kBbCodeEnd, ContentsPtr(), ListPtr(), 0);
}

BbCommandSavePhotoContents::BbCommandSavePhotoContents(ContentsPtr contents,
                                                       XpSharedPtr<XpPixmapBase> pixmap,
                                                       XpSharedPtr<BbCreateContentsInfo> info,
                                                       BbDatabaseAccessor* accessor,
                                                       XpRectTemplate<int32_t> rect)
    : BbCommandAboutContents(kBbCmdSavePhotoContents, std::move(contents)),
      pixmap_(std::move(pixmap)),
      info_(std::move(info)),
      accessor_(accessor),
      rect_(rect) {}

void BbCommandSavePhotoContents::Execute() {
    Post(kBbNotifyLocationChanged, kBbCodeBegin, contents_, ListPtr(), 0);
    if (BbSucceeded(accessor_->SavePhotoContents(contents_, pixmap_, info_, rect_))) {
        // The old pixmaps are dropped before the update is announced, so an observer that asks for
        // the picture in response does not get the one from before the save. After a failed save
        // they are kept.
        if (contents_) {
            contents_->ReleasePixmaps();
        }
        // The update of the contents is posted before the end of the save, so whoever waits for
        // the end has already been sent it.
        Post(kBbNotifyUpdated, kBbCodeDone, contents_, ListPtr(), kBbWrittenOverExisting);
        Post(kBbNotifyLocationChanged, kBbCodeEnd, contents_, ListPtr(), 0);
    } else {
        Post(kBbNotifyLocationChanged, kBbCodeFailed, contents_, ListPtr(), 0);
    }
}

BbCommandCreatePhotoContents::BbCommandCreatePhotoContents(XpSharedPtr<XpPixmapBase> pixmap,
                                                           XpStringT path, ContentsPtr edited,
                                                           XpSharedPtr<BbCreateContentsInfo> info,
                                                           BbDatabaseAccessor* accessor,
                                                           XpRectTemplate<int32_t> rect)
    : BbCommand(kBbCmdCreatePhotoContents),
      pixmap_(std::move(pixmap)),
      path_(std::move(path)),
      edited_(std::move(edited)),
      info_(std::move(info)),
      accessor_(accessor),
      rect_(rect) {}

void BbCommandCreatePhotoContents::Execute() {
    Post(kBbNotifyAdded, kBbCodeBegin, ContentsPtr(), ListPtr(), 0);
    // Filled by the accessor as an out parameter. It is passed on only after success; the failure
    // notification carries no contents.
    ContentsPtr created;
    if (BbSucceeded(
            accessor_->CreatePhotoContents(created, pixmap_, path_, edited_, info_, rect_))) {
        Post(kBbNotifyAdded, kBbCodeEnd, created, ListPtr(), 0);
    } else {
        Post(kBbNotifyAdded, kBbCodeFailed, ContentsPtr(), ListPtr(), 0);
    }
}

BbCommandDeleteContents::BbCommandDeleteContents(ListPtr contents, BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdDeleteContents), list_(std::move(contents)), accessor_(accessor) {}

void BbCommandDeleteContents::Execute() {
    Post(kBbNotifyRemoved, kBbCodeBegin, ContentsPtr(), list_, 0);
    // The list is handed to the accessor as a shared pointer and then reported again, so the
    // closing notification shows the list in whatever state the deletion left it.
    const int32_t result = accessor_->DeleteContents(list_);
    Post(kBbNotifyRemoved, EndCode(result), ContentsPtr(), list_, 0);
}

BbCommandEnumContents::BbCommandEnumContents(XpStringT location, bool tiffTags,
                                             BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdEnumContents),
      location_(std::move(location)),
      tiffTags_(tiffTags),
      accessor_(accessor) {}

// After the begin notification there are four outcomes: a first page with the rest queued, a
// complete read, a stop by the user, or a failure with its result code. In the paged case the end
// is reported by the last BbCommandEnumContentsPage, not here.
void BbCommandEnumContents::Execute() {
    bool isContainer = false;
    const ContentsPtr node = FindContainer(location_, &isContainer);
    // A location that names no container ends before the begin notification, so observers hear
    // nothing of it. A container without a node does get a begin and then a failure.
    if (!isContainer) {
        return;
    }
    Post(kBbNotifyEnumeration, kBbCodeBegin, node, ListPtr(), 0);
    if (!node) {
        Post(kBbNotifyEnumeration, kBbCodeFailed, ContentsPtr(), ListPtr(), kBbNoSuchNode);
        return;
    }
    // Drawn before the first page is read, so that pages of an earlier enumeration still waiting
    // in the queue or among the held ones no longer match and end without touching the node.
    const uint64_t generation = BbCommandEnumContentsPage::BeginEnumeration(node.get());
    BbEnumerationPages pages;
    // The accessor gets the full location with its query, since the node was looked up without it.
    pages.request = location_;
    const int32_t result = accessor_->EnumerateFirstPage(node, tiffTags_, pages);
    if (BbSucceeded(result) && pages.more && node->GetChildren()) {
        // Recorded before the first page is announced and the next one queued, so a comparison
        // asked for from then on already sees that rows are outstanding and puts itself off.
        BbCommandEnumContentsPage::SetAwaitedCount(node.get(), generation, pages.total);
        // The children are copied because later pages append to the node's own list; observers
        // keep a stable first page. The day counts are moved out here, so the pages passed on
        // below no longer hold them.
        if (BbCore* core = BbGetCore()) {
            core->GetNotificationSender().Post(std::make_unique<BbFirstPageNotification>(
                node, XpMakeShared<BbContentsVector>(*node->GetChildren()), location_,
                std::move(pages.dayCounts)));
        }
        BbCommandScheduler* scheduler = accessor_->GetCommandScheduler();
        if (scheduler != nullptr) {
            (void)scheduler->Submit(std::make_unique<BbCommandEnumContentsPage>(
                                        location_, node, std::move(pages), generation, accessor_),
                                    false);
        }
    } else if (BbSucceeded(result)) {
        // Here the node's own list is passed, not a copy, with the same kind, code and parameter
        // as at the end of the last page, so observers need not know whether the read was paged.
        Post(kBbNotifyEnumeration, kBbCodeEnd, node, node->GetChildren(), 4, location_);
    } else if (result == kBbStoppedByUser) {
        Post(kBbNotifyEnumeration, kBbCodeCancelled, node, ListPtr(), 0);
    } else {
        Post(kBbNotifyEnumeration, kBbCodeFailed, node, ListPtr(), result);
    }
}

BbCommandEnumContentsPage::BbCommandEnumContentsPage(XpStringT location,
                                                     XpSharedPtr<BbContents> node,
                                                     BbEnumerationPages pages, uint64_t generation,
                                                     BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdEnumContentsPage),
      location_(std::move(location)),
      node_(std::move(node)),
      pages_(std::move(pages)),
      generation_(generation),
      accessor_(accessor) {}

namespace {

// Per node: the count of enumerations begun on it, and the rows the one in pages awaits.
struct BbPagedEnumeration {
    // The first enumeration gets 1, because the counter is raised before it is returned. 0
    // therefore stands for a node never enumerated and matches no page made by
    // BbCommandEnumContents.
    uint64_t generation = 0;
    // Above zero only while later pages are outstanding; this is what makes a comparison wait.
    int64_t awaited = 0;
};

// Guards the two tables, the hold flag and the held pages below. It is not recursive, so code
// holding it must not call the static methods that lock it, and commands are submitted only after
// it is released.
std::mutex g_enumerationsLock;
// The node address serves as a key only and is never followed, so an entry does not keep its node
// alive.
std::unordered_map<const BbContents*, BbPagedEnumeration> g_enumerations;
bool g_pagesHeld = false;
std::vector<std::unique_ptr<BbCommandEnumContentsPage>> g_heldPages;
// The comparisons of nodes whose pages were still read, run once the pages end.
std::unordered_map<const BbContents*, std::unique_ptr<BbCommand>> g_checksAfterPages;

// Queues the comparison put off behind the node's pages, if any.
void SubmitCheckAfterPages(const BbContents* node, BbDatabaseAccessor* accessor) {
    // The command is moved out under the lock and submitted after it, so the scheduler is never
    // entered with the lock held. Removing the entry at the same time means a comparison put off
    // is submitted at most once.
    std::unique_ptr<BbCommand> check;
    {
        std::lock_guard<std::mutex> lock(g_enumerationsLock);
        const auto found = g_checksAfterPages.find(node);
        if (found == g_checksAfterPages.end()) {
            return;
        }
        check = std::move(found->second);
        g_checksAfterPages.erase(found);
    }
    BbCommandScheduler* scheduler = accessor != nullptr ? accessor->GetCommandScheduler() : nullptr;
    if (scheduler != nullptr && check) {
        (void)scheduler->Submit(std::move(check), false);
    }
}

}  // namespace

uint64_t BbCommandEnumContentsPage::BeginEnumeration(const BbContents* node) {
    std::lock_guard<std::mutex> lock(g_enumerationsLock);
    BbPagedEnumeration& entry = g_enumerations[node];
    // The count of a replaced enumeration no longer applies. It stays 0 until the new first page
    // has been read and its total is known.
    entry.awaited = 0;
    // A new read takes the database as it is now: a comparison put off is of no use.
    (void)g_checksAfterPages.erase(node);
    return ++entry.generation;
}

uint64_t BbCommandEnumContentsPage::CurrentEnumeration(const BbContents* node) {
    std::lock_guard<std::mutex> lock(g_enumerationsLock);
    const auto found = g_enumerations.find(node);
    return found != g_enumerations.end() ? found->second.generation : 0;
}

void BbCommandEnumContentsPage::SetAwaitedCount(const BbContents* node, uint64_t generation,
                                                int64_t count) {
    std::lock_guard<std::mutex> lock(g_enumerationsLock);
    BbPagedEnumeration& entry = g_enumerations[node];
    // Only the newest enumeration may change the count. If a page of generation 1 finishes after
    // generation 2 has begun, its reset to 0 is ignored and the count of generation 2 stands.
    if (entry.generation == generation) {
        entry.awaited = count;
    }
}

int64_t BbCommandEnumContentsPage::GetAwaitedCount(const BbContents* node) {
    std::lock_guard<std::mutex> lock(g_enumerationsLock);
    const auto found = g_enumerations.find(node);
    return found != g_enumerations.end() ? found->second.awaited : 0;
}

void BbCommandEnumContentsPage::HoldPagesForTesting(bool hold) {
    // On release the pages are swapped out under the lock and submitted outside it, in the order
    // they were held. Each checks its generation again when it runs, so one overtaken in the
    // meantime still ends.
    std::vector<std::unique_ptr<BbCommandEnumContentsPage>> held;
    {
        std::lock_guard<std::mutex> lock(g_enumerationsLock);
        g_pagesHeld = hold;
        if (!hold) {
            held.swap(g_heldPages);
        }
    }
    for (std::unique_ptr<BbCommandEnumContentsPage>& page : held) {
        BbCommandScheduler* scheduler = page->accessor_->GetCommandScheduler();
        if (scheduler != nullptr) {
            (void)scheduler->Submit(std::move(page), false);
        }
    }
}

void BbCommandEnumContentsPage::DropHeldPages(const BbDatabaseAccessor* accessor) {
    // Declared outside the locked block so that the dropped pages, and the node references they
    // hold, are destroyed only after the lock is released.
    std::vector<std::unique_ptr<BbCommandEnumContentsPage>> dropped;
    {
        std::lock_guard<std::mutex> lock(g_enumerationsLock);
        // The stable partition keeps the pages of other accessors in their order, which a later
        // release relies on. With pages A1, B1, A2 and accessor A going, B1 stays and A1 and A2
        // are dropped.
        const auto kept = std::stable_partition(
            g_heldPages.begin(), g_heldPages.end(),
            [accessor](const std::unique_ptr<BbCommandEnumContentsPage>& page) {
                return page->accessor_ != accessor;
            });
        std::move(kept, g_heldPages.end(), std::back_inserter(dropped));
        g_heldPages.erase(kept, g_heldPages.end());
    }
}

void BbCommandEnumContentsPage::Execute() {
    if (!node_ || CurrentEnumeration(node_.get()) != generation_) {
        return;  // the node was enumerated again, and that enumeration reports
    }
    {
        std::lock_guard<std::mutex> lock(g_enumerationsLock);
        if (g_pagesHeld) {
            // This object belongs to whoever runs it and cannot be stored itself, so a new command
            // takes over its location, pages and generation. The members moved from are empty
            // afterwards, hence the immediate return.
            g_heldPages.push_back(std::make_unique<BbCommandEnumContentsPage>(
                std::move(location_), node_, std::move(pages_), generation_, accessor_));
            return;
        }
    }
    const int32_t result = accessor_->EnumerateNextPage(node_, pages_);
    if (!BbSucceeded(result)) {
        // The count must be 0 before the comparison is queued below, or that would find rows still
        // awaited and put itself off again with no page left to release it. The failure ends the
        // paging; no further page is queued.
        SetAwaitedCount(node_.get(), generation_, 0);
        Post(kBbNotifyEnumeration, kBbCodeFailed, node_, ListPtr(), result);
        SubmitCheckAfterPages(node_.get(), accessor_);
        return;
    }
    BbCommandScheduler* scheduler = accessor_->GetCommandScheduler();
    // The successor gets the same generation, so the whole chain is cut off as soon as a newer
    // enumeration begins. Going through the queue, rather than looping here, lets other commands
    // run between two pages.
    if (pages_.more && scheduler != nullptr) {
        (void)scheduler->Submit(std::make_unique<BbCommandEnumContentsPage>(
                                    location_, node_, std::move(pages_), generation_, accessor_),
                                false);
        return;
    }
    // Same order as after a failure: count to 0, then the report, then the comparison put off,
    // which thus follows the end notification.
    SetAwaitedCount(node_.get(), generation_, 0);
    Post(kBbNotifyEnumeration, kBbCodeEnd, node_, node_->GetChildren(), 4, location_);
    SubmitCheckAfterPages(node_.get(), accessor_);
}

BbCommandCheckChildrenDifference::BbCommandCheckChildrenDifference(XpStringT location,
                                                                   bool tiffTags,
                                                                   BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdCheckChildrenDifference),
      location_(std::move(location)),
      tiffTags_(tiffTags),
      accessor_(accessor) {}

bool BbCommandCheckChildrenDifference::IsSameAs(const BbCommand& last) const {
    // The type is compared first because the cast below is valid only for another comparison
    // command. After that the location alone decides.
    if (last.GetType() != GetType()) {
        return false;
    }
    const auto& other = static_cast<const BbCommandCheckChildrenDifference&>(last);
    return location_.CompareNoCase(other.location_.GetCStr()) == 0;
}

void BbCommandCheckChildrenDifference::Execute() {
    bool isContainer = false;
    const ContentsPtr node = FindContainer(location_, &isContainer);
    if (!node) {
        return;
    }
    {
        // A node whose pages are still read would count the rows not read yet as added (and
        // the pages would add them again): the comparison waits until the pages end.
        std::lock_guard<std::mutex> lock(g_enumerationsLock);
        // Looking at the count and storing the comparison happen under one lock. A last page
        // therefore either has already set the count to 0, and the comparison runs now, or finds
        // it stored afterwards and submits it. A second comparison put off for the same node
        // replaces the first.
        const auto found = g_enumerations.find(node.get());
        if (found != g_enumerations.end() && found->second.awaited > 0) {
            g_checksAfterPages[node.get()] = std::make_unique<BbCommandCheckChildrenDifference>(
                std::move(location_), tiffTags_, accessor_);
            return;
        }
    }
    ListPtr added(new BbContentsVector);
    ListPtr removed(new BbContentsVector);
    ListPtr changed(new BbContentsVector);
    // After success all three notifications go out, even with empty lists, in the order changed,
    // removed, added. A failed comparison is not reported.
    if (BbSucceeded(accessor_->GetChildrenDifference(node, added, removed, changed))) {
        Post(kBbNotifyUpdated, kBbCodeDone, node, changed, 0);
        Post(kBbNotifyRemoved, kBbCodeDone, node, removed, 0);
        Post(kBbNotifyAdded, kBbCodeDone, node, added, 0);
    }
}

BbCommandReadFileInfo::BbCommandReadFileInfo(ContentsPtr contents, BbDatabaseAccessor* accessor)
    : BbCommandAboutContents(kBbCmdReadFileInfo, std::move(contents)), accessor_(accessor) {}

void BbCommandReadFileInfo::Execute() {
    if (BbSucceeded(accessor_->ReadFileInfo(contents_))) {
        Post(kBbNotifyUpdated, kBbCodeDone, contents_, ListPtr(), kBbCmdReadFileInfo);
    }
}

BbCommandReadThumbnail::BbCommandReadThumbnail(ContentsPtr contents, BbDatabaseAccessor* accessor,
                                               bool reload)
    : BbCommandAboutContents(kBbCmdReadThumbnail, std::move(contents)),
      accessor_(accessor),
      reload_(reload) {}

void BbCommandReadThumbnail::Execute() {
    // Unlike the fine read, this one reports a failure too. The last parameter is the command
    // type, which tells observers which kind of read the notification belongs to.
    const bool read = BbSucceeded(accessor_->ReadThumbnail(contents_, reload_));
    Post(kBbNotifyPictureRead, read ? kBbCodeDone : kBbCodeFailed, contents_, ListPtr(),
         kBbCmdReadThumbnail);
}

BbCommandReadFineThumbnail::BbCommandReadFineThumbnail(ContentsPtr contents,
                                                       BbDatabaseAccessor* accessor, bool reload)
    : BbCommandAboutContents(kBbCmdReadFineThumbnail, std::move(contents)),
      accessor_(accessor),
      reload_(reload) {}

void BbCommandReadFineThumbnail::Execute() {
    // The disk cache's read of this picture in flight decodes it and tells the view.
    const BbDecodeClaims::Claim claim = BbDecodeClaims::Take(contents_.get());
    // Without the claim the command ends silently and leaves the notification to the holder. The
    // claim object lives until Execute returns, so it covers both the read and the report.
    if (!claim) {
        return;
    }
    if (BbSucceeded(accessor_->ReadFineThumbnail(contents_, reload_))) {
        Post(kBbNotifyPictureRead, kBbCodeDone, contents_, ListPtr(), kBbCmdReadFineThumbnail);
    }
}

BbCommandReadTiffTag::BbCommandReadTiffTag(ContentsPtr contents, BbDatabaseAccessor* accessor)
    : BbCommandAboutContents(kBbCmdReadTiffTag, std::move(contents)), accessor_(accessor) {}

void BbCommandReadTiffTag::Execute() {
    if (BbSucceeded(accessor_->ReadTiffTag(contents_))) {
        Post(kBbNotifyUpdated, kBbCodeDone, contents_, ListPtr(), kBbCmdReadTiffTag);
    }
}

BbCommandReadLargeImage::BbCommandReadLargeImage(ContentsPtr contents, BbDatabaseAccessor* accessor,
                                                 bool reload)
    : BbCommandAboutContents(kBbCmdReadLargeImage, std::move(contents)),
      accessor_(accessor),
      reload_(reload) {}

void BbCommandReadLargeImage::Execute() {
    // Needed because the contents is asked for its keeper here, before the accessor is called.
    if (!contents_) {
        return;
    }
    XpPointTemplate<int32_t> displaySize(112, 112);  // the keeper's initial display size
    // The size is looked up when the command runs, not when it was made, so a change of the
    // display size while it waited in the queue is taken into account.
    if (const XpSharedPtr<BbPixmapKeeper> keeper = contents_->GetPixmapKeeper()) {
        displaySize = keeper->GetDisplaySize();
    }
    if (BbSucceeded(accessor_->ReadLargeImage(contents_, displaySize, reload_))) {
        Post(kBbNotifyPictureRead, kBbCodeDone, contents_, ListPtr(), kBbCmdReadLargeImage);
    }
}

BbCommandReadFullImage::BbCommandReadFullImage(ContentsPtr contents, BbDatabaseAccessor* accessor,
                                               bool reload)
    : BbCommandAboutContents(kBbCmdReadFullImage, std::move(contents)),
      accessor_(accessor),
      reload_(reload) {}

void BbCommandReadFullImage::Execute() {
    if (BbSucceeded(accessor_->ReadFullImage(contents_, reload_))) {
        Post(kBbNotifyPictureRead, kBbCodeDone, contents_, ListPtr(), kBbCmdReadFullImage);
    }
}

BbCommandReadVideoThumbnails::BbCommandReadVideoThumbnails(
    ContentsPtr movie, XpSharedPtr<BbContentsVideoThumbnailVector> scenes,
    BbDatabaseAccessor* accessor)
    : BbCommandAboutContents(kBbCmdReadVideoThumbnails, std::move(movie)),
      scenes_(std::move(scenes)),
      accessor_(accessor) {}

void BbCommandReadVideoThumbnails::Execute() {
    // The scenes vector was supplied with the request and is shared with it; the notification
    // names only the movie, so a receiver needs its own reference to the scenes.
    const bool read = BbSucceeded(accessor_->ReadVideoThumbnails(contents_, scenes_));
    Post(kBbNotifyPictureRead, read ? kBbCodeDone : kBbCodeFailed, contents_, ListPtr(),
         kBbCmdReadVideoThumbnails);
}

BbCommandSaveDiskCache::BbCommandSaveDiskCache(XpStringT path, XpSharedPtr<XpPixmapBase> thumbnail,
                                               XpDateTime created, XpDateTime modified,
                                               BbDatabaseAccessor* accessor)
    : BbCommand(kBbCmdSaveDiskCache),
      path_(std::move(path)),
      thumbnail_(std::move(thumbnail)),
      created_(created),
      modified_(modified),
      accessor_(accessor) {}

void BbCommandSaveDiskCache::Execute() {
    BbCore* core = BbGetCore();
    IBbThumbnailDiskCache* cache = core != nullptr ? core->GetDiskCache() : nullptr;
    // Checked at the time of the save, since another save for the same path may have run while
    // this one was queued. A thumbnail already in the cache is kept and not overwritten.
    if (cache == nullptr || cache->HasThumbnail(path_)) {
        return;
    }
    (void)cache->WriteThumbnail(path_, thumbnail_, created_, modified_);
}

BbCommandReadThumbForDiskCache::BbCommandReadThumbForDiskCache(ContentsPtr contents,
                                                               BbDatabaseAccessor* accessor,
                                                               BbCommandScheduler* scheduler)
    : BbCommandAboutContents(kBbCmdReadThumbForDiskCache, std::move(contents)),
      accessor_(accessor),
      scheduler_(scheduler) {}

void BbCommandReadThumbForDiskCache::Execute() {
    if (!contents_ || accessor_ == nullptr || scheduler_ == nullptr) {
        return;
    }
    const XpStringT path = contents_->GetFilePathAt(0);
    XpDateTime created;
    XpDateTime modified;
    XpDateTime accessed;
    // The save needs the creation and modification times beside the pixmap, so a file whose times
    // cannot be read is given up before any decoding. The access time is fetched along with them
    // and not used.
    if (XpFile(path).GetTimes(&created, &modified, &accessed) != kXpOk) {
        return;
    }
    // Only a thumbnail scaled from the picture itself goes into the cache, never an embedded one.
    XpSharedPtr<XpPixmapBase> pixmap;
    // A decoded thumbnail already held by the contents goes straight to the save, without a claim
    // or a second decode.
    if (contents_->IsThumbnailDecoded()) {
        pixmap = contents_->GetThumbnail();
    }
    if (!pixmap) {
        // A fine read of this picture in flight writes it to the cache as it comes.
        const BbDecodeClaims::Claim claim = BbDecodeClaims::Take(contents_.get());
        if (!claim) {
            return;
        }
        pixmap = accessor_->ReadThumbnailForDiskCache(path, 0);
        // The picture is decoded once: the contents shows what the cache got, and a fine read
        // asked for it later finds it done.
        if (pixmap && !contents_->IsThumbnailDecoded()) {
            contents_->SetThumbnail(pixmap);
            contents_->SetThumbnailState(1);
            contents_->SetThumbnailDecoded(true);
            // Posted with the type of the fine read, because to observers the result is the same
            // as if that command had delivered it.
            Post(kBbNotifyPictureRead, kBbCodeDone, contents_, ListPtr(), kBbCmdReadFineThumbnail);
        }
    }
    if (pixmap) {
        // The save is a command of its own and holds the path, pixmap and times by itself, so it
        // does not need the contents any more.
        scheduler_->Submit(
            std::make_unique<BbCommandSaveDiskCache>(path, pixmap, created, modified, accessor_),
            false);
    }
}

BbCommandReserveDiskCacheCommand::BbCommandReserveDiskCacheCommand(ContentsPtr contents,
                                                                   BbDatabaseAccessor* accessor,
                                                                   BbCommandScheduler* scheduler)
    : BbCommandAboutContents(kBbCmdReserveDiskCache, std::move(contents)),
      accessor_(accessor),
      scheduler_(scheduler) {
    // The first reservation of a burst starts one create command; later ones queue behind it.
    if (scheduler_ != nullptr &&
        !scheduler_->GetQueue().HasClassCommands(BbCommandQueue::kDiskCacheQueue)) {
        scheduler_->Submit(std::make_unique<BbCommandCreateDiskCacheCommand>(scheduler_), true);
    }
}

void BbCommandReserveDiskCacheCommand::Execute() {
    if (!contents_ || accessor_ == nullptr || scheduler_ == nullptr) {
        return;
    }
    // Running a reservation decodes nothing; it only queues the read. A batch of them is therefore
    // short, and the reads take their own turn in the scheduler.
    scheduler_->Submit(
        std::make_unique<BbCommandReadThumbForDiskCache>(contents_, accessor_, scheduler_), false);
}

BbCommandCreateDiskCacheCommand::BbCommandCreateDiskCacheCommand(BbCommandScheduler* scheduler)
    : BbCommand(kBbCmdCreateDiskCache), scheduler_(scheduler) {}

void BbCommandCreateDiskCacheCommand::Execute() {
    if (scheduler_ == nullptr) {
        return;
    }
    // Pause and Resume bracket the batch. The loop leaves by break, not by return, so that Resume
    // is reached; any new way out has to do the same.
    scheduler_->Pause(false);
    bool ranDry = false;
    for (int i = 0; i < kBatchSize; ++i) {
        // The commands are taken from the queue and executed right here instead of being
        // dispatched by the scheduler. Whatever the class holds is run, and each is deleted at the
        // end of its round.
        std::unique_ptr<BbCommand> next =
            scheduler_->GetQueue().PopFromClass(BbCommandQueue::kDiskCacheQueue);
        if (!next) {
            ranDry = true;
            break;
        }
        next->Execute();
    }
    scheduler_->Resume();
    // A full batch may have left more behind, so a successor is queued. With 120 commands waiting
    // and none added, the batches run 50, 50 and 20, and the third finds the queue empty. With
    // exactly 50, a second command starts, finds nothing and ends the chain.
    if (!ranDry) {
        scheduler_->Submit(std::make_unique<BbCommandCreateDiskCacheCommand>(scheduler_), true);
    }
}
