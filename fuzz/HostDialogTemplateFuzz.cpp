// The dialog templates: the input is one dialog file of the resource library (dialogs/*.xml),
// read into a folder of its own, then each dialog that loaded looked up with its controls.
#include <filesystem>

#include "fuzz/support/OrvFuzzResources.h"

int OrvFuzzOne(const uint8_t* data, size_t size) {
    OrvFuzzOpenResources("dialogs/1.xml", data, size);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The program's own dialog templates.
    for (const auto& entry :
         std::filesystem::directory_iterator(ORV_SOURCE_DIR "/resources/ui/dialogs")) {
        seeds.Add(entry.path().filename().string(), OrvFuzzSeeds::ReadFile(entry.path().string()));
    }
}
