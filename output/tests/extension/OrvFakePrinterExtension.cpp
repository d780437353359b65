// A printer maker's driver extension for the printer tests: the 25 entry points (without
// kDRXQualitySetW when built with ORV_FAKE_WITHOUT_QUALITY_SET), with the printer type the test
// sets through OrvFakeExtensionSetPrinterType. It keeps its settings in the record's private
// tail (paper size in bytes 0-1, borderless in 2, EXIF print in 3; a shorter tail keeps
// nothing). Its paper ids for the program's special sizes are the program's id + 1000.
// Borderless printing is possible for paper type 5 on its special sizes.
#include <cstdint>
#include <cstring>

#include "host/print/HostPrintDevMode.h"

#define ORV_FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int16_t printerType = 0x105;
constexpr int16_t kPaperType = 5;
constexpr int16_t kDriverIdOffset = 1000;

bool HasTail(const HostPrintDevMode* devMode) {
    return devMode != nullptr && devMode->driverPrivate.size() >= 4;
}

}  // namespace

ORV_FAKE_EXPORT void OrvFakeExtensionSetPrinterType(int16_t type) {
    printerType = type;
}

ORV_FAKE_EXPORT int16_t kDRXPrinterType() {
    return printerType;
}
ORV_FAKE_EXPORT int16_t kDRXPaperTypeCount() {
    return 1;
}
ORV_FAKE_EXPORT int16_t kDRXPaperTypeGetW(HostPrintDevMode*) {
    return kPaperType;
}
ORV_FAKE_EXPORT int16_t kDRXPaperTypeSetW(int16_t, HostPrintDevMode*) {
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXPaperTypeList(int16_t*, int16_t) {
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXPaperTypeNameListW(char16_t*, int16_t) {
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXBorderlessPType(int16_t) {
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXBorderlessPSize(int16_t) {
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXBorderlessPTypeAndPSize(int16_t paperType, int16_t paperSize) {
    return paperType == kPaperType && paperSize > kDriverIdOffset ? 2 : 0;
}
ORV_FAKE_EXPORT int16_t kDRXBorderlessPaperTypeCount() {
    return 1;
}
ORV_FAKE_EXPORT int16_t kDRXBorderlessPaperTypeList(int16_t*, int16_t) {
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXBorderlessPaperSizeCount() {
    return 2;
}
ORV_FAKE_EXPORT int16_t kDRXBorderlessPaperSizeList(int16_t*, int16_t) {
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXBorderlessGetW(HostPrintDevMode* devMode) {
    return HasTail(devMode) && devMode->driverPrivate[2] != 0 ? 4 : 0;
}
ORV_FAKE_EXPORT int16_t kDRXBorderlessSetW(int16_t on, HostPrintDevMode* devMode) {
    if (HasTail(devMode)) {
        devMode->driverPrivate[2] = on != 0 ? 1 : 0;
    }
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXExifPrint() {
    return 6;
}
ORV_FAKE_EXPORT int16_t kDRXExifPrintGetW(HostPrintDevMode* devMode) {
    return HasTail(devMode) && devMode->driverPrivate[3] != 0 ? 8 : 0;
}
ORV_FAKE_EXPORT int16_t kDRXExifPrintSetW(int16_t on, HostPrintDevMode* devMode) {
    if (HasTail(devMode)) {
        devMode->driverPrivate[3] = on != 0 ? 1 : 0;
    }
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXQualityCount() {
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXQualityList(int16_t*, int16_t) {
    return 0;
}
ORV_FAKE_EXPORT int16_t kDRXQualityGetW(HostPrintDevMode*) {
    return 0;
}
#ifndef ORV_FAKE_WITHOUT_QUALITY_SET
ORV_FAKE_EXPORT int16_t kDRXQualitySetW(int16_t, HostPrintDevMode*) {
    return 0;
}
#endif
ORV_FAKE_EXPORT int16_t kDRXPaperSizeIDGet(int16_t programPaperId) {
    return static_cast<int16_t>(programPaperId + kDriverIdOffset);
}
ORV_FAKE_EXPORT int16_t kDRXPaperSizeGetW(HostPrintDevMode* devMode) {
    int16_t id = 0;
    if (HasTail(devMode)) {
        std::memcpy(&id, devMode->driverPrivate.data(), sizeof id);
    }
    return id;
}
ORV_FAKE_EXPORT int16_t kDRXPaperSizeSetW(int16_t paperId, HostPrintDevMode* devMode) {
    if (HasTail(devMode)) {
        std::memcpy(devMode->driverPrivate.data(), &paperId, sizeof paperId);
    }
    return 0;
}
