#include "imaging/XpImageIoTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "imaging/XpIccProfile.h"
#include "imaging/XpPixmapAccess.h"
#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/XpMemoryFile.h"

namespace {

constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagInterColorProfile = 34675;

// libtiff is linked with the program; the test seam can withdraw it, so that the paths of a
// missing library stay reachable.
std::atomic<bool> gTiffAvailable{true};

bool TiffAvailable() {
    return gTiffAvailable.load();
}

// Bounds of what one read holds beside its pixmap: the decoded bytes of one strip or tile (of
// each plane) or of one row, and the RGBA rows they are converted into (a row of tiles, or 16
// rows of a strip). Real files keep strips and tiles far smaller; a picture whose chunks are
// larger (a giant strip of a separate-plane or subsampled picture, a giant tile) is refused
// rather than held whole.
constexpr int64_t kMaxChunkBytes = int64_t{64} << 20;
constexpr int64_t kMaxBandBytes = int64_t{128} << 20;
// The largest single allocation libtiff itself may make for a file.
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t{256} << 20;

// The client handle: the stream (not owned) and where the TIFF data begins in it.
struct TiffClient {
    XpAbstractFile* stream;
    int64_t base;
};

tmsize_t XpTiffReadProc(thandle_t handle, void* buffer, tmsize_t count) {
    auto* client = static_cast<TiffClient*>(handle);
    int64_t read = 0;
    (void)client->stream->Read(buffer, count, &read);
    return static_cast<tmsize_t>(read);
}

tmsize_t XpTiffWriteProc(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t XpTiffSeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* client = static_cast<TiffClient*>(handle);
    const auto delta = static_cast<int64_t>(offset);
    int64_t target = 0;
    switch (whence) {
        case SEEK_SET:
            target = client->base + delta;
            break;
        case SEEK_CUR:
            target = client->stream->Tell() + delta;
            break;
        case SEEK_END:
            // As lseek: the end plus the (usually negative or zero) offset.
            target = client->stream->GetSize() + delta;
            break;
        default:
            return static_cast<toff_t>(-1);
    }
    if (target < client->base || client->stream->Seek(target, kXpSeekBegin) != kXpOk) {
        return static_cast<toff_t>(-1);
    }
    return static_cast<toff_t>(target - client->base);
}

int XpTiffCloseProc(thandle_t handle) {
    delete static_cast<TiffClient*>(handle);
    return 0;
}

toff_t XpTiffSizeProc(thandle_t handle) {
    auto* client = static_cast<TiffClient*>(handle);
    return static_cast<toff_t>(std::max<int64_t>(client->stream->GetSize() - client->base, 0));
}

int XpTiffMapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void XpTiffUnmapProc(thandle_t, void*, toff_t) {}

// The library's messages about broken files are answered by result codes instead.
int XpTiffQuietHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

TIFF* XpTiffClientOpen(XpAbstractFile& stream, int64_t base) {
    auto* client = new (std::nothrow) TiffClient{&stream, base};
    if (client == nullptr) {
        return nullptr;
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options != nullptr) {
        TIFFOpenOptionsSetErrorHandlerExtR(options, XpTiffQuietHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, XpTiffQuietHandler, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAllocation);
    }
    TIFF* tif =
        TIFFClientOpenExt("stream", "r", client, XpTiffReadProc, XpTiffWriteProc, XpTiffSeekProc,
                          XpTiffCloseProc, XpTiffSizeProc, XpTiffMapProc, XpTiffUnmapProc, options);
    if (options != nullptr) {
        TIFFOpenOptionsFree(options);
    }
    if (tif == nullptr) {
        // A failed open never calls the close procedure.
        delete client;
    }
    return tif;
}

uint8_t ApplyDotRange(uint8_t c, int low, int high) {
    const int d = (c + low - 255) * 255 / (high - low);
    if (d < -255) {
        return 0;
    }
    return d <= 0 ? static_cast<uint8_t>(255 + d) : 255;
}

// Folds the picture's rows, as they arrive from the top, into the pixmap at 1/scale: each
// pixmap pixel is the mean of its block of scale rows (fewer in the last block) and of the
// columns that fall to it, so only one row of sums is held beside the pixmap.
class RowReducer {
  public:
    RowReducer(XpPlaneBase& out, uint32_t width, int scale, int dotLow, int dotHigh, bool dotRange)
        : out_(out),
          width_(width),
          scale_(scale),
          dotLow_(dotLow),
          dotHigh_(dotHigh),
          dotRange_(dotRange),
          starts_(static_cast<size_t>(out.width) + 1),
          sums_(static_cast<size_t>(out.width) * 3) {
        for (int i = 0; i <= out.width; ++i) {
            starts_[static_cast<size_t>(i)] = static_cast<uint32_t>(
                uint64_t{width} * static_cast<uint64_t>(i) / static_cast<uint64_t>(out.width));
        }
    }

