// The identity of the storage device behind a volume (bus kind, USB vendor and product ids and
// texts, serial number, release number), asked of the USB storage identity library
// "StgDevInfo.so" in the program folder, which is loaded for each query and freed again. A
// volume is named by its root or any path on it. Re-entrant: safe from any thread.
#pragma once

#include <cstdint>

#include "platform/XpResult.h"
#include "platform/XpStringT.h"

// Bus kinds of XpStorageDeviceGetVendorAndProductId.
constexpr int kXpBusUnknown = 0;
constexpr int kXpBusUsb = 3;
constexpr int kXpBusIeee1394 = 4;
constexpr int kXpBusPcmcia = 5;

// The USB mass-storage device behind the volume: bus kind, vendor and product id, and the
// manufacturer and product texts when those outputs are given. With checkDrive,
// kXpErrFileNotFound when the root cannot be read. kXpErrGeneral when the library or its export
// is missing; else the library's result (kXpErrNotSupported when no USB device holds the
// volume).
[[nodiscard]] XpResult XpStorageDeviceGetVendorAndProductId(const XpStringT& root, int* busKind,
                                                            int* vendorId, int* productId,
                                                            XpStringT* manufacturer,
                                                            XpStringT* product, bool checkDrive);

// The device's serial number (its serial number text read as a hexadecimal number) and its
// release number; results as above, kXpErrMarkerNotFound without a usable serial number.
[[nodiscard]] XpResult XpStorageDeviceGetUsbSerialAndBcd(const XpStringT& root, uint64_t* serial,
                                                         uint16_t* bcdDevice, bool checkDrive);

// The same query without the release number.
[[nodiscard]] XpResult XpStorageDeviceGetUsbSerial(const XpStringT& root, uint64_t* serial,
                                                   bool checkDrive);
