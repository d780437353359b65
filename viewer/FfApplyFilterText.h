// Applies an edit text ("REDE NUM1 PT0.500000:0.250000;", "AUTO;", ...) through the filter
// plug-in whose id the text's first four characters name. Called on the viewer's command thread
// and, for the colour tool's quick preview, on the UI thread; the filter object is held by its
// use lock over the parse and the apply.
#pragma once

#include "imaging/XpPixmap.h"
#include "platform/XpStringT.h"

class FfImageFilterManager;

// Filters the source into the destination, which has the source's size (a copy of it, or any
// picture of that size for a filter that writes every pixel, FfFilterTextWritesEveryPixel): the
// text is narrowed to UTF-8, the filter found by it parses it and applies it. False for a null
// destination or one without pixel memory, a source of another size or not 24-bit BGR, a text no
// filter takes, or a filter that fails; the destination may be partly written then.
[[nodiscard]] bool FfApplyFilterText(FfImageFilterManager& manager, const XpPixmapBase& source,
                                     XpPixmapBase* destination, const XpStringT& text);
// The same through the application's manager; false without an application.
[[nodiscard]] bool FfApplyFilterText(const XpPixmapBase& source, XpPixmapBase* destination,
                                     const XpStringT& text);
// Whether the filter the text names writes every pixel of its destination, so that the
// destination need not start as a copy of the source: the tone curves ("TONE"), hue, lightness
// and saturation ("HLS "), the automatic correction ("AUTO") and the sharpness ("SHRP"); false
// for the red-eye repair, which writes only the pupils, and any other text.
[[nodiscard]] bool FfFilterTextWritesEveryPixel(const XpStringT& text);
