/*
 * Turns changes of the mount table into arrival and removal reports. The watching thread wakes on
 * the source's descriptor, reads the whole table again, reduces it to drive roots and compares
 * these with the remembered ones. A difference goes straight to the listener list or, in
 * per-volume mode, into the queue of that root's notifier, whose own thread reports it later.
 * Start fills the remembered roots before the thread exists, so they have no lock, while the
 * notifier map and each queue have one. On destruction the watching thread is joined first, then
 * the notifiers.
 */
#include "platform/XpVolumeWatchDogEx.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>

#include "platform/XpDriveEnumerator.h"
#include "platform/XpFileError.h"
#include "platform/XpManualEvent.h"
#include "platform/XpProcess.h"
#include "platform/XpSingleLock.h"

// States of the mount-table watch-dog:
//   stopped  - no thread. Start reads the table (the first look, never reported) and starts it.
//   watching - the thread sleeps in poll() on the table's descriptor and the stop descriptor;
//              a change reads the table, compares its drives with the last ones and reports.
//   stopping - Stop wrote the stop descriptor: the thread leaves poll() and is joined.
//
// States of a volume's notifier (per-volume mode):
//   idle     - waits without limit for an event (or the stop).
//   settling - an event came: waits for the settle time; each further event starts the wait
//              again; the stop ends the thread.
//   deliver  - the settle time passed quietly: the first and last queued events are compared;
//              the same value is reported, different values (came and went) report nothing.
//              Then idle again.

// One volume's queue of events and the thread that reports its net change.
class XpVolumeNotifier {
  public:
    XpVolumeNotifier(XpVolumeWatchDogEx* owner, const XpStringT& root, int32_t settleTime)
        : owner_(owner), root_(root), settleTime_(settleTime) {
        // Started in the body, once all members are constructed: the events, the lock and the
        // queue are declared after thread_, so a start from the initializer list would let Run use
        // them too early.
        thread_ = XpThreadHandle::Start([this]() -> uint32_t { return Run(); });
    }
    ~XpVolumeNotifier() {
        // stop_ goes first because the thread wakes on pending_ and then tests stop_. In the other
        // order it could clear pending_ and sleep a whole settle time before noticing the stop.
        // Events still queued are dropped.
        stop_.SetSignaled(true);
        pending_.SetSignaled(true);
        (void)thread_.Join();  // kXpErrInvalidHandle when it never started
    }
    XpVolumeNotifier(const XpVolumeNotifier&) = delete;
    XpVolumeNotifier& operator=(const XpVolumeNotifier&) = delete;

    bool IsRunning() const { return static_cast<bool>(thread_); }

    // 1 for an arrival, 0 for a removal.
    void Post(uint8_t value) {
        {
            XpSingleLock lock(&lock_);
            queue_.push_back(value);
        }
        // Signalled after the push, so a thread woken by it finds the value in the queue.
        pending_.SetSignaled(true);
    }

  private:
    // Asks without waiting. The event is a manual one, so a successful test leaves it signalled
    // for the next test.
    bool Stopping() { return stop_.TryLock() == kXpOk; }

    uint32_t Run() {
        for (;;) {
            (void)pending_.Lock();
            if (Stopping()) {
                return 0;
            }
            // Cleared before the quiet wait, so that an event from here on signals again and
            // restarts it.
            pending_.SetSignaled(false);
            for (;;) {
                // The deadline is computed anew for each event: with 1000 ms, events at 0 and 600
                // ms are handled together at about 1600 ms.
                const XpSyncDeadline quietUntil =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(settleTime_);
                const XpResult waited = pending_.LockUntil(quietUntil);
                if (Stopping()) {
                    return 0;
                }
                if (waited != kXpOk) {
                    break;
                }
                pending_.SetSignaled(false);
            }
            bool report = false;
            uint8_t value = 0;
            {
                XpSingleLock lock(&lock_);
                // The queue can be empty: when a value is pushed just before this step takes it
                // and its signal comes just after, that signal starts another round with nothing
                // left to report.
                if (!queue_.empty()) {
                    // A removal and a return (0, 1) report nothing; 1, 0, 1 is reported as one
                    // arrival; a single event is both first and last, so it is reported.
                    report = queue_.front() == queue_.back();
                    value = queue_.back();
                    queue_.clear();
                }
            }
            if (report) {
                // Called with lock_ released, so a slow listener does not hold up Post.
                owner_->callbacks_.Report(root_, value == 1);
            }
        }
    }

    XpVolumeWatchDogEx* const owner_;
    const XpStringT root_;
    const int32_t settleTime_;
    XpThreadHandle thread_;
    XpManualEvent pending_{false};
    XpManualEvent stop_{false};
    XpCriticalSection lock_;  // guards queue_
    std::deque<uint8_t> queue_;
};

// ---- XpMountInfoSource ---------------------------------------------------------------------

