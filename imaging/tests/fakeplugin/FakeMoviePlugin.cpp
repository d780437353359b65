// A movie plug-in for the manager's tests, configured at build time: FAKE_ID (told by the
// reader's GetStreamCount), FAKE_MERIT, FAKE_OPEN (the open result), FAKE_TYPE (the one type
// it claims, 0 for none) and FAKE_NO_MERIT (leaves out GetMeritValue).
#include "imaging/XpMoviePluginInterface.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class FakeReader final : public MoviePropertyReader {
  public:
    void Release() override { delete this; }
    int32_t GetInterfaceVersion() override { return kXpMoviePluginInterfaceVersion; }
    int32_t Open(const char16_t*) override { return FAKE_OPEN; }
    bool SelectFrameMode(int32_t, int32_t) override { return false; }
    bool DecodeFrame(int64_t, int32_t, uint8_t*) override { return false; }
    bool GetAspectRatio(uint32_t*, uint32_t*) override { return false; }
    bool GetDisplaySize(int32_t*, int32_t*) override { return false; }
    bool GetFrameSize(int32_t*, int32_t*) override { return false; }
    int32_t GetStreamCount() override { return FAKE_ID; }
    int32_t GetProperty(int32_t, int32_t, int32_t, void*) override { return 1; }
    void Close() override {}
};

class FakeWrapper final : public MovieReaderWrapper {
  public:
    void Release() override { delete this; }
    int32_t GetInterfaceVersion() override { return FAKE_ID; }
    int32_t Open(const char16_t*, intptr_t) override { return FAKE_OPEN; }
};

}  // namespace

FAKE_EXPORT bool IsSupportedType(int32_t fileType) {
    return FAKE_TYPE != 0 && fileType == FAKE_TYPE;
}
FAKE_EXPORT bool IsAnalyzableType(int32_t fileType) {
    return FAKE_TYPE != 0 && fileType == FAKE_TYPE;
}
#if !FAKE_NO_MERIT
FAKE_EXPORT int32_t GetMeritValue() {
    return FAKE_MERIT;
}
#endif
FAKE_EXPORT MoviePropertyReader* CreatePropertyReaderInstance() {
    return new FakeReader();
}
FAKE_EXPORT MovieReaderWrapper* CreateVMLibWrapperInstance() {
    return new FakeWrapper();
}
