// Reading every tag of camera-like JPEG files: each file is opened, its EXIF segment located and
// read, the tag tree built and every value turned into text; files per second, beside libexiv2
// reading and printing the EXIF of the same files in the same run. The files are made once with
// cjpeg and exiftool in a temporary folder.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/XpFile.h"
#include "platform/XpMemoryFile.h"
#include "testing/OrvTempFolder.h"

namespace {

// Two readers are timed on one set of JPEG files, which Fixture makes with shell commands when
// first asked, before either timing loop starts. If a picture cannot be encoded or tagged, the
// file list stays empty and both benchmarks skip with an error. The first benchmark passes each
// file through ReadExifBlock, parses the block with the tag manager and walks the resulting tree
// with FormatAll; the second lets libexiv2 do the same from the path. Both add up the text
// lengths, so that the formatting cannot be optimised away, and report files per second and
// entries per file.
int Shell(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A folder of camera-like pictures: a 1024 x 768 picture, a 160 x 120 thumbnail in IFD1, about
// sixty tags in IFD0, the EXIF, GPS and interoperability IFDs, and a maker note of 2 KiB.
class Fixture {
  public:
    // The first call runs the constructor and its shell commands; later calls return the same
    // object, so both benchmarks read the same files.
    static Fixture& Get() {
        static Fixture fixture;
        return fixture;
    }
    const std::vector<std::string>& Files() const { return files_; }

  private:
    Fixture() {
        const std::string ppm = folder_.Path() + "/p.ppm";
        const std::string thumb = folder_.Path() + "/t.jpg";
        const std::string note = folder_.Path() + "/note.bin";
        const std::string thumbPpm = folder_.Path() + "/t.ppm";
        WritePpm(ppm, 1024, 768);
        WritePpm(thumbPpm, 160, 120);
        if (FILE* f = std::fopen(note.c_str(), "wb")) {
            // A maker note: its header, then bytes.
            std::fwrite("KIVO DSC \0\0\0", 1, 12, f);
            // With the 12 header bytes these make 2048. The values count from 0 to 255 and start
            // again.
            for (int i = 0; i < 2036; ++i) {
                std::fputc(i & 0xFF, f);
            }
            std::fclose(f);
        }
        const std::string base = folder_.Path() + "/base.jpg";
        // The && gives a non-zero status if either encoding fails. WritePpm reports no error, so a
        // picture it could not write is noticed here, when cjpeg finds no input.
        if (Shell("cjpeg -quality 90 '" + ppm + "' > '" + base + "' && cjpeg -quality 80 '" +
                  thumbPpm + "' > '" + thumb + "'") != 0) {
            return;
        }
        // A # after a tag name makes exiftool take the value as the raw number instead of its
        // printed text, and <= loads the value from a file. The single quotes keep the shell from
        // splitting arguments at spaces or treating < and parentheses as its own syntax.
        const std::string tags =
            "-q -q -overwrite_original -Make=KIVO '-Model=DSC X1' -Orientation#=1 -XResolution=72"
            " -YResolution=72 -ResolutionUnit=inches -Software=Firmware-1.02 "
            "'-ModifyDate=2006:03:09 07:05:01'"
            " -YCbCrPositioning=Co-sited '-Artist=A Photographer' '-Copyright=(c) nobody'"
            " -ExposureTime=1/125 -FNumber=2.8 -ExposureProgram#=2 -ISO=200 -ExifVersion=0230"
            " '-DateTimeOriginal=2006:03:09 07:05:01' '-CreateDate=2006:03:09 07:05:01'"
            " '-ComponentsConfiguration=1 2 3 0' -CompressedBitsPerPixel=4 -ShutterSpeedValue=1/125"
            " -ApertureValue=2.8 -ExposureCompensation=0 -MaxApertureValue=2.8 -MeteringMode#=5"
            " -LightSource#=0 -Flash#=16 -FocalLength=6.3 '-UserComment=holiday' "
            "-FlashpixVersion=0100"
            " -ColorSpace#=1 -ExifImageWidth=1024 -ExifImageHeight=768 -InteropIndex=R98"
            " -InteropVersion=0100 -FileSource#=3 -SceneType#=1 -CustomRendered#=0 -ExposureMode#=0"
            " -WhiteBalance#=0 -DigitalZoomRatio=1 -FocalLengthIn35mmFormat=35 -SceneCaptureType#=0"
            " -GainControl#=0 -Contrast#=0 -Saturation#=0 -Sharpness#=0 -SubjectDistanceRange#=0"
            " -ImageUniqueID=0123456789abcdef0123456789abcdef -GPSVersionID=2.3.0.0"
            " -GPSLatitude=35.50342 -GPSLatitudeRef=N -GPSLongitude=139.7123 -GPSLongitudeRef=E"
            " -GPSAltitude=12.5 -GPSAltitudeRef=0 -GPSTimeStamp=07:05:01 -GPSDateStamp=2006:03:09"
            " -GPSMapDatum=WGS-84 '-MakerNote<=" +
            note + "' '-ThumbnailImage<=" + thumb + "'";
        if (Shell("exiftool " + tags + " '" + base + "'") != 0) {
            return;
        }
        // Copies with different dates, so that no two files are the same bytes.
        for (int i = 0; i < 32; ++i) {
            const std::string path = folder_.Path() + "/pic" + std::to_string(i) + ".jpg";
            std::filesystem::copy_file(base, path);
            files_.push_back(path);
        }
        std::string command = "exiftool -q -q -overwrite_original '-DateTimeOriginal+=0:0:0 0:0:1'";
        for (const std::string& f : files_) {
            command += " '" + f + "'";
        }
        Shell(command);
    }

    static void WritePpm(const std::string& path, int width, int height) {
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", width, height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // The casts keep the low eight bits, so the gradients repeat every 256 pixels:
                    // (300, 5) gives 44, 5 and 41.
                    const unsigned char px[3] = {static_cast<unsigned char>(x),
                                                 static_cast<unsigned char>(y),
                                                 static_cast<unsigned char>(x ^ y)};
                    std::fwrite(px, 1, 3, f);
                }
            }
            std::fclose(f);
        }
    }

    OrvTempFolder folder_{"tagbench"};
    std::vector<std::string> files_;
};

