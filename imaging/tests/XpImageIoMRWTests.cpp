// The MRW raw reader against containers built by a small generator around a preview made by
// cjpeg: the three places of the preview in both byte orders with djpeg's pixels, the sizes,
// the tags, and containers that are broken or cut short at any byte, which give error codes.
#include "imaging/XpImageIoMRW.h"

#include <gtest/gtest.h>

#include <string>

#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/tests/JpegTestUtil.h"
#include "imaging/tests/RawTestUtil.h"

namespace {

using jpeg_test::BytesStream;
using jpeg_test::ExpectSamePixels;
using jpeg_test::Ppm;
using raw_test::MakeMrw;
using raw_test::MrwPreview;
using raw_test::MrwSpec;

class MrwTest : public jpeg_test::JpegTest {
  protected:
    void SetUp() override {
        JpegTest::SetUp();
        Pattern("preview.ppm", 640, 480);
        preview_ = Encode("preview.jpg", "preview.ppm", "-quality 85");
        const Ppm full = Reference("preview.jpg", "");
        // Rows 27 to 452: the 3:2 part of the 4:3 preview.
        trimmed_.width = 640;
        trimmed_.height = 426;
        // The cut keeps the full width, so its rows are contiguous and one substring is enough: it
        // starts at byte 27 * 640 * 3 = 51840. The height is 640 * 2000 / 3000 = 426, rounded
        // down.
        trimmed_.rgb = full.rgb.substr(27 * 640 * 3, 426 * 640 * 3);
    }

    std::string preview_;
    Ppm trimmed_;
};

TEST_F(MrwTest, ThePreviewIsFoundWhereverTheMakerNoteKeepsIt) {
    struct Case {
        const char* what;
        bool bigEndian;
        MrwPreview preview;
    } const cases[] = {
        {"block, little-endian", false, MrwPreview::kBlock},
        {"block, big-endian", true, MrwPreview::kBlock},
        {"tag 2", false, MrwPreview::kTag2},
        {"tag 128, big-endian", true, MrwPreview::kTag128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MrwSpec spec;
        spec.bigEndian = c.bigEndian;
        spec.preview = c.preview;
        folder_.WriteFile("a.mrw", MakeMrw(preview_, spec));
        // A new reader for each layout, so that nothing kept from the last container can help to
        // find the preview in this one.
        XpImageIoMRW reader;
        const auto pixmap =
            reader.ReadReducedPixmapFromPath(folder_.Wide("a.mrw"), 1, nullptr, true, true);
        ASSERT_NE(pixmap, nullptr) << std::hex << reader.GetResult();
        ExpectSamePixels(*pixmap, trimmed_, c.what);

        XpPointTemplate<int32_t> size;
        ASSERT_EQ(reader.GetImageSizeFromPath(folder_.Wide("a.mrw"), &size), kXpOk);
        EXPECT_EQ(size, (XpPointTemplate<int32_t>{3000, 2000}));
        ASSERT_EQ(reader.GetPreviewSizeFromPath(folder_.Wide("a.mrw"), &size), kXpOk);
        // The preview size is that of the embedded JPEG, 640 x 480, although the pixmap read above
        // has been trimmed to 426 rows.
        EXPECT_EQ(size, (XpPointTemplate<int32_t>{640, 480}));
        const XpSharedPtr<XpTiffTagManager> tags =
            reader.ReadExifTagsFromPath(folder_.Wide("a.mrw"));
        ASSERT_TRUE(tags);
        // Tag 36867 is the EXIF DateTimeOriginal. Reading it in both byte orders shows that the
        // tags are found whichever way the preview is kept.
        EXPECT_EQ(tags->GetIfd(0)->FindAscii(36867, true), u"2006:07:08 09:10:11");
    }
}

TEST_F(MrwTest, TurnedPicturesAndThumbnails) {
    MrwSpec spec;
    spec.orientation = 6;
    folder_.WriteFile("t.mrw", MakeMrw(preview_, spec));
    XpImageIoMRW reader;
    XpPointTemplate<int32_t> size;
    ASSERT_EQ(reader.GetImageSizeFromPath(folder_.Wide("t.mrw"), &size), kXpOk);
    // Orientation 6 is a quarter turn, so the shown size swaps the sides while the stored size
    // below keeps them as 3000 x 2000.
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{2000, 3000}));
    ASSERT_EQ(reader.GetStoredImageSizeFromPath(folder_.Wide("t.mrw"), &size), kXpOk);
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{3000, 2000}));
    ASSERT_EQ(reader.GetPreviewSizeFromPath(folder_.Wide("t.mrw"), &size), kXpOk);
    // Turned but not trimmed: 640 x 480 becomes 480 x 640, whereas the upright pixmap below is 426
    // x 640.
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{480, 640}));

    const auto upright =
        reader.ReadReducedPixmapFromPath(folder_.Wide("t.mrw"), 1, nullptr, true, true);
    ASSERT_NE(upright, nullptr);
    ExpectSamePixels(*upright, jpeg_test::TurnRight(trimmed_), "upright");
    const auto fitted =
        reader.ReadFittedPixmapFromPath(folder_.Wide("t.mrw"), {200, 200}, nullptr, true, true);
    ASSERT_NE(fitted, nullptr);
    // The turned 426 x 640 picture is limited by its height: 426 * 200 / 640 = 133, rounded down.
    EXPECT_EQ(fitted->GetWidth(), 133);
    EXPECT_EQ(fitted->GetHeight(), 200);
    // A larger preview is fitted into 160 x 120 keeping its aspect, then turned.
    const auto thumbnail = reader.ReadThumbnailFromPath(folder_.Wide("t.mrw"));
    ASSERT_NE(thumbnail, nullptr);
    // 640 x 426 is fitted as 160 x 106 and turned afterwards, which is why the height of 160
    // exceeds the 120 of the box.
    EXPECT_EQ(thumbnail->GetWidth(), 106);
    EXPECT_EQ(thumbnail->GetHeight(), 160);
}

