// Classification by content and shooting dates over files made by outside tools
// (cjpeg, exiftool, ffmpeg) and, where no tool writes the maker's structures
// (AVI "IDIT" and stream names, HDV packets, ARI_DATA blocks), by small
// generators that follow the published layouts. Every fixture is also cut short
// at many offsets, which must never crash a probe.
#include "imaging/XpFormatCheckerContent.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/tests/Mp4TestUtil.h"
#include "imaging/tests/RawTestUtil.h"
#include "imaging/tests/TiffTestUtil.h"
#include "platform/IXpCameraContentInfo.h"
#include "platform/XpDCFObj.h"
#include "platform/XpFile.h"
#include "testing/OrvFixtureCache.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tiff_test::ReadBytes;
using tiff_test::TempDir;
using tiff_test::WriteBytes;

XpStringT W(const std::string& path) {
    return XpFromUtf8(path);
}

void Append(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
}

// Writes the low byte first whatever the host's order, as RIFF sizes require: 40 becomes 28 00 00
// 00.
void Le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// A RIFF chunk, or a LIST with its list type.
Bytes Chunk(const std::string& id, const Bytes& data) {
    // The size field counts the data alone, without the 8 bytes of id and size, so nested chunks
    // have to be built from the inside out.
    Bytes b;
    Append(b, id);
    Le32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The list type is part of the data and so counts in the size: one child with 4 data bytes takes
// 12 bytes, which makes the list's size 16.
Bytes List(const std::string& type, const std::vector<Bytes>& children) {
    Bytes data;
    Append(data, type);
    for (const Bytes& child : children) {
        data.insert(data.end(), child.begin(), child.end());
    }
    return Chunk("LIST", data);
}

// An MJPEG AVI header as the maker's cameras lay it out: the stream name "strn"
// after "strf" and "strd", the software text in an INFO list after the header
// list, and the recording date "IDIT" after the stream list and an OpenDML
// list.
struct AviLayout {
    // The test rows fill this struct by position, so a change in the order of the fields would
    // silently move their texts into other chunks.
    std::string handler = "MJPG";
    std::string streamName;  // empty: no "strn"
    std::string software;    // empty: no INFO list
    std::string idit;        // empty: no IDIT
};

// Builds the innermost chunks first, since a parent's size is known only when its children are
// complete. Empty layout fields leave out their chunk altogether instead of writing an empty one.
Bytes MakeAvi(const AviLayout& layout) {
    Bytes strh;
    Append(strh, "vids");
    Append(strh, layout.handler);
    // The stream type takes bytes 0 to 3 and the handler bytes 4 to 7; the rest of the 56-byte
    // header stays zero. A handler must have four characters to keep this layout.
    strh.resize(56, 0);
    std::vector<Bytes> strl = {Chunk("strh", strh), Chunk("strf", Bytes(40, 0)),
                               Chunk("strd", Bytes(4, 0))};
    if (!layout.streamName.empty()) {
        Bytes name(layout.streamName.begin(), layout.streamName.end());
        name.push_back(0);
        strl.push_back(Chunk("strn", name));
    }
    std::vector<Bytes> hdrl = {Chunk("avih", Bytes(56, 0)), List("strl", strl),
                               List("odml", {Chunk("dmlh", Bytes(4, 0))})};
    if (!layout.idit.empty()) {
        Bytes text(layout.idit.begin(), layout.idit.end());
        text.push_back(0);
        hdrl.push_back(Chunk("IDIT", text));
    }
    std::vector<Bytes> top = {List("hdrl", hdrl)};
    if (!layout.software.empty()) {
        top.push_back(
            List("INFO", {Chunk("ISFT", Bytes(layout.software.begin(), layout.software.end()))}));
    }
    // The frame is filler and no JPEG picture, so a kind found for such a file has to come from
    // its headers.
    top.push_back(List("movi", {Chunk("00dc", Bytes(16, 0xAB))}));
    Bytes riff;
    Append(riff, "AVI ");
    for (const Bytes& part : top) {
        riff.insert(riff.end(), part.begin(), part.end());
    }
    return Chunk("RIFF", riff);
}

// A 188-byte transport packet with the payload after the header, stuffed with
// 0xFF.
Bytes TsPacket(int pid, bool unitStart, const Bytes& payload) {
    // The second byte joins the unit-start flag with the high bits of the PID: 0x811 with a start
    // gives 0x48, then 0x11. 0x10 marks a packet with payload and no adaptation field. The payload
    // may have at most 184 bytes, as the resize below would cut off anything longer.
    Bytes p = {0x47, static_cast<uint8_t>((unitStart ? 0x40 : 0) | (pid >> 8)),
               static_cast<uint8_t>(pid), 0x10};
    p.insert(p.end(), payload.begin(), payload.end());
    p.resize(188, 0xFF);
    return p;
}

// A program map section (after its pointer field) with the program-info
// descriptors.
Bytes PmtPayload(const Bytes& descriptors) {
    // The section length counts what follows it: 9 fixed bytes, the descriptors and 4 bytes of
    // CRC, hence 13 plus their size. The 13-byte descriptor of MakeHdv gives 26. Both lengths are
    // written as a single byte here, so the descriptors must stay within 242 bytes, and within
    // what one packet can hold.
    Bytes s = {0x00,
               0x02,
               0xB0,
               static_cast<uint8_t>(13 + descriptors.size()),
               0x00,
               0x01,
               0xC1,
               0x00,
               0x00,
               0xE1,
               0x00,
               0xF0,
               static_cast<uint8_t>(descriptors.size())};
    s.insert(s.end(), descriptors.begin(), descriptors.end());
    // Four zero bytes fill the place of the CRC, which is not computed; a reader that verified it
    // would reject this section.
    s.insert(s.end(), {0, 0, 0, 0});
    return s;
}

// Puts the tens in the high four bits and the units in the low four, so 59 becomes 0x59. Holds for
// 0 to 99.
uint8_t ToBcd(int value) {
    return static_cast<uint8_t>((value / 10) << 4 | (value % 10));
}

// An HDV stream: its program map with the "TSHV" registration and the recording
// date in a private-stream-2 packet on PID 0x811, in the packs' BCD form.
Bytes MakeHdv(int yearByte, int month, int day, int hour, int minute, int second) {
    // Tag 5 is a registration descriptor. Its length 11 covers "TSHV" and 7 zero bytes, which with
    // the tag and length bytes makes the 13 of the resize.
    Bytes descriptor = {0x05, 11};
    Append(descriptor, "TSHV");
    descriptor.resize(13, 0);
    Bytes file = TsPacket(0x1FFF, false, {});
    const Bytes pmt = TsPacket(0x0081, true, PmtPayload(descriptor));
    Bytes pes = {0x00, 0x00, 0x01, 0xBF, 0x00, 0xB0, 0x44, 0x39};
    pes.resize(49, 0);
    // Day, month and year lie in bytes 42 to 44, second, minute and hour in 46 to 48; byte 45
    // between them stays zero. The year byte goes in unconverted, so the caller passes it already
    // in BCD, such as 0x98 for 98.
    pes[42] = ToBcd(day);
    pes[43] = ToBcd(month);
    pes[44] = static_cast<uint8_t>(yearByte);
    pes[46] = ToBcd(second);
    pes[47] = ToBcd(minute);
    pes[48] = ToBcd(hour);
    const Bytes date = TsPacket(0x0811, true, pes);
    for (const Bytes* p : {&pmt, &date, &pmt}) {
        file.insert(file.end(), p->begin(), p->end());
    }
    return file;
}

// An MPEG-2 program stream whose private stream 2 carries the maker's ARI_DATA
// block with the recording date packed as year*64+..., after a padding packet.
Bytes MakeAriDataStream(int year, int month, int day, int hour, int minute, int second) {
    // The pack header is 14 bytes long. The byte after its start code begins with the bits 01,
    // which mark an MPEG-2 pack, and the low three bits of its last byte give no stuffing, so the
    // next packet follows directly.
    Bytes file = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04,
                  0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    file.insert(file.end(), {0x00, 0x00, 0x01, 0xBE, 0x00, 20});
    file.resize(file.size() + 20, 0xFF);
    Bytes d(170, 0);
    std::memcpy(d.data(), "ARI_DATA\x01", 9);
    d[9] = 3;
    // The date runs over 40 bits without gaps: year, 4 bits of month, 5 of day, 5 of hour, 6 of
    // minute and 6 of second. For 2008-05-17 13:45:09 the year splits into 31 * 64 + 24, and the
    // five bytes are 1F 61 62 DB 49.
    d[162] = static_cast<uint8_t>(year / 64);
    d[163] = static_cast<uint8_t>((year % 64) << 2 | month >> 2);
    d[164] = static_cast<uint8_t>((month & 3) << 6 | day << 1 | hour >> 4);
    d[165] = static_cast<uint8_t>((hour & 0x0F) << 4 | minute >> 2);
    d[166] = static_cast<uint8_t>((minute & 3) << 6 | second);
    // The block starts 60 bytes into the packet's payload, so the length is 60 + 170 = 230,
    // written high byte first. The zero fill below must keep the same 60.
    const size_t length = 60 + d.size();
    file.insert(file.end(), {0x00, 0x00, 0x01, 0xBF, static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(length)});
    file.resize(file.size() + 60, 0);
    file.insert(file.end(), d.begin(), d.end());
    file.insert(file.end(), {0x00, 0x00, 0x01, 0xB9});
    return file;
}

// ffmpeg's file `path` made with the arguments (output last), taken from the fixture cache.
void Ffmpeg(const std::string& arguments, const std::string& path) {
    // A failed ASSERT leaves this helper only and not its caller, so the suite's setup goes on and
    // the tests that use the file fail later. ASSERT also needs a function returning void, which
    // is why the helpers that return a path use EXPECT.
    ASSERT_TRUE(OrvMakeFixtureFile(path, "ffmpeg -v error -y " + arguments + " %OUT%"))
        << arguments;
}

// Five small frames without codec or container; callers append those, and so the same pictures
// serve for the different stream kinds.
const char* kPattern = "-f lavfi -i testsrc=s=64x48:r=25 -frames:v 5";

// A DV movie with the recording date packs (ffmpeg's DV muxer writes them from
// creation_time) moved into an AVI with the "dvsd" handler. Recorders name the
// DV frames "00db"; ffmpeg writes "00dc", so the first frame's id is changed.
std::string MakeDvAvi(const TempDir& dir, const std::string& created) {
    const std::string avi = dir.File("dv.avi");
    EXPECT_TRUE(OrvMakeFixtureFile(
        avi,
        "ffmpeg -v error -y -f lavfi -i testsrc=s=720x576:r=25 -frames:v 2 -pix_fmt yuv420p "
        "-c:v dvvideo -metadata creation_time=" +
            created +
            " -f dv %DIR%/raw.dv && ffmpeg -v error -y -i %DIR%/raw.dv -c copy -vtag dvsd %OUT% "
            "&& rm %DIR%/raw.dv"));
    Bytes bytes = ReadBytes(avi);
    const std::string text(bytes.begin(), bytes.end());
    // The search starts at "movi" so that the same four letters in the headers before it cannot
    // match. If "movi" is absent, the inner search gives npos and the outer one then finds nothing
    // either.
    const size_t frame = text.find("00dc", text.find("movi"));
    EXPECT_NE(frame, std::string::npos);
    if (frame != std::string::npos) {
        // Changing one letter in place keeps the file's length, so the chunk sizes and the offsets
        // in the index still hold.
        bytes[frame + 3] = 'b';
    }
    WriteBytes(avi, bytes);
    return avi;
}

// A JPEG from cjpeg with an EXIF block of our own layout: DateTimeOriginal and,
// for a burst picture, the maker note's flag 4096.
std::string MakeJpegWithExif(const TempDir& dir, const std::string& name, bool burst) {
    // The builder resolves pointers in Build, so an IFD may be given its prefix after an entry
    // already points to it. In the burst file IFD0 is at 8 and takes 30 bytes plus 6 for "KIVO"
    // with its NUL and padding, which puts the EXIF IFD at 44. The maker note starts at 94 and is
    // 30 bytes long: 12 of header and 18 of IFD.
    const std::string path = dir.File(name);
    EXPECT_TRUE(tiff_test::MakeJpeg(path, 16, 16));
    tiff_test::TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    const int exif = b.AddIfd();
    b.AddAscii(ifd0, 271, "KIVO");
    b.AddPointer(ifd0, kXpTiffTagExifIfd, exif);
    b.AddAscii(exif, 36867, "2006:07:08 09:10:11");
    if (burst) {
        const int maker = b.AddIfd();
        b.AddMakerNote(exif, maker);
        b.SetPrefix(maker, tiff_test::MakerNoteHeader(0));
        b.AddValues<uint8_t>(maker, 4096, 7, {1});
    }
    WriteBytes(path, tiff_test::SpliceExif(ReadBytes(path), b.Build()));
    return path;
}

// Gives the same zero-padded form as EXIF dates, so results can be compared as plain text with the
// fixtures' strings and with exiftool's output.
std::string DateText(const XpDateTime& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", date.GetYear(),
                  date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinute(),
                  date.GetSecond());
    return text;
}

