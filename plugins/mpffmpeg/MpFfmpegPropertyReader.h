// The FFmpeg movie plug-in's property reader: opens one movie with libavformat, reports its
// properties and decodes single frames with libavcodec and libswscale into 24-bit BGR rows.
// One object is used by one thread at a time; FFmpeg's decoder threads are joined when the
// movie is closed.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpMoviePluginInterface.h"

class MpFfmpegPropertyReader final : public MoviePropertyReader {
  public:
    MpFfmpegPropertyReader();
    MpFfmpegPropertyReader(const MpFfmpegPropertyReader&) = delete;
    MpFfmpegPropertyReader& operator=(const MpFfmpegPropertyReader&) = delete;

    void Release() override;
    int32_t GetInterfaceVersion() override;
    int32_t Open(const char16_t* path) override;
    [[nodiscard]] bool SelectFrameMode(int32_t mode, int32_t fast) override;
    bool DecodeFrame(int64_t position, int32_t byteCount, uint8_t* buffer) override;
    [[nodiscard]] bool GetAspectRatio(uint32_t* x, uint32_t* y) override;
    bool GetDisplaySize(int32_t* width, int32_t* height) override;
    [[nodiscard]] bool GetFrameSize(int32_t* width, int32_t* height) override;
    int32_t GetStreamCount() override;
    int32_t GetProperty(int32_t stream, int32_t id, int32_t type, void* value) override;
    void Close() override;

    struct Movie;

  private:
    ~MpFfmpegPropertyReader();

    std::unique_ptr<Movie> movie_;
    bool fast_ = false;
};
