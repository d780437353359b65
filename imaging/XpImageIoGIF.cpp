#include "imaging/XpImageIoGIF.h"

#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "imaging/XpPixmapAccess.h"
#include "imaging/XpPixmapBlit.h"
#include "imaging/XpPixmapResample.h"
#include "platform/XpFile.h"
#include "platform/XpRectTemplate.h"

namespace {

// giflib is linked with the program; the binding is a table of its entry points that the
// test seam can withdraw, so that the paths of a missing library stay reachable.
struct XpGifLibrary {
    GifFileType* (*DGifOpen)(void*, InputFunc, int*);
    int (*DGifCloseFile)(GifFileType*, int*);
    int (*DGifGetRecordType)(GifFileType*, GifRecordType*);
    int (*DGifGetImageDesc)(GifFileType*);
    int (*DGifGetLine)(GifFileType*, GifPixelType*, int);
    int (*DGifGetExtension)(GifFileType*, int*, GifByteType**);
    int (*DGifGetExtensionNext)(GifFileType*, GifByteType**);
    int (*DGifGetCode)(GifFileType*, int*, GifByteType**);
    int (*DGifGetCodeNext)(GifFileType*, GifByteType**);
};

constexpr XpGifLibrary kGifLibrary = {
    DGifOpen,         DGifCloseFile,        DGifGetRecordType, DGifGetImageDesc, DGifGetLine,
    DGifGetExtension, DGifGetExtensionNext, DGifGetCode,       DGifGetCodeNext};

std::atomic<bool> gGifAvailable{true};

const XpGifLibrary* BindGif() {
    return gGifAvailable.load() ? &kGifLibrary : nullptr;
}

// giflib's input function: the stream rides in the file record's user data.
int XpGifReadProc(GifFileType* gif, GifByteType* buffer, int count) {
    auto* stream = static_cast<XpAbstractFile*>(gif->UserData);
    int64_t read = 0;
    const XpResult result = stream->Read(buffer, count, &read);
    return result == kXpOk || result == kXpErrFileEof ? static_cast<int>(read) : 0;
}

struct GifCloser {
    const XpGifLibrary* lib;
    void operator()(GifFileType* gif) const {
        int error = 0;
        (void)lib->DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

GifFile OpenGif(const XpGifLibrary* lib, XpAbstractFile& stream, int64_t offset) {
    if (stream.Seek(offset, kXpSeekBegin) != kXpOk) {
        return GifFile(nullptr, GifCloser{lib});
    }
    int error = 0;
    return GifFile(lib->DGifOpen(&stream, XpGifReadProc, &error), GifCloser{lib});
}

// The screen colour map's entry for the background index, black without one.
void FillBackground(const GifFileType& gif, XpPixmapBase& pixmap) {
    const ColorMapObject* map = gif.SColorMap;
    if (map != nullptr && gif.SBackGroundColor >= 0 && gif.SBackGroundColor < map->ColorCount) {
        const GifColorType& c = map->Colors[gif.SBackGroundColor];
        XpPixmapFillBgr(pixmap, c.Red, c.Green, c.Blue);
    } else {
        XpPixmapFillBgr(pixmap, 0, 0, 0);
    }
}

// The most pixels that LZW data can give for each of its bytes: eight codes of the smallest
// size, each a string of at most the code table's size. A picture larger than its data can
// fill is refused before its pixmap is made, so that what a read costs follows the file.
constexpr int64_t kMaxPixelsPerDataByte = 8 * 4096;

// One line of indexes at (left, y) of the screen, drawn into the pixmap row `y` that shows it:
// with a scale above 1 the pixmap holds every scale-th column from its own left, and only
// those columns of the line are drawn. Only the part inside the pixmap is drawn, and indexes
// that are transparent or beyond the colour map leave the pixel as it is.
void DrawLine(const GifPixelType* line, int width, int64_t left, int y, const ColorMapObject& map,
              int transparent, XpPlaneBase& plane, int pixmapWidth, int scale) {
    uint8_t* row = plane.Row(y);
    // The first index of the line that falls on a column of the pixmap.
    int64_t first = left >= 0 ? (scale - left % scale) % scale : -left;
    for (int64_t i = first; i < width; i += scale) {
        const int64_t x = (left + i) / scale;
        const int index = line[i];
        if (x >= pixmapWidth) {
            break;
        }
        if (index == transparent || index >= map.ColorCount) {
            continue;
        }
        const GifColorType& c = map.Colors[index];
        uint8_t* p = row + static_cast<int64_t>(x) * 3;
        p[0] = c.Blue;
        p[1] = c.Green;
        p[2] = c.Red;
    }
}

// The part of the logical screen that the frames drawn so far cover: the pixmap is that
// rectangle, so a screen far larger than its frames costs nothing. With it, the bytes of LZW
// data those frames hold.
struct Cover {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    int64_t dataBytes = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
    // Adds the current image's rectangle, clipped to the screen.
    void Add(const GifFileType& gif) {
        const GifImageDesc& d = gif.Image;
        const int64_t l = std::max<int64_t>(d.Left, 0);
        const int64_t t = std::max<int64_t>(d.Top, 0);
        const int64_t r = std::min<int64_t>(int64_t{d.Left} + d.Width, gif.SWidth);
        const int64_t b = std::min<int64_t>(int64_t{d.Top} + d.Height, gif.SHeight);
        if (r <= l || b <= t) {
            return;
        }
        if (IsEmpty()) {
            left = l;
            top = t;
            right = r;
            bottom = b;
            return;
        }
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    }
};

// Steps over the current image's compressed data without decoding it, adding its bytes to
// `dataBytes` (each block as giflib gives it, its length first).
bool SkipImage(const XpGifLibrary* lib, GifFileType& gif, int64_t* dataBytes) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (lib->DGifGetCode(&gif, &codeSize, &block) != GIF_OK) {
        return false;
    }
    while (block != nullptr) {
        *dataBytes += block[0];
        if (lib->DGifGetCodeNext(&gif, &block) != GIF_OK) {
            return false;
        }
    }
    return true;
}

// Reads the lines of the current image until its data ends and draws them into the pixmap,
// whose pixel (0, 0) is the screen's (origin) and which holds every scale-th row and column.
// Rows follow the interlace passes when the image is interlaced.
void DrawImage(const XpGifLibrary* lib, GifFileType& gif, XpPixmapBase& pixmap, int transparent,
               const Cover& origin, int scale) {
    const GifImageDesc& desc = gif.Image;
    if (desc.Width <= 0 || desc.Height <= 0) {
        return;
    }
    std::vector<GifPixelType> line;
    try {
        line.resize(static_cast<size_t>(desc.Width));
    } catch (const std::bad_alloc&) {
        return;
    }
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(desc.Height));
    if (desc.Interlace) {
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int r = kStart[pass]; r < desc.Height; r += kStep[pass]) {
                rows.push_back(r);
            }
        }
    } else {
        for (int r = 0; r < desc.Height; ++r) {
            rows.push_back(r);
        }
    }
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif.SColorMap;
    XpPlaneBase* plane = XpPixmapPlane0(pixmap, 24);
    for (const int r : rows) {
        if (lib->DGifGetLine(&gif, line.data(), desc.Width) != GIF_OK) {
            return;
        }
        const int64_t y = desc.Top + r - origin.top;
        if (plane != nullptr && map != nullptr && y >= 0 && y % scale == 0 &&
            y / scale < pixmap.GetHeight()) {
            DrawLine(line.data(), desc.Width, desc.Left - origin.left, static_cast<int>(y / scale),
                     *map, transparent, *plane, pixmap.GetWidth(), scale);
        }
    }
}

}  // namespace

