// Opening web pages and documents with the desktop's handler: "xdg-open", found on PATH, started
// with an argument vector (never through a shell, so the text arrives as one argument whatever
// it holds). A call waits up to 5 seconds for xdg-open: true when it exited with 0 by then;
// otherwise it is killed, and in every case reaped. The wait blocks the calling thread (no
// messages are served meanwhile). Safe from any thread.
#pragma once

#include <string>

#include "platform/XpStringT.h"

class HostShell {
  public:
    static constexpr int kTimeoutSeconds = 5;

    // Opens the URL in the user's browser (or its scheme's handler). False for an empty URL.
    static bool OpenUrl(const XpStringT& url);
    // Opens the file with its type's handler (a relative path from the current folder). False
    // for an empty path.
    static bool OpenDocument(const XpStringT& path);

    // The first executable regular file named `program` in the folders of PATH (the system's
    // default folders when PATH is unset; empty entries, the current folder, are skipped).
    // Empty when there is none.
    static std::string FindOnPath(const std::string& program);
};
