// What the date stamp dialog's tests read of pictures: one pixel of a picture file as ImageMagick
// reads it, and a colour of the drawing layer in the same "#RRGGBB" form. Test thread only.
#pragma once

#include <cstdio>
#include <string>

#include "imaging/XpColor.h"
#include "testing/OrvShell.h"

// "#RRGGBB" of the pixel at (x, y) of the picture, as `convert ... txt:-` prints it.
inline std::string OrvPictureHexPixel(const std::string& picture, int x, int y) {
    const std::string out =
        OrvRunForOutput("convert " + OrvShellQuote(picture) + " -crop 1x1+" + std::to_string(x) +
                        "+" + std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
    const size_t pixel = out.find("0,0:");
    const size_t hash = pixel != std::string::npos ? out.find('#', pixel) : pixel;
    return hash != std::string::npos ? out.substr(hash, 7) : out;
}

// The colour 0x00BBGGRR as "#RRGGBB".
inline std::string OrvColorRefHex(XpColorRef color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF,
                  (color >> 16) & 0xFF);
    return text;
}