void XpGifParseGraphicControl(const uint8_t* block, int* transparentIndex, XpFileType* type) {
    if (block == nullptr || block[0] < 4) {
        return;
    }
    if ((block[2] != 0 || block[3] != 0) && type != nullptr) {
        *type = kXpFileTypeGifAnimation;
    }
    if ((block[1] & 1) != 0 && transparentIndex != nullptr) {
        *transparentIndex = block[4];
    }
}

void XpGifLibrarySetAvailable(bool available) {
    gGifAvailable.store(available);
}

XpImageIoGIF::~XpImageIoGIF() = default;

namespace {

// Walks the records of an open GIF up to and with image `lastImage` (every image when it is
// the largest count): each image's rectangle is added to the cover and, unless `draw` is
// given, its data is stepped over; with `draw`, the image is drawn into it. A graphic control
// block sets the next image's transparent index and may make the type an animation.
void WalkImages(const XpGifLibrary* lib, GifFileType& gif, uint64_t lastImage, Cover* cover,
                XpPixmapBase* draw, const Cover& origin, int scale, XpFileType* type) {
    int transparent = -1;
    uint64_t images = 0;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (lib->DGifGetRecordType(&gif, &record) != GIF_OK || record == TERMINATE_RECORD_TYPE) {
            return;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            // giflib frees the previous local colour map itself.
            if (lib->DGifGetImageDesc(&gif) != GIF_OK) {
                return;
            }
            if (cover != nullptr) {
                cover->Add(gif);
            }
            int64_t ignored = 0;
            if (draw != nullptr) {
                DrawImage(lib, gif, *draw, transparent, origin, scale);
            } else if (!SkipImage(lib, gif, cover != nullptr ? &cover->dataBytes : &ignored)) {
                return;
            }
            transparent = -1;
            if (images++ == lastImage) {
                return;
            }
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (lib->DGifGetExtension(&gif, &code, &block) != GIF_OK) {
                return;
            }
            while (block != nullptr) {
                if (code == GRAPHICS_EXT_FUNC_CODE) {
                    XpGifParseGraphicControl(block, &transparent, type);
                }
                if (lib->DGifGetExtensionNext(&gif, &block) != GIF_OK) {
                    return;
                }
            }
        }
    }
}

}  // namespace