TEST_F(MrwTest, BrokenContainersGiveErrorCodes) {
    struct Case {
        const char* what;
        MrwSpec spec;
        XpResult pixmap;
        XpResult size;
    };
    MrwSpec noTtw;
    noTtw.withTtw = false;
    MrwSpec noPrd;
    noPrd.withPrd = false;
    MrwSpec shortPrd;
    shortPrd.prdLength = 20;
    // The two reads depend on different blocks: TTW leads to the preview and PRD holds the raw
    // size. Losing or shortening one must fail its own read and leave the other working. An absent
    // block and a PRD of 20 bytes give different codes.
    const Case cases[] = {
        {"without TTW", noTtw, kXpErrMarkerNotFound, kXpOk},
        {"without PRD", noPrd, kXpOk, kXpErrMarkerNotFound},
        {"short PRD", shortPrd, kXpOk, kXpErrImageDecode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BytesStream stream(MakeMrw(preview_, c.spec));
        XpImageIoMRW reader;
        const auto pixmap = reader.ReadReducedPixmap(*stream, 0, 1, nullptr, true, true);
        // The code is read before the size call, so that it speaks of the pixmap read and not of a
        // later one on the same reader.
        EXPECT_EQ(reader.GetResult(), c.pixmap);
        EXPECT_EQ(pixmap != nullptr, c.pixmap == kXpOk);
        XpPointTemplate<int32_t> size;
        EXPECT_EQ(reader.GetStoredImageSize(*stream, 0, &size), c.size);
    }
    XpImageIoMRW reader;
    // The length of 24 is needed because the text begins with a zero byte; without it the string
    // would be empty. The first four bytes differ from the MRW signature in the last letter.
    BytesStream text(std::string("\0MRX\0\0\0\0 not an MRW file", 24));
    EXPECT_EQ(reader.ReadThumbnail(*text, 0), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrImageDecode);

    // A sub-block whose length runs past the file.
    std::string oversized = MakeMrw(preview_, MrwSpec());
    // Steps over the 8-byte file header, the first sub-block's 8-byte header and its 24 bytes of
    // data to the next length field. Its first and last bytes are both changed, so the length is
    // far too large in either byte order.
    oversized[8 + 8 + 24 + 4] = '\xFF';
    oversized[8 + 8 + 24 + 7] = '\x7F';
    BytesStream past(oversized);
    EXPECT_EQ(reader.ReadReducedPixmap(*past, 0, 1, nullptr, true, true), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrImageDecode);

    // Cut short anywhere, in every layout: never a pixmap, always a code.
    for (MrwPreview where : {MrwPreview::kBlock, MrwPreview::kTag2}) {
        MrwSpec spec;
        spec.preview = where;
        const std::string whole = MakeMrw(preview_, spec);
        // Cuts at every byte up to 400, then in steps of 211 to keep the test short. Even a file
        // that holds most of the JPEG must give no pixmap.
        for (size_t cut = 0; cut < whole.size(); cut += cut < 400 ? 1 : 211) {
            SCOPED_TRACE(cut);
            BytesStream stream(whole.substr(0, cut));
            EXPECT_EQ(reader.ReadReducedPixmap(*stream, 0, 1, nullptr, true, true), nullptr);
            EXPECT_NE(reader.GetResult(), kXpOk);
        }
    }
}

}  // namespace
