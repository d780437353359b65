#include "imaging/XpImageIoJpeg.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/XpIccProfile.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/tests/JpegTestUtil.h"
#include "platform/XpFile.h"
#include "platform/XpMemoryFile.h"

namespace {

using jpeg_test::BytesStream;
using jpeg_test::ExpectSamePixels;
using jpeg_test::Ppm;

class JpegRead : public jpeg_test::JpegTest {
  protected:
    // A test pattern of odd size, so that the reduced sizes round up.
    void SetUp() override {
        JpegTest::SetUp();
        Pattern("pattern.ppm", 203, 157);
    }
    std::string EncodePattern(const std::string& name, const std::string& options) const {
        return Encode(name, "pattern.ppm", options);
    }
};

TEST_F(JpegRead, DecodesLikeTheReferenceDecoderAtEveryScale) {
    struct Encoding {
        const char* name;
        const char* cjpegOptions;
        bool progressive;
    };
    const Encoding encodings[] = {
        {"h2v2.jpg", "-quality 90 -sample 2x2", false},
        {"h1v1.jpg", "-quality 75 -sample 1x1", false},
        {"h2v1-restart.jpg", "-quality 60 -sample 2x1 -restart 3", false},
        {"gray.jpg", "-grayscale", false},
        {"progressive.jpg", "-progressive -sample 2x2", true},
    };
    for (const Encoding& e : encodings) {
        EncodePattern(e.name, e.cjpegOptions);
        for (int scale : {1, 2, 4, 8}) {
            const std::string options =
                scale == 1 ? "-dct int" : "-dct int -nosmooth -scale 1/" + std::to_string(scale);
            const Ppm reference = Reference(e.name, options);
            XpImageIoJpeg reader;
            auto pixmap = reader.ReadReducedPixmapFromPath(folder_.Wide(e.name), scale, nullptr,
                                                           false, false);
            const std::string what = std::string(e.name) + " at 1/" + std::to_string(scale);
            ASSERT_NE(pixmap, nullptr) << what << " result " << reader.GetResult();
            EXPECT_EQ(reader.GetResult(), kXpOk) << what;
            // The reference applies block smoothing to progressive pictures and cannot switch
            // it off; the reduced reads switch it off, so those are only close.
            if (e.progressive && scale != 1) {
                EXPECT_LT(jpeg_test::MeanDifference(*pixmap, reference), 2.0) << what;
            } else {
                ExpectSamePixels(*pixmap, reference, what);
            }
        }
    }
}

TEST_F(JpegRead, FourComponentPicturesAreNotDecoded) {
    // tjbench writes its compressed test pictures; with -cmyk they are four-component (YCCK).
    Run("cd " + Quoted("") +
        " && tjbench pattern.ppm 90 -cmyk -componly -subsamp 444 "
        "-benchtime 0.01 -warmup 0 -quiet >/dev/null");
    const std::string ycck = folder_.ReadFile("pattern_444_Q90.jpg");
    ASSERT_FALSE(ycck.empty());
    ASSERT_NE(OrvRunForOutput("djpeg -ppm " + Quoted("pattern_444_Q90.jpg") + " | head -c 2"), "");
    BytesStream stream(ycck);
    XpImageIoJpeg reader;
    EXPECT_EQ(reader.ReadReducedPixmap(*stream, 0, 8, nullptr, false, false), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrImageDecode);
    XpPointTemplate<int32_t> size;
    EXPECT_EQ(reader.GetImageSize(*stream, 0, &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(203, 157));
}

TEST_F(JpegRead, SizesScalesAndFittedReads) {
    Run("ffmpeg -v error -f lavfi -i color=c=gray:s=4000x3000 -frames:v 1 -y " + Quoted("big.jpg"));
    Run("ffmpeg -v error -f lavfi -i testsrc2=size=100x50 -frames:v 1 -y " + Quoted("small.jpg"));
    XpImageIoJpeg reader;
    XpPointTemplate<int32_t> size;
    ASSERT_EQ(reader.GetStoredImageSizeFromPath(folder_.Wide("big.jpg"), &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(4000, 3000));

    auto pixmap =
        reader.ReadReducedPixmapFromPath(folder_.Wide("big.jpg"), 8, nullptr, false, false);
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->GetWidth(), 500);
    EXPECT_EQ(pixmap->GetHeight(), 375);
    for (int scale : {0, 3, 16, -2}) {
        EXPECT_EQ(
            reader.ReadReducedPixmapFromPath(folder_.Wide("big.jpg"), scale, nullptr, false, false),
            nullptr);
        EXPECT_EQ(reader.GetResult(), kXpErrRequestNotMet) << scale;
    }

    struct Fit {
        const char* name;
        XpPointTemplate<int32_t> box;
        XpPointTemplate<int32_t> expected;
    };
    const Fit fits[] = {
        {"big.jpg", {112, 112}, {112, 84}},    // 1/8 (500 x 375), then resampled
        {"small.jpg", {112, 112}, {112, 56}},  // full size, enlarged
        {"big.jpg", {4000, 3000}, {4000, 3000}},
    };
    for (const Fit& f : fits) {
        auto fitted =
            reader.ReadFittedPixmapFromPath(folder_.Wide(f.name), f.box, nullptr, false, false);
        ASSERT_NE(fitted, nullptr) << f.name << " " << reader.GetResult();
        EXPECT_EQ(XpPointTemplate<int32_t>(fitted->GetWidth(), fitted->GetHeight()), f.expected)
            << f.name;
    }
    EXPECT_EQ(
        reader.ReadFittedPixmapFromPath(folder_.Wide("big.jpg"), {0, 112}, nullptr, false, false),
        nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrRequestNotMet);

    EXPECT_EQ(
        reader.ReadReducedPixmapFromPath(folder_.Wide("missing.jpg"), 1, nullptr, false, false),
        nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrFileNotFound);
    EXPECT_EQ(reader.GetStoredImageSizeFromPath(folder_.Wide("missing.jpg"), &size),
              kXpErrFileNotFound);
}

TEST_F(JpegRead, OrientationSixIsShownUpright) {
    EncodePattern("plain.jpg", "-quality 85 -sample 1x1");
    Run("exiftool -q -o " + Quoted("turned.jpg") + " -Orientation=6 -n " + Quoted("plain.jpg"));
    const XpStringT path = folder_.Wide("turned.jpg");
    XpImageIoJpeg reader;
    XpPointTemplate<int32_t> size;
    ASSERT_EQ(reader.GetImageSizeFromPath(path, &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(157, 203));
    ASSERT_EQ(reader.GetStoredImageSizeFromPath(path, &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(203, 157));

    auto upright = reader.ReadReducedPixmapFromPath(path, 2, nullptr, false, true);
    ASSERT_NE(upright, nullptr) << reader.GetResult();
    EXPECT_EQ(reader.GetLastOrientation(), 6);
    ExpectSamePixels(*upright,
                     jpeg_test::TurnRight(Reference("turned.jpg", "-nosmooth -scale 1/2")),
                     "turned at 1/2");
    auto stored = reader.ReadReducedPixmapFromPath(path, 1, nullptr, false, false);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetWidth(), 203);

    // The scale comes from the shown size: 157 x 203 into 40 x 40 is 1/4 (40 x 51), then 31 x 40.
    auto fitted = reader.ReadFittedPixmapFromPath(path, {40, 40}, nullptr, false, true);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(XpPointTemplate<int32_t>(fitted->GetWidth(), fitted->GetHeight()),
              XpPointTemplate<int32_t>(31, 40));
}

TEST_F(JpegRead, ReadsAtAnOffsetInsideALargerFile) {
    const std::string jpeg = EncodePattern("plain.jpg", "-quality 80");
    folder_.WriteFile("wrapped.bin", std::string(777, 'x') + jpeg + "trailing");
    XpFile file(folder_.Wide("wrapped.bin"));
    ASSERT_EQ(file.Open(kXpFileRead), kXpOk);
    XpImageIoJpeg reader;
    auto pixmap = reader.ReadReducedPixmap(file, 777, 2, nullptr, false, false);
    ASSERT_NE(pixmap, nullptr) << reader.GetResult();
    ExpectSamePixels(*pixmap, Reference("plain.jpg", "-nosmooth -scale 1/2"), "at offset 777");
    XpPointTemplate<int32_t> size;
    EXPECT_EQ(reader.GetStoredImageSize(file, 777, &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(203, 157));
    (void)file.Close();
}

XpResult DecodeBytes(const std::string& bytes, std::unique_ptr<XpPixmapBase>* out = nullptr,
                     int scale = 1) {
    BytesStream stream(bytes);
    XpImageIoJpeg reader;
    auto pixmap = reader.ReadReducedPixmap(*stream, 0, scale, nullptr, false, false);
    EXPECT_EQ(pixmap == nullptr, reader.GetResult() != kXpOk);
    if (out != nullptr) {
        *out = std::move(pixmap);
    }
    return reader.GetResult();
}

TEST(XpImageIoJpeg, BrokenStartsGiveCodes) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes;
        XpResult expected;
    };
    const Case cases[] = {
        {"empty", "", kXpErrFileEof},
        {"one byte", "\xFF"s, kXpErrFileEof},
        {"not a JPEG", "GIF89a..."s, kXpErrImageDecode},
        {"APP0 of length 0 would loop", "\xFF\xD8\xFF\xE0\x00\x00\xFF\xD9"s, kXpErrImageDecode},
        {"APP0 of length 1", "\xFF\xD8\xFF\xE0\x00\x01\xFF\xD9"s, kXpErrImageDecode},
        {"APP1 shorter than its header",
         "\xFF\xD8\xFF\xE1\x00\x04"
         "Ex\xFF\xD9"s,
         kXpErrImageDecode},
        {"ends inside an APP0 length", "\xFF\xD8\xFF\xE0\x00"s, kXpErrFileEof},
        {"ends behind an APP0", "\xFF\xD8\xFF\xE0\x00\x10JFIF"s, kXpErrFileEof},
        {"no marker after SOI", "\xFF\xD8\x12\x34"s, kXpErrImageDecode},
        {"end of image at once", "\xFF\xD8\xFF\xD9"s, kXpErrImageDecode},
        {"garbage tables", "\xFF\xD8\xFF\xDB\x00\x05\x77\x88\x99\xFF\xD9"s, kXpErrImageDecode},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeBytes(c.bytes), c.expected) << c.what;
        BytesStream stream(c.bytes);
        XpImageIoJpeg reader;
        EXPECT_EQ(reader.ReadThumbnail(*stream, 0), nullptr) << c.what;
        EXPECT_EQ(reader.GetResult(), c.expected) << c.what;
    }
}

TEST_F(JpegRead, TruncatedAndCorruptFilesNeverCrash) {
    const std::string jpeg = EncodePattern("t.jpg", "-quality 85 -sample 2x2");
    const std::string progressive = EncodePattern("p.jpg", "-progressive");

    // Cut in the scan data: the missing end is filled by the library and the size is whole.
    {
        std::unique_ptr<XpPixmapBase> pixmap;
        ASSERT_EQ(DecodeBytes(jpeg.substr(0, jpeg.size() * 2 / 3), &pixmap), kXpOk);
        EXPECT_EQ(pixmap->GetWidth(), 203);
        EXPECT_EQ(pixmap->GetHeight(), 157);
    }

    // Every cut and many damaged bytes end in a pixmap or a code, never in a fault.
    for (const std::string* bytes : {&jpeg, &progressive}) {
        for (size_t cut = 0; cut < bytes->size(); cut += 97) {
            const XpResult r = DecodeBytes(bytes->substr(0, cut), nullptr, cut % 2 ? 8 : 1);
            EXPECT_TRUE(r == kXpOk || r == kXpErrImageDecode || r == kXpErrFileEof)
                << "cut " << cut << " gave " << r;
        }
        for (size_t at = 2; at < bytes->size(); at += 53) {
            std::string damaged = *bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
            const XpResult r = DecodeBytes(damaged, nullptr, at % 2 ? 4 : 1);
            EXPECT_TRUE(r == kXpOk || r == kXpErrImageDecode || r == kXpErrFileEof)
                << "byte " << at << " gave " << r;
        }
    }
}

TEST_F(JpegRead, LocatesExifOnlyAmongTheLeadingSegments) {
    const std::string plain = EncodePattern("plain.jpg", "-quality 80");
    Run("exiftool -q -o " + Quoted("exif.jpg") + " -Orientation=6 -n " + Quoted("plain.jpg"));
    const std::string exif = folder_.ReadFile("exif.jpg");
    ASSERT_FALSE(exif.empty());
    // The same EXIF segment moved behind the first quantisation table.
    const size_t app1 = exif.find("\xFF\xE1");
    ASSERT_NE(app1, std::string::npos);
    const size_t app1Length = (uint8_t(exif[app1 + 2]) << 8 | uint8_t(exif[app1 + 3])) + 2;
    std::string late = exif.substr(0, app1) + exif.substr(app1 + app1Length);
    const size_t dqt = late.find("\xFF\xDB");
    ASSERT_NE(dqt, std::string::npos);
    const size_t dqtEnd = dqt + 2 + (uint8_t(late[dqt + 2]) << 8 | uint8_t(late[dqt + 3]));
    late.insert(dqtEnd, exif.substr(app1, app1Length));

    struct Case {
        const char* what;
        std::string bytes;
        XpResult expected;
    };
    const Case cases[] = {
        {"no EXIF", plain, kXpErrMarkerNotFound},
        {"EXIF", exif, kXpOk},
        {"EXIF behind a table", late, kXpErrMarkerNotFound},
        {"not a JPEG", "GIF89a", kXpErrImageDecode},
    };
    for (const Case& c : cases) {
        BytesStream stream(c.bytes);
        XpImageIoJpeg reader;
        EXPECT_EQ(reader.LocateExif(*stream, 0), c.expected) << c.what;
        if (c.expected == kXpOk) {
            char tiff[4] = {};
            int64_t got = 0;
            ASSERT_EQ((*stream).Read(tiff, 4, &got), kXpOk);
            const std::string header(tiff, 4);
            EXPECT_TRUE(header == std::string("II*\0", 4) || header == std::string("MM\0*", 4))
                << c.what;
        }
        EXPECT_EQ(static_cast<bool>(reader.ReadExifTags(*stream, 0)), c.expected == kXpOk)
            << c.what;
    }
    // The moved segment gives no tags to the stream forms, but the decode and the size query
    // both read the segment the library saved: the picture turns, and the two agree.
    BytesStream stream(late);
    XpImageIoJpeg reader;
    auto pixmap = reader.ReadReducedPixmap(*stream, 0, 1, nullptr, false, true);
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(reader.GetLastOrientation(), 6);
    EXPECT_EQ(pixmap->GetWidth(), 157);
    XpPointTemplate<int32_t> size;
    ASSERT_EQ(reader.GetImageSize(*stream, 0, &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(157, 203));
}

TEST_F(JpegRead, EmbeddedThumbnails) {
    // A 3:2 picture with a letterboxed 160 x 120 EXIF thumbnail (black bars of 7 rows above and
    // below a 160 x 106 picture), and a 4:3 one whose thumbnail fills the frame.
    Pattern("wide.ppm", 300, 200);
    Encode("wide.jpg", "wide.ppm", "-quality 90");
    Run("ffmpeg -v error -f lavfi -i testsrc2=size=160x106 -vf pad=160:120:0:7:black "
        "-frames:v 1 -q:v 2 -y " +
        Quoted("letterbox.jpg"));
    Run("exiftool -q -o " + Quoted("wide-thumb.jpg") + " -Orientation=1 -n " +
        "'-ThumbnailImage<=" + folder_.Path("letterbox.jpg") + "' " + Quoted("wide.jpg"));
    Pattern("square.ppm", 400, 300);
    Encode("square.jpg", "square.ppm", "-quality 90");
    Run("ffmpeg -v error -f lavfi -i testsrc2=size=160x120 -frames:v 1 -q:v 2 -y " +
        Quoted("full.jpg"));
    Run("exiftool -q -o " + Quoted("square-thumb.jpg") + " -Orientation=1 -n " +
        "'-ThumbnailImage<=" + folder_.Path("full.jpg") + "' " + Quoted("square.jpg"));
    // Both kinds: the Photoshop one wins.
    Run("ffmpeg -v error -f lavfi -i color=c=red:s=64x48 -frames:v 1 -y " + Quoted("ps.jpg"));
    Run("exiftool -q -o " + Quoted("both.jpg") +
        " '-PhotoshopThumbnail<=" + folder_.Path("ps.jpg") + "' " + Quoted("square-thumb.jpg"));

    struct Case {
        const char* name;
        const char* thumbnail;  // the embedded file, or null for none
        int cropTop;            // rows cropped from the embedded one
        int width;
        int height;
    };
    const Case cases[] = {
        {"wide-thumb.jpg", "letterbox.jpg", 7, 160, 106},
        {"square-thumb.jpg", "full.jpg", 0, 160, 120},
        {"both.jpg", "ps.jpg", 0, 64, 48},
        {"square.jpg", nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        XpImageIoJpeg reader;
        auto thumb = reader.ReadThumbnailFromPath(folder_.Wide(c.name));
        EXPECT_EQ(reader.GetResult(), kXpOk) << c.name;
        if (c.thumbnail == nullptr) {
            EXPECT_EQ(thumb, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(thumb, nullptr) << c.name;
        Ppm reference = Reference(c.thumbnail, "");
        Ppm cropped;
        cropped.width = c.width;
        cropped.height = c.height;
        for (int y = 0; y < c.height; ++y) {
            cropped.rgb.append(reinterpret_cast<const char*>(reference.At(0, y + c.cropTop)),
                               static_cast<size_t>(c.width) * 3);
        }
        ExpectSamePixels(*thumb, cropped, c.name);
    }
}

// A profile of about 150000 bytes: three tabulated curves of 25000 entries each.
std::string LargeProfile(const std::string& path) {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigXYZData);
    std::vector<cmsUInt16Number> table(25000);
    const cmsTagSignature curves[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < table.size(); ++i) {
            table[i] = static_cast<cmsUInt16Number>((i * 65535 / (table.size() - 1) + c) & 0xFFFF);
        }
        cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(
            nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
        cmsWriteTag(profile, curves[c], curve);
        cmsFreeToneCurve(curve);
    }
    cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return OrvTempFolder::ReadPath(path);
}

TEST_F(JpegRead, IccChunksAreJoinedInFileOrder) {
    const std::string icc = LargeProfile(folder_.Path("big.icc"));
    ASSERT_GT(icc.size(), 2 * 65519u);
    EncodePattern("plain.jpg", "-quality 80");
    Run("exiftool -q -o " + Quoted("icc.jpg") + " -Orientation=1 -n '-ICC_Profile<=" +
        folder_.Path("big.icc") + "' " + Quoted("plain.jpg"));
    const std::string withIcc = folder_.ReadFile("icc.jpg");
    ASSERT_EQ(Run("exiftool -b -ICC_Profile " + Quoted("icc.jpg")), icc);

    // The same file with its first two chunks exchanged.
    std::vector<std::pair<size_t, size_t>> chunks;
    for (size_t at = withIcc.find("\xFF\xE2"); at != std::string::npos;
         at = withIcc.find("\xFF\xE2", at + 2)) {
        if (withIcc.compare(at + 4, 12, std::string("ICC_PROFILE\0", 12)) == 0) {
            chunks.emplace_back(at, (uint8_t(withIcc[at + 2]) << 8 | uint8_t(withIcc[at + 3])) + 2);
        }
    }
    ASSERT_EQ(chunks.size(), 3u);
    const std::string first = withIcc.substr(chunks[0].first, chunks[0].second);
    const std::string second = withIcc.substr(chunks[1].first, chunks[1].second);
    const std::string swapped = withIcc.substr(0, chunks[0].first) + second + first +
                                withIcc.substr(chunks[1].first + chunks[1].second);
    const std::string swappedIcc =
        second.substr(18) + first.substr(18) + icc.substr(first.size() - 18 + second.size() - 18);

    for (const auto& [bytes, expected] :
         {std::pair{withIcc, icc}, std::pair{swapped, swappedIcc}}) {
        BytesStream stream(bytes);
        XpImageIoJpeg reader;
        std::unique_ptr<XpMemoryFile> joined = reader.CollectIccChunks(*stream, 0);
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(joined->GetBuffer()),
                              static_cast<size_t>(joined->GetSize())),
                  expected);
        XpSharedPtr<XpTiffTagManager> tags = reader.ReadExifTags(*stream, 0);
        ASSERT_TRUE(tags);
        const XpTiffTagDataBase* entry = tags->GetIfd(0)->FindTag(34675, false);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetType(), 7);
        EXPECT_EQ(std::string(static_cast<const char*>(entry->GetData()),
                              static_cast<size_t>(entry->GetDataSize())),
                  expected);
    }
    XpImageIoJpeg reader;
    EXPECT_NE(reader.ReadIccProfileFromPath(folder_.Wide("icc.jpg")), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpOk);
    EXPECT_EQ(reader.ReadIccProfileFromPath(folder_.Wide("plain.jpg")), nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrMarkerNotFound);
}

class RecordingProgress : public XpImageIoProgressCallback {
  public:
    explicit RecordingProgress(int cancelAtCall) : cancelAtCall_(cancelAtCall) {}
    int OnProgress(int percent) override {
        calls.push_back(percent);
        return static_cast<int>(calls.size()) == cancelAtCall_ ? kXpErrImageCancelled : 0;
    }
    std::vector<int> calls;

