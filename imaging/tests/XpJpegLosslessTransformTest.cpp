// Lossless turns and flips against jpegtran: for every transform and several samplings the
// result decodes (djpeg) to the same pixels as jpegtran's -perfect transform of the same file;
// sizes that are not whole MCUs are refused as jpegtran -perfect refuses them; the EXIF block
// is rewritten as exiftool reads it and passes its validation; the maker-note block travels
// along; the source is never touched.
#include "imaging/XpJpegLosslessTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/XpGPSInfo.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/tests/JpegTestUtil.h"
#include "imaging/tests/TiffTestUtil.h"
#include "platform/XpMemoryFile.h"

namespace {

// The index is the transform number passed to Rotate, so entry t must be the jpegtran option that
// gives the same picture as transform t. 5, 6 and 7 are clockwise turns of 90, 180 and 270
// degrees, and a changed order here would compare the wrong pictures.
const char* const kJpegtranOptions[8] = {
    "-copy all",   "-flip horizontal", "-flip vertical", "-transpose",
    "-transverse", "-rotate 90",       "-rotate 180",    "-rotate 270",
};

// Rotate runs the code under test, and Jpegtran makes the reference from the same source. The two
// files are compared through Pixels and not byte by byte, because their headers may differ while
// the picture is the same.
class LosslessTest : public jpeg_test::JpegTest {
  protected:
    // The picture as djpeg decodes it.
    std::string Pixels(const std::string& name) {
        const std::string rgb = Reference(name, "").rgb;
        // Two failed decodes would both give an empty string and compare equal, so an empty result
        // is itself a failure.
        EXPECT_FALSE(rgb.empty()) << name;
        return rgb;
    }
    // jpegtran's -perfect transform of the file into `out`; false when it refuses.
    bool Jpegtran(const std::string& in, int transform, const std::string& out) {
        // The status starts at -1, so a run that never sets it counts as a refusal. The error text
        // is discarded because one test expects jpegtran to refuse.
        int status = -1;
        XpRunForOutput(std::string("jpegtran -perfect ") + kJpegtranOptions[transform] +
                           " -outfile " + Quoted(out) + " " + Quoted(in) + " 2>/dev/null",
                       &status);
        return status == 0;
    }
    // With compose false the transform applies to the pixels as stored; with true the stored EXIF
    // orientation is undone first. The target must not exist yet, or the call fails with
    // kXpErrAlreadyExists.
    XpResult Rotate(const std::string& in, const std::string& out, int transform, bool compose) {
        return XpImageIoRotateFileTo(folder_.Wide(in), folder_.Wide(out), transform, compose);
    }
    // The match includes exiftool's column padding, so the spaces in the literal matter. A file
    // with warnings gets a different text after the colon and does not match.
    bool Validates(const std::string& name) {
        return XpRunForOutput("exiftool -validate -warning -a " + Quoted(name))
                   .find("Validate                        : OK") != std::string::npos;
    }
};

TEST_F(LosslessTest, EveryTransformDecodesLikeJpegtran) {
    // Each size is a whole number of MCUs in both directions, so nothing is refused: 1024 x 768 is
    // 64 x 48 MCUs, 648 x 488 is 81 x 61, and 640 x 488 is 40 x 61. A quarter turn of the 4:2:2
    // picture swaps its MCU to 8 x 16, which still divides 488 x 640.
    struct Size {
        int width;
        int height;
        const char* sampling;
    } const sizes[] = {
        {1024, 768, "2x2"},  // 4:2:0, MCU 16 x 16
        {648, 488, "1x1"},   // 4:4:4, MCU 8 x 8
        {640, 488, "2x1"},   // 4:2:2, MCU 16 x 8
    };
    for (const Size& s : sizes) {
        Pattern("src.ppm", s.width, s.height);
        const std::string source =
            Encode("src.jpg", "src.ppm", std::string("-sample ") + s.sampling);
        for (int t = 1; t <= 7; ++t) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " transform " +
                         std::to_string(t));
            const std::string out = "out" + std::to_string(t) + ".jpg";
            ASSERT_EQ(Rotate("src.jpg", out, t, false), kXpOk);
            ASSERT_TRUE(Jpegtran("src.jpg", t, "ref.jpg"));
            EXPECT_EQ(Pixels(out), Pixels("ref.jpg"));
            // The next size uses the same output names, and Rotate refuses a target that exists.
            std::filesystem::remove(folder_.Path(out));
        }
        EXPECT_EQ(folder_.ReadFile("src.jpg"), source);
    }
}

