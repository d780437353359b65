// The camera raw readers (KXR/KX2/KXA and MRW) on every input: the raw size, the EXIF locate
// and tags, the preview found through the tags and decoded, trimmed, turned and reduced, and
// the thumbnail; for MRW also the container's picture description.
#include <memory>

#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/XpImageIoKXR.h"
#include "imaging/XpImageIoMRW.h"
#include "imaging/tests/RawTestUtil.h"

namespace {

void ReadWith(XpImageIoRawPreview& reader, const uint8_t* data, size_t size) {
    OrvFuzzStream stream(data, size);
    (void)reader.LocateExif(*stream, 0);
    (void)reader.ReadExifTags(*stream, 0);
    XpPointTemplate<int32_t> shown, stored;
    (void)reader.GetImageSize(*stream, 0, &shown);
    (void)reader.GetStoredImageSize(*stream, 0, &stored);
    int orientation = 0;
    (void)reader.DecodePreview(*stream, 0, &orientation, true);
    (void)reader.ReadReducedPixmap(*stream, 0, 3, nullptr, false, true);
    (void)reader.ReadFittedPixmap(*stream, 0, 40, 30, nullptr, true, true);
    (void)reader.ReadThumbnail(*stream, 0);
}

}  // namespace

int OrvFuzzOne(const uint8_t* data, size_t size) {
    XpImageIoKXR kxr;
    ReadWith(kxr, data, size);
    XpImageIoMRW mrw;
    ReadWith(mrw, data, size);
    OrvFuzzStream stream(data, size);
    int32_t width = 0, height = 0;
    (void)XpMrwGetImageSize(*stream, 0, &width, &height);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The raw tests' files around a cjpeg preview of the pattern.
    const std::string preview = orv_fuzz::Jpeg(seeds, 64, 48, "-quality 85");
    raw_test::KxrSpec plain;
    seeds.Add("kxr", raw_test::MakeKxr(preview, plain));
    raw_test::KxrSpec ifd1;
    ifd1.previewInIfd1 = true;
    ifd1.orientation = 6;
    ifd1.bigEndian = true;
    seeds.Add("kxr-ifd1", raw_test::MakeKxr(preview, ifd1));
    raw_test::KxrSpec sub;
    sub.sizeInSubIfd = true;
    sub.orientation = 8;
    sub.model = "KX-2";
    sub.software = "RAWCAM-01 v1.0";
    sub.dateTimeOriginal = "2008:05:01 12:00:00";
    sub.makerNoteSensorKind = 256;
    sub.makerNoteRawSize[0] = 2000;
    sub.makerNoteRawSize[1] = 3000;
    seeds.Add("kxr-sub", raw_test::MakeKxr(preview, sub));
    const raw_test::MrwPreview places[] = {
        raw_test::MrwPreview::kBlock, raw_test::MrwPreview::kTag2, raw_test::MrwPreview::kTag128};
    int n = 0;
    for (const raw_test::MrwPreview place : places) {
        raw_test::MrwSpec spec;
        spec.preview = place;
        spec.bigEndian = n % 2 == 1;
        spec.orientation = n == 2 ? 6 : 0;
        seeds.Add("mrw-" + std::to_string(n++), raw_test::MakeMrw(preview, spec));
    }
}
