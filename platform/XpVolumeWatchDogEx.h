// Watching the mount table for volumes that come and go, without polling: XpDeviceWatchDog runs a
// thread that sleeps in poll() on the mount table (/proc/self/mountinfo reports POLLPRI on each
// mount and unmount) and on an eventfd that stops it; XpVolumeWatchDogEx compares the drives of
// each new table with the last and reports arrivals and removals, at once or, in per-volume
// mode, as the net change of each volume after it has been quiet for a second. The wrapper picks
// the watch-dog for the system. The table's source can be replaced (a scripted one in tests).
// Start, Stop and the registration may be called from any thread but the watch-dog's own;
// listeners are called on the watch-dog's thread or, in per-volume mode, on the volume's
// notifier thread.
#pragma once

#include <poll.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "platform/IXpVolumeWatchDogCallback.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpMountTable.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpThreadHandle.h"
#include "platform/XpVolumeCallbackList.h"
#include "platform/XpWatchDog.h"

// Where a watch-dog reads the mount table and learns that it changed.
class IXpMountTableSource {
  public:
    virtual ~IXpMountTableSource() = default;
    // The descriptor to poll, -1 when there is none (no change is then ever seen).
    virtual int GetDescriptor() const = 0;
    // The poll events that tell a change (POLLPRI for the kernel's table).
    virtual short GetEvents() const = 0;
    // Reads the table as it is now; called after each change and once at the start.
    [[nodiscard]] virtual XpResult Read(std::vector<XpMountEntry>* entries) = 0;
};

// The process's mount table: /proc/self/mountinfo, or the file named by $ORV_MOUNTINFO (a
// plain file reports no changes).
class XpMountInfoSource : public IXpMountTableSource {
  public:
    XpMountInfoSource();
    ~XpMountInfoSource() override;
    XpMountInfoSource(const XpMountInfoSource&) = delete;
    XpMountInfoSource& operator=(const XpMountInfoSource&) = delete;

    int GetDescriptor() const override { return fd_; }
    short GetEvents() const override { return POLLPRI; }
    [[nodiscard]] XpResult Read(std::vector<XpMountEntry>* entries) override;

  private:
    int fd_ = -1;
};

// The thread that waits for changes of the mount table until it is stopped.
class XpDeviceWatchDog {
  public:
    explicit XpDeviceWatchDog(std::unique_ptr<IXpMountTableSource> source);
    // A derived watch-dog stops the thread in its own destructor.
    virtual ~XpDeviceWatchDog();
    XpDeviceWatchDog(const XpDeviceWatchDog&) = delete;
    XpDeviceWatchDog& operator=(const XpDeviceWatchDog&) = delete;

    // Reads the table once (OnStarted, on the calling thread) and starts the thread.
    // kXpErrFileNotOpen when it runs already, kXpErrFile when the stop descriptor cannot be
    // made, kXpErrOutOfMemory when no thread can be started.
    [[nodiscard]] virtual XpResult Start();
    // Wakes the thread through the stop descriptor and joins it; kXpErrFileNotOpen when it does
    // not run.
    [[nodiscard]] virtual XpResult Stop();

  protected:
    // The table at the start, read on the thread that calls Start.
    virtual void OnStarted(const std::vector<XpMountEntry>& table) = 0;
    // A changed table, on the watch-dog's thread.
    virtual void OnMountTableChanged(const std::vector<XpMountEntry>& table) = 0;
    // The thread's body: poll until the stop descriptor is signalled.
    virtual uint32_t Run();

  private:
    std::unique_ptr<IXpMountTableSource> source_;
    int stopFd_ = -1;
    XpThreadHandle thread_;
};

class XpVolumeNotifier;

class XpVolumeWatchDogEx : public XpDeviceWatchDog {
  public:
    static constexpr int32_t kDefaultSettleTime = 1000;  // milliseconds of quiet

    // Watches the process's mount table.
    explicit XpVolumeWatchDogEx(bool perVolumeMode);
    XpVolumeWatchDogEx(bool perVolumeMode, std::unique_ptr<IXpMountTableSource> source);
    // Stops the thread, then every volume's notifier.
    ~XpVolumeWatchDogEx() override;

    // Appends a listener (not owned). kXpErrFileInvalidArg for null.
    XpResult RegisterCallback(IXpVolumeWatchDogCallback* callback);
    // Removes every entry of the listener; once it returns the listener is not called again.
    XpResult UnregisterCallback(IXpVolumeWatchDogCallback* callback);

    // A volume came or went. Per-volume mode: the event joins the volume's queue and its net
    // change is reported once the volume has been quiet for the settle time (nothing when it
    // came and went again). Otherwise the listeners are called at once on the calling thread.
    void NotifyArrival(const XpStringT& root);
    void NotifyRemoval(const XpStringT& root);

    // The quiet time of per-volume mode, for notifiers made from now on.
    void SetSettleTimeForTesting(int32_t milliseconds);

  protected:
    void OnStarted(const std::vector<XpMountEntry>& table) override;
    void OnMountTableChanged(const std::vector<XpMountEntry>& table) override;

  private:
    friend class XpVolumeNotifier;

    void QueueVolumeEvent(const XpStringT& root, uint8_t value);

    const bool perVolumeMode_;
    std::atomic<int32_t> settleTime_{kDefaultSettleTime};
    XpVolumeCallbackList callbacks_;
    XpCriticalSection notifierLock_;  // guards notifiers_
    std::map<XpStringT, XpSharedPtr<XpVolumeNotifier>> notifiers_;
    std::vector<XpStringT> known_;  // the drives of the last table, on the watch-dog's thread
};

// The watch-dog of this system: the mount-table watch-dog (the polling one only where the
// system's feature level is below it, which this build never reports).
class XpVolumeWatchDogWrapper {
  public:
    // The low-priority flag is used by the polling watch-dog only.
    XpVolumeWatchDogWrapper(int32_t lowPriority, bool perVolumeMode);
    virtual ~XpVolumeWatchDogWrapper();
    XpVolumeWatchDogWrapper(const XpVolumeWatchDogWrapper&) = delete;
    XpVolumeWatchDogWrapper& operator=(const XpVolumeWatchDogWrapper&) = delete;

    // Passed on to the active watch-dog; kXpErrFileNotOpen when there is none.
    virtual XpResult RegisterCallback(IXpVolumeWatchDogCallback* callback);
    virtual XpResult UnregisterCallback(IXpVolumeWatchDogCallback* callback);
    [[nodiscard]] virtual XpResult Start();
    virtual XpResult Stop();

  private:
    XpSharedPtr<XpVolumeWatchDog> polling_;
    XpSharedPtr<XpVolumeWatchDogEx> mountTable_;
};
