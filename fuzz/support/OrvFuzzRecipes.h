// The fixture recipes that several seed writers share, as the tests make them: ffmpeg's test
// pattern, JPEG files from cjpeg with tags written by exiftool, the EXIF block of a JPEG file,
// TIFF files from ffmpeg and tiffcp, the pattern as a pixmap, and property lists from Python's
// plistlib. Each recipe works in the seed writer's scratch folder.
#pragma once

#include <memory>
#include <string>

#include "fuzz/support/OrvFuzz.h"
#include "imaging/XpPixmap.h"

namespace orv_fuzz {

// A fresh path in the scratch folder with the extension.
std::string ScratchFile(const OrvFuzzSeeds& seeds, const std::string& extension);
// ffmpeg's pattern `source` at the size as binary PPM; its path.
std::string PatternPpm(const OrvFuzzSeeds& seeds, int width, int height,
                       const std::string& source = "testsrc2");
// The pattern encoded by cjpeg with the options; the file's bytes.
std::string Jpeg(const OrvFuzzSeeds& seeds, int width, int height,
                 const std::string& cjpegOptions = "-quality 80");
// The bytes after exiftool wrote the arguments into a copy of the file (extension as given).
std::string Exiftool(const OrvFuzzSeeds& seeds, const std::string& bytes,
                     const std::string& extension, const std::string& arguments);
// The TIFF block of the first EXIF APP1 segment of a JPEG file; empty when it has none.
std::string ExifBlock(const std::string& jpeg);
// The pattern written by ffmpeg as TIFF (pixel format as named), then passed through tiffcp
// with the options when they are not empty.
std::string Tiff(const OrvFuzzSeeds& seeds, int width, int height, const std::string& pixelFormat,
                 const std::string& tiffcpOptions);
// The pattern as a 24-bit BGR pixmap (even sizes).
std::unique_ptr<XpPixmapBase> PatternPixmap(const OrvFuzzSeeds& seeds, int width, int height);
// The JPEG files of the JPEG reader's tests: cjpeg's codings (baseline, progressive, grey,
// restart markers, 4:4:4), EXIF tags with a thumbnail, a Photoshop thumbnail and an ICC profile
// (exiftool), added to the seeds with the prefix.
void AddJpegSeeds(OrvFuzzSeeds& seeds, const std::string& prefix);
// The property list that plistlib writes of a Python value (a literal; datetime may be used);
// with hexData its blocks of bytes as hexadecimal digits, as the camcorder documents keep them.
std::string Plist(const OrvFuzzSeeds& seeds, const std::string& value, bool hexData = false);

}  // namespace orv_fuzz