// The EXIF segment's TIFF block, read segment by segment from the front of the file.
bool ReadExifBlock(const std::string& path, std::vector<uint8_t>& block) {
    XpFile file(XpFromUtf8(path));
    if (file.Open(kXpFileRead) != kXpOk) {
        return false;
    }
    uint8_t head[4];
    // A JPEG file starts with the marker FF D8, which has no length field, so it is read apart
    // from the segments.
    if (file.Read(head, 2, nullptr) != kXpOk || head[0] != 0xFF || head[1] != 0xD8) {
        return false;
    }
    // Each round reads a two-byte marker and a two-byte length, and must leave the file at the
    // next marker for the following round.
    while (file.Read(head, 4, nullptr) == kXpOk && head[0] == 0xFF) {
        // The length is big-endian and counts its own two bytes: 0x12 0x34 is 4660, so 4658 bytes
        // of payload follow.
        const int64_t length = int64_t{head[2]} << 8 | head[3];
        // DA starts the compressed scan, where the walk by segment lengths ends. A length below 2
        // would make the payload size negative.
        if (head[1] == 0xDA || length < 2) {
            return false;
        }
        // Eight is the two length bytes plus the six-byte signature compared below; a shorter APP1
        // segment is stepped over like any other.
        if (head[1] == 0xE1 && length >= 8) {
            block.resize(static_cast<size_t>(length - 2));
            if (file.Read(block.data(), length - 2, nullptr) != kXpOk) {
                return false;
            }
            if (std::memcmp(block.data(), "Exif\0\0", 6) == 0) {
                // Offsets inside the block count from the TIFF header, so the signature must go
                // before the tag manager reads it.
                block.erase(block.begin(), block.begin() + 6);
                return true;
            }
            // APP1 also carries other data, such as XMP. Its payload has already been read, so the
            // file stands at the next marker and a seek would skip too far.
            continue;
        }
        if (file.Seek(length - 2, kXpSeekCurrent) != kXpOk) {
            return false;
        }
    }
    return false;
}