std::unique_ptr<XpPixmapBase> XpImageIoGIF::Decode(XpAbstractFile& stream, int64_t offset,
                                                   bool probeOnly, XpFileType* type,
                                                   uint64_t frameIndex) {
    return DecodeScaled(stream, offset, probeOnly, type, frameIndex, 1);
}

std::unique_ptr<XpPixmapBase> XpImageIoGIF::DecodeScaled(XpAbstractFile& stream, int64_t offset,
                                                         bool probeOnly, XpFileType* type,
                                                         uint64_t frameIndex, int scale) {
    XpFileType found = kXpFileTypeUnknown;
    auto report = [&] {
        if (type != nullptr) {
            *type = found;
        }
    };
    const XpGifLibrary* lib = BindGif();
    if (lib == nullptr) {
        result_ = kXpErrImageEncode;
        report();
        return nullptr;
    }
    // First what the frames cover, their data stepped over (all of them when probing, for
    // the type); then the frames drawn into a pixmap of that cover.
    Cover cover;
    {
        GifFile gif = OpenGif(lib, stream, offset);
        if (gif == nullptr) {
            result_ = kXpErrImageDecode;
            report();
            return nullptr;
        }
        found = kXpFileTypeGifPicture;
        WalkImages(lib, *gif, probeOnly ? UINT64_MAX : frameIndex, &cover, nullptr, Cover{}, 1,
                   &found);
    }
    result_ = kXpOk;
    report();
    if (probeOnly) {
        return nullptr;
    }
    // No frame shows anything (a screen without width or height shows none), or the frames
    // claim more pixels than their data could ever fill.
    if (cover.IsEmpty() ||
        cover.Width() * cover.Height() > kMaxPixelsPerDataByte * cover.dataBytes) {
        result_ = kXpErrImageDecode;
        return nullptr;
    }
    if (!XpImageIoWithinPixelBudget(cover.Width(), cover.Height())) {
        result_ = kXpErrNotPossible;
        return nullptr;
    }
    scale = std::max(scale, 1);
    GifFile gif = OpenGif(lib, stream, offset);
    std::unique_ptr<XpPixmapBase> pixmap(new (std::nothrow) XpPixmapBgr24NoHandle());
    if (gif == nullptr || pixmap == nullptr ||
        pixmap->Create(static_cast<int>((cover.Width() + scale - 1) / scale),
                       static_cast<int>((cover.Height() + scale - 1) / scale)) != kXpOk) {
        result_ = gif == nullptr ? kXpErrImageDecode : kXpErrOutOfMemory;
        return nullptr;
    }
    FillBackground(*gif, *pixmap);
    WalkImages(lib, *gif, frameIndex, nullptr, pixmap.get(), cover, scale, nullptr);
    return pixmap;
}

