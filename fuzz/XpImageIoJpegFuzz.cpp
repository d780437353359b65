// The JPEG decode: the picture at a reduced scale chosen by the input's last byte, turned
// upright and converted to sRGB, the fitted read, and the embedded Photoshop or EXIF thumbnail.
// Pictures of any size reach the reader: its own guards (the pixel budget, the coefficient and
// scan limits) keep it within the fuzzer's memory limit.
#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/XpImageIoJpeg.h"

int OrvFuzzOne(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    XpImageIoJpeg reader;
    OrvFuzzStream stream(data, size);
    XpPointTemplate<int32_t> stored;
    if (reader.GetStoredImageSize(*stream, 0, &stored) != kXpOk) {
        return 0;
    }
    const int scales[] = {1, 2, 4, 8};
    (void)reader.ReadReducedPixmap(*stream, 0, scales[data[size - 1] & 3], nullptr, true, true);
    (void)reader.ReadFittedPixmap(*stream, 0, 40, 30, nullptr, false, true);
    (void)reader.ReadThumbnail(*stream, 0);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    orv_fuzz::AddJpegSeeds(seeds, "");
}
