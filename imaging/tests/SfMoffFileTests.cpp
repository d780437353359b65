// Movie thumbnail side files: written and read back (checked against djpeg and the documented
// header layout), hostile files that must fail with a code, the temporary names, the quality
// steps under a size limit, and the reader that answers thumbnail requests from the side file
// without the movie-frame helper.
#include "imaging/SfMoffFile.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/SfImageIoMovie.h"
#include "imaging/XpFileType.h"
#include "imaging/tests/PixmapTestUtil.h"
#include "platform/XpFileSystemCalls.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// A picture of ffmpeg's test pattern, as a 24-bit BGR pixmap.
std::unique_ptr<XpPixmapBase> Picture(int width, int height, const char* source = "testsrc2") {
    return pixmap_test::Bgr24FromRows(
        OrvRunForOutput("ffmpeg -nostdin -v error -f lavfi -i " + std::string(source) +
                        "=size=" + std::to_string(width) + "x" + std::to_string(height) +
                        " -frames:v 1 -pix_fmt bgr24 -f rawvideo -"),
        width, height);
}

double Psnr(const XpPixmapBase& a, const XpPixmapBase& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
        return 0;
    }
    double sum = 0;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth() * 3; ++x) {
            const double d =
                a.GetPlane(0)->Row(y)[x] - static_cast<double>(b.GetPlane(0)->Row(y)[x]);
            sum += d * d;
        }
    }
    const double mse = sum / (3.0 * a.GetWidth() * a.GetHeight());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

class SfMoffFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.WriteFile("clip.mp4", std::string(4321, 'm'));
        movie_ = folder_.Wide("clip.mp4");
    }

    // Writes clip.moff with groups 2 (three 112 x 112 frames at most) and 3 (one frame at most
    // 320 x 240, given 640 x 360).
    void WriteTwoGroups() {
        SfMoffFile file;
        ASSERT_EQ(file.Create(movie_, -1, 85), kXpOk);
        const XpStringT first(u"first text"), third(u"third");
        EXPECT_TRUE(file.SetHeaderTexts(&first, nullptr));
        EXPECT_TRUE(file.SetHeaderText3(&third));
        XpSharedPtr<SfMoffGroup> small = file.AddGroup(2, 112, 112, 7, 8);
        XpSharedPtr<SfMoffGroup> large = file.AddGroup(3, 320, 240, 0, 0);
        ASSERT_TRUE(small && large);
        EXPECT_FALSE(file.AddGroup(3, 1, 1, 0, 0));  // the key is taken
        EXPECT_EQ(file.GetGroupCount(), 2);
        for (int i = 0; i < 3; ++i) {
            auto frame = Picture(112, 84 + 2 * i);  // even sizes: the pattern has no odd ones
            ASSERT_TRUE(frame);
            int index = -1;
            ASSERT_EQ(small->AddFrame(*frame, &index), kXpOk);
            EXPECT_EQ(index, i);
        }
        auto big = Picture(640, 360);
        ASSERT_TRUE(big);
        int index = -1;
        ASSERT_EQ(large->AddFrame(*big, &index), kXpOk);
        ASSERT_EQ(file.Commit(), kXpOk);
        EXPECT_FALSE(small->HasFile());
        EXPECT_EQ(small->AddFrame(*big, &index), kXpErrMissingBuffer);
        EXPECT_EQ(index, -1);
    }

    OrvTempFolder folder_;
    XpStringT movie_;
};

