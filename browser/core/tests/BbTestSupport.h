// Helpers of the browser-core tests: the outside tools that make and read fixtures (run through
// testing/OrvShell.h) and small pixmaps. Used on the test's own thread.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "imaging/XpPixmap.h"
#include "platform/XpSharedPtr.h"
#include "testing/OrvShell.h"

namespace bbtest {

// The shared tool runner of the test programs (testing/OrvShell.h), under its old name.
inline std::string RunTool(const std::string& command) {
    return OrvRunTool(command);
}

inline XpSharedPtr<XpPixmapBase> SmallPixmap() {
    XpSharedPtr<XpPixmapBase> pixmap = XpMakeShared<XpPixmapBgraHeap>();
    EXPECT_EQ(pixmap->Create(2, 2), kXpOk);
    return pixmap;
}

}  // namespace bbtest
