// Whether a file or folder exists, answered without letting a slow or lost network server block
// the caller: on a network path the test runs on a short-lived thread of its own and the caller
// waits for it only the given number of seconds, remembering the folders of paths that timed
// out so that later checks below them fail at once. A check that was given up goes on alone and
// never holds up a later check or the checker's destruction. Beside it the operations on paths
// that touch the file system: the canonical file name of a path, a folder in the user's
// application data, the size of a file and deletions with progress. The public operations of
// one checker run one at a time and may be called from any thread.
#pragma once

#include <vector>

#include "platform/IXpFileOpProgressObserver.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpFileOperations.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// The name after the last "/" of the path made canonical ("." and ".." resolved, repeated
// separators joined); empty for an empty path.
XpStringT XpPathGetFileNameOfFullPath(const XpStringT& path);
// The user's application-data folder ($XDG_DATA_HOME) joined with `first` (when not empty),
// `second` and `third` (when not empty); with `create` the folder is made with every missing
// parent.
XpStringT XpPathMakeInSpecialFolder(const XpStringT& first, const XpStringT& second,
                                    const XpStringT& third, bool create);
// The size of the file at the path; -1 for an empty path or a file that cannot be opened.
int64_t XpGetFileSize64(const XpStringT& path);
// Deletes one file (to the Trash when asked) and tells the observer 0 and then 100 percent and
// one more item done, also when the deletion fails; through the shell as a list of one without
// observer.
[[nodiscard]] XpResult XpDeleteFileWithProgress(const XpStringT& path, bool toRecycleBin,
                                                bool throughShell,
                                                IXpFileOpProgressObserver* observer);
// Through the shell XpFileDeleteList of the paths; otherwise each path with
// XpDeleteFileWithProgress, stopping at the first failure.
[[nodiscard]] XpResult XpDeleteFilesWithProgress(const XpPathList& paths, bool toRecycleBin,
                                                 bool throughShell,
                                                 IXpFileOpProgressObserver* observer);

class XpFileAvailableChecker {
  public:
    using PathTest = bool (*)(const XpStringT& path);

    explicit XpFileAvailableChecker(bool rememberUnavailable);
    // Returns at once: checks still running finish on their own threads.
    virtual ~XpFileAvailableChecker();
    XpFileAvailableChecker(const XpFileAvailableChecker&) = delete;
    XpFileAvailableChecker& operator=(const XpFileAvailableChecker&) = delete;

    // False also when the test did not finish within `seconds`.
    bool IsDirectoryAvailable(const XpStringT& path, int seconds);
    bool IsFileAvailable(const XpStringT& path, int seconds);
    void ClearUnavailableDirectories();
    void ClearUnavailableFiles();

    // Replaces the network-path test and the two existence tests.
    void SetTestsForTesting(PathTest isNetworkPath, PathTest directoryTest, PathTest fileTest);

  private:
    struct CheckState;

    [[nodiscard]] bool Check(const XpStringT& path, int seconds, PathTest test,
                             bool directoryCheck);

    const bool rememberUnavailable_;
    XpCriticalSection publicLock_;
    XpSharedPtr<CheckState> state_;
    std::vector<XpStringT> unavailableDirectories_;
    std::vector<XpStringT> unavailableFileParents_;
    PathTest isNetworkPath_;
    PathTest directoryTest_;
    PathTest fileTest_;
};
