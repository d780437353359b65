// Small crafted files whose headers claim huge pictures or chunks: a progressive JPEG whose
// frame header says 30000 x 30000, a TIFF of 20000 x 20000 in one Deflate strip of zeros, a GIF
// whose logical screen says 20000 x 20000 around a 10 x 10 frame, a DV AVI whose first frame
// chunk claims 4 GiB, GIFs of frames without data or around a screen without width. Each read runs
// in a child process, which reports its peak resident size (VmHWM of /proc/self/status, reset first
// through clear_refs) and, under the sanitizers, the peak of its live heap and its largest single
// allocation, counted by the sanitizer's allocation hooks. The sanitizer's own reservations and
// shadow memory are not allocations, so the heap figures say what the reader asked for, and the
// resident size what it touched.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imaging/XpFormatCheckerContent.h"
#include "imaging/XpImageIoGIF.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpImageIoTiff.h"
#include "imaging/tests/HostileGifScript.h"
#include "imaging/tests/JpegTestUtil.h"

// The sanitizers' allocation hooks; absent (null) in a build without them.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                              void (*)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));
}

namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kLimit = 256 * kMiB;

std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};
std::atomic<int64_t> gLargest{0};

void OnMalloc(const volatile void*, size_t size) {
    const int64_t now = gLive.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    int64_t largest = gLargest.load();
    while (static_cast<int64_t>(size) > largest &&
           !gLargest.compare_exchange_weak(largest, static_cast<int64_t>(size))) {
    }
}

void OnFree(const volatile void* p) {
    if (p != nullptr) {
        gLive.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)));
    }
}

// A field of /proc/self/status in bytes.
int64_t StatusBytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    int64_t kib = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kib = std::atoll(line + n + 1);
        }
    }
    std::fclose(status);
    return kib * 1024;
}

// What one read gave and cost.
struct Outcome {
    XpResult result = -1;
    int32_t width = 0;  // of the pixmap, 0 for none
    int32_t height = 0;
    int64_t residentPeak = -1;  // VmHWM during the read
    int64_t residentStart = -1;
    int64_t heapPeak = -1;  // -1 without the sanitizer's hooks
    int64_t largestAllocation = -1;
};

// Runs the read in a child process and reports what it gave and cost; a child that does not
// answer within two minutes fails the test.
Outcome Measure(const std::function<Outcome()>& body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Resets VmHWM to the present resident size, so that it shows this read's peak.
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0) {
            (void)!write(clear, "5", 1);
            close(clear);
        }
        const bool hooks = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                           __sanitizer_get_allocated_size != nullptr &&
                           __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        const int64_t start = StatusBytes("VmRSS");
        Outcome outcome = body();
        outcome.residentStart = start;
        outcome.residentPeak = StatusBytes("VmHWM");
        if (hooks) {
            outcome.heapPeak = gPeak.load();
            outcome.largestAllocation = gLargest.load();
        }
        (void)!write(fds[1], &outcome, sizeof outcome);
        _exit(0);
    }
    close(fds[1]);
    Outcome outcome;
    pollfd ready{fds[0], POLLIN, 0};
    if (child > 0 && poll(&ready, 1, 120000) == 1 &&
        read(fds[0], &outcome, sizeof outcome) == static_cast<ssize_t>(sizeof outcome)) {
        int status = 0;
        waitpid(child, &status, 0);
    } else {
        ADD_FAILURE() << "the reading child did not answer";
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    close(fds[0]);
    return outcome;
}

Outcome OfPixmap(const XpImageIo& reader, const std::unique_ptr<XpPixmapBase>& pixmap) {
    Outcome o;
    o.result = reader.GetResult();
    if (pixmap != nullptr) {
        o.width = pixmap->GetWidth();
        o.height = pixmap->GetHeight();
    }
    return o;
}

// The read stayed within its bounds (`limit`, 256 MiB unless said); `what` names it in a
// failure.
void ExpectCheap(const Outcome& o, const std::string& what, int64_t limit = kLimit) {
    EXPECT_GT(o.residentPeak, 0) << what;
    // What the read added: a program run whole holds what its earlier cases left resident.
    EXPECT_LT(o.residentPeak - o.residentStart, limit)
        << what << ": peak resident size " << o.residentPeak / kMiB << " MiB, "
        << o.residentStart / kMiB << " MiB before";
    if (o.heapPeak >= 0) {
        EXPECT_LT(o.heapPeak, limit) << what << ": heap peak " << o.heapPeak / kMiB << " MiB";
        EXPECT_LT(o.largestAllocation, limit)
            << what << ": largest allocation " << o.largestAllocation / kMiB << " MiB";
    }
}

