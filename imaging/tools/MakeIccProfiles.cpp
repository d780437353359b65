// Build step: writes the two installed colour profiles into the folder given as the
// only argument. Exit status 0 when both were written.
#include <cstdio>
#include <string>

#include "imaging/XpIccProfileMaker.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    for (XpIccStockProfile kind : {XpIccStockProfile::kSrgb, XpIccStockProfile::kAdobeRgb}) {
        const std::vector<uint8_t> bytes = XpIccMakeStockProfile(kind);
        const std::string path = std::string(argv[1]) + "/" + XpIccStockProfileFileName(kind);
        std::FILE* file = bytes.empty() ? nullptr : std::fopen(path.c_str(), "wb");
        const bool written =
            file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file != nullptr && std::fclose(file) != 0) {
            return 1;
        }
        if (!written) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
