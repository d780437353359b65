// The KXR raw reader against TIFF files built by the test around a preview made by cjpeg:
// previews trimmed to the raw aspect with djpeg's pixels, turned, reduced and fitted; the raw
// size from IFD0, the SubIFD, the model and the maker note; the in-place setters checked with
// exiftool; and files cut short, which give error codes.
#include "imaging/XpImageIoKXR.h"

#include <gtest/gtest.h>

#include <string>

#include "imaging/XpFormatCheckerContent.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/tests/JpegTestUtil.h"
#include "imaging/tests/RawTestUtil.h"

namespace {

using jpeg_test::BytesStream;
using jpeg_test::ExpectSamePixels;
using jpeg_test::Ppm;
using raw_test::KxrSpec;
using raw_test::MakeKxr;

// Takes width * 3 bytes per row from the pixel at (left, y). Nothing clips the rectangle, so the
// caller must keep it inside the input picture.
Ppm Crop(const Ppm& in, int left, int top, int width, int height) {
    Ppm out;
    out.width = width;
    out.height = height;
    for (int y = top; y < top + height; ++y) {
        out.rgb.append(reinterpret_cast<const char*>(in.At(left, y)),
                       static_cast<size_t>(width) * 3);
    }
    return out;
}

class KxrTest : public jpeg_test::JpegTest {
  protected:
    void SetUp() override {
        JpegTest::SetUp();
        Pattern("preview.ppm", 640, 480);
        preview_ = Encode("preview.jpg", "preview.ppm", "-quality 85");
        // The reference is decoded from the JPEG and not taken from the PPM, so the loss of the
        // encoding is on both sides of a comparison and does not count as a difference.
        reference_ = Reference("preview.jpg", "");
        // A 3:2 raw picture shows rows 27 to 452 of the 4:3 preview.
        trimmed_ = Crop(reference_, 0, 27, 640, 426);
    }
    std::string Write(const std::string& name, const KxrSpec& spec) {
        folder_.WriteFile(name, MakeKxr(preview_, spec));
        return name;
    }

