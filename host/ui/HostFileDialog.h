// The file dialogs the programs ask for a file with: Qt's own (not the desktop's) file dialog,
// modal to its owner through HostModalScope like every other wait. Options: the caption, the
// start folder, filters (a name and its patterns; the first is chosen), and executables only
// (folders and files with an executable bit). Tests script the next answer instead of showing
// (ScriptForTesting: an empty path cancels). UI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/XpStringT.h"

class HostWindow;

struct HostFileFilter {
    XpStringT name;                   // "Programs"
    std::vector<XpStringT> patterns;  // "*.sh"; none: every file
};

struct HostOpenFileOptions {
    XpStringT title;
    XpStringT folder;  // empty: the current folder
    std::vector<HostFileFilter> filters;
    bool executablesOnly = false;
};

class HostFileDialog {
  public:
    // Asks for an existing file; true with its absolute path, false when cancelled.
    static bool GetOpenFileName(HostWindow* owner, const HostOpenFileOptions& options,
                                XpStringT* path);

    // The next GetOpenFileName answers `path` without showing (empty: cancelled); several
    // queue up.
    static void ScriptForTesting(const XpStringT& path);
    static void ClearScriptsForTesting();
};
