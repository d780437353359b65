/*
 * Drives BbFileIo with real picture files and checks what it returns or writes against independent
 * tools: exiftool for tags, djpeg for pixels, md5sum for bytes. The pictures come from shell
 * commands whose results are cached, and each test has its own temporary folder, so a directory
 * listing can show that no extra file was left behind. Write failures are produced by swapping
 * single system calls while a rotation runs. Raw files are built in memory around a JPEG preview
 * and go through the same calls as the JPEGs.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/core/BbFileIo.h"
#include "browser/core/BbResult.h"
#include "browser/core/tests/BbTestSupport.h"
#include "framework/tests/XfTestSupport.h"
#include "imaging/tests/RawTestUtil.h"
#include "platform/XpFileSystemCalls.h"
#include "testing/OrvFixtureCache.h"

namespace {

using bbtest::RunTool;

std::string ReadFile(const std::string& path) {
    const std::vector<uint8_t> bytes = tiff_test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    tiff_test::WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Camera-like JPEG files made by ffmpeg and exiftool in the test's folder, read through the
// system's own file access.
class BbFileIoJpegTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return folder.Path() + "/" + name; }
    // The names in the test's folder, as ls lists them.
    std::string Names() const { return bbtest::RunTool("ls -A '" + folder.Path() + "'"); }

    // A 640 x 480 test picture without any EXIF block.
    std::string MakePicture(const std::string& name) { return Make(name, kPicture); }
    // The same with camera tags, and with an EXIF thumbnail of 160 x 120 when asked.
    std::string MakeCameraPicture(const std::string& name, int orientation, bool thumbnail) {
        // The '#' after a tag name makes exiftool take the raw number instead of a text, so 65535
        // and the orientation go in as given. The && keeps exiftool from running when ffmpeg
        // fails.
        std::string command = std::string(kPicture) +
                              " && exiftool -q -overwrite_original -Make=KIVO -ColorSpace#=65535 "
                              "-Orientation#=" +
                              std::to_string(orientation);
        if (thumbnail) {
            // The thumbnail has to exist before exiftool runs, so its command goes in front. The
            // '<=' makes exiftool read the tag's value from a file, and the quotes keep the shell
            // from taking '<' as a redirection.
            command =
                "ffmpeg -loglevel error -f lavfi -i testsrc=size=160x120 -frames:v 1 "
                "%DIR%/thumb.jpg && " +
                command + " '-ThumbnailImage<='%DIR%/thumb.jpg";
        }
        command += " %OUT%";
        if (thumbnail) {
            command += " && rm %DIR%/thumb.jpg";
        }
        return Make(name, command);
    }
    // The picture the command line makes at %OUT%, from the fixture cache (ffmpeg and exiftool
    // run once per build tree).
    std::string Make(const std::string& name, const std::string& command) {
        const std::string path = Path(name);
        // A failed command is only recorded here and the path is still returned, because the
        // ASSERT macros need a function that returns void.
        EXPECT_TRUE(OrvMakeFixtureFile(path, command)) << command;
        return path;
    }
    static constexpr const char* kPicture =
        "ffmpeg -loglevel error -f lavfi -i testsrc=size=640x480 -frames:v 1 -q:v 3 %OUT%";
    XpSharedPtr<BbContents> Contents(const std::string& path) {
        XpSharedPtr<BbContents> contents =
            XpMakeShared<BbContentsItem>(u"1", nullptr, XpFromUtf8(path));
        contents->SetFileTypeAt(0x10000101, 0);
        return contents;
    }

    xftest::TempFolder folder;
    BbFileIo io;
};

// A decoded thumbnail fits a box of 112 x 112 and follows the orientation: 640 x 480 gives 112 x
// 84, since 112 * 480 / 640 = 84, and orientation 6 swaps that to 84 x 112. An embedded thumbnail
// comes back at its own 160 x 120, larger than the box, with the decoded flag off.
TEST_F(BbFileIoJpegTest, ThumbnailsAreTheEmbeddedOneOrAnUprightFittedDecode) {
    struct Case {
        const char* name;
        int orientation;  // 0: no EXIF block at all
        bool embedded;
        int32_t width;
        int32_t height;
        bool decoded;
    } const cases[] = {
        {"plain.jpg", 0, false, 112, 84, true},
        {"camera.jpg", 1, false, 112, 84, true},
        {"upright.jpg", 6, false, 84, 112, true},
        {"thumb.jpg", 1, true, 160, 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.orientation == 0
                                     ? MakePicture(c.name)
                                     : MakeCameraPicture(c.name, c.orientation, c.embedded);
        XpSharedPtr<BbContents> contents = Contents(path);
        const XpSharedPtr<XpPixmapBase> thumbnail = io.ReadThumbnail(contents, 0);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->GetWidth(), c.width);
        EXPECT_EQ(thumbnail->GetHeight(), c.height);
        EXPECT_EQ(contents->IsThumbnailDecoded(), c.decoded);
        EXPECT_EQ(contents->GetThumbnailState(), 1);
    }
    XpPointTemplate<int32_t> size;
    // Uses the file made in the loop above. It is stored as 640 x 480, so 480 x 640 shows that the
    // reported size is the upright one.
    ASSERT_TRUE(io.ReadImageSizeFromPath(XpFromUtf8(Path("upright.jpg")), &size));
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{480, 640}));
}

TEST_F(BbFileIoJpegTest, TagsAndColourSpaceAgreeWithExiftool) {
    const std::string path = MakeCameraPicture("camera.jpg", 1, false);
    const XpSharedPtr<XpTiffTagManager> tags = io.ReadTiffTagsFromPath(XpFromUtf8(path));
    ASSERT_TRUE(tags);
    ASSERT_NE(tags->GetIfd(0), nullptr);
    // 0x010F is the TIFF tag Make.
    EXPECT_EQ(XpToUtf8(tags->GetIfd(0)->GetAsciiText(0x010F, false)),
              RunTool("exiftool -s3 -Make '" + path + "'"));
    // Uncalibrated alone is sRGB; with the DCF Adobe RGB index "R03" it is Adobe RGB.
    EXPECT_EQ(RunTool("exiftool -s3 -n -ColorSpace '" + path + "'"), "65535");
    EXPECT_EQ(io.GetColorSpace(XpFromUtf8(path)), 1);
    const std::string adobe =
        Make("adobe.jpg", std::string(kPicture) +
                              " && exiftool -q -overwrite_original -ColorSpace#=65535 "
                              "-InteropIndex=R03 %OUT%");
    EXPECT_EQ(RunTool("exiftool -s3 -n -InteropIndex '" + adobe + "'"), "R03");
    EXPECT_EQ(io.GetColorSpace(XpFromUtf8(adobe)), 2);
    EXPECT_EQ(io.GetColorSpace(XpFromUtf8(MakePicture("plain.jpg"))), 1);
}

// A JPEG without EXIF data is turned in its pixels: the result decodes to what jpegtran's
// lossless rotation of the same file decodes to.
TEST_F(BbFileIoJpegTest, APictureWithoutExifIsRotatedLikeJpegtran) {
    const std::string path = MakePicture("plain.jpg");
    const std::string expected = Path("expected.jpg");
    // The echo runs only if jpegtran succeeded, so comparing with "ok" checks the exit status.
    // Rotation 1 is a quarter turn counter-clockwise, hence 270 clockwise degrees here. At 640 x
    // 480 there is nothing for -trim to cut, as both sides are multiples of 16.
    ASSERT_EQ(
        RunTool("jpegtran -rotate 270 -trim -outfile '" + expected + "' '" + path + "' && echo ok"),
        "ok");
    EXPECT_EQ(io.RotateImage(XpFromUtf8(path), 1), kBbOk);
    // Decoded pixels are compared, not files, because two encoders may store the same picture in
    // different bytes.
    EXPECT_EQ(RunTool("djpeg -ppm '" + path + "' | md5sum"),
              RunTool("djpeg -ppm '" + expected + "' | md5sum"));
    EXPECT_EQ(Names(), "expected.jpg\nplain.jpg");

    // A picture that is not a whole number of MCUs is not turned (nothing is trimmed away).
    const std::string odd = Path("odd.jpg");
    // With 4:2:0 sampling an MCU covers 16 x 16 pixels; 1000 / 16 = 62.5 and 750 / 16 = 46.875, so
    // both edges end in partial blocks.
    ASSERT_EQ(RunTool("ffmpeg -loglevel error -f lavfi -i testsrc=size=1000x750 -frames:v 1 "
                      "-pix_fmt yuvj420p '" +
                      odd + "' && echo ok"),
              "ok");
    const std::string oddBefore = RunTool("md5sum < '" + odd + "'");
    EXPECT_EQ(io.RotateImage(XpFromUtf8(odd), 1), kBbNotPossible);
    EXPECT_EQ(RunTool("md5sum < '" + odd + "'"), oddBefore);
    EXPECT_EQ(Names(), "expected.jpg\nodd.jpg\nplain.jpg");

    // With EXIF data only the orientation changes.
    const std::string camera = MakeCameraPicture("camera.jpg", 1, false);
    // Taken before the turn: the orientation goes from 1 to 8, a quarter turn counter-clockwise,
    // while the stored pixels must still give this checksum.
    const std::string before = RunTool("djpeg -ppm '" + camera + "' | md5sum");
    EXPECT_EQ(io.RotateImage(XpFromUtf8(camera), 1), kBbOk);
    EXPECT_EQ(RunTool("exiftool -s3 -n -Orientation '" + camera + "'"), "8");
    EXPECT_EQ(RunTool("djpeg -ppm '" + camera + "' | md5sum"), before);
}

// System calls that fail as a full disk, a failing medium or a rename that never happens do.
ssize_t WriteNoSpace(int, const void*, size_t) {
    // The comma expression sets errno first and then yields -1, the way a failing POSIX call
    // reports itself.
    return errno = ENOSPC, -1;
}
int FsyncFails(int) {
    return errno = EIO, -1;
}
int RenameFails(const char*, const char*) {
    return errno = EACCES, -1;
}

// Each case breaks one step of the replacement: writing the new file, flushing it, or renaming it
// over the picture. In all three the picture must keep its bytes and the folder must hold no
// leftover; then the same call with the real functions succeeds and keeps the file mode.
TEST_F(BbFileIoJpegTest, ARotationThatCannotBeWrittenLeavesThePictureAsItWas) {
    const std::string path = MakePicture("plain.jpg");
    // 0604 is an unusual mode, so finding it again at the end means it was carried over to the new
    // file and did not come from the defaults.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    const std::string before = RunTool("md5sum < '" + path + "'");
    // Fetched before an override is in place, so the calls a case does not replace stay the real
    // ones.
    const XpFileSystemCalls real = XpGetFileSystemCalls();
    const struct {
        const char* name;
        XpFileSystemCalls calls;
        int32_t result;
    } cases[] = {
        {"disk full", {WriteNoSpace, real.fsync, real.rename}, kBbFileWriteFailed},
        {"flush fails", {real.write, FsyncFails, real.rename}, kBbFileWriteFailed},
        {"rename refused", {real.write, real.fsync, RenameFails}, kBbFileNotWritable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            XpFileSystemCallsOverrideForTesting override(c.calls);
            EXPECT_EQ(io.RotateImage(XpFromUtf8(path), 1), c.result);
        }
        EXPECT_EQ(RunTool("md5sum < '" + path + "'"), before);
        EXPECT_EQ(Names(), "plain.jpg");
    }
    EXPECT_EQ(io.RotateImage(XpFromUtf8(path), 1), kBbOk);
    EXPECT_NE(RunTool("md5sum < '" + path + "'"), before);
    EXPECT_EQ(RunTool("stat -c %a '" + path + "'"), "604");
    EXPECT_EQ(Names(), "plain.jpg");
}

TEST_F(BbFileIoJpegTest, DatesAreWrittenIntoTheExifBlock) {
    const std::string path = MakeCameraPicture("camera.jpg", 1, false);
    // Both dates start out as 2001, so the new values below must come from the two setters.
    // ModifyDate is exiftool's name for the EXIF tag DateTime.
    ASSERT_EQ(RunTool("exiftool -q -overwrite_original '-DateTimeOriginal=2001:01:01 00:00:00' "
                      "'-ModifyDate=2001:01:01 00:00:00' '" +
                      path + "' && echo ok"),
              "ok");
    const XpDateTime date(2008, 5, 1, 12, 34, 56);
    EXPECT_EQ(io.SetDateTimeOriginal(XpFromUtf8(path), date), kBbOk);
    EXPECT_EQ(io.SetDateTime(XpFromUtf8(path), date), kBbOk);
    EXPECT_EQ(RunTool("exiftool -s3 -DateTimeOriginal '" + path + "'"), "2008:05:01 12:34:56");
    EXPECT_EQ(RunTool("exiftool -s3 -ModifyDate '" + path + "'"), "2008:05:01 12:34:56");

    // The mode changes only after the successful writes, which need a writable file.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(io.SetDateTime(XpFromUtf8(path), date), kBbFileReadOnly);
    EXPECT_EQ(io.SetDateTime(XpFromUtf8(Path("missing.jpg")), date), kBbLocationUnavailable);
    EXPECT_EQ(io.SetDateTime(XpFromUtf8(MakePicture("plain.jpg")), date), kBbNoExifData);
}

// Raw files go to the raw slot: their preview (trimmed to the 3:2 raw picture) is the
// thumbnail, their tags agree with exiftool, and a KX2 file turns in place while a KXR file
// cannot be changed.
TEST_F(BbFileIoJpegTest, RawFilesAreReadThroughTheRawSlot) {
    const std::string preview = ReadFile(MakePicture("preview.jpg"));
    raw_test::KxrSpec spec;
    spec.orientation = 1;
    spec.dateTimeOriginal = "2005:01:02 03:04:05";
    const std::string raw = raw_test::MakeKxr(preview, spec);
    // The same bytes go under three names: two for the file access under test, and a .tif copy for
    // exiftool to read.
    for (const char* name : {"shot.kx2", "shot.kxr", "shot.tif"}) {
        WriteFile(Path(name), raw);
    }
    const std::string kx2 = Path("shot.kx2");
    XpSharedPtr<BbContents> contents = XpMakeShared<BbContentsItem>(u"1", nullptr, XpFromUtf8(kx2));
    contents->SetFileTypeAt(0x10010402, 0);
    ASSERT_NE(io.GetImageIo(0x10010402), nullptr);
    // Two raw types give the same pointer, so one reader serves both.
    EXPECT_EQ(io.GetImageIo(0x10010402), io.GetImageIo(0x10030401));

    const XpSharedPtr<XpPixmapBase> thumbnail = io.ReadThumbnail(contents, 0);
    ASSERT_TRUE(thumbnail);
    // A 3:2 picture 160 wide is 106.67 high, cut to 106; the 640 x 480 preview becomes 640 x 426
    // in the same way.
    EXPECT_EQ(thumbnail->GetWidth(), 160);
    EXPECT_EQ(thumbnail->GetHeight(), 106);
    EXPECT_FALSE(contents->IsThumbnailDecoded());
    XpPointTemplate<int32_t> size;
    ASSERT_TRUE(io.WriteImage(contents, &size));
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{640, 426}));
    ASSERT_TRUE(io.ReadImageSizeFromPath(XpFromUtf8(kx2), &size));
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{3000, 2000}));
    const XpSharedPtr<XpPixmapBase> scaled = io.ReadScaledImage(XpFromUtf8(kx2), {320, 320});
    ASSERT_TRUE(scaled);
    // Fitted from the 640 x 426 preview: 320 * 426 / 640 = 213.
    EXPECT_EQ(scaled->GetWidth(), 320);
    EXPECT_EQ(scaled->GetHeight(), 213);
    const XpSharedPtr<XpTiffTagManager> tags = io.ReadTiffTags(contents, 0);
    ASSERT_TRUE(tags);
    // 36867 is the EXIF tag DateTimeOriginal (0x9003).
    EXPECT_EQ(XpToUtf8(tags->GetIfd(0)->FindAscii(36867, true)),
              RunTool("exiftool -s3 -DateTimeOriginal '" + Path("shot.tif") + "'"));

    EXPECT_EQ(io.RotateImage(XpFromUtf8(kx2), 1), kBbOk);
    // A copy under a .tif name lets exiftool check the turned file; orientation 1 has become 8.
    WriteFile(Path("turned.tif"), ReadFile(kx2));
    EXPECT_EQ(RunTool("exiftool -s3 -n -Orientation '" + Path("turned.tif") + "'"), "8");
    EXPECT_EQ(io.RotateImage(XpFromUtf8(Path("shot.kxr")), 1), kBbNotPossible);
    EXPECT_EQ(ReadFile(Path("shot.kxr")), raw);
}

}  // namespace
