// Helpers of the browser-core tests: running the outside tools that make and read fixtures, and
// small pixmaps. Used on the test's own thread.
#pragma once

#include <stdio.h>

#include <string>

#include <gtest/gtest.h>

#include "imaging/XpPixmap.h"
#include "platform/XpSharedPtr.h"
#include "testing/OrvShell.h"

namespace bbtest {

// Runs a command line of fixed words made by the test (no outside input) through the shell and
// gives its standard output without the final line break.
inline std::string RunTool(const std::string& command) {
    std::string out = OrvRunForOutput(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

inline XpSharedPtr<XpPixmapBase> SmallPixmap() {
    XpSharedPtr<XpPixmapBase> pixmap = XpMakeShared<XpPixmapBgraHeap>();
    EXPECT_EQ(pixmap->Create(2, 2), kXpOk);
    return pixmap;
}

}  // namespace bbtest