std::unique_ptr<XpPixmapBase> XpImageIoGIF::ReadReducedPixmap(XpAbstractFile& stream,
                                                              int64_t offset, int scale,
                                                              XpImageIoProgressCallback*, bool,
                                                              bool) {
    XpFileType type = kXpFileTypeUnknown;
    return DecodeScaled(stream, offset, false, &type, 0, scale);
}

std::unique_ptr<XpPixmapBase> XpImageIoGIF::ReadFittedPixmap(XpAbstractFile& stream, int64_t offset,
                                                             int32_t maxWidth, int32_t maxHeight,
                                                             XpImageIoProgressCallback*, bool,
                                                             bool) {
    XpFileType type = kXpFileTypeUnknown;
    if (maxWidth <= 0 || maxHeight <= 0) {
        return Decode(stream, offset, false, &type, 0);
    }
    // The frame is decoded at the largest power-of-two reduction that still holds the fitted
    // size, then resampled to it: a large picture never costs its full size.
    XpPointTemplate<int32_t> full;
    int scale = 1;
    if (GetImageSizeCore(stream, offset, &full, true) == kXpOk) {
        int32_t w = 0;
        int32_t h = 0;
        XpFitSizeInside(full.x, full.y, maxWidth, maxHeight, w, h);
        while (scale < (1 << 20) && (full.x + 2 * scale - 1) / (2 * scale) >= w &&
               (full.y + 2 * scale - 1) / (2 * scale) >= h) {
            scale *= 2;
        }
    }
    std::unique_ptr<XpPixmapBase> pixmap = DecodeScaled(stream, offset, false, &type, 0, scale);
    if (pixmap == nullptr) {
        return pixmap;
    }
    int32_t width = 0;
    int32_t height = 0;
    XpFitSizeInside(pixmap->GetWidth(), pixmap->GetHeight(), maxWidth, maxHeight, width, height);
    if (width > 0 && height > 0 && (width != pixmap->GetWidth() || height != pixmap->GetHeight())) {
        // A failed resample keeps the picture as decoded.
        (void)XpPixmapResize(*pixmap, width, height);
    }
    return pixmap;
}

std::unique_ptr<XpPixmapBase> XpImageIoGIF::ReadThumbnail(XpAbstractFile&, int64_t) {
    result_ = kXpErrNotPossible;
    return nullptr;
}

XpResult XpImageIoGIF::GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                        XpPointTemplate<int32_t>* size, bool) {
    const XpGifLibrary* lib = BindGif();
    if (lib == nullptr) {
        return kXpErrImageEncode;
    }
    GifFile gif = OpenGif(lib, stream, offset);
    if (gif == nullptr) {
        return kXpErrImageDecode;
    }
    // The size of what the first frame covers: the size of the decoded picture.
    Cover cover;
    WalkImages(lib, *gif, 0, &cover, nullptr, Cover{}, 1, nullptr);
    if (cover.IsEmpty()) {
        return kXpErrImageDecode;
    }
    if (size != nullptr) {
        *size = XpPointTemplate<int32_t>(static_cast<int32_t>(cover.Width()),
                                         static_cast<int32_t>(cover.Height()));
    }
    return kXpOk;
}

XpFileType XpImageIoGIF::ProbeTypeInStream(XpAbstractFile& stream, int64_t offset) {
    XpImageIoGIF reader;
    XpFileType type = kXpFileTypeUnknown;
    (void)reader.Decode(stream, offset, true, &type, 0);
    return type;
}

XpFileType XpImageIoGIF::ProbeType(const XpStringT& path) {
    XpFile file(path);
    if (file.Open(kXpFileRead) != kXpOk) {
        return kXpFileTypeUnknown;
    }
    const XpFileType type = ProbeTypeInStream(file, 0);
    (void)file.Close();
    return type;
}