// Every value of every entry of the tree as text; returns the number of entries.
int FormatAll(const XpTiffTagIFD& ifd, size_t* chars) {
    int entries = 0;
    for (int i = 0; i < ifd.GetEntryCount(); ++i) {
        const XpTiffTagDataBase* e = ifd.GetEntry(i);
        // An entry that holds IFDs counts as one itself, and the entries below it are added by the
        // recursion: ten entries, one of them leading to an IFD of thirty, return 40.
        ++entries;
        if (e->IsIfdList()) {
            const auto* list = static_cast<const XpTiffTagDataIFD*>(e);
            for (int j = 0; j < list->GetIfdCount(); ++j) {
                entries += FormatAll(*list->GetIfd(j), chars);
            }
            continue;
        }
        // Types 2 and 7 are TIFF's ASCII and UNDEFINED, whose count is a number of bytes, so they
        // are formatted once with index 0. Other types are formatted value by value; a count of
        // zero adds no text.
        const uint32_t n = e->GetType() == 2 || e->GetType() == 7 ? 1 : e->GetCount();
        for (uint32_t k = 0; k < n; ++k) {
            *chars += static_cast<size_t>(e->FormatValue(k).GetLength());
        }
    }
    return entries;
}

void BM_TagManagerReadsAllTags(benchmark::State& state) {
    const std::vector<std::string>& files = Fixture::Get().Files();
    if (files.empty()) {
        state.SkipWithError("fixture files could not be made");
        return;
    }
    // Kept outside the loops so that its memory is reused from file to file.
    std::vector<uint8_t> block;
    size_t chars = 0;
    int64_t entries = 0;
    for (auto _ : state) {
        for (const std::string& path : files) {
            if (!ReadExifBlock(path, block)) {
                state.SkipWithError("no EXIF block");
                return;
            }
            XpTiffTagManager manager;
            // The stream borrows the bytes, so block must not be resized or refilled while it is
            // in use; the next ReadExifBlock runs after stream and manager are gone.
            XpMemoryFile stream(block.data(), static_cast<int64_t>(block.size()),
                                XpBufferOwnership::kBorrowed);
            if (!manager.Read(stream, kXpMakerNoteIfdWithHeader)) {
                state.SkipWithError("unreadable block");
                return;
            }
            for (int i = 0; i < manager.GetIfdCount(); ++i) {
                entries += FormatAll(*manager.GetIfd(i), &chars);
            }
        }
    }
    benchmark::DoNotOptimize(chars);
    // One iteration reads the whole set, so the iterations are multiplied by the number of files
    // before the library divides by the time.
    state.counters["files/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * files.size()), benchmark::Counter::kIsRate);
    state.counters["tags/file"] =
        static_cast<double>(entries) / static_cast<double>(state.iterations() * files.size());
}
BENCHMARK(BM_TagManagerReadsAllTags)->Unit(benchmark::kMillisecond);

void BM_Exiv2ReadsAllTags(benchmark::State& state) {
    const std::vector<std::string>& files = Fixture::Get().Files();
    if (files.empty()) {
        state.SkipWithError("fixture files could not be made");
        return;
    }
    size_t chars = 0;
    int64_t entries = 0;
    for (auto _ : state) {
        for (const std::string& path : files) {
            auto image = Exiv2::ImageFactory::open(path);
            // Opening only picks the image type; the metadata is parsed here, and the loop below
            // then visits the EXIF entries alone.
            image->readMetadata();
            for (const Exiv2::Exifdatum& datum : image->exifData()) {
                chars += datum.toString().size();
                ++entries;
            }
        }
    }
    benchmark::DoNotOptimize(chars);
    state.counters["files/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * files.size()), benchmark::Counter::kIsRate);
    state.counters["tags/file"] =
        static_cast<double>(entries) / static_cast<double>(state.iterations() * files.size());
}
BENCHMARK(BM_Exiv2ReadsAllTags)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