    // Adds the next row of RGBA pixels (red in the low byte, as libtiff packs them); true
    // when it completed a pixmap row.
    bool Add(const uint32_t* rgba, bool lastRow) {
        if (scale_ == 1) {
            uint8_t* dst = out_.Row(outRow_);
            for (uint32_t x = 0; x < width_; ++x) {
                Store(dst + x * 3, Blue(rgba[x]), Green(rgba[x]), Red(rgba[x]));
            }
            ++outRow_;
            return true;
        }
        for (int i = 0; i < out_.width; ++i) {
            uint32_t b = 0, g = 0, r = 0;
            for (uint32_t x = starts_[static_cast<size_t>(i)];
                 x < starts_[static_cast<size_t>(i) + 1]; ++x) {
                b += Channel(Blue(rgba[x]));
                g += Channel(Green(rgba[x]));
                r += Channel(Red(rgba[x]));
            }
            uint32_t* sum = &sums_[static_cast<size_t>(i) * 3];
            sum[0] += b;
            sum[1] += g;
            sum[2] += r;
        }
        ++rows_;
        if (rows_ < scale_ && !lastRow) {
            return false;
        }
        uint8_t* dst = out_.Row(outRow_);
        for (int i = 0; i < out_.width; ++i) {
            const uint32_t n =
                (starts_[static_cast<size_t>(i) + 1] - starts_[static_cast<size_t>(i)]) *
                static_cast<uint32_t>(rows_);
            uint32_t* sum = &sums_[static_cast<size_t>(i) * 3];
            for (int k = 0; k < 3; ++k) {
                dst[i * 3 + k] = static_cast<uint8_t>(n == 0 ? 0 : (sum[k] + n / 2) / n);
                sum[k] = 0;
            }
        }
        rows_ = 0;
        ++outRow_;
        return true;
    }