class HostileFiles : public jpeg_test::JpegTest {
  protected:
    // Runs a Python program (given as text) with the arguments.
    void Python(const std::string& program, const std::string& arguments) {
        folder_.WriteFile("craft.py", program);
        Run("python3 " + Quoted("craft.py") + " " + arguments);
    }
    // A small JPEG made by cjpeg whose frame header then claims width x height.
    void ClaimingJpeg(const std::string& name, const std::string& options, int width, int height) {
        Pattern("small.ppm", 64, 64);
        Encode("small.jpg", "small.ppm", options);
        Python(R"(import sys
data = bytearray(open(sys.argv[1], 'rb').read())
i = 2
while data[i] == 0xFF and data[i + 1] not in (0xC0, 0xC1, 0xC2):
    i += 2 + (data[i + 2] << 8 | data[i + 3])
data[i + 5:i + 9] = int(sys.argv[4]).to_bytes(2, 'big') + int(sys.argv[3]).to_bytes(2, 'big')
open(sys.argv[2], 'wb').write(data)
)",
               Quoted("small.jpg") + " " + Quoted(name) + " " + std::to_string(width) + " " +
                   std::to_string(height));
        EXPECT_EQ(Tag(name, "ImageSize", false),
                  std::to_string(width) + "x" + std::to_string(height));
    }
    // An RGB TIFF of width x height zeros in one Deflate strip.
    void ZeroTiff(const std::string& name, int width, int height) {
        Python(R"(import struct, sys, zlib
w, h = int(sys.argv[2]), int(sys.argv[3])
z = zlib.compressobj(6)
row = bytes(w * 3 * 64)
parts = []
for y in range(0, h, 64):
    parts.append(z.compress(row[:w * 3 * min(64, h - y)]))
parts.append(z.flush())
strip = b''.join(parts)
entries = [(256, 4, 1, w), (257, 4, 1, h), (258, 3, 3, 8 + 12 * 11 + 6), (259, 3, 1, 8),
           (262, 3, 1, 2), (273, 4, 1, 8 + 2 + 12 * 11 + 4 + 6), (277, 3, 1, 3),
           (278, 4, 1, h), (279, 4, 1, len(strip)), (284, 3, 1, 1), (317, 3, 1, 1)]
ifd = struct.pack('<H', len(entries))
for tag, kind, count, value in entries:
    ifd += struct.pack('<HHI', tag, kind, count) + (struct.pack('<HH', value, 0) if kind == 3 and count == 1 else struct.pack('<I', value))
ifd += struct.pack('<I', 0)
open(sys.argv[1], 'wb').write(b'II*\0' + struct.pack('<I', 8) + ifd + struct.pack('<HHH', 8, 8, 8) + strip)
)",
               Quoted(name) + " " + std::to_string(width) + " " + std::to_string(height));
        const std::string info = Run("tiffinfo " + Quoted(name) + " 2>&1");
        EXPECT_NE(info.find("Image Width: " + std::to_string(width) +
                            " Image Length: " + std::to_string(height)),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("AdobeDeflate"), std::string::npos) << info;
    }
};

TEST_F(HostileFiles, AJpegClaimingAHugeFrameIsRefusedAtEveryScale) {
    struct Case {
        const char* name;
        const char* options;
        int width, height;
        XpResult result;  // of every read
    } const cases[] = {
        // Beyond the pixel budget: refused before the library allocates anything.
        {"huge.jpg", "-progressive -sample 2x2", 30000, 30000, kXpErrNotPossible},
        // Within the budget, but its coefficients would need 732 MiB (1.4 GiB without
        // subsampling) for a kilobyte of scans: a broken picture, refused before the library
        // allocates them.
        {"coefficients.jpg", "-progressive", 16000, 16000, kXpErrImageDecode},
        {"full.jpg", "-progressive -sample 1x1", 16000, 16000, kXpErrImageDecode},
    };
    for (const Case& c : cases) {
        ClaimingJpeg(c.name, c.options, c.width, c.height);
        EXPECT_LT(folder_.ReadFile(c.name).size(), 4096u);
        const XpStringT path = folder_.Wide(c.name);
        for (const int scale : {1, 2, 4, 8}) {
            const std::string what = std::string(c.name) + " at 1/" + std::to_string(scale);
            const Outcome o = Measure([&] {
                XpImageIoJpeg reader;
                return OfPixmap(reader,
                                reader.ReadReducedPixmapFromPath(path, scale, nullptr, true, true));
            });
            EXPECT_EQ(o.result, c.result) << what;
            EXPECT_EQ(o.width, 0) << what;
            ExpectCheap(o, what, 64 * kMiB);
        }
        const Outcome fitted = Measure([&] {
            XpImageIoJpeg reader;
            return OfPixmap(reader,
                            reader.ReadFittedPixmapFromPath(path, {112, 112}, nullptr, true, true));
        });
        EXPECT_EQ(fitted.result, c.result) << c.name;
        ExpectCheap(fitted, std::string(c.name) + " fitted", 64 * kMiB);
        // No embedded thumbnail: none, with result 0 as for any picture without one, and
        // nothing decoded; the browser's thumbnail is then the fitted read above, which fails.
        const Outcome thumbnail = Measure([&] {
            XpImageIoJpeg reader;
            return OfPixmap(reader, reader.ReadThumbnailFromPath(path));
        });
        EXPECT_EQ(thumbnail.result, kXpOk) << c.name;
        EXPECT_EQ(thumbnail.width, 0) << c.name;
        ExpectCheap(thumbnail, std::string(c.name) + " thumbnail");
    }
}

