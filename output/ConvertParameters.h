// The record that says how pictures are turned into JPEG copies by the file conversion and the
// mail dialogs: keep the original or re-encode it, fit into a maximum size or scale by a ratio,
// the quality, the destination folder and how new file names are made. Also the five presets,
// their persistence in the section "Settings" of the program's key, the rule by which a preset
// is recognised again and the composition of output file names. A record is a plain value: one
// thread uses a copy at a time; the functions are safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "browser/core/BbContents.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// The kinds of the two parts of a composed file name (the order of the dialogs' name lists).
constexpr int32_t kConvertFileNameNothing = 0;
constexpr int32_t kConvertFileNameOriginal = 1;  // the source's title
constexpr int32_t kConvertFileNameNumber = 2;    // startNumber + index, "%04d"
constexpr int32_t kConvertFileNameFixed = 3;     // the part's fixed text

// The string keys of the part kinds, indexed by kind.
inline constexpr std::array<const char16_t*, 4> kConvertFileNameKeys = {
    u"Strings/FileConversion/FileName/Nothing",
    u"Strings/FileConversion/FileName/Original",
    u"Strings/FileConversion/FileName/Number",
    u"Strings/FileConversion/FileName/Fixed",
};

// The presets every conversion controller holds, in this order; only the last is stored.
constexpr int32_t kConvertPresetJpeg1 = 0;
constexpr int32_t kConvertPresetJpeg2 = 1;
constexpr int32_t kConvertPresetJpeg3 = 2;
constexpr int32_t kConvertPresetOriginal = 3;
constexpr int32_t kConvertPresetUserDefined = 4;
constexpr int32_t kConvertPresetCount = 5;

// The string keys of the presets' names, indexed by preset.
inline constexpr std::array<const char16_t*, kConvertPresetCount> kConvertPresetNameKeys = {
    u"Strings/FileConversion/Presets/JPEG1",       u"Strings/FileConversion/Presets/JPEG2",
    u"Strings/FileConversion/Presets/JPEG3",       u"Strings/FileConversion/Presets/Original",
    u"Strings/FileConversion/Presets/UserDefined",
};

// The ranges the dialogs allow; stored values outside them are brought inside when loaded.
constexpr int32_t kConvertMaxSide = 1600;
constexpr int32_t kConvertMaxStartNumber = 9999;
constexpr int32_t kConvertMaxFixedTextLength = 40;

// The registry prefixes of the two controllers.
inline constexpr const char16_t* kConvertPrefixFileConversion = u"FileConversion";
inline constexpr const char16_t* kConvertPrefixSendMail = u"SendMail";

struct ConvertParameters {
    bool original = false;    // the source file itself is used: nothing is decoded or written
    bool setMaxSize = false;  // fit into width x height; else scale by zoomRatio
    bool presetSize = false;  // the size came from the dialogs' size list
    int32_t width = 640;
    int32_t height = 480;
    int32_t quality = 70;     // JPEG quality, 1..100
    int32_t zoomRatio = 100;  // percent, 1..100
    std::vector<XpSharedPtr<BbContents>> contents;
    std::vector<XpStringT> targetPaths;  // one output path per entry of contents
    XpStringT destinationFolder;
    bool modifyFileName = false;  // compose names; else the source's title is kept
    int32_t preFileNameType = kConvertFileNameOriginal;
    XpStringT preFileName;
    int32_t postFileNameType = kConvertFileNameNothing;
    XpStringT postFileName;
    int32_t startNumber = 1;
    bool estimateOnly = false;  // only the total size of the result is computed
    int64_t totalSize = 0;      // bytes of the result, written by the job
    int32_t errorCode = 0;      // the result of the failed write that stopped the job
    // The sources of a real job that could not be decoded, so nothing was written for them.
    // Filled by the job; never stored.
    std::vector<XpStringT> skippedSources;
};

// The five presets in index order.
std::array<ConvertParameters, kConvertPresetCount> FfConvertParametersPresets();

// Reads the thirteen stored values of `prefix` from "Settings", each only when it exists, into
// the record, bringing each into the dialogs' range. 0x8000 when the section cannot be opened
// (the record is unchanged), else 0.
[[nodiscard]] XpResult FfConvertParametersLoad(ConvertParameters& record, const XpStringT& prefix);
// Writes the thirteen values (bools as DWORD 0 or 1); 0x8000 when the section cannot be opened.
// A failed single write is not reported.
[[nodiscard]] XpResult FfConvertParametersSave(const ConvertParameters& record,
                                               const XpStringT& prefix);
// Whether the record has the settings of the preset (the preset is the first operand).
bool FfConvertParametersMatch(const ConvertParameters& preset, const ConvertParameters& record);
// The output file name (no folder) of the content at `index` (from 0) of the batch.
XpStringT FfConvertParametersMakeFileName(const ConvertParameters& record,
                                          const XpStringT& sourcePath, int32_t index);
