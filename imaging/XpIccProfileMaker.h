// The project's own copies of the two installed colour profiles, made with LittleCMS:
// ICC version 2.1 RGB display profiles whose "desc" tags carry the descriptions the
// readers and the information panel compare with. Safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

enum class XpIccStockProfile {
    kSrgb,      // "sRGB IEC61966-2.1", installed as Kivo_sRGB.icc
    kAdobeRgb,  // "Adobe RGB 1998 (Kivo Corporation)", installed as Kivo_AdobeRGB_1998.icc
};

// The profile's bytes; empty when LittleCMS fails.
std::vector<uint8_t> XpIccMakeStockProfile(XpIccStockProfile kind);
// The installed file name of the profile.
const char* XpIccStockProfileFileName(XpIccStockProfile kind);