TEST_F(SfMoffFileTest, WrittenFileHasTheLayoutAndReadsBack) {
    WriteTwoGroups();
    // Only the movie and its side file are left: no temporary file stays behind.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2);

    const std::string bytes = folder_.ReadFile("clip.moff");
    ASSERT_GT(bytes.size(), 992u);
    EXPECT_EQ(bytes.substr(0, 4), "MOFF");
    EXPECT_EQ(U32(bytes, 4), 824u);
    EXPECT_EQ(U32(bytes, 8), 0x10000u);
    EXPECT_EQ(bytes.substr(824, 4), "GRUP");
    EXPECT_EQ(U32(bytes, 832), 2u);
    EXPECT_EQ(U32(bytes, 840), 2u);  // key of the first group
    // The header part is 824 + 16 + 2 x 28 + (16 + 3 x 16) + (16 + 16) = 992 bytes; the data
    // offset counts from the first group record at 840.
    EXPECT_EQ(U32(bytes, 840 + 8), 992u - 840u);
    EXPECT_EQ(bytes.substr(896, 4), "INDX");
    EXPECT_EQ(U32(bytes, 904), 3u);
    EXPECT_EQ(bytes.substr(992, 4), "JPEG");
    // Each pixel record is a JPEG that djpeg decodes at the stored size.
    const std::pair<int, int> sizes[] = {{112, 84}, {112, 86}, {112, 88}, {320, 180}};
    const size_t indexes[] = {896 + 16, 896 + 32, 896 + 48, 960 + 16};
    const size_t lists[] = {896, 896, 896, 960};
    std::string secondByDjpeg;  // rows of frame 1 of group 2, RGB
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const size_t record = U32(bytes, indexes[i]) + lists[i];
        ASSERT_LT(record + 8, bytes.size());
        ASSERT_EQ(bytes.substr(record, 4), "JPEG");
        const uint32_t size = U32(bytes, record + 4);
        folder_.WriteFile("frame.jpg", bytes.substr(record + 8, size - 8));
        const std::string header = OrvRunForOutput(
            "djpeg -pnm " + OrvShellQuote(folder_.Path("frame.jpg")) + " | head -c 20");
        EXPECT_EQ(header.substr(0, 3 + std::to_string(sizes[i].first).size() + 1 +
                                       std::to_string(sizes[i].second).size()),
                  "P6\n" + std::to_string(sizes[i].first) + " " + std::to_string(sizes[i].second));
        if (i == 1) {
            const std::string ppm =
                OrvRunForOutput("djpeg -pnm " + OrvShellQuote(folder_.Path("frame.jpg")));
            secondByDjpeg = ppm.substr(ppm.size() - 112 * 86 * 3);
        }
    }

    SfMoffFile file;
    ASSERT_EQ(file.Open(folder_.Wide("clip.moff")), kXpOk);
    EXPECT_EQ(file.GetMoviePath(), movie_);
    EXPECT_EQ(file.GetHeaderText1(), XpStringT(u"first text"));
    EXPECT_EQ(file.GetHeaderText2(), XpStringT());
    EXPECT_EQ(file.GetHeaderText3(), XpStringT(u"third"));
    ASSERT_EQ(file.GetGroupCount(), 2);
    XpSharedPtr<SfMoffGroup> small = file.FindGroup(2);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->GetFrameCount(), 3);
    EXPECT_EQ(small->GetAttribute1(), 7);
    EXPECT_EQ(small->GetAttribute2(), 8);
    auto second = small->GetPixmap(1);
    ASSERT_TRUE(second);
    // Decoded as djpeg decodes it, and near the picture it was made from.
    ASSERT_EQ(second->GetWidth(), 112);
    ASSERT_EQ(second->GetHeight(), 86);
    int differing = 0;
    for (int y = 0; y < 86; ++y) {
        for (int x = 0; x < 112; ++x) {
            const uint8_t* ours = second->GetPlane(0)->Row(y) + x * 3;
            const char* theirs = secondByDjpeg.data() + (static_cast<size_t>(y) * 112 + x) * 3;
            differing += std::abs(ours[2] - static_cast<uint8_t>(theirs[0])) > 2 ||
                         std::abs(ours[1] - static_cast<uint8_t>(theirs[1])) > 2 ||
                         std::abs(ours[0] - static_cast<uint8_t>(theirs[2])) > 2;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GE(Psnr(*second, *Picture(112, 86)), 20.0);
    auto large = file.ReadFrame(1, 0);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->GetWidth(), 320);
    EXPECT_EQ(large->GetHeight(), 180);
    EXPECT_FALSE(file.ReadFrame(1, 1));
    EXPECT_FALSE(file.FindGroup(4));
    int index = 0;
    EXPECT_EQ(file.AddFrame(0, *second, &index), kXpErrFrameNotAdded);  // reading only
}

