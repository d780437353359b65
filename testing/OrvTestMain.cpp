// The main function of every test program. Before any test runs it moves every
// outside location the code may touch (home, XDG folders, temporary folder,
// settings store, program folder) into the build tree, so tests never touch
// the real home folder, and installs the settings store that the program's composition installs.
// Runs on the main thread before GoogleTest starts.
#include <gtest/gtest.h>
#include "testing/OrvTestSanitizer.h"

#include <sys/stat.h>
#include <cstdlib>
#include <string>

#include "host/registry/HostRegistryXpStore.h"

namespace {

void SetTestLocation(const char* name, const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    ::setenv(name, path.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    OrvStartTheSanitizersThread();
    const std::string root = ORV_TEST_ENV_ROOT;
    ::mkdir(root.c_str(), 0700);
    // Fixtures that ctest starts beside the programs (the private print server) live there too.
    ::setenv("ORV_TEST_ENV_ROOT", root.c_str(), 1);
    SetTestLocation("HOME", root + "/home");
    SetTestLocation("XDG_CONFIG_HOME", root + "/config");
    SetTestLocation("XDG_DATA_HOME", root + "/data");
    SetTestLocation("XDG_CACHE_HOME", root + "/cache");
    SetTestLocation("XDG_RUNTIME_DIR", root + "/runtime");
    SetTestLocation("TMPDIR", root + "/tmp");
    SetTestLocation("ORV_REGISTRY_DIR", root + "/registry");
    ::setenv("ORV_PROGRAM_DIR", ORV_TEST_PROGRAM_DIR, 1);
    ::setenv("ORV_SOURCE_DIR", ORV_TEST_SOURCE_DIR, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    HostRegistryXpStore::Install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
