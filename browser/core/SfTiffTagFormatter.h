// The display texts of a picture's EXIF and TIFF values: one rule per tag (plain value, value
// table of the string tables, exposure time, F-number, exposure bias, focal length, EXIF
// version, the three flash texts), a tag's value as a number, and the caption functions that
// the contents model's captions and columns and the information panel share. No text of the
// user's language is built in: labels, units and value names come from the string tables.
// A formatter is made on the stack for one picture by one thread; the free functions and the
// texts they keep for the process are safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/XpTiffTagManager.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// The tags whose display rules are known here (EXIF, TIFF and GPS tag numbers).
enum SfTiffTag : int {
    kSfTagGpsVersion = 0,
    kSfTagGpsLatitudeRef = 1,
    kSfTagGpsLatitude = 2,
    kSfTagGpsLongitudeRef = 3,
    kSfTagGpsLongitude = 4,
    kSfTagGpsMapDatum = 18,
    kSfTagMake = 271,
    kSfTagModel = 272,
    kSfTagOrientation = 274,
    kSfTagDateTime = 306,
    kSfTagExposureTime = 33434,
    kSfTagFNumber = 33437,
    kSfTagExposureProgram = 34850,
    kSfTagIsoSpeed = 34855,
    kSfTagExifVersion = 36864,
    kSfTagDateTimeOriginal = 36867,
    kSfTagDateTimeDigitized = 36868,
    kSfTagShutterSpeed = 37377,
    kSfTagAperture = 37378,
    kSfTagExposureBias = 37380,
    kSfTagMaxAperture = 37381,
    kSfTagMeteringMode = 37383,
    kSfTagLightSource = 37384,
    kSfTagFlash = 37385,
    kSfTagFocalLength = 37386,
    kSfTagColorSpace = 40961,
    kSfTagWhiteBalance = 41987,
    kSfTagSceneCaptureType = 41990,
    kSfTagContrast = 41992,
    kSfTagSaturation = 41993,
    kSfTagSharpness = 41994,
};

class SfTiffTagFormatter {
  public:
    // Takes a share of the manager (which may be empty) and remembers its IFD 0 and its EXIF
    // IFD, which stay valid while the share is held.
    explicit SfTiffTagFormatter(XpSharedPtr<XpTiffTagManager> manager);
    ~SfTiffTagFormatter();
    SfTiffTagFormatter(const SfTiffTagFormatter&) = delete;
    SfTiffTagFormatter& operator=(const SfTiffTagFormatter&) = delete;

    // The display text of one tag; empty when the tag, its IFD or its value is missing (a
    // rational over a zero denominator counts as missing).
    XpStringT FormatTag(int tag) const;
    // Appends the texts of a tag: for Flash (37385) whether it fired, its mode and whether
    // red-eye reduction was on (nothing without an EXIF IFD); one FormatTag text otherwise.
    void FormatTagTexts(int tag, std::vector<XpStringT>& texts) const;
    // The tag's first value as a number, searched through the whole tree: rationals divided
    // (0 over a zero denominator), integers and floating values as stored, the EXIF version's
    // text read as a decimal number ("0220" gives 220); 0 for anything else or a missing tag.
    double GetNumericValue(int tag) const;
    // The text of a tag of `ifd` (not its sub-IFDs) through the value table `prefix`/`tag` of
    // the main string table when that table has an "Other" entry, else the values themselves,
    // separated by ", ".
    XpStringT FormatByTable(XpTiffTagIFD* ifd, const XpStringT& prefix, int tag) const;

    XpTiffTagIFD* GetMainIfd() const { return mainIfd_; }
    XpTiffTagIFD* GetExifIfd() const { return exifIfd_; }

  private:
    XpStringT FormatValue(XpTiffTagIFD* ifd, int tag) const;
    XpStringT FormatVersion() const;

    XpSharedPtr<XpTiffTagManager> manager_;
    XpTiffTagIFD* mainIfd_ = nullptr;
    XpTiffTagIFD* exifIfd_ = nullptr;
};

// Each gives the empty text for an empty text.
// text, " " and the string table's unit of seconds ("InformationPanel/Second").
XpStringT SfAppendSecondUnit(const XpStringT& text);
// text + " mm".
XpStringT SfAppendMillimetreUnit(const XpStringT& text);
// "F" + text.
XpStringT SfPrependFNumberMark(const XpStringT& text);

// "1/125 s" (XpExifFormatExposureTime with the seconds unit); empty when either part is 0.
XpStringT SfFormatExposureTime(int numerator, int denominator);
// "6.3 mm"; empty for a value that is not finite.
XpStringT SfFormatFocalLength(double millimetres);
// "F2.8"; empty for a value that is not finite.
XpStringT SfFormatFNumber(double fNumber);

// 0 when b is 0; else the last non-zero divisor of Euclid's algorithm with signed remainders.
int GreatestCommonDivisor(int a, int b);
