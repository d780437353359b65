// The content-type checker: the input's first byte picks the file's extension, the rest is the
// file; the kind by content, the shooting and modification dates, and every probe and date
// reader of the movie kinds on it.
#include <iterator>

#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/XpFormatCheckerContent.h"
#include "imaging/tests/Mp4TestUtil.h"
#include "imaging/tests/RawTestUtil.h"

namespace {

// The order is part of the input format, because an input's first byte is an index into this
// table. Moving or inserting an entry gives stored inputs another extension, and a new length also
// changes the remainder for bytes past the end.
const char* const kExtensions[] = {".jpg", ".thm",  ".kx2",  ".kxr",  ".kxa",  ".mrw", ".tif",
                                   ".gif", ".modd", ".moff", ".vmlt", ".vmlf", ".mpg", ".m2p",
                                   ".m2t", ".m2ts", ".qmv",  ".mp4",  ".avi",  ".wmv"};
constexpr size_t kExtensionCount = std::size(kExtensions);

// Turns an extension into the index that a seed starts with. An extension missing from the table
// yields 0, the same as ".jpg", so a new seed kind needs its entry above first.
size_t ExtensionIndex(const std::string& extension) {
    for (size_t i = 0; i < kExtensionCount; ++i) {
        if (extension == kExtensions[i]) {
            return i;
        }
    }
    return 0;
}

}  // namespace

