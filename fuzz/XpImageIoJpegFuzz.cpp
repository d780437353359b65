// The JPEG decode: the picture at a reduced scale (1/8, or a scale chosen by the input's last
// byte for small pictures) turned upright and converted to sRGB, the fitted read, and the
// embedded Photoshop or EXIF thumbnail.
#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/XpImageIoJpeg.h"

int OrvFuzzOne(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // Embedded thumbnails are decoded whole, so no frame of the input may be large.
    if (OrvFuzzHasLargeJpegFrame(data, size)) {
        return -1;
    }
    XpImageIoJpeg reader;
    OrvFuzzStream stream(data, size);
    XpPointTemplate<int32_t> stored;
    if (reader.GetStoredImageSize(*stream, 0, &stored) != kXpOk) {
        return 0;
    }
    const int64_t pixels = int64_t{stored.x} * stored.y;
    const int scales[] = {1, 2, 4, 8};
    const int scale = pixels <= kOrvFuzzMaxPixels / 16 ? scales[data[size - 1] & 3] : 8;
    (void)reader.ReadReducedPixmap(*stream, 0, scale, nullptr, true, true);
    (void)reader.ReadFittedPixmap(*stream, 0, 40, 30, nullptr, false, true);
    (void)reader.ReadThumbnail(*stream, 0);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    orv_fuzz::AddJpegSeeds(seeds, "");
}