// The largest progressive pictures a camera-size library holds, 48 megapixels with and without
// colour subsampling (144 and 288 MB of coefficients), stay within the limit and read reduced
// as djpeg reads them.
TEST_F(HostileFiles, TheLargestRealProgressiveJpegsStillRead) {
    Run("convert -size 8000x6000 gradient:'#203040-#e0c0a0' -depth 8 " + Quoted("large.ppm"));
    for (const char* options : {"-progressive", "-progressive -sample 1x1"}) {
        Encode("large.jpg", "large.ppm", options);
        XpImageIoJpeg reader;
        auto pixmap =
            reader.ReadReducedPixmapFromPath(folder_.Wide("large.jpg"), 8, nullptr, false, false);
        ASSERT_NE(pixmap, nullptr) << options << " result " << reader.GetResult();
        jpeg_test::ExpectSamePixels(
            *pixmap, Reference("large.jpg", "-dct int -nosmooth -scale 1/8"), options);
    }
}

// A sequential picture within the budget is read reduced through the library's scaled
// decode, holding a few rows of blocks: the cost follows the output, not the picture.
TEST_F(HostileFiles, AReducedJpegReadCostsWhatItsOutputCosts) {
    ClaimingJpeg("big.jpg", "-baseline -sample 2x2", 16000, 12000);
    for (const int scale : {4, 8}) {
        const std::string what = "big.jpg at 1/" + std::to_string(scale);
        const Outcome o = Measure([&] {
            XpImageIoJpeg reader;
            return OfPixmap(reader, reader.ReadReducedPixmapFromPath(folder_.Wide("big.jpg"), scale,
                                                                     nullptr, true, true));
        });
        EXPECT_EQ(o.result, kXpOk) << what;
        EXPECT_EQ(o.width, 16000 / scale) << what;
        EXPECT_EQ(o.height, 12000 / scale) << what;
        ExpectCheap(o, what);
    }
}

// A progressive file of more scans than any real picture has (cjpeg's last scan repeated:
// the library only warns of the odd progression) is refused, as djpeg refuses it under the
// same limit.
TEST_F(HostileFiles, AJpegOfThousandsOfScansIsRefused) {
    Pattern("small.ppm", 64, 64);
    Encode("small.jpg", "small.ppm", "-progressive");
    Python(R"(import sys
data = open(sys.argv[1], 'rb').read()
end = data.rindex(b'\xff\xd9')
last = data.rindex(b'\xff\xda', 0, end)
open(sys.argv[2], 'wb').write(data[:end] + data[last:end] * 600 + data[end:])
)",
           Quoted("small.jpg") + " " + Quoted("scans.jpg"));
    EXPECT_NE(OrvRunForOutput("djpeg -maxscans 500 " + Quoted("scans.jpg") + " 2>&1 >/dev/null")
                  .find("exceeds maximum scans"),
              std::string::npos);
    XpImageIoJpeg reader;
    EXPECT_EQ(reader.ReadReducedPixmapFromPath(folder_.Wide("scans.jpg"), 8, nullptr, false, false),
              nullptr);
    EXPECT_EQ(reader.GetResult(), kXpErrImageDecode);
    // The file itself, with its ten scans, reads.
    EXPECT_NE(reader.ReadReducedPixmapFromPath(folder_.Wide("small.jpg"), 8, nullptr, false, false),
              nullptr);
}

