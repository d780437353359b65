// Result codes of the browser core's operations. Success is 0; a failure has bit 14 or 15 set,
// and callers test success with BbSucceeded. Plain constants, usable from any thread.
#pragma once

#include <cstdint>

using BbResult = int32_t;

constexpr BbResult kBbOk = 0;
constexpr BbResult kBbNotSupported = 0x8001;
constexpr BbResult kBbFailed = 0xC000;
constexpr BbResult kBbNotAvailable = 0xC001;  // not available in this accessor
constexpr BbResult kBbInvalidArgument = 0xC002;
constexpr BbResult kBbNoSuchNode = 0xC202;           // a location's node does not exist
constexpr BbResult kBbChildExists = 0xC204;          // the parent has a child of that name
constexpr BbResult kBbNotJpeg = 0xC300;              // the file is not a JPEG file
constexpr BbResult kBbNoAccessor = 0xC301;           // no accessor serves the location
constexpr BbResult kBbSchemeTaken = 0xC302;          // a scheme is registered already
constexpr BbResult kBbLocationUnavailable = 0xC306;  // the location is not available
constexpr BbResult kBbWrittenOverExisting = 0xC307;  // a file was written over a contents
constexpr BbResult kBbFileReadOnly = 0xC308;         // the file has the read-only attribute
constexpr BbResult kBbNotPossible = 0xC309;          // not possible for this kind of file
constexpr BbResult kBbFileWriteFailed = 0xC30A;      // the picture could not be written
constexpr BbResult kBbFileNotWritable = 0xC30B;      // the file cannot be written
constexpr BbResult kBbNoExifData = 0xC30C;           // the picture has no EXIF data
constexpr BbResult kBbNoThumbnail = 0xC30A;          // the file has no readable thumbnail
constexpr BbResult kBbPixelsUnreadable = 0xC401;     // the wanted pixels could not be read
constexpr BbResult kBbStoppedByUser = 0xC402;        // the user stopped the operation

constexpr bool BbSucceeded(BbResult result) {
    return (result & 0xC000) == 0;
}
