// The one zoom factor of the main browser's contents view (1.0 the normal thumbnail size, kept
// within [0.5, 4.0]) and the windows that follow it (IZoomObserver): the controller tells them
// of every change but the one an observer made itself, applies changes to the browser, learns of
// the engine's own changes from the bus (30019 of the browser's document) and keeps the factor
// in the settings between runs.
//
// Threads: OnNotify runs on a bus dispatcher and tells the observers there, so an observer only
// changes its own state and posts to its window (HostMessageQueue::PostCall). The list and the
// zoom are guarded by the lock; observers are called outside it, from a copy of the list. Load,
// Save and SetBrowser on the UI thread.
#pragma once

#include <atomic>
#include <vector>

#include "framework/IXfNotificationObserver.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"

class BbBrowser;
class ZoomController;

class IZoomObserver {
  public:
    virtual ~IZoomObserver() = default;
    virtual void OnZoomChanged(double zoom) = 0;

    ZoomController* GetZoomController() const { return controller_; }

  private:
    friend class ZoomController;
    ZoomController* controller_ = nullptr;
};

class ZoomController final : public IXfNotificationObserver {
  public:
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 4.0;

    ZoomController();
    ~ZoomController() override;
    ZoomController(const ZoomController&) = delete;
    ZoomController& operator=(const ZoomController&) = delete;

    // Joins the bus, reads the setting and tells every observer the zoom.
    void Load();
    // Writes the setting and leaves the bus.
    void Save();
    // Keeps a weak reference and takes the browser's zoom without telling anybody.
    void SetBrowser(const XpSharedPtr<BbBrowser>& browser);

    void AddObserver(IZoomObserver* observer);
    void RemoveObserver(IZoomObserver* observer);

    double GetZoom() const;
    bool IsZoomable() const;
    // Clamped; every observer but `except` is told; with `apply` the browser takes it. A change
    // made by an observer while it is being told is dropped.
    void SetZoom(double zoom, IZoomObserver* except, bool apply);
    void NotifyAll();

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;

  private:
    std::vector<IZoomObserver*> observers_;
    mutable XpCriticalSection lock_;
    XpWeakPtr<BbBrowser> browser_;
    double zoom_ = 1.0;
    std::atomic<bool> notifying_{false};
    bool registered_ = false;
};
