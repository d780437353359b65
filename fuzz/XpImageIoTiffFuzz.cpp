// The TIFF reader: size, tags, colour profile and thumbnail through the system's own tag reader,
// and the pixels through libtiff at a scale chosen by the input's last byte.
#include <memory>

#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/XpIccProfile.h"
#include "imaging/XpIccProfileMaker.h"
#include "imaging/XpImageIoTiff.h"
#include "imaging/XpTiffTagManager.h"

int OrvFuzzOne(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    XpImageIoTiff reader;
    OrvFuzzStream stream(data, size);
    (void)reader.LocateExif(*stream, 0);
    (void)reader.ReadExifTags(*stream, 0);
    (void)reader.ReadIccProfile(*stream, 0);
    (void)reader.ReadThumbnail(*stream, 0);
    XpPointTemplate<int32_t> shown, stored;
    (void)reader.GetImageSize(*stream, 0, &shown);
    if (reader.GetStoredImageSize(*stream, 0, &stored) != kXpOk) {
        return 0;
    }
    // Every size reaches the reader, whose pixel budget is the guard; a picture of more than
    // four megapixels is read at 1/32, since a read costs what its output costs and the
    // fuzzer's build turns and reduces each output pixel slowly.
    const int scales[] = {1, 2, 4, 8, 16, 32, 3, 1};
    const int64_t pixels = int64_t{stored.x} * stored.y;
    const int scale = pixels <= (int64_t{1} << 22) ? scales[data[size - 1] & 7] : 32;
    (void)reader.ReadReducedPixmap(*stream, 0, scale, nullptr, true, true);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    using orv_fuzz::Tiff;
    // The codings of the TIFF tests: plain, LZW, deflate in strips, JPEG in YCbCr and RGB, tiles,
    // and other sample layouts.
    seeds.Add("plain", Tiff(seeds, 23, 15, "rgb24", ""));
    seeds.Add("lzw", Tiff(seeds, 23, 15, "rgb24", "-c lzw"));
    seeds.Add("zip", Tiff(seeds, 23, 15, "rgb24", "-c zip -r 7"));
    seeds.Add("jpeg-ycbcr", Tiff(seeds, 32, 16, "rgb24", "-c jpeg -r 16"));
    seeds.Add("jpeg-rgb", Tiff(seeds, 32, 16, "rgb24", "-c jpeg:r -r 16"));
    seeds.Add("tiled", Tiff(seeds, 40, 24, "rgb24", "-t -w 16 -l 16"));
    seeds.Add("separate", Tiff(seeds, 23, 15, "rgb24", "-p separate -c packbits"));
    seeds.Add("grey", Tiff(seeds, 23, 15, "gray", ""));
    seeds.Add("rgba", Tiff(seeds, 23, 15, "rgba", "-c lzw"));
    seeds.Add("big-endian", Tiff(seeds, 23, 15, "rgb24", "-B"));
    // With an EXIF orientation and an Adobe RGB profile (exiftool).
    const std::vector<uint8_t> profile = XpIccMakeStockProfile(XpIccStockProfile::kAdobeRgb);
    const std::string icc = orv_fuzz::ScratchFile(seeds, ".icc");
    OrvFuzzSeeds::WriteFile(icc, std::string(profile.begin(), profile.end()));
    seeds.Add("tagged",
              orv_fuzz::Exiftool(seeds, Tiff(seeds, 23, 15, "rgb24", ""), ".tif",
                                 "-Orientation#=6 -Make=Kivo -DateTimeOriginal='2008:05:01 "
                                 "12:00:00' '-ICC_Profile<=" +
                                     icc + "'"));
}
