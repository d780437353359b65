// The progress observer of file operations (copies, moves, deletions, concatenation). The
// operation fills the fields before each call of OnProgress, on the thread that runs the
// operation; a true answer cancels it.
#pragma once

#include <cstdint>

#include "platform/XpStringT.h"

class IXpFileOpProgressObserver {
  public:
    virtual ~IXpFileOpProgressObserver() = default;
    // Returns true to cancel the operation.
    virtual bool OnProgress(double percent) = 0;

    XpStringT sourcePath;   // the file being worked on
    XpStringT targetPath;   // the file being written (copies)
    double percent = 0.0;   // 0 to 100
    int64_t itemIndex = 0;  // items done
    int64_t itemCount = 0;  // items in all
    int32_t cancel = 0;     // the last answer of OnProgress (copies)
};
