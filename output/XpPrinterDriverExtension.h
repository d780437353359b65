// The C interface of a printer maker's driver extension library: the 25 entry points that
// XpPrinterKivo binds by name (all or none), in the order it binds them. Values and results are
// 16-bit integers; the printer's settings record is passed as a pointer to it. Which of them
// the printer object calls, and what it compares their results with, is in XpPrinterKivo.h.
// The library's functions are called on the thread that uses the printer object.
#pragma once

#include <cstdint>

#include "host/print/HostPrintDevMode.h"

extern "C" {
// kDRXPrinterType, the counts (kDRXPaperTypeCount, kDRXBorderlessPaperTypeCount,
// kDRXBorderlessPaperSizeCount, kDRXQualityCount) and kDRXExifPrint.
typedef int16_t (*XpDrxQueryFn)(void);
// The readers of the settings record (kDRX...GetW).
typedef int16_t (*XpDrxGetFn)(HostPrintDevMode* devMode);
// The writers of the settings record (kDRX...SetW): the value, then the record.
typedef int16_t (*XpDrxSetFn)(int16_t value, HostPrintDevMode* devMode);
// The lists (kDRXPaperTypeList, kDRXBorderlessPaperTypeList, kDRXBorderlessPaperSizeList,
// kDRXQualityList): up to `capacity` values into `values`, the count as result.
typedef int16_t (*XpDrxListFn)(int16_t* values, int16_t capacity);
// kDRXPaperTypeNameListW: NUL-separated names into `names`, the count as result.
typedef int16_t (*XpDrxNameListFn)(char16_t* names, int16_t capacity);
// kDRXBorderlessPType and kDRXBorderlessPSize: one paper type or size.
typedef int16_t (*XpDrxOneFn)(int16_t value);
// kDRXBorderlessPTypeAndPSize: a paper type and a paper size (driver id).
typedef int16_t (*XpDrxPairFn)(int16_t paperType, int16_t paperSize);
// kDRXPaperSizeIDGet: the driver's id of a program paper id.
typedef int16_t (*XpDrxPaperIdFn)(int16_t programPaperId);
}

// The names, in binding order.
inline constexpr int kXpDrxEntryPointCount = 25;
inline constexpr const char* kXpDrxEntryPointNames[kXpDrxEntryPointCount] = {
    "kDRXPrinterType",
    "kDRXPaperTypeCount",
    "kDRXPaperTypeGetW",
    "kDRXPaperTypeSetW",
    "kDRXPaperTypeList",
    "kDRXPaperTypeNameListW",
    "kDRXBorderlessPType",
    "kDRXBorderlessPSize",
    "kDRXBorderlessPTypeAndPSize",
    "kDRXBorderlessPaperTypeCount",
    "kDRXBorderlessPaperTypeList",
    "kDRXBorderlessPaperSizeCount",
    "kDRXBorderlessPaperSizeList",
    "kDRXBorderlessGetW",
    "kDRXBorderlessSetW",
    "kDRXExifPrint",
    "kDRXExifPrintGetW",
    "kDRXExifPrintSetW",
    "kDRXQualityCount",
    "kDRXQualityList",
    "kDRXQualityGetW",
    "kDRXQualitySetW",
    "kDRXPaperSizeIDGet",
    "kDRXPaperSizeGetW",
    "kDRXPaperSizeSetW",
};

// The bound entry points, one member a name, in the order of the names.
struct XpPrinterDriverEntryPoints {
    XpDrxQueryFn printerType = nullptr;
    XpDrxQueryFn paperTypeCount = nullptr;
    XpDrxGetFn paperTypeGet = nullptr;
    XpDrxSetFn paperTypeSet = nullptr;
    XpDrxListFn paperTypeList = nullptr;
    XpDrxNameListFn paperTypeNameList = nullptr;
    XpDrxOneFn borderlessPType = nullptr;
    XpDrxOneFn borderlessPSize = nullptr;
    XpDrxPairFn borderlessPTypeAndPSize = nullptr;
    XpDrxQueryFn borderlessPaperTypeCount = nullptr;
    XpDrxListFn borderlessPaperTypeList = nullptr;
    XpDrxQueryFn borderlessPaperSizeCount = nullptr;
    XpDrxListFn borderlessPaperSizeList = nullptr;
    XpDrxGetFn borderlessGet = nullptr;
    XpDrxSetFn borderlessSet = nullptr;
    XpDrxQueryFn exifPrint = nullptr;
    XpDrxGetFn exifPrintGet = nullptr;
    XpDrxSetFn exifPrintSet = nullptr;
    XpDrxQueryFn qualityCount = nullptr;
    XpDrxListFn qualityList = nullptr;
    XpDrxGetFn qualityGet = nullptr;
    XpDrxSetFn qualitySet = nullptr;
    XpDrxPaperIdFn paperSizeIdGet = nullptr;
    XpDrxGetFn paperSizeGet = nullptr;
    XpDrxSetFn paperSizeSet = nullptr;
};