TEST_F(HostileFiles, ATiffOfAHugeDeflateStripIsRefusedAtEveryScale) {
    ZeroTiff("huge.tif", 20000, 20000);
    EXPECT_LT(folder_.ReadFile("huge.tif").size(), 2u * 1024 * 1024);
    const XpStringT path = folder_.Wide("huge.tif");
    for (const int scale : {1, 2, 4, 8, 16, 32}) {
        const std::string what = "huge.tif at 1/" + std::to_string(scale);
        const Outcome o = Measure([&] {
            XpImageIoTiff reader;
            return OfPixmap(reader,
                            reader.ReadReducedPixmapFromPath(path, scale, nullptr, true, true));
        });
        EXPECT_EQ(o.result, kXpErrNotPossible) << what;
        EXPECT_EQ(o.width, 0) << what;
        ExpectCheap(o, what);
    }
}

// Within the budget, a TIFF in one strip is read row by row into the reduced pixmap: the full
// RGBA raster alone would be 256 MB.
TEST_F(HostileFiles, AReducedTiffReadNeverHoldsTheFullPicture) {
    ZeroTiff("big.tif", 8000, 8000);
    for (const int scale : {2, 8, 32}) {
        const std::string what = "big.tif at 1/" + std::to_string(scale);
        const Outcome o = Measure([&] {
            XpImageIoTiff reader;
            auto pixmap = reader.ReadReducedPixmapFromPath(folder_.Wide("big.tif"), scale, nullptr,
                                                           true, true);
            Outcome out = OfPixmap(reader, pixmap);
            // Black, as the zeros say.
            if (pixmap != nullptr && pixmap->GetPlane(0)->Row(out.height - 1)[0] != 0) {
                out.result = -2;
            }
            return out;
        });
        EXPECT_EQ(o.result, kXpOk) << what;
        EXPECT_EQ(o.width, 8000 / scale) << what;
        EXPECT_EQ(o.height, 8000 / scale) << what;
        ExpectCheap(o, what);
    }
}

TEST_F(HostileFiles, AGifScreenFarLargerThanItsFrameCostsOnlyTheFrame) {
    Run("convert -size 10x10 xc:'#ff0000' " + Quoted("small.gif"));
    Python(R"(import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[6:10] = (20000).to_bytes(2, 'little') * 2
open(sys.argv[2], 'wb').write(data)
)",
           Quoted("small.gif") + " " + Quoted("huge.gif"));
    EXPECT_NE(Run("giftext " + Quoted("huge.gif")).find("Width = 20000, Height = 20000"),
              std::string::npos);
    const XpStringT path = folder_.Wide("huge.gif");
    for (const int scale : {1, 8}) {
        const Outcome o = Measure([&] {
            XpImageIoGIF reader;
            return OfPixmap(reader,
                            reader.ReadReducedPixmapFromPath(path, scale, nullptr, true, true));
        });
        // The frame, reduced as asked.
        EXPECT_EQ(o.result, kXpOk);
        EXPECT_EQ(o.width, (10 + scale - 1) / scale);
        EXPECT_EQ(o.height, (10 + scale - 1) / scale);
        ExpectCheap(o, "huge.gif at 1/" + std::to_string(scale));
    }
    const Outcome fitted = Measure([&] {
        XpImageIoGIF reader;
        return OfPixmap(reader,
                        reader.ReadFittedPixmapFromPath(path, {112, 112}, nullptr, true, true));
    });
    EXPECT_EQ(fitted.result, kXpOk);
    EXPECT_EQ(fitted.width, 112);
    ExpectCheap(fitted, "huge.gif fitted");
    XpPointTemplate<int32_t> size;
    ASSERT_EQ(XpImageIoGIF().GetImageSizeFromPath(path, &size), kXpOk);
    EXPECT_EQ(size, XpPointTemplate<int32_t>(10, 10));
}

