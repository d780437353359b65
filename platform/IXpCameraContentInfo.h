// The content facts that camera-media objects need from the picture and movie readers: the
// file-type code of a file by its content and its shooting date. The platform layer cannot
// read pictures itself, so the imaging layer installs its format checks here once at start-up;
// until then every file is of unknown type (0x01000000) and has no shooting date. Install
// before other threads use camera media; the queries may then run on any thread.
#pragma once

#include <cstdint>

#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

class IXpCameraContentInfo {
  public:
    virtual ~IXpCameraContentInfo() = default;
    // The file-type code of the file by its content.
    virtual uint32_t GetTypeByContent(const XpStringT& path) = 0;
    // The shooting date recorded in the file; false (and `date` untouched) when there is none.
    [[nodiscard]] virtual bool GetShootingDate(const XpStringT& path, XpDateTime* date) = 0;
};

// Installs the checks (null removes them); the object must outlive every later query.
void XpSetCameraContentInfo(IXpCameraContentInfo* info);
// The installed checks, or null.
IXpCameraContentInfo* XpGetCameraContentInfo();