TEST_F(SfMoffFileTest, HostileOrStaleFilesFailWithACode) {
    WriteTwoGroups();
    const std::string good = folder_.ReadFile("clip.moff");
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        XpResult expected;
    };
    const Case cases[] = {
        {"first tag", [](std::string& b) { b[3] = 'X'; }, kXpErrInvalidRecord},
        {"header size below 8", [](std::string& b) { PutU32(b, 4, 7); }, kXpErrInvalidRecord},
        {"huge group count", [](std::string& b) { PutU32(b, 832, 0x7FFFFFFF); },
         kXpErrInvalidRecord},
        {"huge frame count", [](std::string& b) { PutU32(b, 904, 0xFFFFFFFF); },
         kXpErrInvalidRecord},
        {"index list tag", [](std::string& b) { b[896] = 'X'; }, kXpErrInvalidRecord},
        {"cut inside the group records", [](std::string& b) { b.resize(850); },
         kXpErrInvalidRecord},
        {"cut inside the file header", [](std::string& b) { b.resize(300); }, kXpErrFileEof},
        {"movie name leaving the folder",
         [](std::string& b) {
             const char16_t name[] = u"../clip.mp4";
             std::memset(b.data() + 20, 0, 520);
             std::memcpy(b.data() + 20, name, sizeof(name));
         },
         kXpErrFileNotFound},
        {"movie size changed", [](std::string& b) { b[560] ^= 1; }, kXpErrFileNotFound},
        {"header of 900 bytes",
         [](std::string& b) {
             PutU32(b, 4, 900);
             b.insert(824, std::string(76, '\xAB'));
             // The lists moved by 76 bytes; their offsets count from their own headers.
         },
         kXpOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.change(bytes);
        folder_.WriteFile("clip.moff", bytes);
        SfMoffFile file;
        EXPECT_EQ(file.Open(folder_.Wide("clip.moff")), c.expected);
        if (c.expected == kXpOk) {
            auto frame = file.ReadFrame(0, 2);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->GetHeight(), 88);
        } else {
            EXPECT_EQ(file.GetGroupCount(), 0);
        }
    }
    // A pixel record whose size runs past the end gives no frame.
    std::string bytes = good;
    PutU32(bytes, 992 + 4, 0x7FFFFFF0);
    folder_.WriteFile("clip.moff", bytes);
    SfMoffFile file;
    ASSERT_EQ(file.Open(folder_.Wide("clip.moff")), kXpOk);
    EXPECT_FALSE(file.ReadFrame(0, 0));
    EXPECT_TRUE(file.ReadFrame(0, 1));
}

TEST_F(SfMoffFileTest, TemporaryNamesSkipThoseTaken) {
    folder_.WriteFile("clip.mofb", "");
    folder_.WriteFile("clip.mof0", "");
    EXPECT_EQ(SfMoffFile::MakeTempPath(folder_.Wide("clip.moff")), folder_.Wide("clip.mof1"));
    EXPECT_TRUE(std::filesystem::exists(folder_.Path("clip.mof1")));
    EXPECT_TRUE(SfMoffFile::MakeTempPath(folder_.Wide("missing/clip.moff")).IsEmpty());
}

// The side file is replaced through a temporary file of the format's names: a write that fails
// at any step (a full disk, a failed flush, a failed rename) leaves the old side file as it was
// and no temporary file beside it.
TEST_F(SfMoffFileTest, AFailedWriteLeavesTheOldSideFileAndNoTemporaryFile) {
    const XpFileSystemCalls real = XpGetFileSystemCalls();
    struct Fault {
        const char* name;
        XpFileSystemCalls calls;
    };
    const Fault faults[] = {
        {"full disk",
         {[](int, const void*, size_t) -> ssize_t {
              errno = ENOSPC;
              return -1;
          },
          real.fsync, real.rename}},
        {"failed flush",
         {real.write,
          [](int) {
              errno = EIO;
              return -1;
          },
          real.rename}},
        {"failed rename",
         {real.write, real.fsync,
          [](const char*, const char*) {
              errno = EACCES;
              return -1;
          }}},
    };
    auto frame = Picture(112, 84);
    ASSERT_TRUE(frame);
    for (const Fault& fault : faults) {
        folder_.WriteFile("clip.moff", "the old side file");
        SfMoffFile file;
        ASSERT_EQ(file.Create(movie_, -1, 85), kXpOk) << fault.name;
        XpSharedPtr<SfMoffGroup> group = file.AddGroup(2, 112, 112, 0, 0);
        ASSERT_TRUE(group);
        int index = -1;
        ASSERT_EQ(group->AddFrame(*frame, &index), kXpOk) << fault.name;
        {
            XpFileSystemCallsOverrideForTesting failing(fault.calls);
            EXPECT_NE(file.Close(SfMoffClose::kWrite), kXpOk) << fault.name;
        }
        EXPECT_EQ(folder_.ReadFile("clip.moff"), "the old side file") << fault.name;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"clip.moff", "clip.mp4"})) << fault.name;
    }
}

TEST_F(SfMoffFileTest, DiscardedFileLeavesNothingBehind) {
    SfMoffFile file;
    ASSERT_EQ(file.Create(movie_, -1, 85), kXpOk);
    XpSharedPtr<SfMoffGroup> group = file.AddGroup(2, 112, 112, 0, 0);
    auto frame = Picture(112, 84);
    int index = -1;
    ASSERT_EQ(group->AddFrame(*frame, &index), kXpOk);
    ASSERT_EQ(file.Close(SfMoffClose::kDiscard), kXpOk);
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("clip.moff")));
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("clip.mofb")));
    EXPECT_EQ(file.Create(folder_.Wide("gone.mp4"), -1, 85), kXpErrFileNotFound);
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("gone.moff")));
}