TEST_F(LosslessTest, PartialMcusAreRefusedNotTrimmed) {
    // With 16 x 16 MCUs, 1000 is 62 MCUs and 8 pixels, and 750 is 46 MCUs and 14 pixels. Both the
    // right and the bottom edge are therefore partial, and all seven transforms are expected to be
    // refused, the plain transpose included.
    Pattern("odd.ppm", 1000, 750);
    const std::string source = Encode("odd.jpg", "odd.ppm", "-sample 2x2");
    for (int t = 1; t <= 7; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Rotate("odd.jpg", "out.jpg", t, false), kXpErrNotPossible);
        EXPECT_FALSE(std::filesystem::exists(folder_.Path("out.jpg")));
    }
    // jpegtran -perfect refuses the quarter turn of the same file.
    EXPECT_FALSE(Jpegtran("odd.jpg", 5, "ref.jpg"));
    // A copy with a new EXIF block works for any size.
    ASSERT_EQ(Rotate("odd.jpg", "copy.jpg", 0, false), kXpOk);
    // Transform 0 moves no blocks, so the partial ones at the edges do not matter.
    EXPECT_EQ(Pixels("copy.jpg"), Pixels("odd.jpg"));
    EXPECT_EQ(folder_.ReadFile("odd.jpg"), source);
}

