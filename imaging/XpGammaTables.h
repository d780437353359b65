// The four 65536-entry gamma tables through which the Adobe RGB and sRGB conversions
// turn 16-bit values into linear light and back (each 8-bit level v is looked up at
// v * 257). Built once, on first use or by XpBuildGammaTables, and only read after
// that: safe from any thread.
#pragma once

#include <cstdint>

enum XpGammaTableIndex : int {
    kXpGammaAdobeToLinear = 0,  // x^2.19921875 (563/256)
    kXpGammaLinearToAdobe = 1,  // x^(256/563)
    kXpGammaSrgbToLinear = 2,   // the sRGB decoding curve
    kXpGammaLinearToSrgb = 3,   // the sRGB encoding curve
};

// Builds the tables (once; later calls do nothing).
void XpBuildGammaTables();
// Table 0..3 of 65536 entries.
const uint16_t* XpGammaTable(int index);
