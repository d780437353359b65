// What ORVBrowser reads from its command line: the switches i, w, c, f and b (each written with a
// leading "/" or "-" and read without regard to case) and the one path that follows i or w. The
// suite's other programs start the browser with them to hand over an import-data document or to
// ask a running browser to pick up the documents waiting in its "ImportData" folder.
// HxParseCommandLine feeds the arguments to ParseParam one at a time, the way the framework's
// parser does. Used on the UI thread at start-up.
#pragma once

#include <string>
#include <vector>

#include "platform/XpStringT.h"

class HxCommandLine {
  public:
    HxCommandLine() = default;
    virtual ~HxCommandLine() = default;

    // One parameter: a switch (the leading "/" or "-" already removed) or a plain parameter.
    // `isLast` is true for the command line's last parameter.
    virtual void ParseParam(const XpStringT& text, bool isSwitch, bool isLast);

    bool importFile = false;        // switch i
    bool importOnly = false;        // switch w
    XpStringT path;                 // the first plain parameter after i or w
    bool collectRequested = false;  // switch c
    bool bringToFront = true;       // switch f sets it, switch b clears it
};

// Feeds each argument (the program's name not included) to the record's ParseParam in order. An
// argument is a switch when it is "/" or "-" followed by exactly one character; anything longer,
// such as an absolute path, is a plain parameter.
void HxParseCommandLine(const std::vector<std::string>& arguments, HxCommandLine& commandLine);
