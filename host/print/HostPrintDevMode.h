// The settings record of a printer: what a print job and the printer's queries take from the
// program's choices (paper, orientation, copies, media type, colour matching) and a private
// tail whose size the spooler gives, which only the printer's driver extension reads and
// writes. A plain value; each printer object keeps its own. Safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

// dmOrientation.
inline constexpr int16_t kHostPrintPortrait = 1;
inline constexpr int16_t kHostPrintLandscape = 2;
// dmICMMethod: no colour matching, or matching by the system with the printer's profile.
inline constexpr uint32_t kHostPrintIcmNone = 1;
inline constexpr uint32_t kHostPrintIcmSystem = 2;
// Paper and media-type ids from here on stand for the queue's own sizes and types, by their
// position in its lists.
inline constexpr uint16_t kHostPrintFirstUserPaperId = 256;
inline constexpr uint32_t kHostPrintFirstUserMediaTypeId = 256;

struct HostPrintDevMode {
    uint16_t paperSize = 0;
    int16_t orientation = kHostPrintPortrait;
    int16_t copies = 1;
    uint32_t mediaType = 0;
    uint32_t icmMethod = kHostPrintIcmNone;
    std::vector<uint8_t> driverPrivate;
};