    std::string preview_;
    Ppm reference_;
    // 640 x 426: a 3000 x 2000 raw picture needs 640 * 2000 / 3000 = 426 rows, rounded down, and
    // the 54 rows left over are split into 27 above and 27 below.
    Ppm trimmed_;
};

// The preview is cut only where the raw size is known and has another aspect. 4000 x 3000 has the
// 4:3 of the 640 x 480 preview, so nothing is cut; with no raw size the read still succeeds and
// gives the whole preview.
TEST_F(KxrTest, ThePreviewIsTrimmedToTheRawAspect) {
    struct Case {
        const char* what;
        KxrSpec spec;
        bool trimmed;
    };
    KxrSpec inIfd1;
    inIfd1.previewInIfd1 = true;
    KxrSpec inSubIfd;
    inSubIfd.sizeInSubIfd = true;
    KxrSpec bigEndian;
    bigEndian.bigEndian = true;
    KxrSpec sameAspect;
    sameAspect.rawWidth = 4000;
    sameAspect.rawHeight = 3000;
    KxrSpec noSize;
    noSize.rawWidth = 0;
    const Case cases[] = {
        {"IFD0", KxrSpec(), true},          {"IFD1", inIfd1, true},
        {"SubIFD", inSubIfd, true},         {"big-endian", bigEndian, true},
        {"same aspect", sameAspect, false}, {"no raw size", noSize, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = Write("a.kxr", c.spec);
        XpImageIoKXR reader;
        const auto pixmap =
            reader.ReadReducedPixmapFromPath(folder_.Wide(name), 1, nullptr, true, true);
        ASSERT_NE(pixmap, nullptr) << std::hex << reader.GetResult();
        ExpectSamePixels(*pixmap, c.trimmed ? trimmed_ : reference_, c.what);
    }
}

TEST_F(KxrTest, TurnedReducedFittedAndThumbnailReads) {
    KxrSpec turned;
    turned.orientation = 6;
    Write("turned.kxr", turned);
    Write("plain.kxr", KxrSpec());
    XpImageIoKXR reader;

    auto upright =
        reader.ReadReducedPixmapFromPath(folder_.Wide("turned.kxr"), 1, nullptr, true, true);
    ASSERT_NE(upright, nullptr);
    // Trimming comes before turning: the 640 x 426 cut becomes 426 x 640. Cutting the turned 480 x
    // 640 preview to 3:2 would leave 480 x 320 instead.
    ExpectSamePixels(*upright, jpeg_test::TurnRight(trimmed_), "upright");
    auto asStored =
        reader.ReadReducedPixmapFromPath(folder_.Wide("turned.kxr"), 1, nullptr, true, false);
    ASSERT_NE(asStored, nullptr);
    EXPECT_EQ(asStored->GetWidth(), 640);

    // The sizes start from the trimmed 640 x 426, not from the 640 x 480 JPEG, and fractions are
    // dropped: a third is 213 x 142, a half 320 x 213. A scale of 0 marks a fitted read, the only
    // one that uses the box.
    struct Case {
        const char* what;
        int scale;
        XpPointTemplate<int32_t> box;  // 0 x 0: a reduced read
        int32_t width;
        int32_t height;
    } const cases[] = {
        {"a third", 3, {0, 0}, 213, 142},
        {"a half", 2, {0, 0}, 320, 213},
        {"into a smaller box", 0, {320, 320}, 320, 213},
        {"not enlarged", 0, {2000, 2000}, 640, 426},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pixmap = c.scale != 0
                                ? reader.ReadReducedPixmapFromPath(folder_.Wide("plain.kxr"),
                                                                   c.scale, nullptr, true, true)
                                : reader.ReadFittedPixmapFromPath(folder_.Wide("plain.kxr"), c.box,
                                                                  nullptr, true, true);
        ASSERT_NE(pixmap, nullptr);
        EXPECT_EQ(pixmap->GetWidth(), c.width);
        EXPECT_EQ(pixmap->GetHeight(), c.height);
    }
    EXPECT_EQ(reader.ReadReducedPixmapFromPath(folder_.Wide("plain.kxr"), 0, nullptr, true, true),
              nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrRequestNotMet);

    // The thumbnail keeps the aspect inside 160 x 120 and stands upright.
    auto thumbnail = reader.ReadThumbnailFromPath(folder_.Wide("turned.kxr"));
    ASSERT_NE(thumbnail, nullptr);
    // The fit is done before the turn: 640 x 426 goes into 160 x 120 as 160 x 106 and then stands
    // as 106 x 160. Fitting the turned picture would make it about 80 x 120.
    EXPECT_EQ(thumbnail->GetWidth(), 106);
    EXPECT_EQ(thumbnail->GetHeight(), 160);

    XpPointTemplate<int32_t> size;
    ASSERT_EQ(reader.GetPreviewSizeFromPath(folder_.Wide("turned.kxr"), &size), kXpOk);
    // The preview size follows both the trimming and the orientation. The outer parentheses keep
    // the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{426, 640}));
    ASSERT_EQ(reader.GetPreviewSizeFromPath(folder_.Wide("plain.kxr"), &size), kXpOk);
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{640, 426}));
}