XpMountInfoSource::XpMountInfoSource() {
    const char* override = ::getenv("ORV_MOUNTINFO");
    const char* path = override != nullptr && *override != '\0' ? override : "/proc/self/mountinfo";
    // If this fails, fd_ is negative: Read then returns kXpErrFileNotFound and poll() ignores the
    // descriptor.
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
}

XpMountInfoSource::~XpMountInfoSource() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

XpResult XpMountInfoSource::Read(std::vector<XpMountEntry>* entries) {
    if (fd_ < 0) {
        return kXpErrFileNotFound;
    }
    // The same descriptor serves each read, so it must be rewound, or the read would go on from
    // where the last one ended.
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        return XpResultFromErrno(errno);
    }
    // The text is collected whole before parsing, since a line may be split between two reads. On
    // an error return *entries is left as it was.
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return XpResultFromErrno(errno);
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    *entries = XpParseMountInfo(text);
    return kXpOk;
}

// ---- XpDeviceWatchDog ----------------------------------------------------------------------

XpDeviceWatchDog::XpDeviceWatchDog(std::unique_ptr<IXpMountTableSource> source)
    : source_(std::move(source)) {}

XpDeviceWatchDog::~XpDeviceWatchDog() {
    (void)Stop();
    if (stopFd_ >= 0) {
        ::close(stopFd_);
    }
}

XpResult XpDeviceWatchDog::Start() {
    if (thread_) {
        return kXpErrFileNotOpen;
    }
    // Made once and kept for later starts; the destructor closes it after the join, because the
    // thread polls it.
    if (stopFd_ < 0) {
        stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopFd_ < 0) {
            return kXpErrFile;
        }
    }
    // Run leaves the stop count unread, so a count from an earlier Stop would end the new thread
    // at once. EFD_NONBLOCK lets this loop end when the counter is zero instead of blocking.
    uint64_t drained = 0;
    while (::read(stopFd_, &drained, sizeof drained) > 0) {
    }
    std::vector<XpMountEntry> table;
    if (source_ != nullptr && source_->Read(&table) == kXpOk) {
        OnStarted(table);
    } else {
        // An unreadable table counts as an empty first look, so drives already mounted are
        // reported as arrivals after the first later read that succeeds.
        OnStarted({});
    }
    // Started only after OnStarted returns, so the first look and the thread never touch the
    // derived class's state together.
    thread_ = XpThreadHandle::Start([this]() -> uint32_t { return Run(); });
    return thread_ ? kXpOk : kXpErrOutOfMemory;
}

XpResult XpDeviceWatchDog::Stop() {
    if (!thread_) {
        return kXpErrFileNotOpen;
    }
    const uint64_t one = 1;
    while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    (void)thread_.Join();  // the thread's result is its own business
    return kXpOk;
}

uint32_t XpDeviceWatchDog::Run() {
    const short changeEvents = source_ != nullptr ? source_->GetEvents() : 0;
    struct pollfd fds[2] = {};
    fds[0].fd = stopFd_;
    fds[0].events = POLLIN;
    fds[1].fd = source_ != nullptr ? source_->GetDescriptor() : -1;  // poll skips -1
    fds[1].events = changeEvents;
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return static_cast<uint32_t>(XpResultFromErrno(errno));
        }
        // Tested before the table, so a stop and a change that come together end the thread
        // without a report.
        if (fds[0].revents != 0) {
            return 0;
        }
        const short seen = fds[1].revents;
        // The kernel raises POLLERR along with POLLPRI when the mount table changes, so POLLERR
        // counts as a change here. source_ is not null at this point: without a source the
        // descriptor is -1 and revents stays 0.
        if ((seen & (changeEvents | POLLERR)) != 0) {
            std::vector<XpMountEntry> table;
            // After a failed read the old drive list stays, and the next successful read is
            // compared with that.
            if (source_->Read(&table) == kXpOk) {
                OnMountTableChanged(table);
            }
        } else if ((seen & (POLLHUP | POLLNVAL)) != 0) {
            fds[1].fd = -1;  // a source that is gone is not polled again (no busy loop)
        }
    }
}

// ---- XpVolumeWatchDogEx --------------------------------------------------------------------

XpVolumeWatchDogEx::XpVolumeWatchDogEx(bool perVolumeMode)
    : XpVolumeWatchDogEx(perVolumeMode, std::make_unique<XpMountInfoSource>()) {}

XpVolumeWatchDogEx::XpVolumeWatchDogEx(bool perVolumeMode,
                                       std::unique_ptr<IXpMountTableSource> source)
    : XpDeviceWatchDog(std::move(source)), perVolumeMode_(perVolumeMode) {}

// Stop must run here and not just in the base destructor: the thread calls this class's
// OnMountTableChanged and uses its members, which are gone by then.
XpVolumeWatchDogEx::~XpVolumeWatchDogEx() {
    (void)Stop();
    std::map<XpStringT, XpSharedPtr<XpVolumeNotifier>> notifiers;
    {
        XpSingleLock lock(&notifierLock_);
        // Taken out under the lock but destroyed outside it: the join may wait for a listener, and
        // one that calls NotifyArrival or NotifyRemoval needs notifierLock_.
        notifiers.swap(notifiers_);
    }
    notifiers.clear();  // each notifier's thread is stopped and joined
}

