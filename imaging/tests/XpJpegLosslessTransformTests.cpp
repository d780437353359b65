// Lossless turns and flips against jpegtran: for every transform and several samplings the
// result decodes (djpeg) to the same pixels as jpegtran's -perfect transform of the same file;
// sizes that are not whole MCUs are refused as jpegtran -perfect refuses them; the EXIF block
// is rewritten as exiftool reads it and passes its validation, with a thumbnail in the turned
// picture's orientation (djpeg); XMP and the other segments stay (exiftool); another maker's
// maker note reads the same in exiftool; the maker-note block travels along; a missing
// shooting date is added; the source is never touched.
#include "imaging/XpJpegLosslessTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/XpGPSInfo.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/tests/JpegTestUtil.h"
#include "imaging/tests/TiffTestUtil.h"
#include "platform/XpFile.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpMemoryFile.h"

namespace {

// Writes a JPEG with an EXIF block laid out by hand: python3 exif.py KIND SOURCE TARGET.
//   canon: Make "Canon" and a maker note laid out as Canon's (an IFD without header whose
//          longer values stand at offsets from the TIFF header).
//   strip: IFD1 with an uncompressed 8 x 6 RGB thumbnail, as old cameras wrote it.
//   kodak: a DateTimeOriginal of 19 bytes, without its NUL.
//   nikon: Make "NIKON" and a maker note laid out as Nikon's (its own TIFF header), with two of
//          its values beyond its declared byte count, then IFD1 with a JPEG thumbnail.
constexpr const char* kExifScript = R"PY(
import struct, sys
kind, src, dst = sys.argv[1:4]

def size(entries):
    return 2 + 12 * len(entries) + 4 + sum((len(d) + 1) & ~1 for _, _, _, d in entries if len(d) > 4)

def ifd(entries, at, next_ifd=0):
    entries = sorted(entries)
    data_at = at + 2 + 12 * len(entries) + 4
    head, tail = struct.pack('<H', len(entries)), b''
    for tag, typ, count, data in entries:
        if len(data) <= 4:
            head += struct.pack('<HHI', tag, typ, count) + data.ljust(4, b'\0')
        else:
            head += struct.pack('<HHII', tag, typ, count, data_at + len(tail))
            tail += data + (b'\0' if len(data) % 2 else b'')
    return head + struct.pack('<I', next_ifd) + tail

def ascii(text, count=None):
    data = text.encode() + b'\0'
    return data if count is None else data[:count].ljust(count, b'\0')

def shorts(*v):
    return struct.pack('<%dH' % len(v), *v)

def long(v):
    return struct.pack('<I', v)

if kind == 'canon':
    ifd0 = [(271, 2, 6, ascii('Canon')), (272, 2, 13, ascii('Canon EOS 5D')),
            (274, 3, 1, shorts(1)), (34665, 4, 1, long(0))]
    ifd0_at = 8
    exif_at = ifd0_at + size(ifd0)
    ifd0[3] = (34665, 4, 1, long(exif_at))
    note_entries = lambda at: [
        (0x0001, 3, 10, shorts(20, 2, 0, 4, 0, 0, 0, 0, 3, 1)),
        (0x0002, 3, 4, shorts(1, 346, 0, 0)),
        (0x0006, 2, 32, ascii('IMG:EOS 5D JPEG', 32)),
        (0x0007, 2, 24, ascii('Firmware 1.1.1', 24)),
        (0x0009, 2, 32, ascii('Kivo Test Owner', 32)),
        (0x0010, 4, 1, long(0x80000213))]
    note_len = size(note_entries(0))
    exif = lambda note_at, note: [(36864, 7, 4, b'0221'),
                                  (36867, 2, 20, ascii('2005:01:02 03:04:05')),
                                  (37500, 7, note_len, note),
                                  (40962, 4, 1, long(256)), (40963, 4, 1, long(192))]
    # The maker note follows the EXIF IFD's date, its first out-of-line value.
    note_at = exif_at + 2 + 12 * 5 + 4 + 20
    note = ifd(note_entries(note_at), note_at)
    tiff = b'II*\0' + long(ifd0_at) + ifd(ifd0, ifd0_at) + ifd(exif(note_at, note), exif_at)
    assert tiff[note_at:note_at + len(note)] == note
elif kind == 'nikon':
    # A maker note as Nikon's cameras write it: "Nikon", its own big-endian TIFF header and an
    # IFD whose offsets count from that header; NEFBitDepth and the NikonScan IFD stand beyond
    # the byte count the EXIF IFD declares for it. IFD1 and its thumbnail follow.
    def be_ifd(entries, at):
        entries = sorted(entries)
        data_at = at + 2 + 12 * len(entries) + 4
        head, tail = struct.pack('>H', len(entries)), b''
        for tag, typ, count, data in entries:
            if len(data) <= 4:
                head += struct.pack('>HHI', tag, typ, count) + data.ljust(4, b'\0')
            else:
                head += struct.pack('>HHII', tag, typ, count, data_at + len(tail))
                tail += data + (b'\0' if len(data) % 2 else b'')
        return head + struct.pack('>I', 0) + tail
    scan_entries = [(0x0002, 2, 15, ascii('Color Negative')), (0x0040, 2, 4, ascii('Off')),
                    (0x0041, 3, 1, struct.pack('>H', 16))]
    counted = lambda scan_at, depth_at: [
        (0x0001, 7, 4, b'0210'), (0x0004, 2, 8, ascii('FINE   ')),
        (0x0e10, 4, 1, struct.pack('>I', scan_at)), (0x0e22, 3, 4, struct.pack('>I', depth_at))]
    # 0x0e22 is given inline above only to size the IFD; its 8 bytes stand beyond the count.
    inner_ifd_size = 2 + 12 * 4 + 4 + 8
    depth_at = 8 + inner_ifd_size
    scan_at = depth_at + 8
    entries = counted(scan_at, depth_at)
    head = be_ifd([e for e in entries if e[0] != 0x0e22] + [(0x0e22, 3, 4, b'')], 8)
    # The NEFBitDepth entry points past the counted bytes.
    i = head.index(struct.pack('>HHI', 0x0e22, 3, 4))
    head = head[:i + 8] + struct.pack('>I', depth_at) + head[i + 12:]
    inner = b'MM\0*' + struct.pack('>I', 8) + head
    assert len(inner) == depth_at
    beyond = struct.pack('>4H', 0, 0, 0, 0) + be_ifd(scan_entries, scan_at)
    note = b'Nikon\0\x02\x10\0\0' + inner
    ifd0 = [(271, 2, 6, ascii('NIKON')), (272, 2, 14, ascii('COOLPIX P6000')),
            (274, 3, 1, shorts(1)), (34665, 4, 1, long(0))]
    exif_at = 8 + size(ifd0)
    ifd0[3] = (34665, 4, 1, long(exif_at))
    note_at = exif_at + 2 + 12 * 5 + 4 + 20
    exif = [(36864, 7, 4, b'0221'), (36867, 2, 20, ascii('2009:01:02 03:04:05')),
            (37500, 7, len(note), note), (40962, 4, 1, long(256)), (40963, 4, 1, long(192))]
    exif_block = ifd(exif, exif_at)
    assert exif_block.endswith(note)
    ifd1_at = note_at + len(note) + len(beyond)
    thumb = open(src, 'rb').read()
    ifd1 = lambda at: [(259, 3, 1, shorts(6)), (513, 4, 1, long(at)), (514, 4, 1, long(len(thumb)))]
    thumb_at = ifd1_at + size(ifd1(0))
    tiff = (b'II*\0' + long(8) + ifd(ifd0, 8, ifd1_at) + exif_block + beyond +
            ifd(ifd1(thumb_at), ifd1_at) + thumb)
elif kind == 'strip':
    ifd0 = [(271, 2, 5, ascii('Acme')), (34665, 4, 1, long(0))]
    exif_at = 8 + size(ifd0)
    ifd0[1] = (34665, 4, 1, long(exif_at))
    exif = [(36864, 7, 4, b'0210'), (40961, 3, 1, shorts(1))]
    ifd1_at = exif_at + size(exif)
    pixels = bytes((x * 30) % 256 for x in range(8 * 6 * 3))
    ifd1 = lambda strip_at: [
        (256, 3, 1, shorts(8)), (257, 3, 1, shorts(6)), (258, 3, 3, shorts(8, 8, 8)),
        (259, 3, 1, shorts(1)), (262, 3, 1, shorts(2)), (273, 4, 1, long(strip_at)),
        (277, 3, 1, shorts(3)), (278, 3, 1, shorts(6)), (279, 4, 1, long(len(pixels)))]
    strip_at = ifd1_at + size(ifd1(0))
    tiff = (b'II*\0' + long(8) + ifd(ifd0, 8, ifd1_at) + ifd(exif, exif_at) +
            ifd(ifd1(strip_at), ifd1_at) + pixels)
else:
    ifd0 = [(271, 2, 22, ascii('EASTMAN KODAK COMPANY')), (34665, 4, 1, long(0))]
    exif_at = 8 + size(ifd0)
    ifd0[1] = (34665, 4, 1, long(exif_at))
    exif = [(36864, 7, 4, b'0220'), (36867, 2, 19, b'2003:04:05 06:07:08')]
    tiff = b'II*\0' + long(8) + ifd(ifd0, 8) + ifd(exif, exif_at)
jpeg = open(src, 'rb').read()
app1 = b'\xff\xe1' + struct.pack('>H', len(tiff) + 8) + b'Exif\0\0' + tiff
open(dst, 'wb').write(jpeg[:2] + app1 + jpeg[2:])
)PY";

