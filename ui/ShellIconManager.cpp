/*
 * Keeps a private copy of the system icon pictures and looks up item icons on a worker thread.
 * Requests go into a queue guarded by a lock; RunIconLoop takes them one by one, works outside the
 * lock and posts icons that differ from the generic folder's as a packed pair of indices. The
 * receiver unpacks the pair with TakeAnswer on the UI thread, which rebuilds the copy when an
 * index lies beyond it. Requests may be queued before StartWorker and wait there; stopping does
 * not empty the queue.
 */
#include "ui/ShellIconManager.h"

#include <cstring>
#include <optional>
#include <utility>

#include "host/ui/HostIcon.h"
#include "host/ui/HostImageList.h"
#include "host/uicore/HostMessageQueue.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"
#include "ui/SfBitmapResource.h"
#include "ui/ShellSystemImageList.h"

ShellIconManager::ShellIconManager()
    : imageList_(std::make_shared<HostImageList>(kIconSize, kIconSize)) {
    ShellSystemImageList& system = ShellSystemImageList::Instance();
    defaultIcons_[0] = system.IndexOf("folder");
    defaultIcons_[1] = system.IndexOf("folder-open");
    Rebuild();
}

ShellIconManager::~ShellIconManager() {
    StopWorker();
}

bool ShellIconManager::StartWorker() {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (worker_ != nullptr) {
        return false;
    }
    worker_ = XpThread::Create([this]() { return RunIconLoop(); });
    if (worker_ == nullptr) {
        return false;
    }
    // Requests queued before the start are served at once.
    XpSingleLock lock(&lock_);
    // Adding to a queue that is not empty does not signal, so without this step requests queued
    // earlier would leave the new worker waiting.
    if (!queue_.empty()) {
        wake_.SetSignaled(true);
    }
    return true;
}

void ShellIconManager::StopWorker() {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (worker_ == nullptr) {
        return;
    }
    stop_.store(true);
    wake_.SetSignaled(true);
    // worker_ is cleared only on a join that reports 0; until then StartWorker refuses a second
    // thread.
    if (XpThread::Join(worker_) == 0) {
        worker_ = nullptr;
    }
}

void ShellIconManager::QueueRequest(ShellIconRequest request) {
    XpSingleLock lock(&lock_);
    queue_.push_back(std::move(request));
    // The worker clears the event only under the lock on an empty queue, so waking it when
    // the queue stops being empty is enough.
    if (worker_ != nullptr && queue_.size() == 1) {
        wake_.SetSignaled(true);
    }
}

void ShellIconManager::QueueRequests(std::vector<ShellIconRequest> requests) {
    if (requests.empty()) {
        return;
    }
    XpSingleLock lock(&lock_);
    const bool wasEmpty = queue_.empty();
    for (ShellIconRequest& request : requests) {
        queue_.push_back(std::move(request));
    }
    if (worker_ != nullptr && wasEmpty) {
        wake_.SetSignaled(true);
    }
}

// The predicate runs under the lock and only for requests of the target. A request the worker has
// already taken is not reached, so its answer can still arrive and the receiver must cope with an
// unknown key.
void ShellIconManager::DropRequests(HostWindowHandle target,
                                    const std::function<bool(uint64_t)>& gone) {
    std::deque<ShellIconRequest> dropped;
    {
        XpSingleLock lock(&lock_);
        std::deque<ShellIconRequest> kept;
        for (ShellIconRequest& request : queue_) {
            (request.target == target && gone(request.itemKey) ? dropped : kept)
                .push_back(std::move(request));
        }
        queue_.swap(kept);
    }
    // Freed outside the lock, so that the worker is not held up by it.
}

