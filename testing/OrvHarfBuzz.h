// HarfBuzz's shaping of a text as the reference for the project's text measurement: the sum of
// the advances that hb-shape gives (kerning off) in DejaVu Sans at a pixel size, and the number
// of glyphs (the tolerance of one pixel a glyph that rounding leaves). Test thread only.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>

#include "testing/OrvShell.h"

inline constexpr const char* kOrvDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// (sum of the advances, glyphs) of an ASCII or UTF-8 text.
inline std::pair<int, int> OrvHarfBuzzAdvance(const std::string& text, int pixels) {
    const std::string out = OrvRunForOutput("hb-shape --font-size=" + std::to_string(pixels) +
                                            " --features=-kern --no-glyph-names --no-clusters " +
                                            kOrvDejaVuSans + " " + OrvShellQuote(text));
    int sum = 0;
    int glyphs = 0;
    for (size_t plus = out.find('+'); plus != std::string::npos; plus = out.find('+', plus + 1)) {
        sum += std::atoi(out.c_str() + plus + 1);
        ++glyphs;
    }
    return {sum, glyphs};
}