// A picture that shows which way it stands: a white block in its top-left corner, a gradient
// elsewhere (never black, so that a thumbnail's bars are told from it), of strong colours when
// a fourth argument is given.
constexpr const char* kCornerScript = R"PY(
import sys
w, h, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
saturated = len(sys.argv) > 4
rows = []
for y in range(h):
    row = bytearray()
    for x in range(w):
        if x < w // 4 and y < h // 4:
            row += bytes((255, 255, 255))
        elif saturated:
            row += bytes((60 + (180 * x) // w, 20, 230 - (100 * y) // h))
        else:
            v = 60 + (100 * x) // w
            row += bytes((v, v // 2 + 40, 140 - (60 * y) // h))
    rows.append(bytes(row))
open(path, 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + b''.join(rows))
)PY";

const char* const kJpegtranOptions[8] = {
    "-copy all",   "-flip horizontal", "-flip vertical", "-transpose",
    "-transverse", "-rotate 90",       "-rotate 180",    "-rotate 270",
};

class LosslessTest : public jpeg_test::JpegTest {
  protected:
    // The picture as djpeg decodes it.
    std::string Pixels(const std::string& name) {
        const std::string rgb = Reference(name, "").rgb;
        EXPECT_FALSE(rgb.empty()) << name;
        return rgb;
    }
    // jpegtran's -perfect transform of the file into `out`; false when it refuses.
    bool Jpegtran(const std::string& in, int transform, const std::string& out) {
        int status = -1;
        OrvRunForOutput(std::string("jpegtran -perfect ") + kJpegtranOptions[transform] +
                            " -outfile " + Quoted(out) + " " + Quoted(in) + " 2>/dev/null",
                        &status);
        return status == 0;
    }
    XpResult Rotate(const std::string& in, const std::string& out, int transform, bool compose) {
        return XpImageIoRotateFileTo(folder_.Wide(in), folder_.Wide(out), transform, compose);
    }
    bool Validates(const std::string& name) {
        return OrvRunForOutput("exiftool -validate -warning -a " + Quoted(name))
                   .find("Validate                        : OK") != std::string::npos;
    }
    // The file's EXIF thumbnail, as exiftool extracts it and djpeg decodes it, shows the picture
    // as djpeg decodes it at 1/8: a 160 x 120 letterbox around the same aspect, the same
    // brightest corner, samples within `tolerance` on average.
    void ExpectThumbnailIsThePicture(const std::string& name, double tolerance);
};

TEST_F(LosslessTest, EveryTransformDecodesLikeJpegtran) {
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
            std::filesystem::remove(folder_.Path(out));
        }
        EXPECT_EQ(folder_.ReadFile("src.jpg"), source);
    }
}

TEST_F(LosslessTest, PartialMcusAreRefusedNotTrimmed) {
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
    EXPECT_EQ(Pixels("copy.jpg"), Pixels("odd.jpg"));
    EXPECT_EQ(folder_.ReadFile("odd.jpg"), source);
}

TEST_F(LosslessTest, TheExifBlockDescribesTheTurnedPicture) {
    Pattern("src.ppm", 1024, 768);
    Encode("src.jpg", "src.ppm", "-sample 2x2");
    Pattern("thumb.ppm", 160, 120);
    Encode("thumb.jpg", "thumb.ppm", "");
    Run("exiftool -q -overwrite_original -Make=KIVO -Orientation#=6 -ExifImageWidth=1024 "
        "-ExifImageHeight=768 -DateTimeOriginal='2005:01:02 03:04:05' '-ThumbnailImage<=" +
        folder_.Path("thumb.jpg") + "' " + Quoted("src.jpg"));
    const std::string source = folder_.ReadFile("src.jpg");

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
    EXPECT_EQ(thumbnail->GetWidth(), 90);
    EXPECT_EQ(thumbnail->GetHeight(), 120);
    EXPECT_EQ(folder_.ReadFile("src.jpg"), source);
}

TEST_F(LosslessTest, AGivenBlockIsWrittenOnlyWhenOneSegmentHoldsIt) {
    Pattern("src.ppm", 64, 48);
    const std::string source = Encode("src.jpg", "src.ppm", "");
    for (const int64_t size : {kXpJpegMaxMarkerData, kXpJpegMaxMarkerData + 1}) {
        SCOPED_TRACE(size);
        std::string block(static_cast<size_t>(size), 'x');
        block.replace(0, 6, std::string("Exif\0\0", 6));
        XpMemoryFile app1(block.data(), size, XpBufferOwnership::kBorrowed);
        jpeg_test::BytesStream input(source);
        XpMemoryFile output;
        ASSERT_EQ(output.Open(kXpFileReadWrite), kXpOk);
        const XpResult result =
            XpJpegLosslessTransform(app1, *input, output, kXpJpegTransformRotate180);
        if (size > kXpJpegMaxMarkerData) {
            EXPECT_EQ(result, kXpErrImageEncode);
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
    ASSERT_NE(tiffHeader, 0u);
    std::vector<uint8_t> makerBlock(5000);
    for (size_t i = 0; i < makerBlock.size(); ++i) {
        makerBlock[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    const size_t blockAt = file.size() + 100;
    file.resize(blockAt, 0);
    file.insert(file.end(), makerBlock.begin(), makerBlock.end());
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
    EXPECT_EQ((offset + 12) % 4096, 0u);
    ASSERT_EQ(out.size(), offset + 12 + makerBlock.size());
    EXPECT_TRUE(std::equal(makerBlock.begin(), makerBlock.end(), out.begin() + offset + 12));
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
    EXPECT_EQ(Rotate("src.jpg", "out.jpg", 8, false), kXpErrGeneral);
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("out.jpg")));
}

TEST_F(LosslessTest, GpsAndUniqueIdAreWrittenByACopyThatReplacesThePicture) {
    Pattern("src.ppm", 640, 480);
    Encode("photo.jpg", "src.ppm", "");
    Pattern("thumb.ppm", 160, 120);
    Encode("thumb.jpg", "thumb.ppm", "");
    Run("exiftool -q -overwrite_original -Make=KIVO -Orientation#=6 '-ThumbnailImage<=" +
        folder_.Path("thumb.jpg") + "' " + Quoted("photo.jpg"));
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
    EXPECT_EQ(Tag("photo.jpg", "ImageUniqueID", false), "0123456789abcdeffedcba9876543210");
    uint64_t high = 0;
    uint64_t low = 0;
    ASSERT_EQ(XpJpegReadImageUniqueId(folder_.Wide("photo.jpg"), &high, &low), kXpOk);
    EXPECT_EQ(high, 0x0123456789abcdefULL);
    EXPECT_EQ(low, 0xfedcba9876543210ULL);
    EXPECT_EQ(Tag("photo.jpg", "GPSLatitude"), "35.675");

    ASSERT_EQ(XpJpegRemoveGpsInPath(folder_.Wide("photo.jpg")), kXpOk);
    EXPECT_EQ(Tag("photo.jpg", "GPSLatitude"), "");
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
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"photo.jpg", "src.ppm", "text.jpg"}));
}