  private:
    int cancelAtCall_;
};

// "Uncalibrated" alone is not Adobe RGB: a version 4 sRGB profile (colord's), or the sRGB
// interoperability index, leaves the pixels as djpeg decodes them; only the Adobe RGB index
// converts them.
TEST_F(JpegRead, OnlyAnAdobeRgbPictureIsConverted) {
    EncodePattern("plain.jpg", "-quality 90");
    const std::string v4 = "/usr/share/color/icc/colord/sRGB.icc";
    ASSERT_EQ(Run("exiftool -s3 -ProfileVersion " + v4), "4.4.0\n");
    struct Case {
        const char* name;
        const char* tags;
        bool converted;
    } const cases[] = {
        {"v4.jpg", "-ColorSpace#=65535 '-ICC_Profile<=/usr/share/color/icc/colord/sRGB.icc'",
         false},
        {"r98.jpg", "-ColorSpace#=65535 -InteropIndex=R98", false},
        {"bare.jpg", "-ColorSpace#=65535", false},
        {"r03.jpg", "-ColorSpace#=65535 -InteropIndex=R03", true},
    };
    const Ppm reference = Reference("plain.jpg", "-dct int");
    for (const Case& c : cases) {
        Run("exiftool -q -o " + Quoted(c.name) + " " + c.tags + " " + Quoted("plain.jpg"));
        XpImageIoJpeg reader;
        auto pixmap =
            reader.ReadReducedPixmapFromPath(folder_.Wide(c.name), 1, nullptr, true, true);
        ASSERT_NE(pixmap, nullptr) << c.name;
        if (c.converted) {
            EXPECT_GT(jpeg_test::MeanDifference(*pixmap, reference), 2.0) << c.name;
        } else {
            ExpectSamePixels(*pixmap, reference, c.name);
        }
    }
    // The version 4 profile reads, with the description exiftool gives.
    XpImageIoJpeg reader;
    std::unique_ptr<icc_profile> profile = reader.ReadIccProfileFromPath(folder_.Wide("v4.jpg"));
    ASSERT_NE(profile, nullptr) << reader.GetResult();
    EXPECT_EQ(XpToUtf8(profile->GetDescriptionText()) + "\n",
              Run("exiftool -s3 -ProfileDescription " + Quoted("v4.jpg")));
}

TEST_F(JpegRead, ProgressEvery256RowsAndCancel) {
    Run("ffmpeg -v error -f lavfi -i testsrc2=size=64x600 -frames:v 1 -y " + Quoted("tall.jpg"));
    struct Case {
        int cancelAtCall;
        std::vector<int> calls;
        XpResult result;
    };
    // Rows 0, 256 and 512 of 600, then the end.
    const Case cases[] = {
        {0, {0, 42, 85, 100}, kXpOk},
        {1, {0}, kXpErrImageCancelled},
        {3, {0, 42, 85}, kXpErrImageCancelled},
        {4, {0, 42, 85, 100}, kXpErrImageCancelled},
    };
    for (const Case& c : cases) {
        RecordingProgress progress(c.cancelAtCall);
        XpImageIoJpeg reader;
        auto pixmap =
            reader.ReadReducedPixmapFromPath(folder_.Wide("tall.jpg"), 1, &progress, false, false);
        EXPECT_EQ(progress.calls, c.calls) << c.cancelAtCall;
        EXPECT_EQ(reader.GetResult(), c.result) << c.cancelAtCall;
        EXPECT_EQ(pixmap != nullptr, c.result == kXpOk) << c.cancelAtCall;
    }
}

}  // namespace
