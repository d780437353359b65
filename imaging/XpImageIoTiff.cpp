#include "imaging/XpImageIoTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

#include "imaging/XpIccProfile.h"
#include "imaging/XpPixmapAccess.h"
#include "imaging/XpPixmapResample.h"
#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/XpMemoryFile.h"

namespace {

constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagInterColorProfile = 34675;
constexpr uint16_t kTagColorSpace = 40961;

// libtiff is linked with the program; the binding is a table of the entry points used here,
// which the test seam can withdraw so that the paths of a missing library stay reachable.
struct XpTiffLibrary {
    void (*TIFFClose)(TIFF*);
    int (*TIFFGetField)(TIFF*, uint32_t, ...);
    int (*TIFFRGBAImageOK)(TIFF*, char*);
    void* (*TIFFmalloc)(tmsize_t);
    void (*TIFFfree)(void*);
    int (*TIFFReadRGBAImageOriented)(TIFF*, uint32_t, uint32_t, uint32_t*, int, int);
};

constexpr XpTiffLibrary kTiffLibrary = {TIFFClose,   TIFFGetField, TIFFRGBAImageOK,
                                        _TIFFmalloc, _TIFFfree,    TIFFReadRGBAImageOriented};

std::atomic<bool> gTiffAvailable{true};

const XpTiffLibrary* BindTiff() {
    return gTiffAvailable.load() ? &kTiffLibrary : nullptr;
}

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

// The orientation asked of the RGBA interface for each file orientation 1..8; together with
// the bottom-up row order of the raster it gives the stored picture the right way up.
int RequestedOrientation(uint16_t fileOrientation) {
    static constexpr int kTable[] = {4, 2, 4, 4, 5, 1, 7, 1};
    return fileOrientation >= 1 && fileOrientation <= 8 ? kTable[fileOrientation - 1] : 4;
}

uint8_t ApplyDotRange(uint8_t c, int low, int high) {
    const int d = (c + low - 255) * 255 / (high - low);
    if (d < -255) {
        return 0;
    }
    return d <= 0 ? static_cast<uint8_t>(255 + d) : 255;
}

}  // namespace

void XpTiffLibrarySetAvailable(bool available) {
    gTiffAvailable.store(available);
}

XpImageIoTiff::~XpImageIoTiff() = default;