// The quadrant (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) with the brightest
// mean inside the rectangle of the picture.
int BrightestQuadrant(const jpeg_test::Ppm& p, int left, int top, int width, int height) {
    std::array<double, 4> sums{};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* rgb = p.At(left + x, top + y);
            sums[(y * 2 / height) * 2 + x * 2 / width] += rgb[0] + rgb[1] + rgb[2];
        }
    }
    return static_cast<int>(std::max_element(sums.begin(), sums.end()) - sums.begin());
}

// The rectangle of the thumbnail that is not a black bar (any sample above 24).
void ContentOf(const jpeg_test::Ppm& p, int* left, int* top, int* width, int* height) {
    int x0 = p.width;
    int y0 = p.height;
    int x1 = -1;
    int y1 = -1;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* rgb = p.At(x, y);
            if (std::max({rgb[0], rgb[1], rgb[2]}) > 24) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    *left = x0;
    *top = y0;
    *width = x1 - x0 + 1;
    *height = y1 - y0 + 1;
}

void LosslessTest::ExpectThumbnailIsThePicture(const std::string& name, double tolerance) {
    Run("exiftool -b -ThumbnailImage " + Quoted(name) + " > " + Quoted("thumb.jpg"));
    const jpeg_test::Ppm thumb = Reference("thumb.jpg", "");
    const jpeg_test::Ppm eighth = Reference(name, "-scale 1/8");
    ASSERT_EQ(thumb.width, 160);
    ASSERT_EQ(thumb.height, 120);
    ASSERT_GT(eighth.width, 0);
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    ContentOf(thumb, &left, &top, &width, &height);
    ASSERT_GT(width, 0);
    EXPECT_NEAR(static_cast<double>(width) / height,
                static_cast<double>(eighth.width) / eighth.height, 0.05);
    EXPECT_EQ(BrightestQuadrant(thumb, left, top, width, height),
              BrightestQuadrant(eighth, 0, 0, eighth.width, eighth.height));
    // Samples of the thumbnail against the nearest sample of the picture at 1/8.
    double difference = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* a = thumb.At(left + x, top + y);
            const uint8_t* b = eighth.At(x * eighth.width / width, y * eighth.height / height);
            for (int k = 0; k < 3; ++k) {
                difference += std::abs(a[k] - b[k]);
            }
        }
    }
    difference /= 3.0 * width * height;
    EXPECT_LT(difference, tolerance);
}

