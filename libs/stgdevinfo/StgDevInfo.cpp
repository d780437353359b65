/*
 * Reports the bus kind, USB ids, names, serial number and device release of the storage device
 * behind a volume path, through C functions. The exports check their required pointers, let
 * Identify convert the path to UTF-8 and run the device walk, and then copy the fields they need
 * into the caller's variables. Exceptions thrown during that walk become result codes in Identify.
 * No state is kept between calls.
 */
#include "libs/stgdevinfo/StgDevInfo.h"

#include <new>
#include <string>

#include "libs/stgdevinfo/XpStgDevIdentity.h"
#include "libs/stgdevinfo/XpStgDevText.h"

namespace {

// A path longer than the longest that the system opens names no volume.
constexpr size_t kMaxPathUnits = 4096;

// Runs the device walk for a caller's UTF-16 path. No exception leaves.
XpResult Identify(const char16_t* volumePath, XpStgDevIdentity& identity) {
    try {
        size_t length = 0;
        // Reads at most one unit past the limit, so a path of exactly 4096 units passes and a
        // longer one is refused without looking for its end.
        while (length <= kMaxPathUnits && volumePath[length] != u'\0') {
            ++length;
        }
        std::string path;
        if (length > kMaxPathUnits ||
            !XpStgDevUtf16ToUtf8(std::u16string_view(volumePath, length), path)) {
            return kXpErrOpenFailed;
        }
        return XpStgDevIdentify(path, identity);
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    } catch (...) {
        return kXpErrGeneral;
    }
}

}  // namespace

extern "C" XpResult XpStgDevGetVenIdAndProdId(const char16_t* volumePath, int* busKind,
                                              int* vendorId, int* productId, char16_t* manufacturer,
                                              char16_t* product) {
    if (!volumePath || !busKind || !vendorId || !productId) {
        return kXpErrGeneral;
    }
    XpStgDevIdentity identity;
    const XpResult result = Identify(volumePath, identity);
    // The bus kind is handed out even when a later step failed, so callers may use it beside an
    // error result.
    if (identity.volumeFound) {
        *busKind = identity.busKind;
    }
    if (result != kXpOk) {
        return result;
    }
    *vendorId = identity.vendorId;
    *productId = identity.productId;
    if (manufacturer) {
        XpStgDevCopyText(identity.manufacturer, manufacturer, kXpStgDevTextUnits);
    }
    // Without a product name the caller's buffer stays as it was.
    if (product && identity.product) {
        XpStgDevCopyText(*identity.product, product, kXpStgDevTextUnits);
    }
    return kXpOk;
}

extern "C" XpResult XpStgDeviceGetUSBSerialAndBcdDevice(const char16_t* volumePath,
                                                        uint64_t* serial, uint16_t* bcdDevice) {
    if (!volumePath || !serial) {
        return kXpErrGeneral;
    }
    *serial = 0;
    if (bcdDevice) {
        *bcdDevice = 0;
    }
    XpStgDevIdentity identity;
    // Each failure of the walk becomes this one result, with both outputs already set to 0.
    if (Identify(volumePath, identity) != kXpOk) {
        return kXpErrMarkerNotFound;
    }
    if (bcdDevice) {
        *bcdDevice = identity.bcdDevice;
    }
    if (identity.serial) {
        *serial = XpStgDevParseSerial(*identity.serial);
    }
    // A serial of 0 counts as not found, although the device release may have been filled in by
    // then.
    return *serial != 0 ? kXpOk : kXpErrMarkerNotFound;
}

extern "C" XpResult XpStgDeviceGetUSBSerial(const char16_t* volumePath, uint64_t* serial) {
    return XpStgDeviceGetUSBSerialAndBcdDevice(volumePath, serial, nullptr);
}
