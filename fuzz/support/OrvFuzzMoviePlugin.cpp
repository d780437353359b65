// The movie plug-in of the helper's fuzz target: it opens every path, and the path's first code
// units decide what its reader answers (open result, frame size, aspect, display size, which
// operations succeed, stream count), so that the fuzzer reaches every branch of the helper's
// frame and properties replies. Frames are at most 64 x 64, display sizes at most 1024.
#include <cstring>

#include "imaging/XpMoviePluginInterface.h"

#define FUZZ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class FuzzReader final : public MoviePropertyReader {
  public:
    void Release() override { delete this; }
    int32_t GetInterfaceVersion() override { return kXpMoviePluginInterfaceVersion; }
    int32_t Open(const char16_t* path) override {
        for (int i = 0; i < kFields; ++i) {
            field_[i] = path[0] == 0 ? 0 : *path++;
        }
        static const int32_t results[] = {kXpMovieOpenOk, kXpMovieOpenFailed,
                                          kXpMovieOpenUnsupported, kXpMovieOpenNotHandled};
        return results[field_[0] & 3];
    }
    bool SelectFrameMode(int32_t, int32_t) override { return (field_[7] & 1) != 0; }
    bool DecodeFrame(int64_t, int32_t byteCount, uint8_t* buffer) override {
        const int32_t width = field_[1] % 65, height = field_[2] % 65;
        const int32_t needed = ((width * 3 + 3) & ~3) * height;
        if ((field_[7] & 2) == 0 || byteCount < needed) {
            return false;
        }
        std::memset(buffer, field_[8] & 0xFF, static_cast<size_t>(needed));
        return true;
    }
    bool GetAspectRatio(uint32_t* x, uint32_t* y) override {
        *x = field_[3];
        *y = field_[4];
        return (field_[7] & 4) != 0;
    }
    bool GetDisplaySize(int32_t* width, int32_t* height) override {
        *width = static_cast<int16_t>(field_[5]) % 1025;
        *height = static_cast<int16_t>(field_[6]) % 1025;
        return (field_[7] & 8) != 0;
    }
    bool GetFrameSize(int32_t* width, int32_t* height) override {
        *width = field_[1] % 65;
        *height = field_[2] % 65;
        return (field_[7] & 16) != 0;
    }
    int32_t GetStreamCount() override { return field_[8] % 3; }
    int32_t GetProperty(int32_t stream, int32_t id, int32_t type, void* value) override {
        const uint64_t v = static_cast<uint64_t>(field_[9]) << 32 | static_cast<uint32_t>(id);
        std::memcpy(value, &v, type == kXpMoviePropertyUInt64 ? 8 : 4);
        return (field_[9] >> (stream + 1) & 1) != 0 ? 1 : 0;
    }
    void Close() override {}

  private:
    static constexpr int kFields = 10;
    uint16_t field_[kFields] = {};
};

}  // namespace

FUZZ_EXPORT bool IsSupportedType(int32_t) {
    return true;
}
FUZZ_EXPORT bool IsAnalyzableType(int32_t) {
    return true;
}
FUZZ_EXPORT int32_t GetMeritValue() {
    return 1;
}
FUZZ_EXPORT MoviePropertyReader* CreatePropertyReaderInstance() {
    return new FuzzReader();
}