// For each stored orientation the turned picture stands upright (as jpegtran turns it), and its
// new thumbnail, as exiftool extracts it and djpeg decodes it, is the picture at 1/8 as djpeg
// decodes it: the same aspect, the same brightest corner, close samples.
TEST_F(LosslessTest, TheNewThumbnailStandsAsThePictureForEveryOrientation) {
    folder_.WriteFile("corner.py", kCornerScript);
    Run("python3 " + Quoted("corner.py") + " 512 256 " + Quoted("src.ppm"));
    Encode("src.jpg", "src.ppm", "-sample 2x2");
    // The transform that stands a picture of each orientation upright, as jpegtran names it.
    const int upright[9] = {0, 0, 1, 6, 2, 3, 5, 4, 7};
    struct Case {
        int orientation;
        int transform;
    };
    std::vector<Case> cases;
    for (int n = 1; n <= 8; ++n) {
        cases.push_back({n, 0});
    }
    cases.push_back({2, kXpJpegTransformRotate90});
    cases.push_back({7, kXpJpegTransformRotate90});
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + " transform " +
                     std::to_string(c.transform));
        std::filesystem::copy_file(folder_.Path("src.jpg"), folder_.Path("in.jpg"),
                                   std::filesystem::copy_options::overwrite_existing);
        Run("exiftool -q -overwrite_original -Orientation#=" + std::to_string(c.orientation) + " " +
            Quoted("in.jpg"));
        std::filesystem::remove(folder_.Path("out.jpg"));
        ASSERT_EQ(Rotate("in.jpg", "out.jpg", c.transform, true), kXpOk);
        // Upright first, then the requested turn, in one jpegtran step each.
        ASSERT_TRUE(Jpegtran("src.jpg", upright[c.orientation], "up.jpg"));
        ASSERT_TRUE(Jpegtran("up.jpg", c.transform, "ref.jpg"));
        EXPECT_EQ(Pixels("out.jpg"), Pixels("ref.jpg"));
        EXPECT_EQ(Tag("out.jpg", "Orientation"), "1");

        ExpectThumbnailIsThePicture("out.jpg", 12.0);
    }
}

