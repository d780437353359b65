// Polling watch-dogs: XpAbstractWatchDog runs a thread that wakes at a fixed interval until it is
// stopped through its stop event, and XpVolumeWatchDog compares the set of ready drives at each
// wake and tells its listeners which came and went. Start, Stop and the callback registration
// may be called from any thread but the watch-dog's own; listeners are called on the watch-dog's
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/IXpVolumeWatchDogCallback.h"
#include "platform/XpManualEvent.h"
#include "platform/XpResult.h"
#include "platform/XpThreadHandle.h"
#include "platform/XpVolumeCallbackList.h"

class XpAbstractWatchDog {
  public:
    static constexpr int32_t kDefaultInterval = 2000;  // milliseconds

    // A nonzero low-priority flag lowers the thread's priority when it starts.
    explicit XpAbstractWatchDog(int32_t lowPriority);
    // A derived watch-dog stops its thread in its own destructor, before its state goes.
    virtual ~XpAbstractWatchDog();
    XpAbstractWatchDog(const XpAbstractWatchDog&) = delete;
    XpAbstractWatchDog& operator=(const XpAbstractWatchDog&) = delete;

    // Milliseconds between two wakes; always 0.
    virtual XpResult SetInterval(int32_t milliseconds);
    virtual int32_t GetInterval() const;
    // Takes the first look (OnStart, on the calling thread) and starts the thread.
    // kXpErrFileNotOpen when it runs already, kXpErrOutOfMemory when no thread can be started.
    [[nodiscard]] virtual XpResult Start();
    // Signals the stop event and joins the thread; kXpErrFileNotOpen when it does not run.
    [[nodiscard]] virtual XpResult Stop();

    // Sets the interval back to 2000 ms; a thread still running is stopped first.
    void Reset();

  protected:
    // Called by Start before the thread starts.
    virtual void OnStart() {}
    // The thread's body; its result is the thread's.
    virtual uint32_t Run() = 0;
    // Waits one interval (at least a millisecond, so that polling never spins): true when it
    // passed, false when the stop event came.
    virtual bool WaitInterval();

  private:
    const int32_t lowPriority_;
    std::atomic<int32_t> interval_{kDefaultInterval};
    XpThreadHandle thread_;
    XpManualEvent stop_{false};
};

class XpVolumeWatchDog : public XpAbstractWatchDog {
  public:
    static constexpr int32_t kDefaultVolumeInterval = 5000;  // milliseconds

    explicit XpVolumeWatchDog(int32_t lowPriority);
    ~XpVolumeWatchDog() override;

    // Appends a listener (not owned; it stays valid while registered). kXpErrFileInvalidArg
    // for null.
    XpResult RegisterCallback(IXpVolumeWatchDogCallback* callback);
    // Removes every entry of the listener; once it returns the listener is not called again.
    XpResult UnregisterCallback(IXpVolumeWatchDogCallback* callback);

  protected:
    void OnStart() override;
    uint32_t Run() override;
    // The roots of the drives that are ready now, floppy drives left out.
    virtual std::vector<XpStringT> GetReadyDrives() const;
    // Compares the ready drives with the last look and reports each difference, in the order
    // of the roots' texts: removals to OnVolumeRemoved, arrivals to OnVolumeArrived.
    void CheckForChanges();

  private:
    XpVolumeCallbackList callbacks_;
    std::vector<XpStringT> last_;  // used by the watch-dog's thread (and Start before it)
};
