// The preview reads both raw readers share, seen where they differ: the thumbnail of a preview
// smaller than 160 x 120 is enlarged by the KXR reader and kept by the MRW reader, while a
// larger one is fitted by both. Previews are made by cjpeg at the raw picture's aspect, so
// nothing is trimmed.
#include "imaging/XpImageIoRawPreview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "imaging/XpImageIoKXR.h"
#include "imaging/XpImageIoMRW.h"
#include "imaging/tests/JpegTestUtil.h"
#include "imaging/tests/RawTestUtil.h"

namespace {

class RawPreviewTest : public jpeg_test::JpegTest {
  protected:
    std::string Preview(int width, int height) {
        Pattern("preview.ppm", width, height);
        return Encode("preview.jpg", "preview.ppm", "");
    }
};

TEST_F(RawPreviewTest, ThumbnailsOfSmallPreviewsAreEnlargedOnlyByTheKxrReader) {
    struct Case {
        const char* what;
        bool kxr;
        int previewWidth;
        int previewHeight;
        int32_t width;
        int32_t height;
    } const cases[] = {
        {"KXR, small", true, 80, 60, 160, 120},
        {"MRW, small", false, 80, 60, 80, 60},
        {"KXR, large", true, 320, 240, 160, 120},
        {"MRW, large", false, 320, 240, 160, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string preview = Preview(c.previewWidth, c.previewHeight);
        std::unique_ptr<XpImageIoRawPreview> reader;
        if (c.kxr) {
            raw_test::KxrSpec spec;
            spec.rawWidth = 4000;
            spec.rawHeight = 3000;
            folder_.WriteFile("a.raw", raw_test::MakeKxr(preview, spec));
            reader = std::make_unique<XpImageIoKXR>();
        } else {
            raw_test::MrwSpec spec;
            spec.rawWidth = 4000;
            spec.rawHeight = 3000;
            folder_.WriteFile("a.raw", raw_test::MakeMrw(preview, spec));
            reader = std::make_unique<XpImageIoMRW>();
        }
        const auto thumbnail = reader->ReadThumbnailFromPath(folder_.Wide("a.raw"));
        ASSERT_NE(thumbnail, nullptr) << std::hex << reader->GetResult();
        EXPECT_EQ(thumbnail->GetWidth(), c.width);
        EXPECT_EQ(thumbnail->GetHeight(), c.height);
    }
}

}  // namespace