// The new thumbnail is made from the picture as stored: an Adobe RGB picture's thumbnail keeps
// its colours (not converted to sRGB inside a file that still says Adobe RGB), and a turned
// picture whose old thumbnail was uncompressed gets a new one instead of none.
TEST_F(LosslessTest, TheNewThumbnailHasThePicturesColoursAndReplacesAnUncompressedOne) {
    folder_.WriteFile("corner.py", kCornerScript);
    Run("python3 " + Quoted("corner.py") + " 512 384 " + Quoted("src.ppm") + " saturated");
    Encode("src.jpg", "src.ppm", "-sample 2x2");
    Run("exiftool -q -o " + Quoted("adobe.jpg") + " -ColorSpace#=65535 -InteropIndex=R03 " +
        Quoted("src.jpg"));
    folder_.WriteFile("exif.py", kExifScript);
    Run("python3 " + Quoted("exif.py") + " strip " + Quoted("src.jpg") + " " + Quoted("strip.jpg"));
    ASSERT_EQ(Tag("strip.jpg", "IFD1:Compression"), "1");
    ASSERT_EQ(Tag("strip.jpg", "IFD1:StripByteCounts"), "144");
    for (const std::string name : {"adobe.jpg", "strip.jpg"}) {
        SCOPED_TRACE(name);
        const std::string out = "turned-" + name;
        ASSERT_EQ(Rotate(name, out, kXpJpegTransformRotate180, true), kXpOk);
        // A half turn keeps the sampling grid: the thumbnail is the picture within the
        // rounding of its scaling and encoding.
        ExpectThumbnailIsThePicture(out, 3.0);
        EXPECT_EQ(Tag(out, "IFD1:Compression"), "6");
        EXPECT_EQ(Tag(out, "IFD1:StripOffsets"), "");
        const std::string validation = Run("exiftool -validate -warning -a " + Quoted(out));
        EXPECT_EQ(validation.find("IFD1"), std::string::npos) << validation;
    }
    EXPECT_EQ(Tag("turned-adobe.jpg", "ColorSpace"), "65535");
}

