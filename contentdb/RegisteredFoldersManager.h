// RegisteredFoldersManager, the service through which the user interface changes the set of
// registered folders: the registry list, the tests of a path (volume roots cannot be
// registered), the questions and warnings of registration as prompts on the bus, and
// ApplyChanges, which turns the difference between the old and the new list into content
// commands for the content-command thread. It holds no data. Its functions run on the calling
// thread (the UI thread); the prompts wait there for the answer while the thread keeps serving
// its private messages.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpStringT.h"

class RegisteredFoldersManager {
  public:
    RegisteredFoldersManager() = default;
    virtual ~RegisteredFoldersManager() = default;

    // The registry list; false when its key cannot be opened (or written).
    bool LoadFolders(std::vector<XpStringT>& folders);
    bool SaveFolders(const std::vector<XpStringT>& folders);

    // A volume root (the mount point of the volume that holds the path, "/" included).
    static bool IsDriveRoot(const XpStringT& path);
    // An absolute path of a folder below the root.
    static bool IsFolderPath(const XpStringT& path);

    // The prompts, each waiting for the answer (the chosen button's code).
    int32_t ConfirmRegister();
    int32_t ConfirmRegisterOnSettings();
    int32_t WarnAlreadyRegistered(const XpStringT& folder);
    int32_t ConfirmUnregister(const XpStringT& folder);
    void WarnDriveRoot();
    void ShowFolderError(const XpStringT& folder);

    // Posts the commands for the difference of the two lists (both put in their normal form and
    // sorted in place): the removal first (after notification 20061), then the addition. Paths
    // are compared with case, as the file system tells folders apart, and "/a/b/" is "/a/b".
    void ApplyChanges(std::vector<XpStringT>& oldFolders, std::vector<XpStringT>& newFolders);
};
