/*
 * Routes calls on locations and contents to the accessor registered for the location's scheme.
 * Enumerations, single reads and conversions call that accessor directly on the caller's thread,
 * while edits of pictures and lists become commands for the scheduler's worker. Commands carry the
 * accessor as a bare pointer, so the registry that owns it has to outlive the scheduler.
 * Operations that return a code report a missing accessor, and those returning void drop the
 * request silently.
 */
#include "browser/core/BbCore.h"

#include <atomic>
#include <utility>

#include "browser/core/BbCommands.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbDiskCache.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/core/BbResult.h"
#include "browser/core/BbUrl.h"
#include "framework/FfApplication.h"

namespace {

// Atomic because the owner sets and clears it while commands on the worker may be reading it.
std::atomic<BbCore*> g_core{nullptr};

bool IsEmptyList(const XpSharedPtr<BbContentsVector>& contents) {
    return !contents || contents->empty();
}

}  // namespace

BbCore* BbGetCore() {
    return g_core.load();
}

void BbSetCore(BbCore* core) {
    g_core.store(core);
}

// For example, key 0x0110 gives true, while 0x9003 and 0x10000 give false.
bool BbNeedsTiffTags(int32_t viewSortKey) {
    return viewSortKey <= 0xFFFF && viewSortKey != 0x9003;
}

BbCore::BbCore() : pixmapKeeper_(new BbPixmapKeeper()) {}

// Both threads are joined before the pixmap cache is let go, so no command or observer call can
// still be using it through this core. Reset drops only the core's own reference; a holder of the
// pointer from GetPixmapKeeper keeps the cache alive.
BbCore::~BbCore() {
    Stop();
    pixmapKeeper_.Reset();
}

void BbCore::Stop() {
    // Commands that still run during the shut-down find no core rather than a dying one.
    BbCore* self = this;
    // Clears the pointer only if it still names this core, so stopping one core never unregisters
    // another. A second Stop finds null here and changes nothing.
    g_core.compare_exchange_strong(self, nullptr);
    sender_.Stop();
    scheduler_.Stop();
}

// Running it on its own result is harmless: the first pass adds a scheme, and the second then
// returns the text unchanged. EnumerateNormalized relies on this, since Enumerate normalizes
// again.
XpStringT BbCore::NormalizeLocation(const XpStringT& location) {
    if (BbUrlGetScheme(location).IsEmpty()) {
        return BbFilePathToUrl(location);
    }
    return location;
}

void BbCore::AddContentsObserver(BbContentsObserver* observer) {
    if (observer != nullptr) {
        sender_.AddObserver(observer);
    }
}

void BbCore::RemoveContentsObserver(BbContentsObserver* observer) {
    if (observer != nullptr) {
        sender_.RemoveObserver(observer);
    }
}

XpSharedPtr<BbContents> BbCore::FindContents(const XpStringT& location) {
    return tree_.Find(location);
}

int32_t BbCore::RegisterAccessor(std::unique_ptr<BbDatabaseAccessor> accessor) {
    if (!accessor) {
        return kBbInvalidArgument;
    }
    if (!accessor->IsAvailable()) {
        return kBbFailed;
    }
    // The scheme is copied out before the accessor is moved. Reading it inside the call could meet
    // an already emptied pointer, and the local string keeps the characters valid until Register
    // returns, even if the accessor is deleted there.
    const XpStringT scheme = accessor->GetScheme();
    return accessors_.Register(scheme.GetCStr(), std::move(accessor));
}

bool BbCore::IsLocationAvailable(const XpStringT& location) {
    BbDatabaseAccessor* accessor = accessors_.FindAccessor(location);
    return accessor != nullptr && accessor->IsLocationAvailable(location);
}

int32_t BbCore::Enumerate(const XpStringT& location) {
    const XpStringT normalized = NormalizeLocation(location);
    // The query is cut off only for the lookup and the availability test. The accessor still
    // receives the normalized location with its query, which selects what is enumerated.
    const XpStringT base = BbUrlRemoveQuery(normalized);
    BbDatabaseAccessor* accessor = accessors_.FindAccessor(base);
    if (accessor == nullptr || !accessor->IsLocationAvailable(base)) {
        return kBbLocationUnavailable;
    }
    return accessor->Enumerate(normalized, NeedsTiffTags());
}

int32_t BbCore::EnumerateNormalized(const XpStringT& location) {
    return Enumerate(NormalizeLocation(location));
}