// Under a byte limit a frame is stored at the first quality of 85, 80, ..., 10 whose JPEG
// fits; cjpeg, given the same pixels, tells the lengths.
TEST_F(SfMoffFileTest, QualityStepsDownUntilTheFrameFits) {
    auto frame = Picture(160, 120, "mandelbrot");
    ASSERT_TRUE(frame);
    std::string ppm = "P6\n160 120\n255\n";
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            const uint8_t* p = frame->GetPlane(0)->Row(y) + x * 3;
            ppm += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
        }
    }
    folder_.WriteFile("frame.ppm", ppm);
    // Lengths without a JFIF segment, which one writer adds and another leaves out.
    auto withoutJfif = [](const std::string& jpeg) {
        if (jpeg.size() > 6 && static_cast<uint8_t>(jpeg[2]) == 0xFF &&
            static_cast<uint8_t>(jpeg[3]) == 0xE0) {
            return jpeg.size() - 2 -
                   (static_cast<size_t>(static_cast<uint8_t>(jpeg[4])) << 8 |
                    static_cast<uint8_t>(jpeg[5]));
        }
        return jpeg.size();
    };
    auto cjpegLength = [&](int quality) {
        return withoutJfif(OrvRunForOutput("cjpeg -quality " + std::to_string(quality) + " " +
                                           OrvShellQuote(folder_.Path("frame.ppm"))));
    };
    const size_t at85 = cjpegLength(85);
    const size_t at60 = cjpegLength(60);
    const size_t at65 = cjpegLength(65);
    ASSERT_LT(at60, at65);
    ASSERT_LT(at65, at85);

    struct Case {
        int32_t limit;
        XpResult result;
        size_t stored;
    };
    const Case cases[] = {{static_cast<int32_t>(at60), kXpOk, at60},
                          {static_cast<int32_t>(at85), kXpOk, at85},
                          {200, kXpErrFrameNotAdded, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        SfMoffFile file;
        ASSERT_EQ(file.Create(movie_, c.limit, 85), kXpOk);
        XpSharedPtr<SfMoffGroup> group = file.AddGroup(3, 320, 240, 0, 0);
        int index = -1;
        EXPECT_EQ(group->AddFrame(*frame, &index), c.result);
        ASSERT_EQ(file.Commit(), kXpOk);
        if (c.result == kXpOk) {
            const std::string bytes = folder_.ReadFile("clip.moff");
            // 824 + 16 + 28 + 16 + 16: the one record follows at 900.
            ASSERT_EQ(bytes.substr(900, 4), "JPEG");
            EXPECT_EQ(withoutJfif(bytes.substr(908, U32(bytes, 904) - 8)), c.stored);
        }
    }
}

// Thumbnails from the side file; everything else asks the helper, which here cannot be
// started, so those requests give nothing.
TEST_F(SfMoffFileTest, ReaderAnswersThumbnailBoxesFromTheSideFile) {
    WriteTwoGroups();
    SfImageIoMovie reader(XpMovieHelperPriority::kLow, folder_.Wide("no-such-helper"));
    struct Case {
        int32_t width, height;
        int64_t position;
        bool keepAspect;
        int32_t gotWidth, gotHeight;  // 0 x 0: no frame
    };
    const Case cases[] = {
        {112, 112, 0, true, 112, 84},   // group 2 as it is
        {160, 120, 0, true, 160, 90},   // group 3 fitted
        {112, 160, 0, true, 112, 63},   // group 3 fitted
        {320, 320, 0, true, 320, 180},  // the largest box of group 3
        {400, 300, 0, true, 0, 0},      // too large: the helper
        {112, 112, 10000000, true, 0, 0}, {112, 112, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        XpMovieAspect aspect;
        auto frame = reader.ReadFrame(movie_, kXpFileTypeMp4Avc, c.position, {c.width, c.height},
                                      c.keepAspect, &aspect);
        if (c.gotWidth == 0) {
            EXPECT_FALSE(frame);
            continue;
        }
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetWidth(), c.gotWidth);
        EXPECT_EQ(frame->GetHeight(), c.gotHeight);
        EXPECT_EQ(aspect.x, static_cast<uint32_t>(c.gotWidth));
        EXPECT_EQ(aspect.y, static_cast<uint32_t>(c.gotHeight));
    }
    EXPECT_LE(reader.GetHelperProcessIdForTesting(), 0);
    // A movie that changed since its side file was written gets its frames from the helper.
    folder_.WriteFile("clip.mp4", std::string(4322, 'm'));
    EXPECT_FALSE(reader.ReadFrame(movie_, kXpFileTypeMp4Avc, 0, {112, 112}, true, nullptr));
}

}  // namespace
