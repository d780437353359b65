// The four plug-in libraries as the viewer uses them: loaded with dlopen from the program folder,
// CreateInstance bound by name, the object keyed by its id, driven by a parameter text and
// deleted through its own destructor; and nothing but CreateInstance leaves a library.

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "plugins/filters/FxBase.h"
#include "plugins/filters/tests/FxTestPictures.h"

namespace {

struct Library {
    const char* name;
    uint32_t id;
    const char* edit;  // an edit text the viewer sends to this filter
};

const Library kLibraries[] = {
    {"FxRedEye", 0x45444552, "REDE NUM1 PT0.5:0.5;"},
    {"FxToneCurve", 0x454E4F54,
     "TONE RCOUNT2 PT0:1 PT1:0 GCOUNT2 PT0:0 PT1:1 BCOUNT2 PT0:0 PT1:1;"},
    {"FxHls", 0x20534C48, "HLS  HVAL0 SVAL-100 LVAL0;"},
    {"FxAutoCorrect", 0x4F545541, "AUTO;"},
};

std::string LibraryPath(const char* name) {
    const char* dir = std::getenv("ORV_PROGRAM_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + name + ".so";
}

TEST(FxPluginLibrary, EachLibraryMakesItsFilterAndTheHostDrivesIt) {
    for (const Library& library : kLibraries) {
        SCOPED_TRACE(library.name);
        // Loaded once per process and never unloaded, as the viewer does.
        void* handle = dlopen(LibraryPath(library.name).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto create =
            reinterpret_cast<FxCreateInstanceFunction>(dlsym(handle, kFxCreateInstanceName));
        ASSERT_NE(create, nullptr);

        FxBase* filter = create();
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->GetId(), library.id);
        // The viewer picks the filter whose text begins with the edit's four characters.
        const char* text = filter->GetParameterText();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::strncmp(text, library.edit, 4), 0) << text;
        filter->ParseParameterText(library.edit);

        Picture src(16, 9);
        src.Fill({220, 20, 30});
        Picture dst = src;
        EXPECT_TRUE(filter->Apply(16, 9, src.Data(), dst.Data(), kFxApplyFlags));
        EXPECT_FALSE(dst == src);
        delete filter;
        // A second object, deleted at once.
        delete create();
    }
}

TEST(FxPluginLibrary, OnlyCreateInstanceIsExported) {
    for (const Library& library : kLibraries) {
        SCOPED_TRACE(library.name);
        const std::string out =
            RunCommand("nm -D --defined-only '" + LibraryPath(library.name) + "' 2>&1");
        std::set<std::string> names;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string address, kind, name;
            if (fields >> address >> kind >> name) {
                names.insert(name);
            }
        }
        EXPECT_EQ(names, std::set<std::string>{"CreateInstance"}) << out;
    }
}

}  // namespace
