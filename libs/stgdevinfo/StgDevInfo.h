// The exports of the loadable USB storage identity library StgDevInfo.so,
// which the browser loads from the program folder for one query and frees
// again. A volume is named by a path on it (its mount point or any existing
// path below), as NUL-terminated UTF-16; texts come back as UTF-16. Every
// call walks the mount table and the device tree afresh and keeps no state;
// any thread may call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/XpResult.h"

#define STGDEVINFO_EXPORT __attribute__((visibility("default")))

// Units of each text buffer of XpStgDevGetVenIdAndProdId (text and NUL).
constexpr size_t kXpStgDevTextUnits = 256;

extern "C" {

// Finds the USB mass-storage device that holds the volume of `volumePath`.
// On kXpOk: *busKind = 3 (USB), the device's vendor and product id, its
// manufacturer text (empty when it has none) in `manufacturer` and its product
// text in `product` (left as it is when the device has none); either buffer
// may be null. *busKind becomes 0 once the volume is found and stays 0 on
// every later failure. Results: kXpOk; kXpErrGeneral for a null path or
// output; kXpErrOpenFailed when no volume holds the path (*busKind untouched);
// kXpErrOutOfMemory when the device tree cannot be read; kXpErrNotSupported
// when the volume is not on a USB mass-storage device.
STGDEVINFO_EXPORT XpResult XpStgDevGetVenIdAndProdId(const char16_t* volumePath, int* busKind,
                                                     int* vendorId, int* productId,
                                                     char16_t* manufacturer, char16_t* product);

// The serial number of the device, read from its serial number text (see
// XpStgDeviceGetUSBSerialAndBcdDevice). kXpOk when it is nonzero, else
// kXpErrMarkerNotFound; kXpErrGeneral for a null argument.
STGDEVINFO_EXPORT XpResult XpStgDeviceGetUSBSerial(const char16_t* volumePath, uint64_t* serial);

// The serial number and, when `bcdDevice` is not null, the release number of
// the device. Both are set to 0 first. Only a serial number text of exactly
// 12 characters gives a serial: its leading hexadecimal digits (after white
// space, "+" and "0x"). kXpOk when the serial is nonzero; kXpErrMarkerNotFound
// on any failure of the search or without a usable serial number;
// kXpErrGeneral for a null path or serial.
STGDEVINFO_EXPORT XpResult XpStgDeviceGetUSBSerialAndBcdDevice(const char16_t* volumePath,
                                                               uint64_t* serial,
                                                               uint16_t* bcdDevice);
}