// The lines of exiftool's listing of the file, one per tag.
std::vector<std::string> ListingLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A turn keeps the XMP packet (the extended part too), the IPTC record, the comment and every
// other segment; only the EXIF block is written anew, and the XMP orientation follows it. The
// Photoshop thumbnail, which would stand unturned, and the index of pictures that are not
// carried go.
TEST_F(LosslessTest, ATurnKeepsXmpAndTheOtherSegments) {
    Pattern("src.ppm", 1024, 768);
    Encode("src.jpg", "src.ppm", "-sample 2x2");
    Pattern("thumb.ppm", 160, 120);
    Encode("thumb.jpg", "thumb.ppm", "");
    // A description too long for one segment goes to extended XMP.
    Run("exiftool -q -overwrite_original -Orientation#=6 -Make=KIVO -XMP-dc:Title=Harbour "
        "-XMP-dc:Subject=boat -XMP-dc:Subject=sea -XMP-xmp:Rating=4 -XMP-tiff:Orientation#=6 "
        "'-XMP-dc:Description=" +
        std::string(70000, 'w') +
        "' -IPTC:Keywords=harbour "
        "'-Comment=a comment' '-PhotoshopThumbnail<=" +
        folder_.Path("thumb.jpg") + "' " + Quoted("src.jpg"));
    // An index of further pictures, which a transform does not carry.
    std::string bytes = folder_.ReadFile("src.jpg");
    bytes.insert(2, std::string("\xFF\xE2\x00\x0A"
                                "MPF\0"
                                "MMMM",
                                12));
    folder_.WriteFile("src.jpg", bytes);
    ASSERT_NE(Run("exiftool -a -G1 -s -XMP:all " + Quoted("src.jpg")).find("XMP-xmpNote"),
              std::string::npos)
        << "the fixture has no extended XMP";
    ASSERT_NE(Tag("src.jpg", "PhotoshopThumbnail"), "");

    ASSERT_EQ(Rotate("src.jpg", "out.jpg", 0, true), kXpOk);
    std::vector<std::string> before =
        ListingLines(Run("exiftool -a -G1 -s -XMP:all " + Quoted("src.jpg")));
    std::vector<std::string> after =
        ListingLines(Run("exiftool -a -G1 -s -XMP:all " + Quoted("out.jpg")));
    const std::string turned = "[XMP-tiff]      Orientation                     : Rotate 90 CW";
    const std::string upright =
        "[XMP-tiff]      Orientation                     : Horizontal (normal)";
    ASSERT_NE(std::find(before.begin(), before.end(), turned), before.end());
    std::replace(before.begin(), before.end(), turned, upright);
    EXPECT_EQ(after, before);
    EXPECT_EQ(Tag("out.jpg", "Description").size(), 70000u);
    EXPECT_EQ(Tag("out.jpg", "IPTC:Keywords"), "harbour");
    EXPECT_EQ(Tag("out.jpg", "Comment"), "a comment");
    EXPECT_EQ(Tag("out.jpg", "Orientation"), "1");
    EXPECT_EQ(Tag("out.jpg", "Make"), "KIVO");
    EXPECT_EQ(Tag("out.jpg", "PhotoshopThumbnail"), "");
    EXPECT_EQ(folder_.ReadFile("out.jpg").find(std::string("MPF\0", 4)), std::string::npos);
    EXPECT_TRUE(Validates("out.jpg"));
    ASSERT_TRUE(Jpegtran("src.jpg", kXpJpegTransformRotate90, "ref.jpg"));
    EXPECT_EQ(Pixels("out.jpg"), Pixels("ref.jpg"));

    // A copy with changed tags keeps everything, the XMP orientation and the Photoshop
    // thumbnail included.
    const std::string xmp = Run("exiftool -a -G1 -s -XMP:all " + Quoted("src.jpg"));
    ASSERT_EQ(XpJpegWriteImageUniqueId(folder_.Wide("src.jpg"), 1, 2), kXpOk);
    EXPECT_EQ(Run("exiftool -a -G1 -s -XMP:all " + Quoted("src.jpg")), xmp);
    EXPECT_NE(Tag("src.jpg", "PhotoshopThumbnail"), "");
    EXPECT_EQ(Tag("src.jpg", "IPTC:Keywords"), "harbour");
}

