/*
 * Builds seed inputs by running outside programs on files in the seed writer's scratch folder and
 * reading the results back. Jpeg and Tiff both start from the picture PatternPpm draws, and
 * AddJpegSeeds chains Jpeg and Exiftool into finished seeds. Option strings are pasted into the
 * command line as they stand, so the caller must quote whatever the shell would split or
 * interpret. A failing command ends the process inside Run, which is why no recipe checks for one.
 */
#include "fuzz/support/OrvFuzzRecipes.h"

#include "imaging/XpIccProfileMaker.h"
#include "imaging/tests/PixmapTestUtil.h"
#include "imaging/tests/TiffTestUtil.h"

namespace orv_fuzz {

// Only makes up a name and creates no file. The counter is shared by the whole process, so names
// do not repeat: a first call with ".ppm" gives f1.ppm, a next one with ".jpg" f2.jpg. ffmpeg
// picks its output format from the extension.
std::string ScratchFile(const OrvFuzzSeeds& seeds, const std::string& extension) {
    static int counter = 0;
    return seeds.Scratch("f" + std::to_string(++counter) + extension);
}

std::string PatternPpm(const OrvFuzzSeeds& seeds, int width, int height,
                       const std::string& source) {
    // (n + 1) & ~1 rounds up to an even number: 17 x 8 is drawn as 18 x 8 and scaled back to 17 x
    // 8. The pattern sources have no end of their own, so -frames:v 1 is what stops ffmpeg.
    const std::string path = ScratchFile(seeds, ".ppm");
    // The pattern sources need even sizes: made even, then scaled.
    seeds.Run("ffmpeg -nostdin -v error -f lavfi -i " + source + "=size=" +
              std::to_string((width + 1) & ~1) + "x" + std::to_string((height + 1) & ~1) +
              " -vf scale=" + std::to_string(width) + ":" + std::to_string(height) +
              " -pix_fmt rgb24 -frames:v 1 -y " + OrvFuzzSeeds::Quote(path));
    return path;
}

std::string Jpeg(const OrvFuzzSeeds& seeds, int width, int height,
                 const std::string& cjpegOptions) {
    const std::string ppm = PatternPpm(seeds, width, height);
    const std::string path = ScratchFile(seeds, ".jpg");
    seeds.Run("cjpeg " + cjpegOptions + " -outfile " + OrvFuzzSeeds::Quote(path) + " " +
              OrvFuzzSeeds::Quote(ppm));
    return OrvFuzzSeeds::ReadFile(path);
}

std::string Exiftool(const OrvFuzzSeeds& seeds, const std::string& bytes,
                     const std::string& extension, const std::string& arguments) {
    const std::string path = ScratchFile(seeds, extension);
    OrvFuzzSeeds::WriteFile(path, bytes);
    // -overwrite_original makes exiftool change the file under its own name without keeping a
    // backup, so the same path is read back.
    seeds.Run("exiftool -q -m -overwrite_original " + arguments + " " + OrvFuzzSeeds::Quote(path));
    return OrvFuzzSeeds::ReadFile(path);
}

std::string ExifBlock(const std::string& jpeg) {
    const std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end());
    size_t length = 0;
    const size_t at = tiff_test::FindExif(bytes, &length);
    // Offset 0 stands for "not found"; a JPEG file starts with its SOI marker, so no EXIF block
    // can begin there.
    return at == 0 ? std::string() : jpeg.substr(at, length);
}

std::string Tiff(const OrvFuzzSeeds& seeds, int width, int height, const std::string& pixelFormat,
                 const std::string& tiffcpOptions) {
    const std::string ppm = PatternPpm(seeds, width, height);
    const std::string path = ScratchFile(seeds, ".tif");
    // ffmpeg writes the pixels uncompressed, so any compression in the result comes from the
    // tiffcp options.
    seeds.Run("ffmpeg -nostdin -v error -i " + OrvFuzzSeeds::Quote(ppm) +
              " -compression_algo raw -pix_fmt " + pixelFormat + " -y " +
              OrvFuzzSeeds::Quote(path));
    if (tiffcpOptions.empty()) {
        return OrvFuzzSeeds::ReadFile(path);
    }
    // tiffcp reads one file and writes another, so the result needs a path of its own.
    const std::string copy = ScratchFile(seeds, ".tif");
    seeds.Run("tiffcp " + tiffcpOptions + " " + OrvFuzzSeeds::Quote(path) + " " +
              OrvFuzzSeeds::Quote(copy));
    return OrvFuzzSeeds::ReadFile(copy);
}

