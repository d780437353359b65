// One numbered folder of the camera-media (DCF) layout and the objects in it: the entries
// with DCF file names, grouped by file number into XpDCFObj objects in number order. One
// thread uses a folder object at a time.
#pragma once

#include <deque>

#include "platform/XpDCFObj.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpWrappedDir.h"

class XpDCFDir : public XpWrappedDir {
  public:
    explicit XpDCFDir(const XpSharedPtr<XpAbstractDir>& folder);
    ~XpDCFDir() override;

    // The number of the folder's name.
    int GetFolderNumber() const;
    // Collects the entries with DCF file names, sorted by file number; the enumeration's code.
    [[nodiscard]] XpResult ScanObjects();
    // The next object of the scan (all entries of the lowest remaining number); empty at the end.
    XpSharedPtr<XpDCFObj> NextObject();
    // Drops what the scan left; always 0.
    XpResult ClearObjects();
    // The highest file number of the folder's objects: 0 without objects or when the folder is
    // missing, -1 when it cannot be read otherwise.
    int GetMaxFileNumber();

  private:
    std::deque<XpSharedPtr<XpAbstractFSObj>> candidates_;
};
