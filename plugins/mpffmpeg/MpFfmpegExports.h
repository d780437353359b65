// The C entry points of the FFmpeg movie plug-in "MPffmpeg.so", as the movie plug-in manager
// looks them up. Safe from any thread; the objects they create are used by one thread at a time.
#pragma once

#include <cstdint>
#include <new>

#include "imaging/XpMoviePluginInterface.h"

#define MPFFMPEG_EXPORT __attribute__((visibility("default")))

// The plug-in's merit: a plug-in with a higher merit is asked before this one.
constexpr int32_t kMpFfmpegMerit = 100;

extern "C" {
MPFFMPEG_EXPORT bool IsSupportedType(int32_t fileType);
MPFFMPEG_EXPORT int32_t GetMeritValue();
MPFFMPEG_EXPORT bool IsAnalyzableType(int32_t fileType);
MPFFMPEG_EXPORT MoviePropertyReader* CreatePropertyReaderInstance();
MPFFMPEG_EXPORT MoviePlayer* CreatePlayerInstance();
// Analysis readers are not offered: the entry point answers null.
MPFFMPEG_EXPORT MovieReaderWrapper* CreateVMLibWrapperInstance();
}
