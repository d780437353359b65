// The information panel's readings of a picture's tags and its display texts of camera values:
// the number of a tag whatever its TIFF type, and the texts of exposure time, F-number and focal
// length. The contents model caches these texts; the main window's panel shows them. Plain
// functions and a reader over one tag manager: one thread uses a reader at a time, the texts are
// safe from any thread.
#pragma once

#include <cstdint>

#include "imaging/XpTiffTagManager.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class InfoPanelExifReader {
  public:
    explicit InfoPanelExifReader(const XpSharedPtr<XpTiffTagManager>& tags) : tags_(tags) {}
    virtual ~InfoPanelExifReader() = default;

    // The tag's first value as a number, searched through every IFD with its sub-IFDs:
    // rationals as numerator / denominator (0.0 over a zero denominator), the integer and
    // floating types as they are; texts only for the EXIF version (0x9000), read as a decimal
    // number; 0.0 for other texts and for absent tags.
    double GetDouble(uint16_t tag) const;

  private:
    XpSharedPtr<XpTiffTagManager> tags_;
};

// The number of a tag entry as GetDouble reads it.
double InfoPanelTagNumber(const XpTiffTagDataBase& entry);

// "1/250 s": the exposure text followed by " " and the localized word for seconds; empty when
// there is no exposure text.
XpStringT InfoTextExposureTime(int64_t numerator, int64_t denominator);
// "F2.8".
XpStringT InfoTextFNumber(double fNumber);
// "6.3 mm".
XpStringT InfoTextFocalLength(double focalLength);