uint32_t ShellIconManager::RunIconLoop() {
    (void)wake_.Lock();
    while (!stop_.load()) {
        std::optional<ShellIconRequest> request;
        {
            XpSingleLock lock(&lock_);
            if (!queue_.empty()) {
                request = std::move(queue_.front());
                queue_.pop_front();
            } else {
                // Cleared in the same locked step that found the queue empty; a request added
                // right after signals again, whereas a clear outside the lock could wipe that
                // signal out.
                wake_.SetSignaled(false);
            }
        }
        if (!request) {
            (void)wake_.Lock();
            continue;
        }
        ShellPidlPtr pidl = std::move(request->pidl);
        if (!pidl && !request->path.IsEmpty()) {
            pidl = ShellParsePath(nullptr, request->path);
        }
        // A path that does not parse gets no answer, and its item keeps the image it has.
        if (!pidl) {
            continue;
        }
        int icons[2] = {0, 0};
        if (ShellGetIconIndices(pidl.get(), icons) && icons[0] != defaultIcons_[0] &&
            !stop_.load()) {
            // Icons 5 and 6 pack to 0x00060005; an index above 65535 would lose its upper bits.
            const auto pair =
                static_cast<intptr_t>((static_cast<uint32_t>(icons[0]) & 0xFFFF) |
                                      ((static_cast<uint32_t>(icons[1]) & 0xFFFF) << 16));
            HostMessageQueue::Instance().Post(request->target, kMsgIconAnswer,
                                              static_cast<uintptr_t>(request->itemKey), pair);
        }
        ShellPidlFree(std::move(pidl));
    }
    // Reset here, or the next worker would leave its loop at once.
    stop_.store(false);
    return 0;
}

int ShellIconManager::LoadOverlayBitmap(uint32_t bitmapId) {
    const std::unique_ptr<XpPixmapBase> bitmap = SfLoadBitmapResource(bitmapId);
    if (!bitmap) {
        return 0;
    }
    const int index = imageList_->Add(*bitmap, 0, 0);
    if (index < 0) {
        return 0;
    }
    imageList_->SetOverlayImage(index, 1);
    return index;
}

int ShellIconManager::AddOverlayBitmap(uint32_t bitmapId) {
    XP_DCHECK_ON_THREAD(uiThread_);
    overlayBitmaps_.push_back(bitmapId);
    return LoadOverlayBitmap(bitmapId);
}

bool ShellIconManager::TakeAnswer(intptr_t lParam, int* normal, int* open) {
    *normal = static_cast<int>(lParam & 0xFFFF);
    *open = static_cast<int>((lParam >> 16) & 0xFFFF);
    return RefreshImageList(*normal, *open);
}

bool ShellIconManager::RefreshImageList(int normal, int open) {
    XP_DCHECK_ON_THREAD(uiThread_);
    // Overlay pictures sit at the end and are not counted: with 40 icons and one overlay, index 40
    // is the mark's picture, so asking for it rebuilds the list.
    const int count = imageList_->Count() - static_cast<int>(overlayBitmaps_.size());
    if (normal < count && open < count) {
        return false;
    }
    Rebuild();
    return true;
}

// A picture's position must equal its system index, so the icons go in first, in order, and the
// overlays after them. The list object stays the same, so holders of GetImageList's pointer see
// the new contents.
void ShellIconManager::Rebuild() {
    imageList_->Clear();
    for (const std::string& name : ShellSystemImageList::Instance().NamesFrom(0)) {
        XpPixmapBgraHeap picture;
        if (!HostIcon::FromThemeName(name).ToPixmap({kIconSize, kIconSize}, &picture)) {
            // A name the theme lacks keeps its place as an empty cell.
            if (picture.Create(kIconSize, kIconSize) != kXpOk) {
                continue;
            }
            std::memset(picture.GetPixelMemory(), 0, static_cast<size_t>(picture.GetByteCount()));
        }
        imageList_->Add(picture, 0, 0);
    }
    for (const uint32_t id : overlayBitmaps_) {
        LoadOverlayBitmap(id);
    }
}

std::shared_ptr<const HostImageList> ShellIconManager::GetImageList() const {
    return imageList_;
}