// exiftool's view of a file's maker notes, and its warnings.
class MakerNoteTest : public LosslessTest {
  protected:
    std::string MakerNotes(const std::string& name) {
        return Run("exiftool -a -G1 -s -MakerNotes:all " + Quoted(name));
    }
    std::string Warnings(const std::string& name) {
        return Run("exiftool -a -G1 -s -Warning " + Quoted(name));
    }
};

// Another maker's maker note, whose offsets count from the TIFF header, reads the same after a
// turn and after a save that carries the picture's tags over: it keeps its offset.
TEST_F(MakerNoteTest, ACanonMakerNoteReadsTheSameAfterATurnAndASave) {
    Pattern("src.ppm", 256, 192);
    Encode("plain.jpg", "src.ppm", "-sample 2x2");
    folder_.WriteFile("exif.py", kExifScript);
    Run("python3 " + Quoted("exif.py") + " canon " + Quoted("plain.jpg") + " " +
        Quoted("canon.jpg"));
    const std::string canon = Run("exiftool -a -G1 -s -Canon:all " + Quoted("canon.jpg"));
    ASSERT_NE(canon.find("OwnerName                       : Kivo Test Owner"), std::string::npos)
        << canon;
    ASSERT_NE(canon.find("FocalLength                     : 346 mm"), std::string::npos) << canon;
    ASSERT_EQ(Warnings("canon.jpg"), "");
    const std::string before = MakerNotes("canon.jpg");

    for (int t : {kXpJpegTransformRotate90, kXpJpegTransformNone}) {
        SCOPED_TRACE(t);
        std::filesystem::remove(folder_.Path("out.jpg"));
        ASSERT_EQ(Rotate("canon.jpg", "out.jpg", t, true), kXpOk);
        EXPECT_EQ(MakerNotes("out.jpg"), before);
        EXPECT_EQ(Warnings("out.jpg"), "");
        EXPECT_EQ(Tag("out.jpg", "DateTimeOriginal"), "2005:01:02 03:04:05");
        EXPECT_NE(Tag("out.jpg", "ThumbnailLength"), "");
    }

    XpImageIoJpeg reader;
    const XpSharedPtr<XpTiffTagManager> tags =
        reader.ReadExifTagsFromPath(folder_.Wide("canon.jpg"));
    ASSERT_TRUE(tags);
    const auto pixels =
        reader.ReadReducedPixmapFromPath(folder_.Wide("canon.jpg"), 1, nullptr, false, false);
    ASSERT_NE(pixels, nullptr);
    XpImageIoJpeg writer(90, XpStringA("Lumivane"));
    ASSERT_EQ(
        writer.SaveViaTempFile(*pixels, tags, folder_.Wide("saved.jpg"), nullptr, {}, false, false),
        kXpOk);
    EXPECT_EQ(MakerNotes("saved.jpg"), before);
    EXPECT_EQ(Warnings("saved.jpg"), "");
    EXPECT_EQ(Tag("saved.jpg", "Software"), "Lumivane");
    EXPECT_NE(Tag("saved.jpg", "ThumbnailLength"), "");
}

// Maker notes whose values lie beyond their declared byte count (as Nikon's cameras write
// them) or whose offsets count from the TIFF header (Canon's) keep every byte through every
// turn: exiftool reads the same maker-note values and the same maker-note bytes after it.
TEST_F(MakerNoteTest, EveryMakerNoteByteStaysThroughEveryTurn) {
    Pattern("src.ppm", 256, 192);
    Encode("plain.jpg", "src.ppm", "-sample 2x2");
    folder_.WriteFile("exif.py", kExifScript);
    for (const char* kind : {"nikon", "canon"}) {
        const std::string name = std::string(kind) + ".jpg";
        Run("python3 " + Quoted("exif.py") + " " + kind + " " + Quoted("plain.jpg") + " " +
            Quoted(name));
        ASSERT_EQ(Warnings(name), "") << kind;
        const std::string before = MakerNotes(name);
        const std::string bytes = Run("exiftool -b -MakerNotes " + Quoted(name));
        ASSERT_GT(bytes.size(), 50u) << kind;
        if (std::string(kind) == "nikon") {
            ASSERT_NE(before.find("NEFBitDepth                     : n/a (JPEG)"),
                      std::string::npos)
                << before;
            ASSERT_NE(
                before.find("[NikonScan]     FilmType                        : Color Negative"),
                std::string::npos)
                << before;
        }
        for (int t = kXpJpegTransformFlipHorizontal; t <= kXpJpegTransformRotate270; ++t) {
            SCOPED_TRACE(std::string(kind) + " transform " + std::to_string(t));
            std::filesystem::remove(folder_.Path("out.jpg"));
            ASSERT_EQ(Rotate(name, "out.jpg", t, false), kXpOk);
            EXPECT_EQ(MakerNotes("out.jpg"), before);
            EXPECT_EQ(Warnings("out.jpg"), "");
            folder_.WriteFile("before.bin", bytes);
            folder_.WriteFile("after.bin", Run("exiftool -b -MakerNotes " + Quoted("out.jpg")));
            int status = -1;
            OrvRunForOutput("cmp " + Quoted("before.bin") + " " + Quoted("after.bin"), &status);
            EXPECT_EQ(status, 0);
        }
    }
}