TEST_F(KxrTest, TheRawSizeComesFromIfd0TheSubIfdTheModelOrTheMakerNote) {
    struct Case {
        const char* what;
        const char* name;
        KxrSpec spec;
        XpResult result;
        XpPointTemplate<int32_t> shown;
        XpPointTemplate<int32_t> stored;
    };
    KxrSpec turned;
    turned.orientation = 6;
    // The 100 x 100 written in the file must lose to the size known for the model: 3264 x 2448 for
    // RAWCAM-2, and 3072 x 2304 for RCAM-3, which copies this spec.
    KxrSpec model2;
    model2.rawWidth = 100;
    model2.rawHeight = 100;
    model2.model = "RAWCAM-2";
    KxrSpec model3 = model2;
    model3.model = "RCAM-3";
    KxrSpec sub;
    sub.sizeInSubIfd = true;
    sub.rawWidth = 4000;
    sub.rawHeight = 3000;
    sub.orientation = 8;
    // With a width of 0 in the usual tags, the size has to come from the maker note, where the
    // sensor kind alone selects it.
    KxrSpec sensor;
    sensor.rawWidth = 0;
    sensor.makerNoteSensorKind = 2;
    KxrSpec sensor256 = sensor;
    sensor256.makerNoteSensorKind = 256;
    KxrSpec listed;
    listed.rawWidth = 0;
    // The maker note lists the height first: 2000, 3000 is a picture 3000 wide and 2000 high.
    listed.makerNoteRawSize[0] = 2000;
    listed.makerNoteRawSize[1] = 3000;
    KxrSpec none;
    none.rawWidth = 0;
    // The file name is part of the case: the same sensor spec gives a size as f.kx2 and a decode
    // error as i.kxr, so a changed extension changes what is tested.
    const Case cases[] = {
        {"IFD0", "a.kxr", KxrSpec(), kXpOk, {3000, 2000}, {3000, 2000}},
        {"turned", "b.kxr", turned, kXpOk, {2000, 3000}, {3000, 2000}},
        {"RAWCAM-2", "c.kxr", model2, kXpOk, {3264, 2448}, {3264, 2448}},
        {"RCAM-3", "d.kxr", model3, kXpOk, {3072, 2304}, {3072, 2304}},
        {"SubIFD", "e.kxr", sub, kXpOk, {3000, 4000}, {4000, 3000}},
        {"sensor kind 2", "f.kx2", sensor, kXpOk, {3888, 2592}, {3888, 2592}},
        {"sensor kind 256", "g.kxa", sensor256, kXpOk, {3872, 2592}, {3872, 2592}},
        {"listed size", "h.kx2", listed, kXpOk, {3000, 2000}, {3000, 2000}},
        // A KXR maker note is never read as an IFD.
        {"maker note of a KXR", "i.kxr", sensor, kXpErrImageDecode, {}, {}},
        {"no size", "j.kx2", none, kXpErrImageDecode, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.name, c.spec);
        XpImageIoKXR reader;
        XpPointTemplate<int32_t> shown;
        XpPointTemplate<int32_t> stored;
        EXPECT_EQ(reader.GetImageSizeFromPath(folder_.Wide(c.name), &shown), c.result);
        EXPECT_EQ(reader.GetStoredImageSizeFromPath(folder_.Wide(c.name), &stored), c.result);
        if (c.result == kXpOk) {
            EXPECT_EQ(shown, c.shown);
            EXPECT_EQ(stored, c.stored);
        }
    }
}

