// The main function of every test program. Before any test runs it moves every
// outside location the code may touch (home, XDG folders, temporary folder,
// settings store, program folder) into the build tree, so tests never touch
// the real home folder, and installs the settings store that the program's composition installs.
// Runs on the main thread before GoogleTest starts. Under ThreadSanitizer it first lets the
// sanitizer start its own thread (see below).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <string>

#include "host/registry/HostRegistryXpStore.h"

#if defined(__SANITIZE_THREAD__)
#include <dirent.h>

#include <chrono>
#include <thread>
#endif

namespace {

void SetTestLocation(const char* name, const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    ::setenv(name, path.c_str(), 1);
}

#if defined(__SANITIZE_THREAD__)
int TaskCount() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            count += entry->d_name[0] != '.';
        }
        ::closedir(tasks);
    }
    return count;
}

// ThreadSanitizer starts a thread of its own when the process starts its first one. Starting one
// here makes that thread part of the process before any test counts the process's threads.
void StartTheSanitizersThread() {
    const int before = TaskCount();
    std::thread([] {}).join();
    // A joined thread leaves the kernel's task list a moment after the join returns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TaskCount() > before + 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const std::string root = ORV_TEST_ENV_ROOT;
    ::mkdir(root.c_str(), 0700);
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
#if defined(__SANITIZE_THREAD__)
    StartTheSanitizersThread();
#endif
    HostRegistryXpStore::Install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
