#include "platform/XpFileAvailableChecker.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/XpFile.h"
#include "platform/XpManualEvent.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"
#include "platform/XpSingleLock.h"
#include "platform/XpSpecialFolder.h"
#include "platform/XpThreadHandle.h"

// States of one check (Check and its thread):
//   direct   - not a network path, or no thread could be started: the test runs on the caller.
//   waiting  - the thread runs the test; the caller waits on `done` at most the time-out.
//   answered - the thread stored its answer and signalled `done` (only while it is the newest
//              check); the caller joins it and returns the answer.
//   abandoned- the time-out passed: the caller returns false and drops the thread, which ends
//              on its own; its late answer is thrown away because a newer check, or none, is
//              the newest. The state it shares with the checker outlives the checker.

struct XpFileAvailableChecker::CheckState {
    XpCriticalSection lock;  // guards newest and result
    XpManualEvent done{false};
    uint64_t newest = 0;
    bool result = false;
};

namespace {

bool IsBelowRemembered(const std::vector<XpStringT>& list, const XpStringT& path) {
    for (const XpStringT& entry : list) {
        const int relation = XpPathCompareHierarchy(entry, path);
        if (relation == kXpPathEqual || relation == kXpPathFirstContainsSecond) {
            return true;
        }
    }
    return false;
}

}  // namespace

XpStringT XpPathGetFileNameOfFullPath(const XpStringT& path) {
    // A last segment other than "", "." and ".." is the canonical path's last one as it is: the
    // name comes without making the canonical path (the sorters ask it of every file).
    const int32_t last = path.ReverseFindChar(u'/');
    const XpStringT::View tail = path.GetView().substr(static_cast<size_t>(last + 1));
    if (!tail.empty() && tail != u"." && tail != u"..") {
        return last < 0 ? path : XpStringT(tail);
    }
    const XpStringT canonical = XpPathCanonicalize(path);
    if (canonical.IsEmpty()) {
        return XpStringT();
    }
    const int32_t slash = canonical.ReverseFindChar(u'/');
    return canonical.Mid(slash + 1, canonical.GetLength());
}

XpStringT XpPathMakeInSpecialFolder(const XpStringT& first, const XpStringT& second,
                                    const XpStringT& third, bool create) {
    XpStringT path = XpGetSpecialFolderPath(kXpSpecialFolderApplicationData, false);
    if (!first.IsEmpty()) {
        path = XpPathCombine(path, first);
    }
    path = XpPathCombine(path, second);
    if (!third.IsEmpty()) {
        path = XpPathCombine(path, third);
    }
    if (create && !XpDirectoryExists(path)) {
        (void)XpDirectoryCreateRecursive(path);
    }
    return path;
}

int64_t XpGetFileSize64(const XpStringT& path) {
    if (path.IsEmpty()) {
        return -1;
    }
    return XpFile(path).GetSize();
}

XpResult XpDeleteFileWithProgress(const XpStringT& path, bool toRecycleBin, bool throughShell,
                                  IXpFileOpProgressObserver* observer) {
    if (throughShell) {
        return XpDeleteFilesWithProgress({path}, toRecycleBin, true, nullptr);
    }
    if (observer != nullptr) {
        observer->sourcePath = path;
        observer->percent = 0.0;
        (void)observer->OnProgress(0.0);
    }
    const XpResult result = XpFileDelete(path, toRecycleBin);
    if (observer != nullptr) {
        observer->percent = 100.0;
        (void)observer->OnProgress(100.0);
        ++observer->itemIndex;
    }
    return result;
}

XpResult XpDeleteFilesWithProgress(const XpPathList& paths, bool toRecycleBin, bool throughShell,
                                   IXpFileOpProgressObserver* observer) {
    if (throughShell) {
        return XpFileDeleteList(XpPathList(paths), toRecycleBin);
    }
    for (const XpStringT& path : paths) {
        const XpResult result = XpDeleteFileWithProgress(path, toRecycleBin, false, observer);
        if (result != kXpOk) {
            return result;
        }
    }
    return kXpOk;
}

XpFileAvailableChecker::XpFileAvailableChecker(bool rememberUnavailable)
    : rememberUnavailable_(rememberUnavailable),
      state_(new CheckState()),
      isNetworkPath_(XpPathIsNetworkPath),
      directoryTest_(XpDirectoryExists),
      fileTest_([](const XpStringT& path) { return XpFileExists(path); }) {}

XpFileAvailableChecker::~XpFileAvailableChecker() {
    XpSingleLock lock(&publicLock_);
    // Abandoned checks hold their own reference to the shared state; nothing to wait for.
}

bool XpFileAvailableChecker::IsDirectoryAvailable(const XpStringT& path, int seconds) {
    XpSingleLock lock(&publicLock_);
    return Check(path, seconds, directoryTest_, true);
}

bool XpFileAvailableChecker::IsFileAvailable(const XpStringT& path, int seconds) {
    XpSingleLock lock(&publicLock_);
    return Check(path, seconds, fileTest_, false);
}

void XpFileAvailableChecker::ClearUnavailableDirectories() {
    XpSingleLock lock(&publicLock_);
    unavailableDirectories_.clear();
}

void XpFileAvailableChecker::ClearUnavailableFiles() {
    XpSingleLock lock(&publicLock_);
    unavailableFileParents_.clear();
}

void XpFileAvailableChecker::SetTestsForTesting(PathTest isNetworkPath, PathTest directoryTest,
                                                PathTest fileTest) {
    XpSingleLock lock(&publicLock_);
    isNetworkPath_ = isNetworkPath;
    directoryTest_ = directoryTest;
    fileTest_ = fileTest;
}

bool XpFileAvailableChecker::Check(const XpStringT& path, int seconds, PathTest test,
                                   bool directoryCheck) {
    if (!isNetworkPath_(path)) {
        return test(path);
    }
    std::vector<XpStringT>& remembered =
        directoryCheck ? unavailableDirectories_ : unavailableFileParents_;
    if (rememberUnavailable_ && IsBelowRemembered(remembered, path)) {
        return false;
    }
    XpThreadHandle thread;
    {
        XpSingleLock lock(&state_->lock);
        state_->done.SetSignaled(false);
        state_->result = false;
        const uint64_t number = ++state_->newest;
        XpSharedPtr<CheckState> state = state_;
        const XpStringT job = path.Copy();
        thread = XpThreadHandle::Start([state, number, job, test]() -> uint32_t {
            const bool answer = test(job);
            XpSingleLock guard(&state->lock);
            if (state->newest == number) {
                state->result = answer;
                state->done.SetSignaled(true);
            }
            return 0;
        });
    }
    if (!thread) {
        return test(path);
    }
    if (state_->done.LockWithTimeout(seconds) != kXpOk) {
        if (rememberUnavailable_) {
            remembered.push_back(directoryCheck ? path : XpPathGetDirectory(path));
        }
        {
            // The late answer of this thread must not count for a later check.
            XpSingleLock lock(&state_->lock);
            ++state_->newest;
        }
        thread.Detach();  // it ends on its own
        return false;
    }
    (void)thread.Join();
    XpSingleLock lock(&state_->lock);
    return state_->result;
}
