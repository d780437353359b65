// The 32-bit file-type codes of every file the system shows. Bits 28-31 give the family (1 still
// picture, 2 movie, 8 not content), bits 8-15 the group (1 JPEG, 2 TIFF, 3 GIF, 4 camera raw);
// codes ending in 00 are the coarse kinds that an extension alone gives. Kept in the platform
// layer so that every layer names the same codes; the readers that give them are in imaging
// (imaging/XpFileType.h). Constants only; safe from any thread.
#pragma once

#include <cstdint>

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

// The family bits and the group of a code.
constexpr XpFileType kXpFileTypeFamilyStill = 0x10000000;
constexpr XpFileType kXpFileTypeFamilyMovie = 0x20000000;
constexpr XpFileType kXpFileTypeFamilyAnyContent = kXpFileTypeFamilyStill | kXpFileTypeFamilyMovie;
constexpr uint32_t XpFileTypeGroup(XpFileType type) {
    return (type >> 8) & 0xFF;
}
constexpr uint32_t kXpFileTypeGroupJpeg = 0x01;
constexpr uint32_t kXpFileTypeGroupTiff = 0x02;
constexpr uint32_t kXpFileTypeGroupGif = 0x03;
constexpr uint32_t kXpFileTypeGroupRaw = 0x04;
