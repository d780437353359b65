// The icons of the folder tree's (and the address combo's) items: a private image list of
// 16 x 16 pictures that mirrors the system image list (ShellSystemImageList) with the
// registration mark appended as overlay 1, and a worker thread that finds each requested item's
// icon, so that a tree of many folders fills at once with the generic folder icon and gets the
// real ones afterwards. The worker posts kMsgIconAnswer to the request's window (wParam the
// item key, lParam the normal index in the low and the open index in the high 16 bits), only
// when the icon is not the generic folder's; the receiver calls RefreshImageList with the pair,
// hands the list to its control again when that returns true, and sets the item's images.
//
// Worker states: not started -> waiting on the wake event -> serving the queue (under the lock
// only to take a request) -> waiting ...; the stop flag (set by StopWorker, which wakes and
// joins it) ends it from either state, and is cleared again on leaving.
//
// Threads: everything on the UI thread, except RunIconLoop (the worker), QueueRequest,
// QueueRequests and DropRequests (any thread). The queue is touched only under the lock; the stop
// flag is an atomic; the worker calls nothing of the window layer but the queue's post.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "host/uicore/HostMessage.h"
#include "host/uicore/HostWindowHandle.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpManualEvent.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"
#include "ui/ShellItem.h"

class HostImageList;
class XpThread;

struct ShellIconRequest {
    HostWindowHandle target;  // receives the answer
    uint64_t itemKey = 0;     // handed back unchanged (a tree item, a combo index)
    ShellPidlPtr pidl;        // owned; none: `path` is parsed
    XpStringT path;
};

class ShellIconManager {
  public:
    static constexpr uint32_t kMsgIconAnswer = HostMsg::App(251);
    // The registration mark.
    static constexpr uint32_t kOverlayBitmapRegistered = 315;
    static constexpr int kIconSize = 16;

    ShellIconManager();
    // Stops a worker that is still running.
    virtual ~ShellIconManager();
    ShellIconManager(const ShellIconManager&) = delete;
    ShellIconManager& operator=(const ShellIconManager&) = delete;

    // False when the thread cannot be started (or runs already).
    bool StartWorker();
    // Nothing without a worker.
    void StopWorker();
    // The queue takes over the request's PIDL; the worker is woken when it exists.
    void QueueRequest(ShellIconRequest request);
    // A folder's worth of requests under one lock, served in their order.
    void QueueRequests(std::vector<ShellIconRequest> requests);
    // Forgets the queued requests of `target` whose key `gone` says belongs to an item deleted
    // meanwhile: nobody would read their answers.
    void DropRequests(HostWindowHandle target, const std::function<bool(uint64_t)>& gone);
    // Appends the bitmap as overlay 1 and remembers it; the image index (0 when it does not
    // load).
    int AddOverlayBitmap(uint32_t bitmapId);
    // Rebuilds the private list when an index lies beyond it (new names in the system list),
    // the overlays appended again at the end; true when it was rebuilt.
    bool RefreshImageList(int normal, int open);
    // The pair of an answer's lParam (normal low, open high), then RefreshImageList with it.
    bool TakeAnswer(intptr_t lParam, int* normal, int* open);
    std::shared_ptr<const HostImageList> GetImageList() const;
    int GetDefaultFolderIcon() const { return defaultIcons_[0]; }
    int GetDefaultOpenFolderIcon() const { return defaultIcons_[1]; }

    // The worker's loop.
    uint32_t RunIconLoop();

  private:
    int LoadOverlayBitmap(uint32_t bitmapId);
    void Rebuild();

    XpThreadChecker uiThread_;
    std::shared_ptr<HostImageList> imageList_;
    int defaultIcons_[2] = {0, 0};
    std::vector<uint32_t> overlayBitmaps_;
    XpThread* worker_ = nullptr;  // joined (which deletes it) by StopWorker
    std::atomic<bool> stop_{false};
    XpCriticalSection lock_;
    XpManualEvent wake_{false};
    std::deque<ShellIconRequest> queue_;
};
