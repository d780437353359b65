// The test programs' temporary folder: a new private folder under $TMPDIR (made with mkdtemp),
// removed with everything in it when the object goes. A program whose folder cannot be made ends
// at once with a message (it is also used by the fuzz targets' seed builders, outside GoogleTest).
// Used on the test's thread.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/XpStringT.h"

class OrvTempFolder {
  public:
    // `prefix` starts the folder's name, so that a folder left by a killed test tells whose. The
    // folder is made in `parent`, by default TMPDIR (the test tree's) or /tmp; a folder that
    // must hold a socket takes "/tmp", since a socket's path is limited to 107 bytes wherever
    // the tree stands.
    explicit OrvTempFolder(const std::string& prefix = "orv", const char* parent = nullptr) {
        const char* base = parent != nullptr ? parent : getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                              prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        } else {
            std::fprintf(stderr, "cannot make the temporary folder %s\n", pattern.c_str());
            std::abort();
        }
    }
    ~OrvTempFolder() {
        if (!path_.empty()) {
            // A test may have taken the folder's own permissions away.
            std::error_code ignored;
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(path_, ignored);
        }
    }
    OrvTempFolder(const OrvTempFolder&) = delete;
    OrvTempFolder& operator=(const OrvTempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    XpStringT Wide() const { return XpFromUtf8(path_); }
    XpStringT Wide(const std::string& name) const { return XpFromUtf8(Path(name)); }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const { return ReadPath(Path(name)); }
    static std::string ReadPath(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::string path_;
};
