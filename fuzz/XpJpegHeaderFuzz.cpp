// The JPEG header walk: the check of the leading segments, the EXIF locate, the sizes as stored
// and as shown, the EXIF tags with the ICC chunks and the profile, all without decoding pixels.
#include <memory>

#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/XpIccProfile.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpTiffTagManager.h"

int OrvFuzzOne(const uint8_t* data, size_t size) {
    {
        OrvFuzzStream stream(data, size);
        (void)XpJpegValidateHeader(*stream);
    }
    {
        OrvFuzzStream stream(data, size);
        (void)XpIsJpegStream(*stream);
    }
    XpImageIoJpeg reader;
    OrvFuzzStream stream(data, size);
    (void)reader.LocateExif(*stream, 0);
    XpPointTemplate<int32_t> shown, stored;
    (void)reader.GetImageSize(*stream, 0, &shown);
    (void)reader.GetStoredImageSize(*stream, 0, &stored);
    if (XpSharedPtr<XpTiffTagManager> tags = reader.ReadExifTags(*stream, 0)) {
        (void)tags->GetIccDescription();
        (void)tags->FormatExposureText();
    }
    (void)reader.CollectIccChunks(*stream, 0);
    if (std::unique_ptr<icc_profile> profile = reader.ReadIccProfile(*stream, 0)) {
        (void)profile->FindTag("desc").GetDescription().GetText();
    }
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    orv_fuzz::AddJpegSeeds(seeds, "");
}