// What a GIF claims beyond its data or its screen costs nothing: frames that their data could
// never fill, and a screen without width, are broken pictures at every scale; frames reaching
// past the screen are clipped to it, as ImageMagick flattens them onto the screen.
TEST_F(HostileFiles, AGifCostsWhatItsDataAndItsScreenHold) {
    struct Case {
        const char* kind;
        XpResult result;
        int width, height;  // of the full read
    } const cases[] = {
        {"nodata", kXpErrImageDecode, 0, 0},
        {"twoframes", kXpErrImageDecode, 0, 0},
        {"zeroscreen", kXpErrImageDecode, 0, 0},
        {"overscreen", kXpOk, 20, 10},
    };
    folder_.WriteFile("gif.py", kHostileGifScript);
    for (const Case& c : cases) {
        const std::string name = std::string(c.kind) + ".gif";
        Run("python3 " + Quoted("gif.py") + " " + c.kind + " " + Quoted(name));
        const XpStringT path = folder_.Wide(name);
        for (const int scale : {1, 2, 4, 8}) {
            const std::string what = name + " at 1/" + std::to_string(scale);
            const Outcome o = Measure([&] {
                XpImageIoGIF reader;
                return OfPixmap(reader,
                                reader.ReadReducedPixmapFromPath(path, scale, nullptr, true, true));
            });
            EXPECT_EQ(o.result, c.result) << what;
            EXPECT_EQ(o.width, (c.width + scale - 1) / scale) << what;
            EXPECT_EQ(o.height, (c.height + scale - 1) / scale) << what;
            ExpectCheap(o, what, 64 * kMiB);
        }
        const Outcome fitted = Measure([&] {
            XpImageIoGIF reader;
            return OfPixmap(reader,
                            reader.ReadFittedPixmapFromPath(path, {112, 112}, nullptr, true, true));
        });
        EXPECT_EQ(fitted.result, c.result) << name;
        EXPECT_EQ(fitted.width, c.width == 0 ? 0 : 112) << name;
        ExpectCheap(fitted, name + " fitted", 64 * kMiB);
    }
    const jpeg_test::Ppm flattened = jpeg_test::ParsePpm(
        Run("convert " + Quoted("overscreen.gif") + "'[0]' -flatten -depth 8 ppm:-"));
    XpImageIoGIF reader;
    const auto pixmap =
        reader.ReadReducedPixmapFromPath(folder_.Wide("overscreen.gif"), 1, nullptr, false, false);
    ASSERT_NE(pixmap, nullptr);
    jpeg_test::ExpectSamePixels(*pixmap, flattened, "overscreen.gif");
}

// A DV AVI (ffmpeg's DV with its recording date, its first frame named as recorders name it)
// whose first frame chunk then claims 4 GiB, in a file that really is that large (sparse): the
// date is read from one frame.
TEST_F(HostileFiles, ADvChunkClaimingGigabytesIsReadOneFrameFar) {
    Run("ffmpeg -v error -f lavfi -i testsrc=s=720x576:r=25 -frames:v 2 -pix_fmt yuv420p "
        "-c:v dvvideo -metadata creation_time=2007-03-04T05:06:07Z -f dv -y " +
        Quoted("raw.dv"));
    Run("ffmpeg -v error -i " + Quoted("raw.dv") + " -c copy -vtag dvsd -y " + Quoted("dv.avi"));
    Python(R"(import os, sys
data = bytearray(open(sys.argv[1], 'rb').read())
movi = data.find(b'movi')
frame = data.find(b'00dc', movi)
data[frame:frame + 4] = b'00db'
data[frame + 4:frame + 8] = (0xFFFFFFF0).to_bytes(4, 'little')
data[movi - 4:movi] = (0xFFFFFFF0).to_bytes(4, 'little')
data[4:8] = (0xFFFFFFF0).to_bytes(4, 'little')
with open(sys.argv[2], 'wb') as f:
    f.write(data)
    f.truncate(frame + 8 + 0xFFFFFFF0)
)",
           Quoted("dv.avi") + " " + Quoted("huge.avi"));
    const Outcome o = Measure([&] {
        XpDateTime date;
        Outcome out;
        out.result = XpFormatCheckerGetDvAviDate(folder_.Wide("huge.avi"), &date) ? 0 : 1;
        out.width = static_cast<int32_t>(date.GetYear());
        out.height = static_cast<int32_t>(date.GetSecond());
        return out;
    });
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.width, 2007);
    EXPECT_EQ(o.height, 7);
    ExpectCheap(o, "huge.avi");
}

// The measure itself: a read that touches 300 MB shows in both figures.
TEST(HostileFileMeasure, SeesWhatAReadTouches) {
    const Outcome o = Measure([] {
        std::vector<uint8_t> touched(static_cast<size_t>(300 * kMiB), 1);
        Outcome out;
        out.result = touched[12345];
        return out;
    });
    EXPECT_EQ(o.result, 1);
    EXPECT_GE(o.residentPeak - o.residentStart, 300 * kMiB);
    if (o.heapPeak >= 0) {
        EXPECT_GE(o.largestAllocation, 300 * kMiB);
    }
}

}  // namespace
