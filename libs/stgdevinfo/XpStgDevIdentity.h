// The device walk of the USB storage identity library: from a path on a
// volume to the volume's block device (through the mount table) and up the
// sysfs device tree to the USB mass-storage device that holds it, whose
// descriptor fields and strings it reads. Keeps no state; safe from any thread.
//
// The mount table is /proc/self/mountinfo, or the file named by ORV_MOUNTINFO;
// the folder that stands for /sys is ORV_SYSFS_ROOT when set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/XpResult.h"

struct XpStgDevIdentity {
    // The mount table held a volume for the path; from then on the bus kind
    // is reported (0 until a USB device is found).
    bool volumeFound = false;
    int busKind = 0;  // 3: USB
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t bcdDevice = 0;
    std::u16string manufacturer;            // empty when the device names none
    std::optional<std::u16string> product;  // none when the device has no product string
    std::optional<std::u16string> serial;   // the serial number text, none when absent
};

constexpr int kXpStgDevBusUsb = 3;

// Finds the USB mass-storage device behind the volume that holds `path`
// (UTF-8 bytes; the mount point or any existing path on the volume).
// Results: kXpOk; kXpErrOpenFailed when no volume holds the path (it does not
// exist, or the mount table cannot be read or does not cover it);
// kXpErrOutOfMemory when the device tree cannot be read at all;
// kXpErrNotSupported when the volume is not on a USB mass-storage device or
// its descriptor cannot be read.
[[nodiscard]] XpResult XpStgDevIdentify(std::string_view path, XpStgDevIdentity& identity);
