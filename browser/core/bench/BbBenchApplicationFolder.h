// The folders of an application of a benchmark's own: a new temporary folder holding the home,
// XDG and settings-store folders, with the environment pointed at them (ORV_MACHINE_REGISTRY
// unset), and on request a program folder of its own too. Set up on the program's main thread
// before the application and the window layer start; the caller removes the folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

enum class BbBenchProgramFolder {
    kOwn,        // an empty "program" folder in it, ORV_PROGRAM_DIR pointed at it
    kInherited,  // ORV_PROGRAM_DIR as the program was started with (make bench sets it)
};

// Points the environment at the application folders below `root` (made when missing), as
// BbBenchApplicationFolder does; for a child program of the benchmark over the same folders.
inline void BbBenchUseApplicationFolder(const std::string& root,
                                        BbBenchProgramFolder program = BbBenchProgramFolder::kOwn) {
    for (const char* name : {"home", "config", "data", "cache", "runtime", "registry"}) {
        std::filesystem::create_directories(root + "/" + name);
    }
    std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("ORV_REGISTRY_DIR", (root + "/registry").c_str(), 1);
    unsetenv("ORV_MACHINE_REGISTRY");
    if (program == BbBenchProgramFolder::kOwn) {
        std::filesystem::create_directories(root + "/program");
        setenv("ORV_PROGRAM_DIR", (root + "/program").c_str(), 1);
    }
}

// A new temporary folder's path, "" when it could not be made; the environment is left alone.
inline std::string BbBenchTemporaryFolder(const char* prefix) {
    std::string root =
        std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(root.data()) == nullptr) {
        return std::string();
    }
    return root;
}

// The new folder's path, or "" when it could not be made.
inline std::string BbBenchApplicationFolder(
    const char* prefix, BbBenchProgramFolder program = BbBenchProgramFolder::kOwn) {
    std::string root = BbBenchTemporaryFolder(prefix);
    if (!root.empty()) {
        BbBenchUseApplicationFolder(root, program);
    }
    return root;
}
