#include "imaging/XpImageIoGIF.h"

#include <gif_lib.h>

#include <atomic>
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
};

constexpr XpGifLibrary kGifLibrary = {
    DGifOpen,    DGifCloseFile,    DGifGetRecordType,   DGifGetImageDesc,
    DGifGetLine, DGifGetExtension, DGifGetExtensionNext};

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

// One line of indexes at (left, y); only the part inside the pixmap is drawn, and indexes
// that are transparent or beyond the colour map leave the pixel as it is.
void DrawLine(const GifPixelType* line, int width, int left, int y, const ColorMapObject& map,
              int transparent, XpPlaneBase& plane, int pixmapWidth) {
    uint8_t* row = plane.Row(y);
    for (int i = 0; i < width; ++i) {
        const int x = left + i;
        const int index = line[i];
        if (x < 0 || x >= pixmapWidth || index == transparent || index >= map.ColorCount) {
            continue;
        }
        const GifColorType& c = map.Colors[index];
        uint8_t* p = row + static_cast<int64_t>(x) * 3;
        p[0] = c.Blue;
        p[1] = c.Green;
        p[2] = c.Red;
    }
}

// Reads every line of the current image and draws it unless probing. Rows follow the
// interlace passes when the image is interlaced.
void DrawImage(const XpGifLibrary* lib, GifFileType& gif, XpPixmapBase* pixmap, int transparent) {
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
    XpPlaneBase* plane = pixmap != nullptr ? XpPixmapPlane0(*pixmap, 24) : nullptr;
    for (const int r : rows) {
        if (lib->DGifGetLine(&gif, line.data(), desc.Width) != GIF_OK) {
            return;
        }
        const int y = desc.Top + r;
        if (plane != nullptr && map != nullptr && y >= 0 && y < pixmap->GetHeight()) {
            DrawLine(line.data(), desc.Width, desc.Left, y, *map, transparent, *plane,
                     pixmap->GetWidth());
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

std::unique_ptr<XpPixmapBase> XpImageIoGIF::Decode(XpAbstractFile& stream, int64_t offset,
                                                   bool probeOnly, XpFileType* type,
                                                   uint64_t frameIndex) {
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
    GifFile gif = OpenGif(lib, stream, offset);
    if (gif == nullptr) {
        result_ = kXpErrImageDecode;
        report();
        return nullptr;
    }
    found = kXpFileTypeGifPicture;
    std::unique_ptr<XpPixmapBase> pixmap;
    if (!probeOnly) {
        pixmap.reset(new (std::nothrow) XpPixmapBgr24NoHandle());
        if (pixmap == nullptr || pixmap->Create(gif->SWidth, gif->SHeight) != kXpOk) {
            result_ = kXpErrOutOfMemory;
            report();
            return nullptr;
        }
        FillBackground(*gif, *pixmap);
    }
    int transparent = -1;
    uint64_t images = 0;
    bool done = false;
    while (!done) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (lib->DGifGetRecordType(gif.get(), &record) != GIF_OK ||
            record == TERMINATE_RECORD_TYPE) {
            break;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            // giflib frees the previous local colour map itself.
            if (images > frameIndex || lib->DGifGetImageDesc(gif.get()) != GIF_OK) {
                break;
            }
            DrawImage(lib, *gif, pixmap.get(), transparent);
            ++images;
            transparent = -1;
            done = images > frameIndex && !probeOnly;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (lib->DGifGetExtension(gif.get(), &code, &block) != GIF_OK) {
                break;
            }
            while (block != nullptr) {
                if (code == GRAPHICS_EXT_FUNC_CODE) {
                    XpGifParseGraphicControl(block, &transparent, &found);
                }
                if (lib->DGifGetExtensionNext(gif.get(), &block) != GIF_OK) {
                    done = true;
                    break;
                }
            }
        }
    }
    result_ = kXpOk;
    report();
    return pixmap;
}

std::unique_ptr<XpPixmapBase> XpImageIoGIF::ReadReducedPixmap(XpAbstractFile& stream,
                                                              int64_t offset, int,
                                                              XpImageIoProgressCallback* progress,
                                                              bool convertToSrgb,
                                                              bool applyOrientation) {
    return ReadFittedPixmap(stream, offset, 0, 0, progress, convertToSrgb, applyOrientation);
}

std::unique_ptr<XpPixmapBase> XpImageIoGIF::ReadFittedPixmap(XpAbstractFile& stream, int64_t offset,
                                                             int32_t maxWidth, int32_t maxHeight,
                                                             XpImageIoProgressCallback*, bool,
                                                             bool) {
    XpFileType type = kXpFileTypeUnknown;
    std::unique_ptr<XpPixmapBase> pixmap = Decode(stream, offset, false, &type, 0);
    if (pixmap == nullptr || maxWidth <= 0 || maxHeight <= 0) {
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
    if (size != nullptr) {
        *size = XpPointTemplate<int32_t>(gif->SWidth, gif->SHeight);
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