  private:
    static uint8_t Red(uint32_t p) { return static_cast<uint8_t>(p); }
    static uint8_t Green(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
    static uint8_t Blue(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
    uint8_t Channel(uint8_t c) const { return dotRange_ ? ApplyDotRange(c, dotLow_, dotHigh_) : c; }
    void Store(uint8_t* p, uint8_t b, uint8_t g, uint8_t r) const {
        p[0] = Channel(b);
        p[1] = Channel(g);
        p[2] = Channel(r);
    }

    XpPlaneBase& out_;
    const uint32_t width_;
    const int scale_;
    const int dotLow_;
    const int dotHigh_;
    const bool dotRange_;
    std::vector<uint32_t> starts_;
    std::vector<uint32_t> sums_;
    int rows_ = 0;
    int outRow_ = 0;
};

// libtiff's conversion state for the picture's layout; ended with the reader.
struct RgbaImage {
    TIFFRGBAImage img{};
    bool begun = false;
    ~RgbaImage() {
        if (begun) {
            TIFFRGBAImageEnd(&img);
        }
    }
};

// A zeroed buffer; empty when it cannot be had.
bool Allocate(std::vector<uint8_t>& buffer, int64_t bytes) {
    try {
        buffer.assign(static_cast<size_t>(bytes), 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

void XpTiffLibrarySetAvailable(bool available) {
    gTiffAvailable.store(available);
}

XpImageIoTiff::~XpImageIoTiff() = default;

std::unique_ptr<XpPixmapBase> XpImageIoTiff::DecodeWithLibtiff(
    XpAbstractFile& stream, int scale, XpImageIoProgressCallback* progress) {
    if (!TiffAvailable()) {
        result_ = kXpErrImageEncode;
        return nullptr;
    }
    const int a = std::max(scale, 1);
    TIFF* tif = XpTiffClientOpen(stream, stream.Tell());
    if (tif == nullptr) {
        result_ = kXpErrImageEncode;
        return nullptr;
    }
    struct Closer {
        TIFF* tif;
        ~Closer() { TIFFClose(tif); }
    } closer{tif};

    uint16_t compression = 0;
    uint16_t dotLow = 0;
    uint16_t dotHigh = 0;
    if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression) == 0) {
        compression = 0;
    }
    // A range whose ends are equal (or reversed) would divide by zero: it is not applied.
    const bool dotRange =
        TIFFGetField(tif, TIFFTAG_DOTRANGE, &dotLow, &dotHigh) != 0 && dotHigh > dotLow;
    char message[1024] = {};
    RgbaImage rgba;
    if (compression == COMPRESSION_OJPEG || TIFFRGBAImageOK(tif, message) == 0 ||
        TIFFRGBAImageBegin(&rgba.img, tif, 0, message) == 0) {
        result_ = kXpErrUnsupportedLayout;
        return nullptr;
    }
    rgba.begun = true;
    TIFFRGBAImage& img = rgba.img;
    const uint32_t w = img.width;
    const uint32_t h = img.height;
    if (!XpImageIoWithinPixelBudget(w, h)) {
        result_ = kXpErrNotPossible;
        return nullptr;
    }

    // The layout decides how the rows come: row by row for strips of interleaved samples
    // (however large a strip, its decoder keeps its own place), else strip by strip or tile
    // row by tile row. The library's put routine turns what was decoded into RGBA rows.
    const bool tiled = TIFFIsTiled(tif) != 0;
    uint16_t subH = 1;
    uint16_t subV = 1;
    if (img.photometric == PHOTOMETRIC_YCBCR) {
        (void)TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &subH, &subV);
    }
    const bool byRow = !tiled && img.isContig && subV <= 1;
    uint32_t chunkWidth = w;
    uint32_t chunkRows = 1;  // rows decoded at a time
    uint32_t bandRows = 1;   // rows converted at a time
    int64_t chunkBytes = 0;
    if (tiled) {
        (void)TIFFGetField(tif, TIFFTAG_TILEWIDTH, &chunkWidth);
        (void)TIFFGetField(tif, TIFFTAG_TILELENGTH, &chunkRows);
        chunkBytes = TIFFTileSize(tif);
        bandRows = chunkRows;
    } else if (byRow) {
        chunkBytes = TIFFScanlineSize(tif);
    } else {
        // A strip is converted a few rows (whole rows of colour blocks) at a time.
        (void)TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &chunkRows);
        chunkRows = std::min(chunkRows, h);
        chunkBytes = TIFFStripSize(tif);
        bandRows = std::min<uint32_t>(chunkRows, (16 + subV - 1) / subV * subV);
    }
    const int64_t bandBytes = int64_t{w} * bandRows * 4;
    if (chunkWidth == 0 || chunkRows == 0 || bandRows == 0 || chunkBytes <= 0) {
        result_ = kXpErrUnsupportedLayout;
        return nullptr;
    }
    if (chunkBytes > kMaxChunkBytes || bandBytes > kMaxBandBytes) {
        result_ = kXpErrNotPossible;
        return nullptr;
    }
    // The planes that the put routine takes: one colour plane or three, then the alpha plane.
    const int colourPlanes = img.photometric == PHOTOMETRIC_MINISWHITE ||
                                     img.photometric == PHOTOMETRIC_MINISBLACK ||
                                     img.photometric == PHOTOMETRIC_PALETTE
                                 ? 1
                                 : 3;
    const int planes = img.isContig ? 1 : colourPlanes + (img.alpha != 0 ? 1 : 0);
    std::vector<uint8_t> chunk[4];
    std::vector<uint8_t> bandBuffer;
    for (int p = 0; p < planes; ++p) {
        if (!Allocate(chunk[p], chunkBytes)) {
            result_ = kXpErrOutOfMemory;
            return nullptr;
        }
    }
    if (!Allocate(bandBuffer, bandBytes)) {
        result_ = kXpErrOutOfMemory;
        return nullptr;
    }
    auto* band = reinterpret_cast<uint32_t*>(bandBuffer.data());

    const int outWidth = static_cast<int>(std::max<uint32_t>(w / static_cast<uint32_t>(a), 1));
    const int outHeight = static_cast<int>((int64_t{h} + a - 1) / a);
    std::unique_ptr<XpPixmapBase> pixmap(new (std::nothrow) XpPixmapBgr24NoHandle());
    if (pixmap == nullptr || pixmap->Create(outWidth, outHeight) != kXpOk) {
        result_ = kXpErrOutOfMemory;
        return nullptr;
    }
    RowReducer reducer(*XpPixmapPlane0(*pixmap, 24), w, a, dotLow, dotHigh, dotRange);

    // Converts `rows` rows of `cols` pixels of the decoded chunks, from byte `from` of each
    // plane, into the band at column x; each chunk row holds `stride` pixels. A failed read has
    // left zeros, which a damaged file shows as black, as far as its data goes.
    auto put = [&](uint32_t x, uint32_t y, uint32_t cols, uint32_t rows, uint32_t stride,
                   int64_t from) {
        uint32_t* at = band + x;
        const auto fromSkew = static_cast<int32_t>(stride - cols);
        const auto toSkew = static_cast<int32_t>(w - cols);
        if (img.isContig) {
            img.put.contig(&img, at, x, y, cols, rows, fromSkew, toSkew, chunk[0].data() + from);
            return;
        }
        uint8_t* p[4] = {chunk[0].data() + from, nullptr, nullptr, nullptr};
        p[1] = colourPlanes == 3 ? chunk[1].data() + from : p[0];
        p[2] = colourPlanes == 3 ? chunk[2].data() + from : p[0];
        p[3] = img.alpha != 0 ? chunk[colourPlanes].data() + from : nullptr;
        img.put.separate(&img, at, x, y, cols, rows, fromSkew, toSkew, p[0], p[1], p[2], p[3]);
    };
    // Folds `rows` rows of the band into the pixmap; false when the callback cancels.
    uint32_t y = 0;
    auto fold = [&](uint32_t rows) {
        for (uint32_t r = 0; r < rows; ++r, ++y) {
            const uint32_t blockStart = y - y % static_cast<uint32_t>(a);
            if (reducer.Add(band + int64_t{r} * w, y + 1 == h) && progress != nullptr &&
                blockStart % 256 == 0 &&
                progress->OnProgress(static_cast<int>(int64_t{blockStart} * 100 / h)) != 0) {
                return false;
            }
        }
        return true;
    };
    result_ = kXpOk;
    while (y < h && result_ == kXpOk) {
        const uint32_t rows = std::min(chunkRows, h - y);
        bool goOn = true;
        if (byRow) {
            if (TIFFReadScanline(tif, chunk[0].data(), y, 0) < 0) {
                std::fill(chunk[0].begin(), chunk[0].end(), 0);
            }
            put(0, y, w, 1, w, 0);
            goOn = fold(1);
        } else if (tiled) {
            for (uint32_t x = 0; x < w; x += chunkWidth) {
                for (int p = 0; p < planes; ++p) {
                    if (TIFFReadTile(tif, chunk[p].data(), x, y, 0, static_cast<uint16_t>(p)) < 0) {
                        std::fill(chunk[p].begin(), chunk[p].end(), 0);
                    }
                }
                put(x, y, std::min(chunkWidth, w - x), rows, chunkWidth, 0);
            }
            goOn = fold(rows);
        } else {
            for (int p = 0; p < planes; ++p) {
                const uint32_t strip = TIFFComputeStrip(tif, y, static_cast<uint16_t>(p));
                if (TIFFReadEncodedStrip(tif, strip, chunk[p].data(), chunkBytes) < 0) {
                    std::fill(chunk[p].begin(), chunk[p].end(), 0);
                }
            }
            for (uint32_t done = 0; done < rows && goOn; done += bandRows) {
                const uint32_t n = std::min(bandRows, rows - done);
                put(0, y, w, n, w, done == 0 ? 0 : TIFFVStripSize(tif, done));
                goOn = fold(n);
            }
        }
        if (!goOn) {
            result_ = kXpErrImageCancelled;
        }
    }
    if (result_ == kXpOk && progress != nullptr && progress->OnProgress(100) != 0) {
        result_ = kXpErrImageCancelled;
    }
    if (result_ != kXpOk) {
        return nullptr;
    }
    return pixmap;
}

std::unique_ptr<XpPixmapBase> XpImageIoTiff::ReadEmbeddedThumbnail(XpAbstractFile&) {
    return nullptr;
}

std::unique_ptr<XpPixmapBase> XpImageIoTiff::ReadReducedPixmap(XpAbstractFile& stream,
                                                               int64_t offset, int scale,
                                                               XpImageIoProgressCallback* progress,
                                                               bool convertToSrgb,
                                                               bool applyOrientation) {
    int orientation = 1;
    bool adobeRgb = false;
    if (XpSharedPtr<XpTiffTagManager> tags = ReadExifTags(stream, offset)) {
        if (const XpTiffTagIFD* ifd0 = tags->GetIfd(0)) {
            const uint16_t value = ifd0->FindShort(kTagOrientation, false, 0);
            orientation = value != 0 ? value : 1;
        }
        adobeRgb = tags->GetIccDescription();
    }
    result_ = stream.Seek(offset, kXpSeekBegin);
    if (result_ != kXpOk) {
        return nullptr;
    }
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8 && scale != 16 && scale != 32) {
        result_ = kXpErrRequestNotMet;
        return nullptr;
    }
    std::unique_ptr<XpPixmapBase> pixmap = DecodeWithLibtiff(stream, scale, progress);
    if (pixmap == nullptr) {
        return nullptr;
    }
    if (convertToSrgb && adobeRgb) {
        XpConvertBgrAdobeToSrgb(*pixmap);
    }
    if (applyOrientation) {
        pixmap = ApplyOrientation(std::move(pixmap), orientation);
    }
    return pixmap;
}

std::unique_ptr<icc_profile> XpImageIoTiff::ReadIccProfile(XpAbstractFile& stream, int64_t offset) {
    XpSharedPtr<XpTiffTagManager> tags = ReadExifTags(stream, offset);
    if (!tags) {
        result_ = kXpErrImageDecode;
        return nullptr;
    }
    const XpTiffTagIFD* ifd0 = tags->GetIfd(0);
    const XpTiffTagDataBase* entry =
        ifd0 != nullptr ? ifd0->FindTag(kTagInterColorProfile, false) : nullptr;
    if (entry == nullptr || entry->GetData() == nullptr || entry->GetDataSize() <= 0) {
        result_ = kXpErrMarkerNotFound;
        return nullptr;
    }
    XpMemoryFile memory(const_cast<void*>(entry->GetData()), entry->GetDataSize(),
                        XpBufferOwnership::kBorrowed);
    std::unique_ptr<icc_profile> profile(new (std::nothrow) icc_profile());
    if (profile == nullptr) {
        result_ = kXpErrOutOfMemory;
        return nullptr;
    }
    result_ = profile->Read(memory);
    if (result_ != kXpOk) {
        return nullptr;
    }
    return profile;
}

std::unique_ptr<XpPixmapBase> XpImageIoTiff::ReadThumbnail(XpAbstractFile& stream, int64_t offset) {
    if (!ReadExifTags(stream, offset)) {
        return nullptr;
    }
    result_ = stream.Seek(offset, kXpSeekBegin);
    if (result_ != kXpOk) {
        return nullptr;
    }
    return ReadEmbeddedThumbnail(stream);
}

XpResult XpImageIoTiff::LocateExif(XpAbstractFile& stream, int64_t offset) {
    XpResult result = stream.Seek(offset, kXpSeekBegin);
    if (result != kXpOk) {
        return result;
    }
    char mark[2] = {};
    int64_t read = 0;
    result = stream.Read(mark, 2, &read);
    const bool tiff = read == 2 && mark[0] == mark[1] && (mark[0] == 'M' || mark[0] == 'I');
    result = stream.Seek(offset, kXpSeekBegin);
    if (result != kXpOk) {
        return result;
    }
    return tiff ? kXpOk : kXpErrImageDecode;
}

XpResult XpImageIoTiff::GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                         XpPointTemplate<int32_t>* size, bool asStored) {
    XpSharedPtr<XpTiffTagManager> tags = ReadExifTags(stream, offset);
    if (!tags) {
        return kXpErrImageDecode;
    }
    const XpTiffTagIFD* ifd0 = tags->GetIfd(0);
    int32_t width = 0;
    int32_t height = 0;
    if (ifd0 == nullptr || XpTiffFindShortOrLongTag(*ifd0, kTagImageWidth, &width, 0) != kXpOk ||
        XpTiffFindShortOrLongTag(*ifd0, kTagImageLength, &height, 0) != kXpOk) {
        return kXpErrMarkerNotFound;
    }
    if (!asStored) {
        const uint16_t orientation = ifd0->FindShort(kTagOrientation, false, 0);
        if (orientation >= 5 && orientation <= 8) {
            std::swap(width, height);
        }
    }
    if (size != nullptr) {
        *size = XpPointTemplate<int32_t>(width, height);
    }
    return kXpOk;
}
