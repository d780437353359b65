// The entry points of "MPffmpeg.so".
#include "plugins/mpffmpeg/MpFfmpegExports.h"

#include "imaging/XpFileType.h"
#include "plugins/mpffmpeg/MpFfmpegPlayer.h"
#include "plugins/mpffmpeg/MpFfmpegPropertyReader.h"

namespace {

// Every movie kind of the file-type codes except the GIF animation, which the system reads
// itself.
bool IsMovieType(int32_t fileType) {
    // Both type queries share this list, so a kind added here is offered for playing and for
    // analysis alike; a code not listed gives false.
    switch (fileType) {
        case kXpFileTypeMpeg:
        case kXpFileTypeMpeg1Ps:
        case kXpFileTypeMpeg2:
        case kXpFileTypeMpeg2Ps:
        case kXpFileTypeMpeg2TsTshv:
        case kXpFileTypeMpeg2TsHdmv:
        case kXpFileTypeMp4:
        case kXpFileTypeMp4Mpeg4:
        case kXpFileTypeMp4Avc:
        case kXpFileTypeAvi:
        case kXpFileTypeAviListed:
        case kXpFileTypeAviDv:
        case kXpFileTypeAviMjpeg:
        case kXpFileTypeWmv:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" {

MPFFMPEG_EXPORT bool IsSupportedType(int32_t fileType) {
    return IsMovieType(fileType);
}

MPFFMPEG_EXPORT int32_t GetMeritValue() {
    return kMpFfmpegMerit;
}

MPFFMPEG_EXPORT bool IsAnalyzableType(int32_t fileType) {
    return IsMovieType(fileType);
}

// The caller owns the new object. With nothrow, a failed allocation gives null instead of throwing
// std::bad_alloc through the C interface.
MPFFMPEG_EXPORT MoviePropertyReader* CreatePropertyReaderInstance() {
    return new (std::nothrow) MpFfmpegPropertyReader();
}

// Each call makes a separate player with no movie and no thread until its Open succeeds. The
// caller gives it back through Release, which deletes it.
MPFFMPEG_EXPORT MoviePlayer* CreatePlayerInstance() {
    return new (std::nothrow) MpFfmpegPlayer();
}

MPFFMPEG_EXPORT MovieReaderWrapper* CreateVMLibWrapperInstance() {
    return nullptr;
}

}  // extern "C"
