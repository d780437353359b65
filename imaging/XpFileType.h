// The 32-bit file-type codes of every file the system shows, and the cheap classification by
// extension. Bits 28-31 give the family (1 still picture, 2 movie, 8 not content); codes ending
// in 00 are the coarse kinds that an extension alone gives. Constants and pure functions (the
// classification asks the file system only whether the path is a folder); safe from any thread.
#pragma once

#include <cstdint>

#include "platform/XpStringT.h"

using XpFileType = uint32_t;

// Files that are not content.
constexpr XpFileType kXpFileTypeFolder = 0x80000001;
constexpr XpFileType kXpFileTypeCamcorderMetadata = 0x80000002;   // ".modd"
constexpr XpFileType kXpFileTypeMovieThumbnailSide = 0x80000003;  // ".moff"
constexpr XpFileType kXpFileTypeVmlt = 0x80003101;
constexpr XpFileType kXpFileTypeVmlf = 0x80003102;
constexpr XpFileType kXpFileTypeUnknown = 0x01000000;

// Still pictures.
constexpr XpFileType kXpFileTypeJpeg = 0x10000100;
constexpr XpFileType kXpFileTypeJpegPicture = 0x10000101;
constexpr XpFileType kXpFileTypeJpegBurst = 0x10000102;
constexpr XpFileType kXpFileTypeJpegTwinRec = 0x10000103;
constexpr XpFileType kXpFileTypeJpegVoice = 0x10000104;
constexpr XpFileType kXpFileTypeThm = 0x10000105;
constexpr XpFileType kXpFileTypeTiff = 0x10000201;
constexpr XpFileType kXpFileTypeGifPicture = 0x10000301;
constexpr XpFileType kXpFileTypeKxr = 0x10010401;
constexpr XpFileType kXpFileTypeKx2 = 0x10010402;
constexpr XpFileType kXpFileTypeKxa = 0x10030400;
constexpr XpFileType kXpFileTypeKxaFirstModel = 0x10030401;
constexpr XpFileType kXpFileTypeKxaOtherModels = 0x10030402;
constexpr XpFileType kXpFileTypeMrw = 0x10020401;

// Movies.
constexpr XpFileType kXpFileTypeGifAnimation = 0x20000301;
constexpr XpFileType kXpFileTypeMpeg = 0x20001100;
constexpr XpFileType kXpFileTypeMpeg1Ps = 0x20011101;
constexpr XpFileType kXpFileTypeMpeg2 = 0x20021100;
constexpr XpFileType kXpFileTypeMpeg2Ps = 0x20021101;
constexpr XpFileType kXpFileTypeMpeg2TsTshv = 0x20021102;
constexpr XpFileType kXpFileTypeQmv = 0x20021103;
constexpr XpFileType kXpFileTypeMpeg2TsHdmv = 0x20021104;
constexpr XpFileType kXpFileTypeMp4 = 0x20031100;
constexpr XpFileType kXpFileTypeMp4Mpeg4 = 0x20031101;
constexpr XpFileType kXpFileTypeMp4Avc = 0x20031102;
constexpr XpFileType kXpFileTypeAvi = 0x20001200;
constexpr XpFileType kXpFileTypeAviListed = 0x20001201;
constexpr XpFileType kXpFileTypeAviDv = 0x20001202;
constexpr XpFileType kXpFileTypeAviMjpeg = 0x20001203;
constexpr XpFileType kXpFileTypeWmv = 0x20001301;

// The format checks are free functions; the class exists only as a base.
class XpFormatChecker {
  public:
    virtual ~XpFormatChecker();
};

// True when the extension is ".jpg", ".jpeg", ".jpe" or ".thm", in any case.
bool XpFormatCheckerIsJpegExtension(const XpStringT& path);
// The coarse kind by extension, in any case; an existing folder is kXpFileTypeFolder whatever
// its name, and every other extension kXpFileTypeUnknown.
XpFileType XpFormatCheckerGetTypeByExtension(const XpStringT& path);