int32_t BbCore::CheckChildrenDifference(const XpStringT& location) {
    const XpStringT normalized = NormalizeLocation(location);
    BbDatabaseAccessor* accessor = accessors_.FindAccessor(BbUrlRemoveQuery(normalized));
    if (accessor == nullptr) {
        return kBbLocationUnavailable;
    }
    // Availability is not tested here, so an unavailable location is still submitted. The tags
    // flag is read now, on the caller's thread, and a later change of the sort key does not affect
    // the queued command.
    return scheduler_.Submit(
        std::make_unique<BbCommandCheckChildrenDifference>(normalized, NeedsTiffTags(), accessor),
        false);
}

int32_t BbCore::CancelLocation(const XpStringT& location) {
    BbDatabaseAccessor* accessor = accessors_.FindAccessor(location);
    return accessor == nullptr ? kBbNoAccessor : accessor->Cancel(location);
}

// The location only selects the accessor. The flag belongs to the whole accessor, so work on its
// other locations sees the stop request too.
int32_t BbCore::MarkLocationDirty(const XpStringT& location) {
    BbDatabaseAccessor* accessor = accessors_.FindAccessor(location);
    return accessor == nullptr ? kBbNoAccessor : accessor->SetDirty();
}

int32_t BbCore::RemoveFromTree(const XpStringT& location) {
    return tree_.Remove(NormalizeLocation(location));
}

BbDatabaseAccessor* BbCore::AccessorOf(const XpSharedPtr<BbContents>& contents) {
    return contents ? accessors_.FindAccessor(contents->GetLocation()) : nullptr;
}

// The first item chooses the accessor for the whole list, so callers pass lists whose items share
// one scheme. A null first item yields null through AccessorOf.
BbDatabaseAccessor* BbCore::AccessorOfFirst(const XpSharedPtr<BbContentsVector>& contents) {
    return IsEmptyList(contents) ? nullptr : AccessorOf(contents->front());
}

int32_t BbCore::RequestImageRead(XpSharedPtr<BbContents> contents, int32_t type, bool urgent,
                                 bool reload) {
    if (!contents) {
        return kBbInvalidArgument;
    }
    BbDatabaseAccessor* accessor = AccessorOf(contents);
    return accessor == nullptr ? kBbNoAccessor
                               : accessor->RequestImageRead(contents, type, urgent, reload);
}

int32_t BbCore::RequestVideoThumbnails(XpSharedPtr<BbContents> movie,
                                       XpSharedPtr<BbContentsVideoThumbnailVector> scenes,
                                       int32_t type, bool urgent) {
    if (!movie) {
        return kBbInvalidArgument;
    }
    BbDatabaseAccessor* accessor = AccessorOf(movie);
    return accessor == nullptr ? kBbNoAccessor
                               : accessor->RequestVideoThumbnails(movie, scenes, type, urgent);
}

// A null contents comes back as kBbNoAccessor, not as kBbInvalidArgument as in the read requests,
// because AccessorOf answers null for it.
int32_t BbCore::SetComment(XpSharedPtr<BbContents> contents, const XpStringT& comment) {
    BbDatabaseAccessor* accessor = AccessorOf(contents);
    return accessor == nullptr ? kBbNoAccessor : accessor->SetComment(contents, comment);
}

bool BbCore::IsReadOnly(XpSharedPtr<BbContents> contents) {
    BbDatabaseAccessor* accessor = AccessorOf(contents);
    return accessor == nullptr || accessor->IsReadOnly(contents);
}

void BbCore::SavePhotoContents(XpSharedPtr<BbContents> contents, XpSharedPtr<XpPixmapBase> pixmap,
                               XpSharedPtr<BbCreateContentsInfo> info,
                               XpRectTemplate<int32_t> rect) {
    if (BbDatabaseAccessor* accessor = AccessorOf(contents)) {
        scheduler_.Submit(
            std::make_unique<BbCommandSavePhotoContents>(contents, pixmap, info, accessor, rect),
            false);
    }
}

void BbCore::CreatePhotoContents(XpSharedPtr<XpPixmapBase> pixmap, const XpStringT& path,
                                 XpSharedPtr<BbContents> edited,
                                 XpSharedPtr<BbCreateContentsInfo> info,
                                 XpRectTemplate<int32_t> rect) {
    if (BbDatabaseAccessor* accessor = AccessorOf(edited)) {
        scheduler_.Submit(std::make_unique<BbCommandCreatePhotoContents>(pixmap, path, edited, info,
                                                                         accessor, rect),
                          false);
    }
}