// The list of names in the test folder that have the replacement routine's temporary form.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (XpFileReplacementIsTemporaryName(name.c_str(), nullptr)) {
            names.push_back(name);
        }
    }
    return names;
}

// A new shooting date is written whatever the picture held: rewritten in place when the tag is
// there (also with 19 bytes and no NUL), added by a copy with a new EXIF block when it is not.
TEST_F(LosslessTest, ADateTakenIsWrittenWhetherOrNotThePictureHadOne) {
    Pattern("src.ppm", 320, 240);
    Encode("plain.jpg", "src.ppm", "");
    folder_.WriteFile("exif.py", kExifScript);
    Run("python3 " + Quoted("exif.py") + " kodak " + Quoted("plain.jpg") + " " +
        Quoted("kodak.jpg"));
    ASSERT_EQ(Tag("kodak.jpg", "DateTimeOriginal"), "2003:04:05 06:07:08");
    Run("exiftool -q -o " + Quoted("nodate.jpg") + " -Make=Cam -XMP-dc:Title=Harbour " +
        Quoted("plain.jpg"));
    Run("exiftool -q -o " + Quoted("usual.jpg") +
        " -Make=Cam '-DateTimeOriginal=2001:01:01 "
        "01:01:01' " +
        Quoted("plain.jpg"));
    const std::string pixels = Pixels("plain.jpg");
    struct Case {
        const char* name;
        bool inPlace;
        const char* make;
    } const cases[] = {
        {"nodate.jpg", false, "Cam"},
        {"plain.jpg", false, ""},
        {"kodak.jpg", true, "EASTMAN KODAK COMPANY"},
        {"usual.jpg", true, "Cam"},
    };
    const XpDateTime when(2011, 6, 7, 8, 9, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t size = folder_.ReadFile(c.name).size();
        XpImageIoJpeg reader;
        ASSERT_EQ(reader.SetDateTimeOriginalInPath(folder_.Wide(c.name), when), kXpOk);
        EXPECT_EQ(Tag(c.name, "DateTimeOriginal"), "2011:06:07 08:09:10");
        EXPECT_EQ(Tag(c.name, "Make"), c.make);
        EXPECT_EQ(Pixels(c.name), pixels);
        if (c.inPlace) {
            EXPECT_EQ(folder_.ReadFile(c.name).size(), size);
        }
    }
    EXPECT_EQ(Tag("nodate.jpg", "XMP-dc:Title"), "Harbour");
    EXPECT_TRUE(Temporaries(folder_.Path()).empty());

    // The stream form cannot grow the file: a picture without the tag is a reported failure.
    Encode("fresh.jpg", "src.ppm", "");
    Run("exiftool -q -o " + Quoted("again.jpg") + " -Make=Cam " + Quoted("fresh.jpg"));
    XpFile file(folder_.Wide("again.jpg"));
    ASSERT_EQ(file.Open(kXpFileReadWrite), kXpOk);
    XpImageIoJpeg reader;
    EXPECT_EQ(reader.SetDateTimeOriginal(file, 0, when), kXpErrMarkerNotFound);
    (void)file.Close();
    EXPECT_EQ(Tag("again.jpg", "DateTimeOriginal"), "");
}

TEST(XpJpegComposeTransform, TurnsTheStoredOrientationUprightFirst) {
    // Orientation 6 needs a quarter turn clockwise; a half turn more is a quarter anticlockwise.
    EXPECT_EQ(XpJpegComposeTransform(0, 6), 5);
    EXPECT_EQ(XpJpegComposeTransform(6, 6), 7);
    EXPECT_EQ(XpJpegComposeTransform(7, 8), 6);
    EXPECT_EQ(XpJpegComposeTransform(5, 1), 5);
    EXPECT_EQ(XpJpegComposeTransform(5, 0), 5);
    EXPECT_EQ(XpJpegComposeTransform(5, 9), 5);
}

}  // namespace
