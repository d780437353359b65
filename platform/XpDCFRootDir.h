// The root folder of a camera-media (DCF) layout: its numbered folders with the use count of
// each number, the enumeration of every object under it, and the choice of the folder and the
// first file number for files that are to be written into the layout. Nothing here writes to
// the medium except XpDCFCreateRoots on request. One thread uses a root object at a time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/XpDCFDir.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpWrappedDir.h"

class XpDCFRootDir : public XpWrappedDir {
  public:
    explicit XpDCFRootDir(const XpSharedPtr<XpAbstractDir>& folder);
    ~XpDCFRootDir() override;

    // Lists the DCF folders in enumeration order and counts the folders of each number.
    [[nodiscard]] XpResult ScanFolders();
    // From the cursor, the next listed folder whose number no other folder has; empty at the end.
    XpSharedPtr<XpDCFDir> NextFolder();
    // Empties the folder list; always 0.
    XpResult ClearFolders();
    // One above the highest used number of 101 to 999 (1000 when 999 is used); 101 when none is.
    int GetNextFolderNumber() const;
    // The path of the folder with the number (the last one listed); without one and with a free
    // part, the path of a new folder "nnn" + free part. Empty otherwise.
    XpStringT GetFolderPath(int number, const XpStringT* freePart);
    // The folder to write into and its next file number: the last folder while it has room
    // (fewer entries than `limit`, a file number left), else a new folder after the highest
    // number (with a free part), else with `search` the first folder number with room. The new
    // folder is not created here. Empty when there is none.
    XpStringT GetDestinationFolder(int* folderNumber, int* fileNumber, bool search, int64_t limit,
                                   const XpStringT* freePart);
    // For the folder numbers 101 to 999 in turn, the first that has no folder or has fewer
    // objects than `limit` and a free file number (the lowest). Empty, and both outputs 0, when
    // none has; empty without a free part.
    XpStringT FindFolderWithFreeNumbers(int* folderNumber, int* fileNumber, int64_t limit,
                                        const XpStringT* freePart);

    // Every object of every folder handed out by NextFolder, folder by folder.
    [[nodiscard]] XpResult StartObjects();
    XpSharedPtr<XpDCFObj> NextObject();
    XpResult EndObjects();

  private:
    std::array<int32_t, 1000> useCounts_{};
    std::vector<XpSharedPtr<XpDCFDir>> folders_;
    size_t folderCursor_ = 0;
    XpSharedPtr<XpDCFDir> currentFolder_;
};

// The root of the layout in the volume folder: the first folder whose name is the root name
// (in any case); empty when there is none.
XpSharedPtr<XpDCFRootDir> XpDCFFindRoots(const XpSharedPtr<XpAbstractDir>& volume, int32_t layout);
// The "DCIM" root of the volume; when there is none and `create` is set, it is created first.
XpSharedPtr<XpDCFRootDir> XpDCFCreateRoots(const XpStringT& volumePath, bool create);
// The same for the "MP_ROOT" root.
XpSharedPtr<XpDCFRootDir> XpDCFCreateMpRoots(const XpStringT& volumePath, bool create);