// Whether a file may be rewritten depends on its type and, for a .kxa file, on the software
// string, the one thing in which the two .kxa specs differ. The spec accepted as .kx2 is refused
// as .kxr.
TEST_F(KxrTest, OnlyKx2AndLaterKxaModelsAreChangedInPlace) {
    KxrSpec first;
    first.software = "RAWCAM-01 v1.02";
    first.dateTimeOriginal = "2005:01:02 03:04:05";
    first.orientation = 1;
    KxrSpec other = first;
    other.software = "RAWCAM-07 v2.00";
    struct Case {
        const char* name;
        KxrSpec spec;
        XpResult result;
    } const cases[] = {
        {"a.kxr", other, kXpErrNotPossible},
        {"first.kxa", first, kXpErrNotPossible},
        {"other.kxa", other, kXpOk},
        {"b.kx2", other, kXpOk},
    };
    XpDateTime shot;
    ASSERT_TRUE(shot.Parse(u"2024:05:06 07:08:09", u"%04d:%02d:%02d %02d:%02d:%02d"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.spec);
        XpImageIoKXR reader;
        EXPECT_EQ(reader.SetOrientationInPath(folder_.Wide(c.name), 1), c.result);
        EXPECT_EQ(reader.SetDateTimeOriginalInPath(folder_.Wide(c.name), shot), c.result);
        // exiftool reads the file as the TIFF file it is.
        Run("cp " + Quoted(c.name) + " " + Quoted("copy.tif"));
        // A turn of 1 takes orientation 1 to 8, a quarter turn to the left. A refused file must
        // still hold its old orientation and date.
        EXPECT_EQ(Tag("copy.tif", "Orientation"), c.result == kXpOk ? "8" : "1");
        EXPECT_EQ(Tag("copy.tif", "DateTimeOriginal"),
                  c.result == kXpOk ? "2024:05:06 07:08:09" : "2005:01:02 03:04:05");
    }
    // Both names end in .kxa, so the content has to tell the types apart. The loop above must have
    // written the files first.
    EXPECT_EQ(XpFormatCheckerGetTypeByContent(folder_.Wide("first.kxa")), kXpFileTypeKxaFirstModel);
    EXPECT_EQ(XpFormatCheckerGetTypeByContent(folder_.Wide("other.kxa")),
              kXpFileTypeKxaOtherModels);

    XpImageIoKXR reader;
    EXPECT_EQ(reader.SetOrientationInPath(folder_.Wide("missing.kx2"), 1), kXpErrFileNotFound);
    // Given as a stream without a path, even the content of b.kx2 is refused, though the setters
    // have just changed that file by its path.
    BytesStream stream(folder_.ReadFile("b.kx2"));
    EXPECT_EQ(reader.SetOrientation(*stream, 0, 1), kXpErrNotPossible);
    EXPECT_EQ(reader.SetDateTimeOriginal(*stream, 0, shot), kXpErrNotPossible);
}

TEST_F(KxrTest, BrokenFilesGiveErrorCodes) {
    const std::string whole = MakeKxr(preview_, KxrSpec());
    // Relies on the generator putting the preview last; the cuts below are placed by this offset.
    const size_t previewStart = whole.size() - preview_.size();
    XpImageIoKXR reader;
    // Cut anywhere before the preview: no pixmap, a code; in the header, a decode error.
    for (size_t cut = 0; cut < previewStart + 2; ++cut) {
        SCOPED_TRACE(cut);
        BytesStream stream(whole.substr(0, cut));
        EXPECT_EQ(reader.ReadReducedPixmap(*stream, 0, 1, nullptr, true, true), nullptr);
        EXPECT_NE(reader.GetResult(), kXpOk);
        XpPointTemplate<int32_t> size;
        const XpResult sized = reader.GetImageSize(*stream, 0, &size);
        // A TIFF header takes 8 bytes, so a shorter file has no tags to look up. For longer cuts
        // the size result is left open.
        if (cut < 8) {
            EXPECT_EQ(sized, kXpErrImageDecode);
        }
    }
    // Cut inside the preview: the JPEG reader decides; nothing may fail badly.
    for (size_t cut = previewStart + 2; cut < whole.size(); cut += 997) {
        // The cuts sample the preview in steps of 997 bytes. The result is ignored, so the loop
        // checks only that the read comes back without a crash.
        BytesStream stream(whole.substr(0, cut));
        (void)reader.ReadReducedPixmap(*stream, 0, 1, nullptr, true, true);
    }
    // A preview offset beyond the end of the file.
    std::string far = whole;
    // The tags stay whole, but where the preview began there are now two bytes that do not start a
    // JPEG, followed by the end of the file.
    far.resize(previewStart);
    BytesStream beyond(far + "xx");
    EXPECT_EQ(reader.ReadReducedPixmap(*beyond, 0, 1, nullptr, true, true), nullptr);
    EXPECT_NE(reader.GetResult(), kXpOk);
    // No TIFF header at all.
    BytesStream text(std::string("plain text, not a raw file"));
    EXPECT_EQ(reader.ReadThumbnail(*text, 0), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrImageDecode);
}

}  // namespace