std::unique_ptr<XpPixmapBase> XpImageIoTiff::DecodeWithLibtiff(
    XpAbstractFile& stream, int scale, XpImageIoProgressCallback* progress) {
    const XpTiffLibrary* lib = BindTiff();
    if (lib == nullptr) {
        result_ = kXpErrImageEncode;
        return nullptr;
    }
    result_ = kXpErrOutOfMemory;
    const int a = std::max(scale, 1);
    TIFF* tif = XpTiffClientOpen(stream, stream.Tell());
    if (tif == nullptr) {
        result_ = kXpErrImageEncode;
        return nullptr;
    }
    struct Closer {
        const XpTiffLibrary* lib;
        TIFF* tif;
        ~Closer() { lib->TIFFClose(tif); }
    } closer{lib, tif};

    uint32_t w = 0;
    uint32_t h = 0;
    uint16_t orientation = 1;
    uint16_t compression = 0;
    uint16_t dotLow = 0;
    uint16_t dotHigh = 0;
    (void)lib->TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    (void)lib->TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    if (lib->TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) == 0) {
        orientation = 1;
    }
    if (lib->TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression) == 0) {
        compression = 0;
    }
    // A range whose ends are equal (or reversed) would divide by zero: it is not applied.
    const bool dotRange =
        lib->TIFFGetField(tif, TIFFTAG_DOTRANGE, &dotLow, &dotHigh) != 0 && dotHigh > dotLow;
    char message[1024] = {};
    if (compression == COMPRESSION_OJPEG || lib->TIFFRGBAImageOK(tif, message) == 0) {
        result_ = kXpErrUnsupportedLayout;
        return nullptr;
    }
    // The raster size is taken in 64 bits; a picture whose raster or pixmap cannot be held is
    // refused before anything is allocated.
    const uint64_t pixels = static_cast<uint64_t>(w) * h;
    if (w == 0 || h == 0 || w > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        h > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        pixels > static_cast<uint64_t>(std::numeric_limits<tmsize_t>::max() / 4) ||
        pixels * 3 > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        result_ = kXpErrOutOfMemory;
        return nullptr;
    }
    auto* raster = static_cast<uint32_t*>(lib->TIFFmalloc(static_cast<tmsize_t>(pixels * 4)));
    if (raster == nullptr) {
        result_ = kXpErrOutOfMemory;
        return nullptr;
    }
    struct RasterFree {
        const XpTiffLibrary* lib;
        void* raster;
        ~RasterFree() { lib->TIFFfree(raster); }
    } rasterFree{lib, raster};
    if (lib->TIFFReadRGBAImageOriented(tif, w, h, raster, RequestedOrientation(orientation), 0) ==
        0) {
        result_ = kXpErrImageEncode;
        return nullptr;
    }

    const auto height = static_cast<int64_t>(h);
    const auto width = static_cast<int64_t>(w);
    std::unique_ptr<XpPixmapBase> pixmap(new (std::nothrow) XpPixmapBgr24NoHandle());
    if (pixmap == nullptr ||
        pixmap->Create(static_cast<int>(w), static_cast<int>((height + a - 1) / a)) != kXpOk) {
        result_ = kXpErrOutOfMemory;
        return nullptr;
    }
    XpPlaneBase* plane = XpPixmapPlane0(*pixmap, 24);
    result_ = kXpOk;
    const auto* bytes = reinterpret_cast<const uint8_t*>(raster);
    for (int64_t consumed = 0; consumed < height; consumed += a) {
        // Raster row 0 is the picture's bottom row. The raster is R, G, B, A whatever the
        // compression (libtiff's JPEG decoding included), so every pixel is swapped.
        const uint8_t* src = bytes + consumed * width * 4;
        uint8_t* dst = plane->Row(static_cast<int>((height - 1 - consumed) / a));
        for (int64_t x = 0; x < width; ++x) {
            uint8_t b = src[x * 4 + 2];
            uint8_t g = src[x * 4 + 1];
            uint8_t r = src[x * 4 + 0];
            if (dotRange) {
                b = ApplyDotRange(b, dotLow, dotHigh);
                g = ApplyDotRange(g, dotLow, dotHigh);
                r = ApplyDotRange(r, dotLow, dotHigh);
            }
            dst[x * 3 + 0] = b;
            dst[x * 3 + 1] = g;
            dst[x * 3 + 2] = r;
        }
        if (progress != nullptr && consumed % 256 == 0 &&
            progress->OnProgress(static_cast<int>(consumed * 100 / height)) != 0) {
            result_ = kXpErrImageCancelled;
            return nullptr;
        }
    }
    if (progress != nullptr && progress->OnProgress(100) != 0) {
        result_ = kXpErrImageCancelled;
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
        if (const XpTiffTagIFD* exif = tags->GetExifIfd()) {
            adobeRgb = exif->FindShort(kTagColorSpace, false, 0) == 0xFFFF;
        }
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
    if (scale > 1) {
        // The rows are already reduced by the row choice; the width is resampled.
        result_ =
            XpPixmapResize(*pixmap, std::max(pixmap->GetWidth() / scale, 1), pixmap->GetHeight());
        if (result_ != kXpOk) {
            return nullptr;
        }
    }
    if (convertToSrgb && adobeRgb) {
        XpConvertBgrAdobeToSrgb(*pixmap);
    }
    if (applyOrientation && (orientation == 6 || orientation == 8)) {
        pixmap = ApplyOrientation(std::move(pixmap), 8);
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