int OrvFuzzOne(const uint8_t* data, size_t size) {
    // Without a first byte there is no extension to pick, and size - 1 below would wrap around.
    if (size == 0) {
        return 0;
    }
    // The remainder makes any byte a valid index: with 20 entries, 7 and 27 both pick ".gif".
    const std::string name = std::string("probe") + kExtensions[data[0] % kExtensionCount];
    // A one-byte input gives an empty file with the chosen extension.
    const XpStringT path = XpFromUtf8(OrvFuzzWriteWorkFile(name, data + 1, size - 1));
    (void)XpFormatCheckerGetTypeByContent(path);
    // The date readers below share this object and their results are ignored, so it may still hold
    // what an earlier call stored.
    XpDateTime date;
    (void)XpFormatCheckerGetShootingDate(path, &date);
    (void)XpFormatCheckerGetModifiedDate(path, &date);
    (void)XpFormatCheckerIsKnownKxaModel(path);
    // From here the probes are called directly, whatever the extension, so the bytes of one kind
    // also reach the readers of the others.
    int64_t offset = 0;
    (void)XpFormatCheckerFindTsPacketSize(path, &offset);
    (void)XpFormatCheckerProbeTsType(path);
    (void)XpFormatCheckerProbeAviType(path);
    (void)XpFormatCheckerGetDvAviDate(path, &date);
    (void)XpFormatCheckerGetAviIditDate(path, &date);
    (void)XpFormatCheckerGetHdvTsDate(path, &date);
    (void)XpFormatCheckerGetMpegPsDate(path, &date);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    using orv_fuzz::ScratchFile;
    // Puts the index byte before the file's bytes, the reverse of what OrvFuzzOne takes apart: a
    // ".tif" seed is the byte 6 and then the TIFF.
    const auto add = [&](const std::string& name, const std::string& extension,
                         const std::string& bytes) {
        seeds.Add(name, std::string(1, static_cast<char>(ExtensionIndex(extension))) + bytes);
    };
    // The checker tests' files: a JPEG with a burst maker note, a TIFF with a date, raw files
    // around a preview, the movie kinds that ffmpeg writes, GIF pictures and animations.
    const std::string jpeg = orv_fuzz::Jpeg(seeds, 16, 16);
    // Three linked directories: the main one (271 is the camera make) points through tag 34665 to
    // the Exif one, which holds the original date in tag 36867 and the maker note.
    tiff_test::TiffBuilder b(false);
    const int ifd0 = b.AddIfd();
    const int exif = b.AddIfd();
    const int maker = b.AddIfd();
    b.AddAscii(ifd0, 271, "KIVO");
    b.AddPointer(ifd0, 34665, exif);
    b.AddAscii(exif, 36867, "2006:07:08 09:10:11");
    b.AddMakerNote(exif, maker);
    b.SetPrefix(maker, tiff_test::MakerNoteHeader(0));
    b.AddValues<uint8_t>(maker, 4096, 7, {1});
    // The finished block is spliced into the plain JPEG. The result serves as the ".jpg" and
    // ".thm" seeds and, further down, as the preview inside the raw files.
    const std::vector<uint8_t> burst =
        tiff_test::SpliceExif(std::vector<uint8_t>(jpeg.begin(), jpeg.end()), b.Build());
    add("burst", ".jpg", std::string(burst.begin(), burst.end()));
    add("thm", ".thm", std::string(burst.begin(), burst.end()));
    add("tif", ".tif",
        orv_fuzz::Exiftool(seeds, orv_fuzz::Tiff(seeds, 8, 8, "rgb24", ""), ".tif",
                           "-DateTimeOriginal='2001:02:03 04:05:06'"));
    // One description serves both raw seeds below, so they differ only in their index byte.
    raw_test::KxrSpec kxr;
    kxr.dateTimeOriginal = "2003:04:05 06:07:08";
    kxr.software = "RAWCAM-01 v1.0";
    const std::string preview(burst.begin(), burst.end());
    add("kx2", ".kx2", raw_test::MakeKxr(preview, kxr));
    add("kxa", ".kxa", raw_test::MakeKxr(preview, kxr));
    raw_test::MrwSpec mrw;
    mrw.bigEndian = true;
    mrw.dateTimeOriginal = "2004:05:06 07:08:09";
    add("mrw", ".mrw", raw_test::MakeMrw(preview, mrw));
    // Ends in output options, so the codec and container options appended to it in the table apply
    // to the output file too. The DV entry has its own source because that codec accepts only
    // fixed frame sizes such as 720x576.
    const std::string pattern = "-f lavfi -i testsrc=s=64x48:r=25 -frames:v 3";
    const struct {
        const char* name;
        const char* extension;
        // Owns its text, since most entries are joined from the pattern at run time and a plain
        // pointer would outlive the joined string.
        std::string arguments;
    } movies[] = {
        {"mpeg1", ".mpg", pattern + " -c:v mpeg1video -f mpeg"},
        {"mpeg2", ".mpg", pattern + " -c:v mpeg2video -f vob"},
        {"m2ts", ".m2ts", pattern + " -c:v mpeg2video -f mpegts -mpegts_m2ts_mode 1"},
        {"ts", ".m2t", pattern + " -c:v mpeg2video -f mpegts"},
        {"mjpeg", ".avi", pattern + " -c:v mjpeg -f avi"},
        {"dv", ".avi",
         "-f lavfi -i testsrc=s=720x576:r=25 -frames:v 1 -pix_fmt yuv420p -c:v dvvideo -vtag "
         "dvsd -metadata creation_time=2007-03-04T05:06:07Z -f avi"},
        {"asf", ".wmv", pattern + " -c:v wmv2 -f asf"},
        {"gif", ".gif", "-f lavfi -i testsrc2=size=32x24:rate=10 -frames:v 3 -f gif"},
    };
    for (const auto& movie : movies) {
        const std::string path = ScratchFile(seeds, movie.extension);
        // -nostdin keeps ffmpeg from reading the terminal, and -y lets it overwrite a scratch file
        // that already exists.
        seeds.Run("ffmpeg -nostdin -v error " + movie.arguments + " -y " +
                  OrvFuzzSeeds::Quote(path));
        add(movie.name, movie.extension, OrvFuzzSeeds::ReadFile(path));
    }
    // Kept out of the table because the file is altered between ffmpeg's run and the reading:
    // AppendProfile must come after the first and before the second.
    const std::string mp4 = ScratchFile(seeds, ".mp4");
    seeds.Run("ffmpeg -nostdin -v error " + pattern +
              " -c:v libx264 -brand VIVU -metadata creation_time=2009-10-11T12:13:14Z -y " +
              OrvFuzzSeeds::Quote(mp4));
    mp4_test::AppendProfile(mp4, "avc1");
    add("mp4", ".mp4", OrvFuzzSeeds::ReadFile(mp4));
    add("modd", ".modd",
        orv_fuzz::Plist(seeds,
                        "{'XMLFileType': 'ModdXML', 'MetaDataList': [{'DateTimeOriginal': "
                        "39569.5, 'Duration': 12.5}]}"));
}
