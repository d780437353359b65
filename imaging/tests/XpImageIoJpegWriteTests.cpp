/*
 * Saves small generated pictures as JPEG and judges the results with independent tools: exiftool
 * for tag values, exiv2 for the order of the markers, and a reference decode for the pixels. The
 * fixture prepares one source picture before each test, and its helpers supply a tag set, run a
 * save and load a taller picture. The metadata tests save through SaveViaTempFile and then read
 * tags and markers back from the file. The replacement tests watch the folder from a progress
 * callback and cancel or kill a save midway, to check that the previous target survives. The last
 * test calls the bare encoder on an open file, with neither tags nor replacement.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/tests/JpegTestUtil.h"
#include "platform/XpFile.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpMemoryFile.h"

namespace {

using jpeg_test::ExpectSamePixels;
using jpeg_test::Ppm;

// The markers of a JPEG file up to its first scan, as exiv2 lists them ("APP1", "DQT", ...),
// each with the first bytes of its data for the APPn ones.
std::vector<std::string> Markers(const std::string& exiv2Listing) {
    std::vector<std::string> markers;
    size_t at = 0;
    // A row reads like "| 0xffe1 APP1". The search matches six characters, and two hex digits and
    // a space follow, so the name starts 9 past the match.
    while ((at = exiv2Listing.find("| 0xff", at)) != std::string::npos) {
        const size_t nameStart = at + 9;
        const size_t nameEnd = exiv2Listing.find_first_of(" \n", nameStart);
        markers.push_back(exiv2Listing.substr(nameStart, nameEnd - nameStart));
        // If the listing ends right after a name, nameEnd is npos: substr takes the rest, and the
        // next find returns npos and ends the loop.
        at = nameEnd;
    }
    return markers;
}

class JpegWrite : public jpeg_test::JpegTest {
  protected:
    void SetUp() override {
        JpegTest::SetUp();
        Pattern("source.ppm", 300, 200);
        // High quality and unreduced colour keep the loss in the source small, so that the
        // differences measured later come mostly from the save under test.
        Encode("source.jpg", "source.ppm", "-quality 95 -sample 1x1");
        XpImageIoJpeg reader;
        source_ =
            reader.ReadReducedPixmapFromPath(folder_.Wide("source.jpg"), 1, nullptr, false, false);
        // A fatal failure in SetUp keeps the test body from running, which is why the tests
        // dereference source_ without checking it.
        ASSERT_NE(source_, nullptr);
    }
    // The tags of a camera-like picture, as exiftool wrote them.
    XpSharedPtr<XpTiffTagManager> CameraTags(const std::string& extra = "") const {
        // exiftool's -o does not write over an existing file, so the copy left by an earlier call
        // has to go first. Some tests call this once per case.
        std::remove(folder_.Path("tagged.jpg").c_str());
        // With -n the values are raw numbers, so Orientation is stored as 6. Two tags are there to
        // be changed by the save: ExifVersion 0220 is expected back as 0221, and FileSource is
        // expected to be gone.
        Run("exiftool -q -o " + Quoted("tagged.jpg") +
            " -Make=Cam -Model=X100 -Orientation=6 -n -WhitePoint='0.3127 0.329' "
            "-FileSource=3 -ExifVersion=0220 -DateTimeOriginal='2024:05:06 07:08:09' " +
            extra + " " + Quoted("source.jpg"));
        XpImageIoJpeg reader;
        return reader.ReadExifTagsFromPath(folder_.Wide("tagged.jpg"));
    }
    std::string Save(const std::string& name, const XpSharedPtr<XpTiffTagManager>& tags,
                     bool toAdobeRgb, XpResult expected = kXpOk,
                     const XpRectTemplate<int32_t>& crop = {}) const {
        // The default crop stands for the whole picture. The check is an EXPECT because gtest's
        // ASSERT macros need a function returning void, and this one returns the bytes of the
        // saved file.
        XpImageIoJpeg writer(92, XpStringA("Lumivane"));
        EXPECT_EQ(writer.SaveViaTempFile(*source_, tags, folder_.Wide(name), nullptr, crop,
                                         toAdobeRgb, false),
                  expected)
            << name;
        return folder_.ReadFile(name);
    }

    // A 64 x 1000 picture, so that progress moves in steps of a tenth of a per cent.
    std::unique_ptr<XpPixmapBase> TallPicture() const {
        Pattern("tall.ppm", 64, 1000);
        Encode("tall.jpg", "tall.ppm", "-quality 80");
        return XpImageIoJpeg().ReadReducedPixmapFromPath(folder_.Wide("tall.jpg"), 1, nullptr,
                                                         false, false);
    }

    std::unique_ptr<XpPixmapBase> source_;
};

TEST_F(JpegWrite, SavedFilesCarryTheSystemsTagsAndAThumbnail) {
    struct Case {
        const char* name;
        bool sourceTags;
        bool toAdobeRgb;
        const char* make;
        const char* colorSpace;
        const char* interop;
        const char* whitePoint;
        const char* gamma;
        const char* exifVersion;
    };
    // The bare case passes a null tag set, so Make and the rest must come from the writer itself.
    // The adobe case differs from the camera one only in toAdobeRgb, which accounts for its colour
    // space 65535 (uncalibrated), R03, white point and gamma.
    const Case cases[] = {
        {"bare.jpg", false, false, "KIVO", "1", "R98", "", "", "0221"},
        {"camera.jpg", true, false, "Cam", "1", "R98", "", "", "0221"},
        {"adobe.jpg", true, true, "Cam", "65535", "R03", "0.313 0.329", "2.2", "0221"},
    };
    for (const Case& c : cases) {
        Save(c.name, c.sourceTags ? CameraTags() : XpSharedPtr<XpTiffTagManager>(), c.toAdobeRgb);
        const std::string name = c.name;
        EXPECT_EQ(Tag(name, "Validate", false), "OK")
            << Run("exiftool -validate -warning -a " + Quoted(name));
        const std::vector<std::string> markers = Markers(Run("exiv2 -pS " + Quoted(name)));
        ASSERT_GE(markers.size(), 3u) << name;
        EXPECT_EQ(markers[0], "SOI") << name;
        EXPECT_EQ(markers[1], "APP1") << name;
        // Exif wants its APP1 segment directly after SOI. APP0 (JFIF) and APP14 (Adobe) are
        // markers a JPEG library may add by itself, so their absence is checked over the whole
        // list.
        for (const std::string& m : markers) {
            EXPECT_NE(m, "APP0") << name;
            EXPECT_NE(m, "APP14") << name;
        }
        EXPECT_EQ(Tag(name, "Make"), c.make) << name;
        EXPECT_EQ(Tag(name, "Model"), c.sourceTags ? "X100" : "Lumivane") << name;
        EXPECT_EQ(Tag(name, "Software"), "Lumivane") << name;
        EXPECT_EQ(Tag(name, "ColorSpace"), c.colorSpace) << name;
        EXPECT_EQ(Tag(name, "InteropIndex"), c.interop) << name;
        EXPECT_EQ(Tag(name, "WhitePoint"), c.whitePoint) << name;
        EXPECT_EQ(Tag(name, "Gamma"), c.gamma) << name;
        EXPECT_EQ(Tag(name, "ExifVersion"), c.exifVersion) << name;
        EXPECT_EQ(Tag(name, "FileSource"), "") << name;
        EXPECT_EQ(Tag(name, "XResolution"), "72") << name;
        EXPECT_EQ(Tag(name, "YCbCrPositioning"), "2") << name;
        EXPECT_EQ(Tag(name, "ExifImageWidth"), "300") << name;
        EXPECT_EQ(Tag(name, "ExifImageHeight"), "200") << name;
        EXPECT_EQ(Tag(name, "YCbCrSubSampling"), "2 1") << name;
        // The date of a save without source tags is not known in advance, so it is compared with
        // the ModifyDate of the same file.
        EXPECT_EQ(Tag(name, "DateTimeOriginal"),
                  c.sourceTags ? "2024:05:06 07:08:09" : Tag(name, "ModifyDate"))
            << name;
        // The orientation of the source stays unless the save resets it.
        EXPECT_EQ(Tag(name, "Orientation"), c.sourceTags ? "6" : "") << name;

        // The thumbnail: 160 x 120 with black bars of 7 rows above and below 160 x 106.
        Run("exiftool -b -ThumbnailImage " + Quoted(name) + " > " + Quoted("thumb.jpg"));
        const Ppm thumb = Reference("thumb.jpg", "");
        ASSERT_EQ(thumb.width, 160) << name;
        ASSERT_EQ(thumb.height, 120) << name;
        // Mean of the three channels over one row, from 0 to 255.
        auto rowLevel = [&](int y) {
            int sum = 0;
            for (int x = 0; x < thumb.width; ++x) {
                sum += thumb.At(x, y)[0] + thumb.At(x, y)[1] + thumb.At(x, y)[2];
            }
            return sum / (thumb.width * 3);
        };
        // 160 * 200 / 300 gives 106 whole rows, and (120 - 106) / 2 = 7, so the picture fills rows
        // 7 to 112. The sampled rows keep a few rows away from both edges, and the limits of 20
        // and 40 leave room for JPEG loss.
        for (int y : {1, 3, 116, 118}) {
            EXPECT_LT(rowLevel(y), 20) << name << " row " << y;
        }
        for (int y : {12, 60, 108}) {
            EXPECT_GT(rowLevel(y), 40) << name << " row " << y;
        }
    }
    // The saved picture is the source's.
    auto saved = XpImageIoJpeg().ReadReducedPixmapFromPath(folder_.Wide("camera.jpg"), 1, nullptr,
                                                           false, false);
    ASSERT_NE(saved, nullptr);
    EXPECT_LT(jpeg_test::MeanDifference(*saved, Reference("source.jpg", "")), 4.0);
}

TEST_F(JpegWrite, ProfilesTravelInApp2Chunks) {
    // A 150000-byte profile cut by exiftool into chunks in the source, read back and saved.
    std::string icc = "ICC";
    // The byte pattern repeats every 2048 bytes, which does not divide the chunk size of 65519, so
    // chunks joined in the wrong order would not compare equal.
    for (uint32_t i = 0; icc.size() < 150000; ++i) {
        icc += static_cast<char>((i * 7919) >> 3);
    }
    icc.resize(150000);
    XpSharedPtr<XpTiffTagManager> tags = CameraTags();
    ASSERT_TRUE(tags);
    // 34675 is the ICC profile tag. The profile is set straight in IFD 0 of the tags, and the save
    // has to turn it into APP2 segments.
    ASSERT_EQ(tags->GetIfd(0)->SetUndefined(34675, icc.data(), static_cast<uint32_t>(icc.size())),
              kXpOk);
    Save("icc.jpg", tags, false);
    EXPECT_EQ(Run("exiftool -b -ICC_Profile " + Quoted("icc.jpg")), icc);
    const std::string listing = Run("exiv2 -pS " + Quoted("icc.jpg"));
    std::vector<std::string> app2;
    for (const std::string& m : Markers(listing)) {
        if (m == "APP2") {
            app2.push_back(m);
        }
    }
    EXPECT_EQ(app2.size(), 3u) << listing;
    // 65519, 65519 and 18962 profile bytes behind 14 header bytes, plus the length field.
    for (const char* length : {"65535", "18978"}) {
        EXPECT_NE(listing.find(length), std::string::npos) << length << "\n" << listing;
    }
    // A profile makes the saved picture Adobe RGB.
    EXPECT_EQ(Tag("icc.jpg", "ColorSpace"), "65535");
}

TEST_F(JpegWrite, ABlockTooLargeForItsSegmentDropsTheThumbnailThenItself) {
    struct Case {
        uint32_t commentBytes;
        bool exif;
        bool thumbnail;
    };
    // A segment length of 65535 counts its own 2 bytes and the 6 of the Exif header, leaving 65527
    // for the tags. A comment of 60000 leaves 5527, enough for the other tags but not for the
    // thumbnail. One of 65530 does not fit at all, and the save must still succeed without Exif.
    const Case cases[] = {{1000, true, true}, {60000, true, false}, {65530, false, false}};
    for (const Case& c : cases) {
        XpSharedPtr<XpTiffTagManager> tags = CameraTags();
        ASSERT_TRUE(tags);
        // The 8 bytes name the character set of a user comment (37510). The explicit length keeps
        // the zero bytes, which would otherwise end the string after "ASCII".
        const std::string comment =
            std::string("ASCII\0\0\0", 8) + std::string(c.commentBytes - 8, 'c');
        ASSERT_EQ(tags->GetExifIfd()->SetUndefined(37510, comment.data(), c.commentBytes), kXpOk);
        const std::string name = "limit" + std::to_string(c.commentBytes) + ".jpg";
        Save(name, tags, false);
        EXPECT_EQ(Tag(name, "Make"), c.exif ? "Cam" : "") << name;
        EXPECT_EQ(Tag(name, "ThumbnailLength").empty(), !c.thumbnail) << name;
        EXPECT_EQ(Tag(name, "Validate", false), "OK") << name;
        EXPECT_EQ(Reference(name, "").width, 300) << name;
    }
}

// The names in the folder that have the replacement routine's temporary form.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Plain names such as "0.temp" do not count: the replacement test expects an empty list
        // while a file and a directory with such names are in the folder.
        if (XpFileReplacementIsTemporaryName(name.c_str(), nullptr)) {
            names.push_back(name);
        }
    }
    return names;
}

// Records each percentage and looks into the folder once, at the first call, when the save must
// already have its temporary file. A non-zero return stops the save and becomes its result; a
// cancelAt above 100 lets it run to the end.
class SaveObserver : public XpImageIoProgressCallback {
  public:
    SaveObserver(std::string folder, int cancelAt)
        : folder_(std::move(folder)), cancelAt_(cancelAt) {}
    int OnProgress(int percent) override {
        calls.push_back(percent);
        if (calls.size() == 1) {
            sawTemporary = TemporaryFiles(folder_).size() == 1;
        }
        return percent >= cancelAt_ ? kXpErrImageCancelled : 0;
    }
    std::vector<int> calls;
    bool sawTemporary = false;

  private:
    std::string folder_;
    int cancelAt_;
};

TEST_F(JpegWrite, SavesThroughTheReplacementRoutine) {
    auto tall = TallPicture();
    ASSERT_NE(tall, nullptr);
    folder_.WriteFile("target.jpg", "the old picture");
    folder_.WriteFile("0.temp", "someone else's");
    // One name is taken by a file and the other by a directory, so the save meets both kinds of
    // obstacle.
    ASSERT_EQ(mkdir(folder_.Path("1.temp").c_str(), 0700), 0);
    XpImageIoJpeg writer(90, XpStringA("Lumivane"));

    // Cancelled: the target and the names already taken stay as they were, nothing is left.
    SaveObserver cancel(folder_.Path(), 50);
    EXPECT_EQ(
        writer.SaveViaTempFile(*tall, {}, folder_.Wide("target.jpg"), &cancel, {}, false, false),
        kXpErrImageCancelled);
    EXPECT_TRUE(cancel.sawTemporary);
    EXPECT_EQ(folder_.ReadFile("target.jpg"), "the old picture");
    EXPECT_TRUE(TemporaryFiles(folder_.Path()).empty());

    // Failures before any pixel.
    EXPECT_EQ(XpImageIoJpeg().SaveViaTempFile(*tall, {}, folder_.Wide("target.jpg"), nullptr, {},
                                              false, false),
              kXpErrNoSoftwareName);
    // The corners are left, top, right, bottom, so this crop is 0 wide and 45 high. It is refused,
    // unlike the default rectangle.
    EXPECT_EQ(writer.SaveViaTempFile(*tall, {}, folder_.Wide("target.jpg"), nullptr,
                                     XpRectTemplate<int32_t>(5, 5, 5, 50), false, false),
              kXpErrRequestNotMet);
    EXPECT_EQ(folder_.ReadFile("target.jpg"), "the old picture");

    // Progress every 5 per cent, then the new picture replaces the old one.
    SaveObserver progress(folder_.Path(), 1000);
    ASSERT_EQ(
        writer.SaveViaTempFile(*tall, {}, folder_.Wide("target.jpg"), &progress, {}, false, false),
        kXpOk);
    std::vector<int> every5;
    // The whole list is compared, so a repeated or skipped step fails, and so does a call at 0 or
    // 100.
    for (int p = 5; p < 100; p += 5) {
        every5.push_back(p);
    }
    EXPECT_EQ(progress.calls, every5);
    EXPECT_TRUE(progress.sawTemporary);
    EXPECT_EQ(Reference("target.jpg", "").height, 1000);
    EXPECT_EQ(folder_.ReadFile("0.temp"), "someone else's");
    EXPECT_TRUE(TemporaryFiles(folder_.Path()).empty());

    // A crop, clamped to the picture.
    ASSERT_EQ(writer.SaveViaTempFile(*tall, {}, folder_.Wide("crop.jpg"), nullptr,
                                     XpRectTemplate<int32_t>(-5, 100, 40, 5000), false, false),
              kXpOk);
    // Left -5 becomes 0 and bottom 5000 becomes 1000, which gives 40 - 0 = 40 columns and 1000 -
    // 100 = 900 rows.
    const Ppm cropped = Reference("crop.jpg", "");
    EXPECT_EQ(cropped.width, 40);
    EXPECT_EQ(cropped.height, 900);
    EXPECT_EQ(Tag("crop.jpg", "ExifImageWidth"), "40");
}

// Blocks the save in its progress callback until the test kills the process.
class Stall : public XpImageIoProgressCallback {
  public:
    explicit Stall(int fd) : fd_(fd) {}
    int OnProgress(int) override {
        // The byte tells the parent that the save has reached its first progress call, so the
        // temporary file exists by then.
        const char ready = 'r';
        (void)!write(fd_, &ready, 1);
        // pause returns after a handled signal, hence the loop.
        for (;;) {
            pause();
        }
    }

  private:
    int fd_;
};

TEST_F(JpegWrite, KillingTheSaverLeavesTheTargetIntact) {
    // Loaded before the fork, so the child has the pixels in its copy of the memory and only has
    // to save.
    auto tall = TallPicture();
    ASSERT_NE(tall, nullptr);
    const std::string original = Encode("target.jpg", "source.ppm", "-quality 70");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        Stall stall(pipeFds[1]);
        XpImageIoJpeg writer(90, XpStringA("Lumivane"));
        (void)writer.SaveViaTempFile(*tall, {}, folder_.Wide("target.jpg"), &stall, {}, false,
                                     false);
        // Reached only if the save returns. _exit skips the exit handlers and the fixture's
        // cleanup, which belong to the parent.
        _exit(3);
    }
    // With the parent's write end closed, a child that ends early closes the pipe. The read then
    // returns 0 and the test fails instead of hanging.
    close(pipeFds[1]);
    pollfd ready{pipeFds[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 30000), 1);
    char byte = 0;
    ASSERT_EQ(read(pipeFds[0], &byte, 1), 1);
    close(pipeFds[0]);
    // SIGKILL cannot be caught, so no cleanup code runs in the child. Waiting for it ensures that
    // it is gone before the folder is examined.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(folder_.ReadFile("target.jpg"), original);
    // Only the unfinished temporary file is left beside it, until the next save into the folder.
    EXPECT_EQ(TemporaryFiles(folder_.Path()).size(), 1u);
    XpImageIoJpeg writer(90, XpStringA("Lumivane"));
    // The target has another name, so the leftover is cleared by folder and not by the file being
    // saved.
    ASSERT_EQ(
        writer.SaveViaTempFile(*source_, {}, folder_.Wide("other.jpg"), nullptr, {}, false, false),
        kXpOk);
    EXPECT_TRUE(TemporaryFiles(folder_.Path()).empty());
    EXPECT_EQ(folder_.ReadFile("target.jpg"), original);
}

TEST_F(JpegWrite, PlainEncodeHasNoMarkersAndTheLibrarySampling) {
    XpFile out(folder_.Wide("plain.jpg"));
    ASSERT_EQ(out.Open(kXpFileWrite), kXpOk);
    // The encoder writes to a file the caller has opened, and the caller closes it before the
    // tools read it.
    ASSERT_EQ(XpImageIoJpegEncode(*source_, out, 90), kXpOk);
    (void)out.Close();
    const std::vector<std::string> markers = Markers(Run("exiv2 -pS " + Quoted("plain.jpg")));
    ASSERT_GE(markers.size(), 2u);
    // markers[0] is SOI, so a quantization table in second place means that no APPn segment comes
    // before it.
    EXPECT_EQ(markers[1], "DQT");
    // Colour is halved in both directions here, while SaveViaTempFile gives "2 1", halved only
    // across.
    EXPECT_EQ(Tag("plain.jpg", "YCbCrSubSampling"), "2 2");
    ExpectSamePixels(*XpImageIoJpeg().ReadReducedPixmapFromPath(folder_.Wide("plain.jpg"), 1,
                                                                nullptr, false, false),
                     Reference("plain.jpg", "-dct int"), "plain encode");
    // The limit is looser than the 4.0 used for a full save, since this encode has lower quality
    // and coarser colour.
    EXPECT_LT(jpeg_test::MeanDifference(*source_, Reference("plain.jpg", "")), 6.0);
}

}  // namespace
