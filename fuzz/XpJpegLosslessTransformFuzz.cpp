// The lossless turn and the JPEG edits: the input turned by the transform its last byte
// chooses (composed with its stored orientation or not), with its EXIF block rewritten, its XMP
// packet set upright, its maker-note block carried over; the GPS record read and written back,
// the image unique id read and written, a shooting date written, the GPS pointer dropped in
// place. What a turn writes is a JPEG that reads and turns again.
#include <cstdio>
#include <cstdlib>

#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/XpGPSInfo.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpJpegLosslessTransform.h"
#include "platform/XpDateTime.h"

namespace {

// The turned picture, which must read as a JPEG and turn again.
void TurnAgain(XpMemoryFile& turned) {
    XpImageIoJpeg reader;
    XpPointTemplate<int32_t> size;
    if (reader.GetStoredImageSize(turned, 0, &size) != kXpOk) {
        std::fprintf(stderr, "a turned picture does not read as a JPEG\n");
        std::abort();
    }
    XpMemoryFile again;
    (void)turned.Seek(0, kXpSeekBegin);
    (void)XpJpegRotateStream(turned, again, kXpJpegTransformRotate90, false);
}

}  // namespace

int OrvFuzzOne(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int choice = data[size - 1];
    {
        OrvFuzzStream source(data, size);
        XpMemoryFile target;
        if (XpJpegRotateStream(*source, target, choice & 7, (choice & 8) != 0) == kXpOk) {
            TurnAgain(target);
        }
    }
    {
        OrvFuzzStream source(data, size);
        XpGPSInfo info;
        if (XpJpegReadGpsInfo(*source, &info) == kXpOk) {
            OrvFuzzStream again(data, size);
            XpMemoryFile target;
            (void)XpJpegWriteGpsInfo(*again, target, info);
        }
    }
    {
        OrvFuzzStream source(data, size);
        uint64_t high = 0, low = 0;
        (void)XpJpegReadImageUniqueId(*source, &high, &low);
        OrvFuzzStream again(data, size);
        XpMemoryFile target;
        (void)XpJpegWriteImageUniqueId(*again, target, high ^ 0x0123456789abcdefULL, low + 1);
    }
    {
        OrvFuzzStream source(data, size);
        XpDateTime date;
        (void)date.SetDateTime(2008, 5, 1, 12, 0, 0);
        XpMemoryFile target;
        (void)XpJpegWriteDateTimeOriginal(*source, target, date);
    }
    {
        OrvFuzzStream stream(data, size);
        (void)XpJpegRemoveGps(*stream);
    }
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    using namespace orv_fuzz;
    // The JPEG reader's files, and the turn tests' pictures: EXIF with GPS, a unique id and an
    // orientation, XMP with its orientation, and samplings that are not whole MCUs.
    AddJpegSeeds(seeds, "");
    const std::string jpeg = Jpeg(seeds, 64, 48, "-sample 2x2");
    seeds.Add("turn-exif", Exiftool(seeds, jpeg, ".jpg",
                                    "-Make=Kivo -Orientation#=6 -GPSLatitude=35.5 "
                                    "-GPSLatitudeRef=N -GPSLongitude=139.25 -GPSLongitudeRef=E "
                                    "-ImageUniqueID=0123456789abcdef0123456789ABCDEF "
                                    "-XMP-tiff:Orientation#=6 -XMP-dc:Subject=harbour"));
    seeds.Add("turn-odd", Jpeg(seeds, 61, 45, "-sample 2x1"));
}
