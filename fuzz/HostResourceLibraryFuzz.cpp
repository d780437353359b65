// The window resources: the input is one of the resource library's files (strings, menus,
// accelerators, tool bars or images, as its first byte chooses; the rest is the file), read
// into a folder of its own, then every resource of what loaded looked up.
#include "fuzz/support/OrvFuzzResources.h"

namespace {
const char* const kFiles[] = {"strings.xml", "menus.xml", "accelerators.xml", "toolbars.xml",
                              "images.xml"};
}  // namespace

int OrvFuzzOne(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    OrvFuzzOpenResources(kFiles[data[0] % 5], data + 1, size - 1);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The program's own resource files, each behind the byte that chooses it.
    for (int i = 0; i < 5; ++i) {
        seeds.Add(kFiles[i], std::string(1, static_cast<char>(i)) +
                                 OrvFuzzSeeds::ReadFile(
                                     std::string(ORV_SOURCE_DIR "/resources/ui/") + kFiles[i]));
    }
}