// The raw frame comes back through Run's standard output, without header or row padding: 4 x 2
// pixels are 4 * 3 * 2 = 24 bytes. Unlike PatternPpm this does not round the size, so the caller
// must pass even numbers.
std::unique_ptr<XpPixmapBase> PatternPixmap(const OrvFuzzSeeds& seeds, int width, int height) {
    return pixmap_test::Bgr24FromRows(
        seeds.Run("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=" + std::to_string(width) +
                  "x" + std::to_string(height) + " -frames:v 1 -pix_fmt bgr24 -f rawvideo -"),
        width, height);
}

std::string Plist(const OrvFuzzSeeds& seeds, const std::string& value, bool hexData) {
    const std::string path = ScratchFile(seeds, ".xml");
    // With -c, sys.argv[0] is "-c" itself, so the path, the value and the flag are arguments 1 to
    // 3. The value is evaluated as Python, which is why datetime is imported. With the flag set,
    // the base64 text of each data element is decoded and written as hex: the bytes 01 FF change
    // from Af8= to 01ff.
    seeds.Run("python3 -c " +
              OrvFuzzSeeds::Quote(
                  "import base64,datetime,plistlib,re,sys\n"
                  "text = plistlib.dumps(eval(sys.argv[2]))\n"
                  "if sys.argv[3] == '1':\n"
                  "    text = re.sub(rb'<data>\\s*(.*?)\\s*</data>', lambda d: b'<data>' + "
                  "base64.b64decode(d.group(1)).hex().encode() + b'</data>', text, flags=re.S)\n"
                  "open(sys.argv[1], 'wb').write(text)") +
              " " + OrvFuzzSeeds::Quote(path) + " " + OrvFuzzSeeds::Quote(value) +
              (hexData ? " 1" : " 0"));
    return OrvFuzzSeeds::ReadFile(path);
}

void AddJpegSeeds(OrvFuzzSeeds& seeds, const std::string& prefix) {
    const struct {
        const char* name;
        const char* options;
    } codings[] = {
        {"baseline", "-quality 80"},
        {"progressive", "-progressive"},
        {"grey", "-grayscale"},
        {"restart", "-restart 1 -optimize"},
        {"444", "-sample 1x1 -quality 95"},
        {"arithmetic", "-arithmetic"},
    };
    for (const auto& coding : codings) {
        seeds.Add(prefix + coding.name, Jpeg(seeds, 40, 30, coding.options));
    }
    // The thumbnails and the profile must be files, because exiftool's <= reads a tag's value from
    // a path. The arguments below stand in single quotes so that the shell does not take the < as
    // a redirection.
    const std::string thumb = ScratchFile(seeds, ".jpg");
    OrvFuzzSeeds::WriteFile(thumb, Jpeg(seeds, 16, 12));
    const std::string wide = ScratchFile(seeds, ".jpg");
    OrvFuzzSeeds::WriteFile(wide, Jpeg(seeds, 20, 8));
    const std::vector<uint8_t> profile = XpIccMakeStockProfile(XpIccStockProfile::kAdobeRgb);
    const std::string icc = ScratchFile(seeds, ".icc");
    OrvFuzzSeeds::WriteFile(icc, std::string(profile.begin(), profile.end()));
    // One picture serves the three tagged seeds; Exiftool works on a fresh copy each time, so tags
    // do not pile up from one seed to the next.
    const std::string picture = Jpeg(seeds, 48, 32);
    // The # after a tag name makes exiftool take the value as the raw number.
    seeds.Add(prefix + "exif",
              Exiftool(seeds, picture, ".jpg",
                       "-Make=Kivo -Orientation#=6 -ColorSpace#=65535 "
                       "-DateTimeOriginal='2008:05:01 12:00:00' '-ThumbnailImage<=" +
                           thumb + "'"));
    seeds.Add(
        prefix + "photoshop",
        Exiftool(seeds, picture, ".jpg", "-Orientation#=8 '-PhotoshopThumbnail<=" + wide + "'"));
    seeds.Add(prefix + "icc", Exiftool(seeds, picture, ".jpg", "'-ICC_Profile<=" + icc + "'"));
}

}  // namespace orv_fuzz
