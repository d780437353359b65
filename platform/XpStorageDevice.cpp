/*
 * Answers questions about the device behind a volume by opening a helper library, calling one of
 * its exports and closing it again before returning. A query first checks, on request, that the
 * root exists, then holds the library open through a local object, looks the export up by name and
 * passes the library's result code back. No state is kept between calls, so each query that gets
 * past the check opens the library afresh.
 */
#include "platform/XpStorageDevice.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "platform/XpSpecialFolder.h"

namespace {

// The exports of StgDevInfo.so: a volume path and caller buffers of 256 UTF-16 units.
using VendorAndProductIdFunction = XpResult (*)(const char16_t* volumePath, int* busKind,
                                                int* vendorId, int* productId,
                                                char16_t* manufacturer, char16_t* product);
using SerialAndBcdFunction = XpResult (*)(const char16_t* volumePath, uint64_t* serial,
                                          uint16_t* bcdDevice);

constexpr size_t kTextUnits = 256;

// The library, loaded from the program folder for one query.
class IdentityLibrary {
  public:
    IdentityLibrary() {
        const std::string path =
            XpToUtf8(XpGetSpecialFolderPath(kXpSpecialFolderProgram, false)) + "StgDevInfo.so";
        // The name is joined directly to the folder text, so that text has to end in a separator.
        // A failed load leaves a null handle, which Find turns into a null function.
        handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~IdentityLibrary() {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }
    // A copy would close the same handle a second time.
    IdentityLibrary(const IdentityLibrary&) = delete;
    IdentityLibrary& operator=(const IdentityLibrary&) = delete;

    template <typename Function>
    Function Find(const char* name) const {
        return handle_ != nullptr ? reinterpret_cast<Function>(::dlsym(handle_, name)) : nullptr;
    }

  private:
    void* handle_ = nullptr;
};

bool RootIsThere(const XpStringT& root) {
    struct stat info {};
    return ::stat(XpToUtf8(root).c_str(), &info) == 0;
}

}  // namespace

XpResult XpStorageDeviceGetVendorAndProductId(const XpStringT& root, int* busKind, int* vendorId,
                                              int* productId, XpStringT* manufacturer,
                                              XpStringT* product, bool checkDrive) {
    if (checkDrive && !RootIsThere(root)) {
        return kXpErrFileNotFound;
    }
    // Must outlive the call through query: the pointer is valid only while the library is loaded.
    const IdentityLibrary library;
    const auto query = library.Find<VendorAndProductIdFunction>("XpStgDevGetVenIdAndProdId");
    if (query == nullptr) {
        return kXpErrGeneral;
    }
    char16_t manufacturerText[kTextUnits] = {};
    char16_t productText[kTextUnits] = {};
    const XpResult result =
        query(root.GetCStr(), busKind, vendorId, productId, manufacturerText, productText);
    if (result == kXpOk) {
        // A text that fills all 256 units may lack a terminator, and the string constructor reads
        // up to one, so the last unit is forced to zero.
        manufacturerText[kTextUnits - 1] = u'\0';
        productText[kTextUnits - 1] = u'\0';
        if (manufacturer != nullptr) {
            *manufacturer = XpStringT(manufacturerText);
        }
        if (product != nullptr) {
            *product = XpStringT(productText);
        }
    }
    return result;
}

XpResult XpStorageDeviceGetUsbSerialAndBcd(const XpStringT& root, uint64_t* serial,
                                           uint16_t* bcdDevice, bool checkDrive) {
    if (checkDrive && !RootIsThere(root)) {
        return kXpErrFileNotFound;
    }
    const IdentityLibrary library;
    const auto query = library.Find<SerialAndBcdFunction>("XpStgDeviceGetUSBSerialAndBcdDevice");
    if (query == nullptr) {
        return kXpErrGeneral;
    }
    return query(root.GetCStr(), serial, bcdDevice);
}

XpResult XpStorageDeviceGetUsbSerial(const XpStringT& root, uint64_t* serial, bool checkDrive) {
    // Gives the shared query a place to write the value that is dropped here.
    uint16_t discarded = 0;
    return XpStorageDeviceGetUsbSerialAndBcd(root, serial, &discarded, checkDrive);
}
