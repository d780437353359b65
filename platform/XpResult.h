// Result codes of the platform and imaging layers: 0 is success, a failure is
// a 16-bit value whose upper byte names its category. Plain constants, safe
// from any thread.
#pragma once

#include <cstdint>

using XpResult = int32_t;

constexpr XpResult kXpOk = 0;

// Categories (upper byte of a failure code).
constexpr int32_t kXpCategoryGeneral = 0x80;
constexpr int32_t kXpCategoryFile = 0x81;
constexpr int32_t kXpCategoryThread = 0x82;
constexpr int32_t kXpCategoryMemory = 0x84;
constexpr int32_t kXpCategoryIni = 0x85;
constexpr int32_t kXpCategoryImageIo = 0x86;
constexpr int32_t kXpCategoryIcc = 0x88;
constexpr int32_t kXpCategoryMovieProperty = 0x89;

// General.
constexpr XpResult kXpErrGeneral = 0x8000;

// Files, directories, volumes and devices.
constexpr XpResult kXpErrFile = 0x8100;
// Also: a directory where a file is needed, a path too long.
constexpr XpResult kXpErrFileNotOpen = 0x8101;
constexpr XpResult kXpErrFileInvalidArg = 0x8102;  // bad open flags, null or small buffer
constexpr XpResult kXpErrFileEof = 0x8103;
constexpr XpResult kXpErrFileLineTooLong = 0x8104;
constexpr XpResult kXpErrFileNotFound = 0x8105;  // also: drive not present
constexpr XpResult kXpErrPathNotFound = 0x8106;
constexpr XpResult kXpErrFileAlreadyOpen = 0x8107;
constexpr XpResult kXpErrAccessDenied = 0x8108;
constexpr XpResult kXpErrDiskFull = 0x8109;
constexpr XpResult kXpErrAlreadyExists = 0x810A;
constexpr XpResult kXpErrTooManyOpenFiles = 0x810B;
constexpr XpResult kXpErrOpenFailed = 0x810D;
constexpr XpResult kXpErrCloseFailed = 0x810E;
constexpr XpResult kXpErrDeleteFailed = 0x810F;
constexpr XpResult kXpErrInvalidRecord = 0x8110;
constexpr XpResult kXpErrCreateFailed = 0x8111;
constexpr XpResult kXpErrDirCreateFailed = 0x8112;
constexpr XpResult kXpErrCopyFailed = 0x8113;
constexpr XpResult kXpErrMoveFailed = 0x8114;
constexpr XpResult kXpErrCancelled = 0x8115;
constexpr XpResult kXpErrNotSupported = 0x8116;
constexpr XpResult kXpErrDirNotEmpty = 0x8117;
constexpr XpResult kXpErrFileInvalid = 0x8119;
constexpr XpResult kXpErrDeviceNotReady = 0x811A;

// Threads and locks.
constexpr XpResult kXpErrThread = 0x8200;
constexpr XpResult kXpErrTimeout = 0x8201;
constexpr XpResult kXpErrNotOwner = 0x8202;
constexpr XpResult kXpErrTryLockUnsupported = 0x8203;
constexpr XpResult kXpErrAbandoned = 0x8204;
constexpr XpResult kXpErrJoinSelf = 0x8205;
constexpr XpResult kXpErrInvalidHandle = 0x8206;
constexpr XpResult kXpErrPriority = 0x8207;

// Memory and buffers.
constexpr XpResult kXpErrOutOfMemory = 0x8401;
constexpr XpResult kXpErrMissingBuffer = 0x8402;
constexpr XpResult kXpErrFrameNotAdded = 0x8411;

// Value documents.
constexpr XpResult kXpErrIniDocument = 0x8500;
constexpr XpResult kXpErrIniWrongKind = 0x8501;
constexpr XpResult kXpErrIniNoElement = 0x8502;
constexpr XpResult kXpErrIniParse = 0x8503;
constexpr XpResult kXpErrIniNotPlist = 0x8504;
constexpr XpResult kXpErrIniComInit = 0x8505;
constexpr XpResult kXpErrIniNoDocument = 0x8506;
constexpr XpResult kXpErrIniUnknownKind = 0x8507;
constexpr XpResult kXpErrIniDuplicate = 0x8508;
constexpr XpResult kXpErrIniRange = 0x8509;

// Image and movie input and output.
constexpr XpResult kXpErrImageEncode = 0x8600;
constexpr XpResult kXpErrMarkerNotFound = 0x8601;
constexpr XpResult kXpErrImageDecode = 0x8602;
constexpr XpResult kXpErrUnsupportedLayout = 0x8603;
constexpr XpResult kXpErrRequestNotMet = 0x8604;
constexpr XpResult kXpErrNotPossible = 0x8605;
constexpr XpResult kXpErrNoSoftwareName = 0x8606;
constexpr XpResult kXpErrImageCancelled = 0x8607;
constexpr XpResult kXpErrMovieHelper = 0x860A;

// Colour profiles and movie properties.
constexpr XpResult kXpErrIccTagType = 0x8801;
constexpr XpResult kXpErrNoOutput = 0x8901;
constexpr XpResult kXpErrNoSuchProperty = 0x8902;
constexpr XpResult kXpErrPropertyType = 0x8903;

// The category of a code (bits 8 to 15), 0 for success.
constexpr int32_t XpResultCategory(XpResult code) {
    return (code >> 8) & 0xFF;
}
constexpr bool XpSucceeded(XpResult code) {
    return code == kXpOk;
}
constexpr bool XpFailed(XpResult code) {
    return code != kXpOk;
}
