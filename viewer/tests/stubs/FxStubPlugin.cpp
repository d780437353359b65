// A stand-in filter plug-in of the viewer's tests, built several times with other names and
// ids. Loading it leaves a marker file "<name>.loaded" in $ORV_STUB_MARKERS, so a test sees
// which libraries the host opened; deleting its object leaves "<name>.deleted". Its Apply
// inverts every byte of the picture and appends the text it parsed to "<name>.applied" (to
// "<name>.entered" as it begins); a text with "WAIT" holds the apply until the file "release"
// appears there, one with "FAIL" fails.
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/filters/FxBase.h"

namespace {

std::string MarkerPath(const char* suffix) {
    const char* folder = std::getenv("ORV_STUB_MARKERS");
    if (folder == nullptr) {
        return "";
    }
    return std::string(folder) + "/" + FX_STUB_NAME + suffix;
}

void AppendMarker(const char* suffix, const std::string& line) {
    const std::string path = MarkerPath(suffix);
    if (path.empty()) {
        return;
    }
    if (FILE* file = std::fopen(path.c_str(), "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

__attribute__((constructor)) void MarkLoaded() {
    AppendMarker(".loaded", "loaded\n");
}

class FxStub : public FxBase {
  public:
    ~FxStub() override { AppendMarker(".deleted", "deleted\n"); }

    uint32_t GetId() const override { return FX_STUB_ID; }

    const char* GetParameterText() override {
        const std::string text = last_.empty() ? std::string(Id(), 4) + ";" : last_;
        return KeepParameterText(text.c_str(), text.size());
    }

    const char* ParseParameterText(const char* text) override {
        if (text != nullptr && std::strncmp(text, Id(), 4) == 0) {
            last_ = text;
        }
        return nullptr;
    }

    bool Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
               int32_t flags) override {
        AppendMarker(".entered", last_ + "\n");
        if (last_.find("WAIT") != std::string::npos) {
            const std::string release =
                MarkerPath("").substr(0, MarkerPath("").rfind('/')) + "/release";
            while (access(release.c_str(), F_OK) != 0) {
                sched_yield();
            }
        }
        AppendMarker(".applied", last_ + "\n");
        if (flags != kFxApplyFlags || last_.find("FAIL") != std::string::npos) {
            return false;
        }
        const int64_t bytes = FxRowStride(width) * height;
        for (int64_t i = 0; i < bytes; ++i) {
            dst[i] = static_cast<uint8_t>(~src[i]);
        }
        return true;
    }

  private:
    static const char* Id() {
        static const uint32_t id = FX_STUB_ID;
        return reinterpret_cast<const char*>(&id);
    }

    std::string last_;
};

}  // namespace

#ifdef FX_STUB_EXPORT
extern "C" FX_PLUGIN_EXPORT FxBase* CreateInstance() {
    return new FxStub();
}
#endif
