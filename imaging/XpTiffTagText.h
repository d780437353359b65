// The text forms derived from tags: the EXIF date text, the nominal shutter speeds of APEX time
// values and the exposure-time text the browser shows. Numbers are written in the C locale.
// Plain functions, safe from any thread.
#pragma once

#include <cstdint>

#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

// "YYYY:MM:DD HH:MM:SS" (19 characters; stored as ASCII with its NUL, 20 bytes); empty for a
// date-time that is not valid.
XpStringA XpTiffFormatDateTime(const XpDateTime& dateTime);
// The same text for the current local time.
XpStringA XpTiffFormatNow();

// The nominal exposure time of an APEX time value from -5 (30 s) to 12 (1/4000 s); false
// outside that range.
bool XpTiffShutterTable(int apexIndex, uint32_t* numerator, uint32_t* denominator);

// The exposure text of numerator / denominator by their absolute values: "2.0" for a second or
// longer, "1/125", "1/2", "1/1.3"; empty when either is 0.
XpStringT XpExifFormatExposureTime(int64_t numerator, int64_t denominator);
