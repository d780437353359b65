// The resource folder of the view tests: the one beside the programs when the build has written
// its bitmaps there, else a folder made once per build tree from resources/ui/images.xml and its
// pictures, each converted by ImageMagick to the bottom-up BMP of its declared depth under
// "bitmaps/<name>" (the layout the program reads). Used from the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "browser/view/BbBadgeManager.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpStringT.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

inline std::string BbReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string BbTestResourceFolder() {
    const char* program = std::getenv("ORV_PROGRAM_DIR");
    const std::string installed = std::string(program ? program : "") + "/resources/ui";
    struct stat info {};
    if (program != nullptr && ::stat((installed + "/bitmaps/star.bmp").c_str(), &info) == 0) {
        return installed;
    }
    const char* sourceRoot = std::getenv("ORV_SOURCE_DIR");
    const std::string source = std::string(sourceRoot ? sourceRoot : ".") + "/resources/ui";
    HostResourceLibrary library;
    if (!library.Open(source)) {
        ADD_FAILURE() << library.Error();
        return std::string();
    }
    // The recipe names every byte the bitmaps come from.
    std::string recipe = "view badges from images.xml " +
                         OrvFixtureHash(BbReadWholeFile(source + "/images.xml")) + "\n";
    for (uint32_t i = 0; i < BbBadgeManager::kBadgeCount; ++i) {
        const std::string name = XpStringT(BbBadgeManager::GetBadgeName(i)).ToMultiByte().GetCStr();
        const HostImageResource* image = library.BitmapByName(name);
        if (image == nullptr || image->files.empty()) {
            ADD_FAILURE() << name << " is not in images.xml";
            return std::string();
        }
        recipe += name + " " + std::to_string(image->depth) + " " +
                  OrvFixtureHash(BbReadWholeFile(source + "/" + image->files[0])) + "\n";
    }
    return OrvFixtureFolder(recipe, {"convert"}, [&](const std::string& folder) {
        const std::string bitmaps = folder + "/bitmaps";
        if (::mkdir(bitmaps.c_str(), 0755) != 0) {
            return false;
        }
        for (uint32_t i = 0; i < BbBadgeManager::kBadgeCount; ++i) {
            const std::string name =
                XpStringT(BbBadgeManager::GetBadgeName(i)).ToMultiByte().GetCStr();
            const HostImageResource* image = library.BitmapByName(name);
            const std::string depth = image->depth == 24
                                          ? " -background white -flatten -alpha off BMP3:"
                                          : " -alpha on -define bmp3:alpha=true BMP3:";
            int status = 0;
            OrvRunForOutput("convert " + OrvShellQuote(source + "/" + image->files[0]) + depth +
                                OrvShellQuote(bitmaps + "/" + name),
                            &status);
            if (status != 0) {
                return false;
            }
        }
        return true;
    });
}