// Observers see Added/Begin, then either Added/End with the new contents or Added/Failed with the
// result code. The accessor is checked before Begin is posted, so a missing one leaves no Begin
// without its ending.
int32_t BbCore::ConvertPhotoContents(XpSharedPtr<XpPixmapBase> pixmap, const XpStringT& path,
                                     XpSharedPtr<BbContents> edited,
                                     XpSharedPtr<BbCreateContentsInfo> info,
                                     XpRectTemplate<int32_t> rect) {
    BbDatabaseAccessor* accessor = AccessorOf(edited);
    if (accessor == nullptr) {
        return kBbNoAccessor;
    }
    auto post = [this](int32_t kind, int32_t code, XpSharedPtr<BbContents> contents,
                       int32_t param) {
        sender_.Post(std::make_unique<BbContentsNotification>(kind, code, std::move(contents),
                                                              param, XpStringT()));
    };
    post(kBbNotifyAdded, kBbCodeBegin, XpSharedPtr<BbContents>(), 0);
    XpSharedPtr<BbContents> created;
    const int32_t result = accessor->CreatePhotoContents(created, pixmap, path, edited, info, rect);
    if (BbSucceeded(result)) {
        post(kBbNotifyAdded, kBbCodeEnd, created, 0);
        return result;
    }
    // Writing over an existing contents adds nothing to the model, so it is announced as an update
    // of that contents and the Added sequence then closes as failed, carrying the same code. The
    // pixmaps are released before the update is posted, so that observers reacting to it do not
    // find the old picture.
    if (result == kBbWrittenOverExisting && created) {
        created->ReleasePixmaps();
        post(kBbNotifyUpdated, kBbCodeDone, created, kBbWrittenOverExisting);
    }
    post(kBbNotifyAdded, kBbCodeFailed, XpSharedPtr<BbContents>(), result);
    return result;
}

void BbCore::DeleteContents(XpSharedPtr<BbContentsVector> contents) {
    if (BbDatabaseAccessor* accessor = AccessorOfFirst(contents)) {
        scheduler_.Submit(std::make_unique<BbCommandDeleteContents>(contents, accessor), false);
    }
}

void BbCore::RotateImages(XpSharedPtr<BbContentsVector> contents, int32_t rotation) {
    if (BbDatabaseAccessor* accessor = AccessorOfFirst(contents)) {
        scheduler_.Submit(std::make_unique<BbCommandRotateImages>(contents, rotation, accessor),
                          false);
    }
}

void BbCore::ChangeRankings(XpSharedPtr<BbContentsVector> contents, int32_t ranking) {
    if (BbDatabaseAccessor* accessor = AccessorOfFirst(contents)) {
        scheduler_.Submit(std::make_unique<BbCommandChangeRankings>(contents, ranking, accessor),
                          false);
    }
}

void BbCore::ModifyDateTimes(XpSharedPtr<BbContentsVector> contents,
                             XpSharedPtr<BbDateTimeList> dates, int32_t mode) {
    // Dates belong to contents by position, so three contents with two dates submit nothing.
    if (IsEmptyList(contents) || !dates || dates->size() != contents->size()) {
        return;
    }
    if (BbDatabaseAccessor* accessor = AccessorOfFirst(contents)) {
        scheduler_.Submit(
            std::make_unique<BbCommandModifyDateTimes>(contents, dates, mode, accessor), false);
    }
}

// Applies the same checks as ModifyDateTimes but runs the accessor on the caller's thread and
// returns its result, so the caller waits for the writes.
int32_t BbCore::ModifyDateTimesNow(XpSharedPtr<BbContentsVector> contents,
                                   XpSharedPtr<BbDateTimeList> dates, int32_t mode) {
    if (IsEmptyList(contents) || !dates || dates->size() != contents->size()) {
        return kBbInvalidArgument;
    }
    BbDatabaseAccessor* accessor = AccessorOfFirst(contents);
    if (accessor == nullptr) {
        return kBbNoAccessor;
    }
    return accessor->ModifyDateTimes(contents, dates, mode);
}

// The source is called on whichever thread enumerates and is not guarded by a lock, so replace it
// only while no other thread can be reading it. An empty function turns the tags off.
void BbCore::SetViewSortSource(std::function<int32_t()> source) {
    viewSortSource_ = std::move(source);
}

bool BbCore::NeedsTiffTags() const {
    // The source is tested first because calling an empty std::function throws.
    return viewSortSource_ && BbNeedsTiffTags(viewSortSource_());
}

IBbThumbnailDiskCache* BbCore::GetDiskCache() const {
    if (diskCache_ != nullptr) {
        return diskCache_;
    }
    FfApplication* application = FfGetApplication();
    // Only the application's own core may fall back to the application's cache; a second core
    // without a cache of its own gets null.
    if (application == nullptr || application->GetCore() != this) {
        return nullptr;
    }
    return application->GetDiskCache();
}
