// The film roll's zoom scale: the strip's zoom lies in [0.5, 30.0]; the zoom slider runs from 0
// to 1000 with 500 meaning 2.0, linear on either side of the middle. The interval of the
// interval mode follows the zoom, so that about 112 pixels lie between two frames. Plain
// functions, safe from any thread.
#pragma once

#include <cstdint>

inline constexpr double kFilmRollZoomMin = 0.5;
inline constexpr double kFilmRollZoomMiddle = 2.0;
inline constexpr double kFilmRollZoomMax = 30.0;
inline constexpr int kFilmRollSliderMax = 1000;
inline constexpr int kFilmRollSliderMiddle = 500;

// The zoom of a slider position.
double FilmRollZoomForPosition(int position);
// The slider position of a zoom, truncated.
int FilmRollPositionForZoom(double zoom);
// The first of 5, 10, 30, 60 and 300 seconds whose product with the zoom, truncated, is at least
// 112; 300 when none is.
int32_t FilmRollIntervalForZoom(double zoom);
// The stored "Filmroll_ZoomRatio" (zoom x 1000) as a zoom within the range.
double FilmRollZoomOfStoredRatio(uint32_t ratio);
// The zoom as it is stored: x 1000, truncated.
uint32_t FilmRollStoredRatioOfZoom(double zoom);
