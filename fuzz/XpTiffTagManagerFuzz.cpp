// The TIFF/EXIF block reader: the block read in the three maker-note modes, from memory and from
// a stream, the look-ups the system makes on it, the written block read back (writing what was
// read must give a block that reads to the same bytes again), and the in-place tag changes on a
// copy of the block.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagRewrite.h"
#include "imaging/tests/RawTestUtil.h"
#include "imaging/tests/TiffTestUtil.h"
#include "platform/XpGeoPosition.h"

namespace {

void LookUp(const XpTiffTagManager& tags) {
    (void)tags.GetIfdCount();
    (void)tags.FindTag(274, true);
    (void)tags.GetMakerNoteSubIfd();
    (void)tags.IsMakerNoteFlagSet();
    (void)tags.GetIccDescription();
    uint64_t high = 0, low = 0;
    (void)tags.GetImageUniqueId(&high, &low);
    uint32_t numerator = 0, denominator = 0;
    (void)tags.GetExposureTime(&numerator, &denominator);
    double fNumber = 0;
    (void)tags.GetFNumber(&fNumber);
    (void)tags.FormatExposureText();
    XpGeoPosition position;
    (void)tags.GetGeoPosition(&position);
    if (const XpTiffTagIFD* ifd0 = tags.GetIfd(0)) {
        (void)ifd0->GetAsciiText(271, true);
        (void)ifd0->FindRational(282, false, 0);
    }
    if (const XpTiffTagIFD* exif = tags.GetExifIfd()) {
        (void)exif->GetAsciiText(36867, false);
        (void)exif->FindSRational(37377, false, 0);
    }
}

// What is written reads back, and writing that gives the same bytes.
void RoundTrip(XpTiffTagManager& tags, int mode) {
    std::vector<uint8_t> first;
    if (tags.WriteToBuffer(first) == 0) {
        return;
    }
    XpTiffTagManager again;
    if (!again.ReadMemory(first.data(), first.size(), mode)) {
        std::fprintf(stderr, "a written block does not read back\n");
        std::abort();
    }
    std::vector<uint8_t> second;
    if (again.WriteToBuffer(second) == 0 || second != first) {
        std::fprintf(stderr, "a written block reads back to another block\n");
        std::abort();
    }
}

void Rewrite(const uint8_t* data, size_t size) {
    OrvFuzzStream stream(data, size);
    XpDateTime date;
    (void)date.SetDateTime(2008, 5, 1, 12, 0, 0);  // a valid date
    (void)XpImageIoWriteOrientationTag(*stream, 0, 1, false);
    (void)XpImageIoWriteDateTimeTag(*stream, 0, date, false);
    (void)XpImageIoWriteDateTimeOriginalTag(*stream, 0, date);
    (void)XpImageIoRemoveGpsPointer(*stream, 0);
    uint32_t value = 0;
    (void)XpImageIoAccessMakerNoteValue(*stream, 0, false, &value);
    (void)XpImageIoAccessMakerNoteValue(*stream, 0, true, &value);
    (void)XpImageIoSetMakerNotePreviewOffset(*stream, 0, 8);
    (void)XpImageIoWriteColorSpaceTag(*stream, 0, 2);
}

}  // namespace

int OrvFuzzOne(const uint8_t* data, size_t size) {
    for (int mode = kXpMakerNoteIfdWithHeader; mode <= kXpMakerNoteAlwaysIfd; ++mode) {
        XpTiffTagManager tags;
        if (!tags.ReadMemory(data, size, mode)) {
            continue;
        }
        LookUp(tags);
        if (std::unique_ptr<XpTiffTagManager> copy = tags.Clone()) {
            LookUp(*copy);
        }
        RoundTrip(tags, mode);
    }
    OrvFuzzStream stream(data, size);
    XpTiffTagManager fromStream;
    if (fromStream.Read(*stream, kXpMakerNoteIfdWithHeader)) {
        LookUp(fromStream);
    }
    Rewrite(data, size);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    using namespace orv_fuzz;
    // Blocks that exiftool wrote into a cjpeg picture, in both byte orders.
    const std::string jpeg = Jpeg(seeds, 64, 48);
    const std::string tags =
        "-Make=Kivo -Model='DSC 1' -Orientation#=6 -DateTimeOriginal='2008:05:01 12:00:00' "
        "-ExposureTime=1/125 -FNumber=2.8 -ShutterSpeedValue=1/250 -ApertureValue=4 "
        "-ColorSpace#=65535 -ImageUniqueID=0123456789abcdef0123456789ABCDEF "
        "-GPSLatitude=35.5 -GPSLatitudeRef=N -GPSLongitude=139.25 -GPSLongitudeRef=E "
        "-InteropIndex=R98 -XResolution=72 -YResolution=72";
    seeds.Add("exif-ii", ExifBlock(Exiftool(seeds, jpeg, ".jpg", tags)));
    seeds.Add("exif-mm", ExifBlock(Exiftool(seeds, jpeg, ".jpg", tags + " -ExifByteOrder=MM")));
    seeds.Add("exif-thumb", ExifBlock(Exiftool(
                                seeds, jpeg, ".jpg", "-Make=Kivo '-ThumbnailImage<=" + [&] {
                                    const std::string thumb = ScratchFile(seeds, ".jpg");
                                    OrvFuzzSeeds::WriteFile(thumb, Jpeg(seeds, 16, 12));
                                    return thumb;
                                }() + "'")));
    // Blocks laid out by hand as the tag tests lay them out: a maker note with and without its
    // header, SubIFDs, and a raw file's structure.
    for (const int header : {-1, 0, 2}) {
        tiff_test::TiffBuilder b(header != 2);
        const int ifd0 = b.AddIfd();
        const int exif = b.AddIfd();
        const int maker = b.AddIfd();
        const int sub = b.AddIfd();
        b.AddAscii(ifd0, 271, "KIVO");
        b.AddValues<uint16_t>(ifd0, 274, 3, {8});
        b.AddPointer(ifd0, 34665, exif);
        b.AddPointer(ifd0, 330, sub);
        b.AddValues<uint32_t>(sub, 256, 4, {3000});
        b.AddValues<uint16_t>(exif, 40961, 3, {0xFFFF});
        b.AddValues<uint32_t>(exif, 33434, 5, {1, 60});
        b.AddValues<int32_t>(exif, 37377, 10, {7, 1});
        b.AddMakerNote(exif, maker);
        if (header >= 0) {
            b.SetPrefix(maker, tiff_test::MakerNoteHeader(static_cast<uint8_t>(header)));
        }
        b.AddValues<uint8_t>(maker, 4096, 7, {1});
        b.AddValues<uint32_t>(maker, 8194, 4, {0x12345678});
        b.AddValues<uint32_t>(maker, 136, 4, {0});
        seeds.Add("makernote-" + std::to_string(header), b.Build());
    }
    raw_test::KxrSpec kxr;
    kxr.model = "KX-1";
    kxr.dateTimeOriginal = "2008:05:01 12:00:00";
    kxr.makerNoteSensorKind = 2;
    kxr.makerNoteRawSize[0] = 2000;
    kxr.makerNoteRawSize[1] = 3000;
    seeds.Add("kxr", raw_test::MakeKxr("", kxr));
    // A whole TIFF file is a block too.
    seeds.Add("tiff", Tiff(seeds, 8, 6, "rgb24", ""));
}