TEST_F(LosslessTest, TheExifBlockDescribesTheTurnedPicture) {
    Pattern("src.ppm", 1024, 768);
    Encode("src.jpg", "src.ppm", "-sample 2x2");
    Pattern("thumb.ppm", 160, 120);
    Encode("thumb.jpg", "thumb.ppm", "");
    // The # makes exiftool take 6 as the raw number, and <= fills the tag with the contents of the
    // named file. The width and height given are those of the stored picture, before any turn.
    Run("exiftool -q -overwrite_original -Make=KIVO -Orientation#=6 -ExifImageWidth=1024 "
        "-ExifImageHeight=768 -DateTimeOriginal='2005:01:02 03:04:05' '-ThumbnailImage<=" +
        folder_.Path("thumb.jpg") + "' " + Quoted("src.jpg"));
    // Read only now, because exiftool has just rewritten the file that Encode made.
    const std::string source = folder_.ReadFile("src.jpg");

    // The file carries orientation 6, which needs transform 5 to stand upright. Composed with
    // another 5 that is two quarter turns, so jpegtran must apply 6 and the sides stay 1024 x 768.
    // Uncomposed, the given transform is applied alone.
    struct Case {
        int transform;
        bool compose;
        int applied;  // what jpegtran must do to match
        const char* width;
        const char* height;
    } const cases[] = {
        {0, true, 5, "768", "1024"},   // stored orientation 6 turned upright
        {5, true, 6, "1024", "768"},   // upright, then a quarter turn more
        {5, false, 5, "768", "1024"},  // as stored, a quarter turn
        {6, false, 6, "1024", "768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.transform) + (c.compose ? " composed" : ""));
        ASSERT_EQ(Rotate("src.jpg", "out.jpg", c.transform, c.compose), kXpOk);
        ASSERT_TRUE(Jpegtran("src.jpg", c.applied, "ref.jpg"));
        EXPECT_EQ(Pixels("out.jpg"), Pixels("ref.jpg"));
        // The orientation is expected to be 1 in every case, also when the stored one was not
        // composed in.
        EXPECT_EQ(Tag("out.jpg", "Orientation"), "1");
        EXPECT_EQ(Tag("out.jpg", "ExifImageWidth"), c.width);
        EXPECT_EQ(Tag("out.jpg", "ExifImageHeight"), c.height);
        EXPECT_EQ(Tag("out.jpg", "Make"), "KIVO");
        EXPECT_EQ(Tag("out.jpg", "DateTimeOriginal"), "2005:01:02 03:04:05");
        EXPECT_NE(Tag("out.jpg", "ThumbnailLength"), "");
        EXPECT_TRUE(Validates("out.jpg"));
        std::filesystem::remove(folder_.Path("out.jpg"));
    }
    // The thumbnail is turned with the picture: it reads back upright at the new aspect.
    ASSERT_EQ(Rotate("src.jpg", "turned.jpg", 0, true), kXpOk);
    XpImageIoJpeg reader;
    const auto thumbnail = reader.ReadThumbnailFromPath(folder_.Wide("turned.jpg"));
    ASSERT_NE(thumbnail, nullptr);
    // A quarter turn makes the 160 x 120 thumbnail 120 x 160. The expected 90 x 120 is that shape
    // at three quarters of the size, so this is not a mere swap of the sides.
    EXPECT_EQ(thumbnail->GetWidth(), 90);
    EXPECT_EQ(thumbnail->GetHeight(), 120);
    EXPECT_EQ(folder_.ReadFile("src.jpg"), source);
}

TEST_F(LosslessTest, AGivenBlockIsWrittenOnlyWhenOneSegmentHoldsIt) {
    Pattern("src.ppm", 64, 48);
    const std::string source = Encode("src.jpg", "src.ppm", "");
    // The two sizes lie on either side of the limit: the largest block one segment may hold, and
    // one byte more.
    for (const int64_t size : {kXpJpegMaxMarkerData, kXpJpegMaxMarkerData + 1}) {
        SCOPED_TRACE(size);
        std::string block(static_cast<size_t>(size), 'x');
        // Only the six signature bytes are real and the rest is filler, so the block has to be
        // written without being parsed as TIFF. The explicit length is needed because a string
        // made from the bare literal would end at its first zero byte.
        block.replace(0, 6, std::string("Exif\0\0", 6));
        // The memory file borrows the bytes, so the block must outlive it; being declared first,
        // it is destroyed last.
        XpMemoryFile app1(block.data(), size, XpBufferOwnership::kBorrowed);
        jpeg_test::BytesStream input(source);
        XpMemoryFile output;
        ASSERT_EQ(output.Open(kXpFileReadWrite), kXpOk);
        const XpResult result =
            XpJpegLosslessTransform(app1, *input, output, kXpJpegTransformRotate180);
        if (size > kXpJpegMaxMarkerData) {
            EXPECT_EQ(result, kXpErrImageEncode);
            // A refused block must leave the output empty, with no partly written JPEG in it.
            EXPECT_EQ(output.GetSize(), 0);
            continue;
        }
        ASSERT_EQ(result, kXpOk);
        folder_.WriteFile("out.jpg", std::string(reinterpret_cast<const char*>(output.GetBuffer()),
                                                 static_cast<size_t>(output.GetSize())));
        ASSERT_TRUE(Jpegtran("src.jpg", kXpJpegTransformRotate180, "ref.jpg"));
        EXPECT_EQ(Pixels("out.jpg"), Pixels("ref.jpg"));
    }
}

TEST_F(LosslessTest, TheMakerNoteBlockIsCarriedOver) {
    Pattern("src.ppm", 640, 480);
    const std::string plain = Encode("plain.jpg", "src.ppm", "");
    // IFD0 -> EXIF IFD -> maker note -> its IFD 45096 with the block's offset and length.
    tiff_test::TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    b.AddValues<uint16_t>(ifd0, 274, 3, {1});
    const int exif = b.AddIfd();
    b.AddPointer(ifd0, 34665, exif);
    const int note = b.AddIfd();
    b.SetPrefix(note, tiff_test::MakerNoteHeader(0));
    const int inner = b.AddIfd();
    b.AddValues<uint32_t>(inner, 136, 4, {0});
    b.AddValues<uint32_t>(inner, 137, 4, {5000});
    b.AddPointer(note, 45096, inner);
    b.AddMakerNote(exif, note);
    std::vector<uint8_t> block = b.Build();
    const std::vector<uint8_t> jpeg(plain.begin(), plain.end());
    std::vector<uint8_t> file = tiff_test::SpliceExif(jpeg, block);
    size_t length = 0;
    const size_t tiffHeader = tiff_test::FindExif(file, &length);
    // FindExif gives 0 when there is no EXIF block; any real TIFF header lies further into the
    // file.
    ASSERT_NE(tiffHeader, 0u);
    std::vector<uint8_t> makerBlock(5000);
    for (size_t i = 0; i < makerBlock.size(); ++i) {
        // The bytes run 3, 10, 17 and so on, and repeat only after 256, so a block copied from a
        // slightly wrong place would not compare equal.
        makerBlock[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    // The 100 zero bytes separate the block from the end of the JPEG, so it can be found only
    // through the offset in the tags.
    const size_t blockAt = file.size() + 100;
    file.resize(blockAt, 0);
    file.insert(file.end(), makerBlock.begin(), makerBlock.end());
    // Entry 0 of the inner IFD is tag 136, and a TIFF entry keeps its value 8 bytes in, after tag,
    // type and count. The offset counts from the TIFF header and can be filled in only once the
    // block's place in the file is known.
    b.Patch32(file, tiffHeader + b.EntryPosition(inner, 0) + 8,
              static_cast<uint32_t>(blockAt - tiffHeader));
    tiff_test::WriteBytes(folder_.Path("maker.jpg"), file);

    ASSERT_EQ(Rotate("maker.jpg", "out.jpg", 5, false), kXpOk);
    const std::vector<uint8_t> out = tiff_test::ReadBytes(folder_.Path("out.jpg"));
    XpImageIoJpeg reader;
    const XpSharedPtr<XpTiffTagManager> tags = reader.ReadExifTagsFromPath(folder_.Wide("out.jpg"));
    ASSERT_TRUE(tags);
    ASSERT_NE(tags->GetMakerNoteSubIfd(), nullptr);
    const uint32_t offset = tags->GetMakerNoteSubIfd()->FindLong(136, false, 0);
    // The TIFF header is at byte 12 of the output: 2 bytes of SOI, 4 of APP1 marker and length, 6
    // of signature. Adding 12 thus turns the tag's offset into a file position, which must be a
    // multiple of 4096.
    EXPECT_EQ((offset + 12) % 4096, 0u);
    // The block must be the last thing in the file, with nothing after it.
    ASSERT_EQ(out.size(), offset + 12 + makerBlock.size());
    EXPECT_TRUE(std::equal(makerBlock.begin(), makerBlock.end(), out.begin() + offset + 12));
    // The reference comes from the file without EXIF, since splicing in a block does not change
    // the pixels.
    ASSERT_TRUE(Jpegtran("plain.jpg", 5, "ref.jpg"));
    EXPECT_EQ(Pixels("out.jpg"), Pixels("ref.jpg"));
}

TEST_F(LosslessTest, NothingIsOverwrittenOrLeftBehind) {
    Pattern("src.ppm", 64, 48);
    Encode("src.jpg", "src.ppm", "");
    folder_.WriteFile("taken.jpg", "somebody else's");
    EXPECT_EQ(Rotate("src.jpg", "taken.jpg", 5, false), kXpErrAlreadyExists);
    EXPECT_EQ(folder_.ReadFile("taken.jpg"), "somebody else's");
    std::filesystem::create_directory(folder_.Path("folder.jpg"));
    EXPECT_EQ(Rotate("src.jpg", "folder.jpg", 5, false), kXpErrAlreadyExists);

    EXPECT_EQ(Rotate("missing.jpg", "out.jpg", 5, false), kXpErrFileNotFound);
    folder_.WriteFile("text.jpg", "not a picture at all");
    EXPECT_EQ(Rotate("text.jpg", "out.jpg", 5, false), kXpErrImageDecode);
    // Transforms run from 0 to 7, so 8 is the first number out of range.
    EXPECT_EQ(Rotate("src.jpg", "out.jpg", 8, false), kXpErrGeneral);
    // This one check covers the three failures above, which share the target name.
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("out.jpg")));
}

TEST_F(LosslessTest, GpsAndUniqueIdAreWrittenByACopyThatReplacesThePicture) {
    Pattern("src.ppm", 640, 480);
    Encode("photo.jpg", "src.ppm", "");
    Pattern("thumb.ppm", 160, 120);
    Encode("thumb.jpg", "thumb.ppm", "");
    Run("exiftool -q -overwrite_original -Make=KIVO -Orientation#=6 '-ThumbnailImage<=" +
        folder_.Path("thumb.jpg") + "' " + Quoted("photo.jpg"));
    // These files are deleted so that the folder listing at the end of the test holds only the
    // expected names.
    std::filesystem::remove(folder_.Path("thumb.jpg"));
    std::filesystem::remove(folder_.Path("thumb.ppm"));
    const std::string pixels = Pixels("photo.jpg");
    XpImageIoJpeg reader;
    const auto thumbnailBefore = reader.ReadThumbnailFromPath(folder_.Wide("photo.jpg"));
    ASSERT_NE(thumbnailBefore, nullptr);

    XpGPSInfo info;
    info.versionId.present = true;
    const uint8_t version[4] = {2, 2, 0, 0};
    std::copy(version, version + 4, info.versionId.value);
    info.latitudeRef.present = true;
    info.latitudeRef.value = 'N';
    info.latitude.present = true;
    // 35 degrees, 40 minutes and 3000/100 = 30 seconds give 35 + 40/60 + 30/3600 = 35.675. Reading
    // 3000 back later also shows that the fraction was stored unreduced.
    info.latitude.numerators[0] = 35;
    info.latitude.numerators[1] = 40;
    info.latitude.numerators[2] = 3000;
    info.latitude.denominators[0] = 1;
    info.latitude.denominators[1] = 1;
    info.latitude.denominators[2] = 100;
    ASSERT_EQ(XpJpegWriteGpsInfo(folder_.Wide("photo.jpg"), info), kXpOk);
    EXPECT_EQ(Tag("photo.jpg", "GPSLatitude"), "35.675");
    EXPECT_EQ(Tag("photo.jpg", "GPSLatitudeRef", false), "North");
    EXPECT_EQ(Tag("photo.jpg", "Make"), "KIVO");
    EXPECT_TRUE(Validates("photo.jpg"));
    // The picture, its orientation and its thumbnail stay as they were.
    EXPECT_EQ(Pixels("photo.jpg"), pixels);
    // Unlike Rotate, which resets the orientation to 1, writing a tag must leave it alone.
    EXPECT_EQ(Tag("photo.jpg", "Orientation"), "6");
    const auto thumbnailAfter = reader.ReadThumbnailFromPath(folder_.Wide("photo.jpg"));
    ASSERT_NE(thumbnailAfter, nullptr);
    EXPECT_EQ(thumbnailAfter->GetWidth(), thumbnailBefore->GetWidth());
    EXPECT_EQ(thumbnailAfter->GetHeight(), thumbnailBefore->GetHeight());
    XpGPSInfo read;
    ASSERT_EQ(XpJpegReadGpsInfo(folder_.Wide("photo.jpg"), &read), kXpOk);
    EXPECT_EQ(read.latitude.numerators[2], 3000u);
    EXPECT_EQ(read.latitudeRef.value, 'N');

    ASSERT_EQ(XpJpegWriteImageUniqueId(folder_.Wide("photo.jpg"), 0x0123456789abcdefULL,
                                       0xfedcba9876543210ULL),
              kXpOk);
    // The high half comes first, and each half fills 16 hex digits, so the leading zero is kept.
    EXPECT_EQ(Tag("photo.jpg", "ImageUniqueID", false), "0123456789abcdeffedcba9876543210");
    uint64_t high = 0;
    uint64_t low = 0;
    ASSERT_EQ(XpJpegReadImageUniqueId(folder_.Wide("photo.jpg"), &high, &low), kXpOk);
    EXPECT_EQ(high, 0x0123456789abcdefULL);
    EXPECT_EQ(low, 0xfedcba9876543210ULL);
    // The second write must keep what the first one added.
    EXPECT_EQ(Tag("photo.jpg", "GPSLatitude"), "35.675");

    ASSERT_EQ(XpJpegRemoveGpsInPath(folder_.Wide("photo.jpg")), kXpOk);
    EXPECT_EQ(Tag("photo.jpg", "GPSLatitude"), "");
    // With the GPS tags gone the reader reports an error of its own, not success with empty
    // fields.
    EXPECT_EQ(XpJpegReadGpsInfo(folder_.Wide("photo.jpg"), &read), kXpErrMarkerNotFound);
    EXPECT_EQ(Pixels("photo.jpg"), pixels);

    // A file that is no picture stays as it is, and nothing temporary remains.
    folder_.WriteFile("text.jpg", "not a picture");
    EXPECT_NE(XpJpegWriteImageUniqueId(folder_.Wide("text.jpg"), 1, 2), kXpOk);
    EXPECT_EQ(folder_.ReadFile("text.jpg"), "not a picture");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"photo.jpg", "src.ppm", "text.jpg"}));
}

TEST(XpJpegComposeTransform, TurnsTheStoredOrientationUprightFirst) {
    // Orientation 6 needs a quarter turn clockwise; a half turn more is a quarter anticlockwise.
    EXPECT_EQ(XpJpegComposeTransform(0, 6), 5);
    // A quarter turn plus a half turn is 270 degrees, transform 7. On the next line orientation 8
    // needs 270 degrees, and 270 more makes 540, which is a half turn, transform 6.
    EXPECT_EQ(XpJpegComposeTransform(6, 6), 7);
    EXPECT_EQ(XpJpegComposeTransform(7, 8), 6);
    EXPECT_EQ(XpJpegComposeTransform(5, 1), 5);
    // EXIF orientations run from 1 to 8; 0 and 9 lie outside and count as upright, leaving the
    // transform unchanged.
    EXPECT_EQ(XpJpegComposeTransform(5, 0), 5);
    EXPECT_EQ(XpJpegComposeTransform(5, 9), 5);
}

}  // namespace