// What exiftool reads as DateTimeOriginal.
std::string ExiftoolDate(const std::string& path) {
    // With -s3 exiftool prints the bare value without a tag name. The line end has to go before
    // comparing, and a file without the tag yields an empty string.
    std::string out = tiff_test::Run("exiftool -s3 -DateTimeOriginal '" + path + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

// Builds the fixtures once for the whole suite, because running the outside tools is slow, and
// shares them through the static folder. Tests must leave the shared files as they are: the
// cutting test writes its variants under names of their own. Order matters in the setup, since
// later files are derived from earlier ones, such as bare.m2ts from hdmv.m2ts and the raw files
// from photo.jpg.
class FormatCheckerFixtures : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        const TempDir& d = *dir_;
        MakeJpegWithExif(d, "photo.jpg", false);
        MakeJpegWithExif(d, "burst.JPG", true);
        tiff_test::Run("cp '" + d.File("photo.jpg") + "' '" + d.File("photo.JPEG") + "'");
        std::filesystem::create_directories(d.File("folder.jpg"));
        // A failure here ends the setup at once, so the files made further down will be missing
        // and their rows fail as well.
        ASSERT_TRUE(OrvMakeFixtureFile(
            d.File("picture.tif"),
            "ffmpeg -v error -y -f lavfi -i color=red:s=8x8 -frames:v 1 %OUT% && exiftool -q "
            "-overwrite_original -DateTimeOriginal='2001:02:03 04:05:06' %OUT%"));
        Ffmpeg(std::string(kPattern) + " -c:v mpeg1video -f mpeg", d.File("mpeg1.mpg"));
        Ffmpeg(std::string(kPattern) + " -c:v mpeg2video -f vob", d.File("mpeg2.MPG"));
        // A bare elementary stream has no pack headers, so despite its .mpg name it is expected to
        // be of unknown kind.
        Ffmpeg(std::string(kPattern) + " -c:v mpeg1video -f mpeg1video", d.File("es.mpg"));
        // In this mode ffmpeg puts a 4-byte time stamp before each 188-byte packet, so the packets
        // repeat every 192 bytes. The plain file below has neither the stamps nor the HDMV
        // registration.
        Ffmpeg(std::string(kPattern) + " -c:v mpeg2video -f mpegts -mpegts_m2ts_mode 1",
               d.File("hdmv.m2ts"));
        Ffmpeg(std::string(kPattern) + " -c:v mpeg2video -f mpegts", d.File("plain.ts.mts"));
        Bytes plain = ReadBytes(d.File("hdmv.m2ts"));
        const std::string text(plain.begin(), plain.end());
        // The same stream without the registration descriptor in any of its program maps.
        for (size_t hdmv = text.find("HDMV"); hdmv != std::string::npos;
             hdmv = text.find("HDMV", hdmv + 1)) {
            // The descriptor's tag lies two bytes before the text, with the length between them.
            // Only the tag changes, so a reader can still step over the descriptor by its length
            // but no longer takes it for a registration.
            plain[hdmv - 2] = 0x7F;
        }
        WriteBytes(d.File("bare.m2ts"), plain);
        WriteBytes(d.File("hdv.m2t"), MakeHdv(0x07, 12, 17, 23, 59, 45));
        WriteBytes(d.File("ari.mpg"), MakeAriDataStream(2008, 5, 17, 13, 45, 9));
        MakeDvAvi(d, "2007-03-04T05:06:07Z");
        // Motion JPEG from ffmpeg without the maker's stream name or software text. It is expected
        // to be unknown, which shows that the codec alone does not decide the kind.
        Ffmpeg(std::string(kPattern) + " -c:v mjpeg", d.File("mjpeg.avi"));
        WriteBytes(d.File("named.avi"), MakeAvi({"MJPG", "KIVO DSC MOVIE", "", ""}));
        // Here the software text takes the place of the stream name, and the handler is in lower
        // case; both must still lead to the MJPEG kind.
        WriteBytes(d.File("software.avi"), MakeAvi({"mjpg", "", "KIVO DSC MJPEG ", ""}));
        WriteBytes(d.File("idit.avi"),
                   MakeAvi({"MJPG", "KIVO DSC MOVIE", "", "Wed Jan 05 12:34:56 2005\n"}));
        WriteBytes(d.File("badmonth.avi"),
                   MakeAvi({"MJPG", "KIVO DSC MOVIE", "", "Wed Foo 05 12:34:56 2005\n"}));
        // The counterpart of mjpeg.avi: the maker's name is there but the handler is another one,
        // so the name alone must not be enough either.
        WriteBytes(d.File("other.avi"), MakeAvi({"XVID", "KIVO DSC MOVIE", "", ""}));
        Ffmpeg(std::string(kPattern) +
                   " -c:v libx264 -brand VIVU -metadata "
                   "creation_time=2009-10-11T12:13:14Z",
               d.File("avc.mp4"));
        // Works on the finished file, so it has to come after ffmpeg has written it.
        mp4_test::AppendProfile(d.File("avc.mp4"), "avc1");
        Ffmpeg("-f lavfi -i testsrc2=size=32x24:rate=10 -frames:v 1", d.File("still.gif"));
        Ffmpeg("-f lavfi -i testsrc2=size=32x24:rate=10 -frames:v 3", d.File("anim.gif"));
        // Starts with a G but lacks the GIF signature, so the extension must not be enough to make
        // it a picture.
        WriteBytes(d.File("broken.gif"), Bytes(64, 'G'));
        // Raw files around the JPEG as their preview.
        const Bytes photo = ReadBytes(d.File("photo.jpg"));
        const std::string preview(photo.begin(), photo.end());
        // The raw files get dates of their own, 2003 and 2004, while the embedded preview carries
        // 2006. A date read from the preview by mistake would therefore show up in the date test.
        raw_test::KxrSpec kxr;
        kxr.dateTimeOriginal = "2003:04:05 06:07:08";
        const std::string kxrFile = raw_test::MakeKxr(preview, kxr);
        // The same bytes under several extensions; the copy ending in .tif is the one exiftool
        // reads in the date test.
        for (const char* name : {"shot.kx2", "shot.KXR", "shot.kxa", "shot.kx2.tif"}) {
            WriteBytes(d.File(name), Bytes(kxrFile.begin(), kxrFile.end()));
        }
        raw_test::MrwSpec mrw;
        mrw.bigEndian = true;
        mrw.dateTimeOriginal = "2004:05:06 07:08:09";
        const std::string mrwFile = raw_test::MakeMrw(preview, mrw);
        WriteBytes(d.File("shot.mrw"), Bytes(mrwFile.begin(), mrwFile.end()));
        // Sixteen zero bytes hold nothing to recognise, so the kinds expected of these files rest
        // on their extensions. a.txt is the control that stays unknown.
        for (const char* name : {"a.modd", "a.MOFF", "a.vmlt", "a.vmlf", "a.qmv", "a.wmv", "a.m2p",
                                 "a.thm", "a.kx2", "a.kxr", "a.mrw", "a.kxa", "a.txt"}) {
            WriteBytes(d.File(name), Bytes(16, 0));
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string File(const std::string& name) { return dir_->File(name); }

    static TempDir* dir_;
};

TempDir* FormatCheckerFixtures::dir_ = nullptr;

TEST_F(FormatCheckerFixtures, KindsByContent) {
    // Besides the good files the rows hold near misses, which must come out unknown instead of
    // falling back to a kind suggested by the extension: es.mpg, bare.m2ts, mjpeg.avi and
    // broken.gif. folder.jpg is a real folder, and missing.avi is a file that the setup does not
    // create.
    const struct {
        const char* name;
        XpFileType type;
    } cases[] = {
        {"photo.jpg", kXpFileTypeJpegPicture},
        {"photo.JPEG", kXpFileTypeJpegPicture},
        {"burst.JPG", kXpFileTypeJpegBurst},
        {"folder.jpg", kXpFileTypeFolder},
        {"picture.tif", kXpFileTypeTiff},
        {"a.thm", kXpFileTypeThm},
        {"a.kx2", kXpFileTypeKx2},
        {"a.kxr", kXpFileTypeKxr},
        {"a.mrw", kXpFileTypeMrw},
        {"a.kxa", kXpFileTypeKxaOtherModels},
        {"a.modd", kXpFileTypeCamcorderMetadata},
        {"a.MOFF", kXpFileTypeMovieThumbnailSide},
        {"a.vmlt", kXpFileTypeVmlt},
        {"a.vmlf", kXpFileTypeVmlf},
        {"mpeg1.mpg", kXpFileTypeMpeg1Ps},
        {"mpeg2.MPG", kXpFileTypeMpeg2Ps},
        {"es.mpg", kXpFileTypeUnknown},
        {"ari.mpg", kXpFileTypeMpeg2Ps},
        {"a.m2p", kXpFileTypeMpeg2Ps},
        {"hdmv.m2ts", kXpFileTypeMpeg2TsHdmv},
        {"bare.m2ts", kXpFileTypeUnknown},
        {"plain.ts.mts", kXpFileTypeUnknown},
        {"hdv.m2t", kXpFileTypeMpeg2TsTshv},
        {"a.qmv", kXpFileTypeQmv},
        {"dv.avi", kXpFileTypeAviDv},
        {"mjpeg.avi", kXpFileTypeUnknown},
        {"named.avi", kXpFileTypeAviMjpeg},
        {"software.avi", kXpFileTypeAviMjpeg},
        {"other.avi", kXpFileTypeUnknown},
        {"avc.mp4", kXpFileTypeMp4Avc},
        {"a.wmv", kXpFileTypeWmv},
        {"a.txt", kXpFileTypeUnknown},
        {"missing.avi", kXpFileTypeUnknown},
        {"still.gif", kXpFileTypeGifPicture},
        {"anim.gif", kXpFileTypeGifAnimation},
        {"broken.gif", kXpFileTypeUnknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XpFormatCheckerGetTypeByContent(W(File(c.name))), c.type) << c.name;
    }
    // ffmpeg's m2ts really carries the registration that decides the kind.
    EXPECT_NE(tiff_test::Run("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
                             File("hdmv.m2ts") + "'")
                  .find("mpeg2video"),
              std::string::npos);
}

TEST_F(FormatCheckerFixtures, ShootingDatesOfEveryKind) {
    const struct {
        const char* name;
        const char* date;  // empty: none
    } cases[] = {
        {"photo.jpg", "2006:07:08 09:10:11"},
        {"burst.JPG", "2006:07:08 09:10:11"},
        {"picture.tif", "2001:02:03 04:05:06"},
        {"dv.avi", "2007:03:04 05:06:07"},  // the creation time given to ffmpeg's DV muxer
        {"idit.avi", "2005:01:05 12:34:56"},
        {"hdv.m2t", "2007:12:17 23:59:45"},
        {"ari.mpg", "2008:05:17 13:45:09"},
        {"avc.mp4", "2009:10:11 12:13:14"},
        {"shot.kx2", "2003:04:05 06:07:08"},
        {"shot.KXR", "2003:04:05 06:07:08"},
        {"shot.kxa", "2003:04:05 06:07:08"},
        {"shot.mrw", "2004:05:06 07:08:09"},
        {"anim.gif", ""},
        {"badmonth.avi", ""},
        {"mpeg1.mpg", ""},
        {"hdmv.m2ts", ""},
        {"a.txt", ""},
    };
    for (const auto& c : cases) {
        // Starts from a date that no row expects, so a check that reported success without storing
        // a date would fail the comparison below.
        XpDateTime date(1999, 9, 9, 9, 9, 9);
        const bool found = XpFormatCheckerGetShootingDate(W(File(c.name)), &date);
        // An empty expected text means that the function has to return false; what it leaves in
        // the date is then not examined.
        EXPECT_EQ(found, *c.date != '\0') << c.name;
        if (found) {
            EXPECT_EQ(DateText(date), c.date) << c.name;
        }
    }
    // exiftool agrees on the still pictures.
    EXPECT_EQ(ExiftoolDate(File("photo.jpg")), "2006:07:08 09:10:11");
    EXPECT_EQ(ExiftoolDate(File("picture.tif")), "2001:02:03 04:05:06");
    EXPECT_EQ(ExiftoolDate(File("shot.kx2.tif")), "2003:04:05 06:07:08");
    EXPECT_EQ(ExiftoolDate(File("shot.mrw")), "2004:05:06 07:08:09");
    // ffprobe agrees on the MP4.
    EXPECT_NE(tiff_test::Run("ffprobe -v error -show_entries format_tags=creation_time -of "
                             "default=nw=1:nk=1 '" +
                             File("avc.mp4") + "'")
                  .find("2009-10-11T12:13:14"),
              std::string::npos);

    XpDateTime date;
    EXPECT_TRUE(
        XpFormatCheckerGetExifDate(W(File("photo.jpg")), kXpFileTypeJpegPicture, 36867, &date));
    // The file is the same JPEG as above, so it is the kind passed in that makes this fail: the
    // function goes by the caller's kind. The next check has the right kind but asks for a tag
    // that the block lacks.
    EXPECT_FALSE(
        XpFormatCheckerGetExifDate(W(File("photo.jpg")), kXpFileTypeGifPicture, 36867, &date));
    EXPECT_FALSE(
        XpFormatCheckerGetExifDate(W(File("photo.jpg")), kXpFileTypeJpegPicture, 306, &date))
        << "no DateTime in this block";
}

TEST(FormatCheckerDates, TwoDigitYearsOfTheRecordingPacks) {
    TempDir dir;
    // The byte is BCD, so 0x98 means 98 and belongs to the 1900s, whereas 0x94 gives 2094 and 0x07
    // gives 2007. The change of century thus lies somewhere from 95 to 98; these rows do not fix
    // the exact year.
    for (const auto& [yearByte, year] :
         {std::pair{0x07, 2007}, std::pair{0x98, 1998}, std::pair{0x94, 2094}}) {
        WriteBytes(dir.File("y.m2t"), MakeHdv(yearByte, 1, 2, 3, 4, 5));
        XpDateTime date;
        ASSERT_TRUE(XpFormatCheckerGetHdvTsDate(W(dir.File("y.m2t")), &date));
        EXPECT_EQ(date.GetYear(), year);
    }
}

// There are no expectations on the results, which are cast to void: the test passes if the probes
// return at all. The date readers are also called directly, so each of them meets files of foreign
// formats that the classification would have kept away from it.
TEST_F(FormatCheckerFixtures, CutFilesAndHostileSizesNeverCrash) {
    for (const char* name :
         {"burst.JPG", "picture.tif", "mpeg2.MPG", "hdmv.m2ts", "hdv.m2t", "ari.mpg", "dv.avi",
          "idit.avi", "software.avi", "avc.mp4", "anim.gif", "shot.kx2", "shot.mrw"}) {
        const Bytes whole = ReadBytes(File(name));
        // The prefix leaves the extension in place, so a cut file is still probed as the kind its
        // name suggests.
        const std::string cut = File(std::string("cut-") + name);
        // The first bytes one by one (the headers), then a few cuts through the rest.
        std::vector<size_t> lengths;
        // Goes in steps of three, from 0, the empty file, up to 63, which makes 22 lengths for a
        // file of at least 64 bytes.
        for (size_t length = 0; length < std::min<size_t>(whole.size(), 64); length += 3) {
            lengths.push_back(length);
        }
        // The step is a little more than a sixteenth of the file, so there are at most 16 further
        // cuts however large it is. For 1600 bytes the step is 101 and the cuts are 64, 165 and so
        // on up to 1579.
        for (size_t length = 64; length < whole.size(); length += whole.size() / 16 + 1) {
            lengths.push_back(length);
        }
        for (const size_t length : lengths) {
            WriteBytes(cut, Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
            XpDateTime date;
            (void)XpFormatCheckerGetTypeByContent(W(cut));
            (void)XpFormatCheckerGetShootingDate(W(cut), &date);
            (void)XpFormatCheckerGetDvAviDate(W(cut), &date);
            (void)XpFormatCheckerGetAviIditDate(W(cut), &date);
            (void)XpFormatCheckerGetMpegPsDate(W(cut), &date);
            (void)XpFormatCheckerGetHdvTsDate(W(cut), &date);
        }
        std::remove(cut.c_str());
    }
    // Sizes that point far beyond the file.
    Bytes avi = ReadBytes(File("idit.avi"));
    // Besides 0 and 1 these are the largest signed value and two that wrap in 32-bit sums:
    // 0xFFFFFFFF overflows when rounded up to an even size, 0xFFFFFFF0 when 16 or more is added.
    for (const uint32_t size : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFF0u}) {
        // Offsets of the size fields in MakeAvi's layout: RIFF at 4, the hdrl list at 16, avih at
        // 28, then past its 56 data bytes the strl list at 92 and strh at 104. They must follow
        // any change of that layout. Each round starts from a fresh copy, so one size is wrong at
        // a time.
        for (const size_t at : {4, 16, 28, 36 + 56, 48 + 56}) {
            Bytes hostile = avi;
            std::memcpy(hostile.data() + at, &size, 4);
            WriteBytes(File("hostile.avi"), hostile);
            XpDateTime date;
            (void)XpFormatCheckerGetTypeByContent(W(File("hostile.avi")));
            (void)XpFormatCheckerGetAviIditDate(W(File("hostile.avi")), &date);
            (void)XpFormatCheckerGetDvAviDate(W(File("hostile.avi")), &date);
        }
    }
}

TEST(FormatCheckerDates, ModifiedDateTakesTheExifTimeOnlyOneSecondAway) {
    TempDir dir;
    const std::string path = dir.File("m.jpg");
    ASSERT_TRUE(tiff_test::MakeJpeg(path, 16, 16));
    // exiftool rewrites the file and with it the file time, so this has to be done before the
    // touch in the loop.
    tiff_test::Run("exiftool -q -overwrite_original -IFD0:ModifyDate='2010:01:01 10:00:01' '" +
                   path + "'");
    // The EXIF time is 10:00:01 in all rows. File times of 10:00:00 and 10:00:02 are one second
    // away and give way to it, while 10:00:05 is four seconds away and stands.
    const struct {
        const char* fileTime;  // local time, as touch reads it
        const char* expected;
    } cases[] = {
        {"2010-01-01 10:00:00", "2010:01:01 10:00:01"},
        {"2010-01-01 10:00:02", "2010:01:01 10:00:01"},
        {"2010-01-01 10:00:05", "2010:01:01 10:00:05"},
        {"2010-01-01 10:00:01", "2010:01:01 10:00:01"},
    };
    for (const auto& c : cases) {
        tiff_test::Run(std::string("touch -d '") + c.fileTime + "' '" + path + "'");
        XpDateTime date;
        ASSERT_TRUE(XpFormatCheckerGetModifiedDate(W(path), &date)) << c.fileTime;
        EXPECT_EQ(DateText(date), c.expected) << c.fileTime;
    }
}

TEST(FormatCheckerKinds, SupportedAndImportKindsWithoutMoviePlugins) {
    TempDir empty;
    // Starts with a kind that must not survive: the exact comparison below proves that the
    // function replaces the list instead of adding to it. The order of the kinds counts too.
    std::vector<XpFileType> types = {kXpFileTypeWmv};
    XpFormatCheckerGetSupportedTypes(&types, W(empty.Path()));
    const std::vector<XpFileType> stills = {
        kXpFileTypeJpegPicture, kXpFileTypeJpegBurst,     kXpFileTypeJpegTwinRec,
        kXpFileTypeJpegVoice,   kXpFileTypeTiff,          kXpFileTypeKxr,
        kXpFileTypeKx2,         kXpFileTypeKxaFirstModel, kXpFileTypeKxaOtherModels,
        kXpFileTypeGifPicture};
    EXPECT_EQ(types, stills);
    // The vector still holds the ten still kinds here, so an empty result shows that it was
    // cleared.
    XpFormatCheckerGetImportTypes(&types, W(empty.Path()));
    EXPECT_TRUE(types.empty());
}

// The installed checks are shared by the whole process, so they are taken out again at the end.
// The expectations are non-fatal EXPECTs, so a failed comparison does not skip that last line.
TEST_F(FormatCheckerFixtures, CameraMediaObjectsUseTheInstalledChecks) {
    XpFormatCheckerInstallCameraContentInfo();
    XpDCFObj object;
    (void)object.AddMemberByPath(W(File("burst.JPG")));
    (void)object.AddMemberByPath(W(File("a.thm")));
    // The thumbnail file is added last and holds only zeros, yet the kind and the date must come
    // from the burst picture.
    EXPECT_EQ(object.GetContentType(), kXpFileTypeJpegBurst);
    EXPECT_EQ(DateText(object.GetShotDate()), "2006:07:08 09:10:11");
    XpSetCameraContentInfo(nullptr);
}

}  // namespace
