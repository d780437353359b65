/*
 * Both public functions hand over to FitSize, which compares the two aspects by cross products,
 * sets one side to the box's and derives the other from the picture's aspect.
 */
#include "platform/XpRectTemplate.h"

#include <limits>

namespace {

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

enum class FitMode { kInside, kCovering };

void FitSize(FitMode mode, int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight,
             int32_t& outWidth, int32_t& outHeight) {
    outWidth = 0;
    outHeight = 0;
    if (height == 0 || boxHeight == 0) {
        return;
    }
    const int64_t w = width;
    const int64_t h = height;
    const int64_t boxW = boxWidth;
    const int64_t boxH = boxHeight;
    // True: the picture is narrower than the box, so the box height limits an
    // inside fit and the box width limits a covering one.
    const bool narrower = w * boxH < h * boxW;
    // For 4000 x 3000 and a box of 800 x 800, w * boxH is 3200000 and h * boxW is 2400000, so the
    // picture is not narrower. Inside takes the full width and gives 800 x 600; covering takes the
    // full height and gives 1066 x 800, with 1066.67 truncated.
    const bool fullHeight = (mode == FitMode::kInside) == narrower;
    if (fullHeight) {
        outWidth = ClampToInt32(w * boxH / h);
        outHeight = boxHeight;
    } else if (width != 0) {
        outWidth = boxWidth;
        outHeight = ClampToInt32(h * boxW / w);
    }
}

}  // namespace

void XpFitSizeInside(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight,
                     int32_t& outWidth, int32_t& outHeight) {
    FitSize(FitMode::kInside, width, height, boxWidth, boxHeight, outWidth, outHeight);
}

void XpFitSizeOutside(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight,
                      int32_t& outWidth, int32_t& outHeight) {
    FitSize(FitMode::kCovering, width, height, boxWidth, boxHeight, outWidth, outHeight);
}