XpResult XpVolumeWatchDogEx::RegisterCallback(IXpVolumeWatchDogCallback* callback) {
    return callbacks_.Register(callback);
}

XpResult XpVolumeWatchDogEx::UnregisterCallback(IXpVolumeWatchDogCallback* callback) {
    return callbacks_.Unregister(callback);
}

void XpVolumeWatchDogEx::SetSettleTimeForTesting(int32_t milliseconds) {
    settleTime_ = milliseconds;
}

void XpVolumeWatchDogEx::OnStarted(const std::vector<XpMountEntry>& table) {
    known_ = XpGetLogicalDriveRoots(table);
}

void XpVolumeWatchDogEx::OnMountTableChanged(const std::vector<XpMountEntry>& table) {
    std::vector<XpStringT> now = XpGetLogicalDriveRoots(table);
    const auto contains = [](const std::vector<XpStringT>& list, const XpStringT& root) {
        return std::find(list.begin(), list.end(), root) != list.end();
    };
    // Removals are reported before arrivals: from {/a/, /b/} to {/b/, /c/} gives the removal of
    // /a/, then the arrival of /c/. Only root paths are compared, so another device at the same
    // path is no change.
    for (const XpStringT& root : known_) {
        if (!contains(now, root)) {
            NotifyRemoval(root);
        }
    }
    for (const XpStringT& root : now) {
        if (!contains(known_, root)) {
            NotifyArrival(root);
        }
    }
    // Replaced last, as both loops need the old list.
    known_ = std::move(now);
}

void XpVolumeWatchDogEx::NotifyArrival(const XpStringT& root) {
    if (perVolumeMode_) {
        QueueVolumeEvent(root, 1);
    } else {
        callbacks_.Report(root, true);
    }
}

void XpVolumeWatchDogEx::NotifyRemoval(const XpStringT& root) {
    if (perVolumeMode_) {
        QueueVolumeEvent(root, 0);
    } else {
        callbacks_.Report(root, false);
    }
}

void XpVolumeWatchDogEx::QueueVolumeEvent(const XpStringT& root, uint8_t value) {
    XpSharedPtr<XpVolumeNotifier> notifier;
    {
        XpSingleLock lock(&notifierLock_);
        auto it = notifiers_.find(root);
        // A notifier stays in the map for its root's later events. One whose thread did not start
        // is replaced at the next event, which tries the start again.
        if (it == notifiers_.end() || !it->second->IsRunning()) {
            notifier = XpMakeShared<XpVolumeNotifier>(this, root, settleTime_);
            notifiers_[root] = notifier;
        } else {
            notifier = it->second;
        }
    }
    // Posted outside notifierLock_; the local shared pointer keeps the notifier alive even if the
    // map drops it meanwhile.
    notifier->Post(value);
}

// ---- XpVolumeWatchDogWrapper ---------------------------------------------------------------

XpVolumeWatchDogWrapper::XpVolumeWatchDogWrapper(int32_t lowPriority, bool perVolumeMode) {
    uint32_t platform = 0, major = 0, minor = 0;
    (void)XpGetOSVersion(&platform, &major, &minor);
    // Version 5.0 gets the polling watch-dog; 5.1 and 6.0 get the mount-table one. The zeros set
    // above also lead to polling if the query leaves them unchanged.
    if (platform == kXpPlatformWin32Nt && (major > 5 || (major == 5 && minor > 0))) {
        mountTable_ = XpMakeShared<XpVolumeWatchDogEx>(perVolumeMode);
    } else {
        polling_ = XpMakeShared<XpVolumeWatchDog>(lowPriority);
    }
}

XpVolumeWatchDogWrapper::~XpVolumeWatchDogWrapper() = default;

XpResult XpVolumeWatchDogWrapper::RegisterCallback(IXpVolumeWatchDogCallback* callback) {
    if (mountTable_) {
        return mountTable_->RegisterCallback(callback);
    }
    return polling_ ? polling_->RegisterCallback(callback) : kXpErrFileNotOpen;
}

XpResult XpVolumeWatchDogWrapper::UnregisterCallback(IXpVolumeWatchDogCallback* callback) {
    // Null is refused here because the listener list itself answers kXpOk for a listener it does
    // not hold, null included.
    if (callback == nullptr) {
        return kXpErrFileInvalidArg;
    }
    if (mountTable_) {
        return mountTable_->UnregisterCallback(callback);
    }
    return polling_ ? polling_->UnregisterCallback(callback) : kXpErrFileNotOpen;
}

XpResult XpVolumeWatchDogWrapper::Start() {
    if (mountTable_) {
        return mountTable_->Start();
    }
    return polling_ ? polling_->Start() : kXpErrFileNotOpen;
}

XpResult XpVolumeWatchDogWrapper::Stop() {
    if (mountTable_) {
        return mountTable_->Stop();
    }
    return polling_ ? polling_->Stop() : kXpErrFileNotOpen;
}
