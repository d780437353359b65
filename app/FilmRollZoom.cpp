/*
 * Converts between slider position, zoom, frame interval and stored number, with the two slider
 * halves scaled separately so that 500 falls on 2.0.
 */
#include "app/FilmRollZoom.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kPixelsBetweenFrames = 112;
constexpr int32_t kIntervals[] = {5, 10, 30, 60, 300};
constexpr double kPositionStep = 0.002;  // one slider position of either half, as a fraction

}  // namespace

double FilmRollZoomForPosition(int p) {
    if (p == kFilmRollSliderMiddle) {
        return kFilmRollZoomMiddle;
    }
    // Position 750 gives 2.0 + 28.0 * 250 * 0.002 = 16.0; in the lower half 250 gives 0.5 + 1.5 *
    // 250 * 0.002 = 1.25.
    if (p > kFilmRollSliderMiddle) {
        return kFilmRollZoomMiddle + (kFilmRollZoomMax - kFilmRollZoomMiddle) *
                                         (p - kFilmRollSliderMiddle) * kPositionStep;
    }
    return kFilmRollZoomMin + (kFilmRollZoomMiddle - kFilmRollZoomMin) * p * kPositionStep;
}

int FilmRollPositionForZoom(double z) {
    if (z < kFilmRollZoomMiddle) {
        return static_cast<int>((z - kFilmRollZoomMin) * kFilmRollSliderMiddle /
                                (kFilmRollZoomMiddle - kFilmRollZoomMin));
    }
    return static_cast<int>(kFilmRollSliderMiddle + (z - kFilmRollZoomMiddle) /
                                                        (kFilmRollZoomMax - kFilmRollZoomMiddle) *
                                                        kFilmRollSliderMiddle);
}

int32_t FilmRollIntervalForZoom(double z) {
    for (const int32_t interval : kIntervals) {
        // Zoom 30.0 stops at 5 seconds (150 pixels), while 0.5 needs 300 (150 again). The fallback
        // below serves zooms under about 0.37, which lie outside the scale.
        if (static_cast<int>(z * interval) >= kPixelsBetweenFrames) {
            return interval;
        }
    }
    return kIntervals[std::size(kIntervals) - 1];
}

double FilmRollZoomOfStoredRatio(uint32_t ratio) {
    // A ratio of 0 becomes 0.5, so a damaged value still yields a usable zoom.
    return std::clamp(ratio * 0.001, kFilmRollZoomMin, kFilmRollZoomMax);
}

uint32_t FilmRollStoredRatioOfZoom(double z) {
    return static_cast<uint32_t>(z * 1000.0);
}
