#include "imaging/XpImageIoJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// clang-format off
#include <jpeglib.h>
// clang-format on

namespace {

constexpr size_t kSourceBufferSize = 65536;

// Reads exactly `count` bytes; a short read is the end of the stream.
XpResult ReadExact(XpAbstractFile& stream, uint8_t* buffer, int64_t count) {
    int64_t got = 0;
    const XpResult result = stream.Read(buffer, count, &got);
    if (result != kXpOk) {
        return result;
    }
    return got == count ? kXpOk : kXpErrFileEof;
}

// The library's error exit jumps back to the operation that set up the decompressor; only the
// library's own frames lie between the two.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void XpJpegErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

struct SourceManager {
    jpeg_source_mgr pub;
    XpAbstractFile* stream;
    JOCTET* buffer;
    bool startOfFile;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void PutEndOfImage(SourceManager* src) {
    src->buffer[0] = kEndOfImage[0];
    src->buffer[1] = kEndOfImage[1];
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = 2;
}

// Refills the whole buffer; at the end of the stream (or a failed read) the buffer holds an
// end-of-image marker, so that a truncated picture decodes as far as its data goes.
void PlainRefill(SourceManager* src) {
    int64_t got = 0;
    (void)src->stream->Read(src->buffer, kSourceBufferSize, &got);
    src->startOfFile = false;
    if (got <= 0) {
        PutEndOfImage(src);
        return;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(got);
}

void XpJpegSourceInit(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kSourceBufferSize));
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = 0;
    src->startOfFile = true;
}

boolean XpJpegSourceFillBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    if (src->startOfFile || cinfo->progressive_mode) {
        PlainRefill(src);
        return TRUE;
    }
    // Keep what is not consumed yet and read behind it.
    const size_t left = src->pub.bytes_in_buffer;
    if (left > 0 && src->pub.next_input_byte != src->buffer) {
        std::memmove(src->buffer, src->pub.next_input_byte, left);
    }
    int64_t got = 0;
    if (left < kSourceBufferSize) {
        (void)src->stream->Read(src->buffer + left, static_cast<int64_t>(kSourceBufferSize - left),
                                &got);
    }
    if (got <= 0 && left == 0) {
        PutEndOfImage(src);
        return TRUE;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = left + static_cast<size_t>(got > 0 ? got : 0);
    return TRUE;
}

void XpJpegSourceSkipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    if (count <= 0) {
        return;
    }
    auto n = static_cast<size_t>(count);
    while (n > src->pub.bytes_in_buffer) {
        n -= src->pub.bytes_in_buffer;
        PlainRefill(src);
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}

void XpJpegSourceTerm(j_decompress_ptr) {}

// One decompressor for the length of one operation. Operations keep it on the heap so that its
// state is well defined after the error exit's jump.
struct Decompressor {
    jpeg_decompress_struct cinfo;
    ErrorManager error;
    std::unique_ptr<XpPixmapBase> pixmap;

    Decompressor() {
        std::memset(&cinfo, 0, sizeof(cinfo));
        std::memset(&error, 0, sizeof(error));
    }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Checks the leading segments (the stream goes back to where it stood), then starts the
    // library on the stream. Must run after the operation's setjmp on error.jump.
    XpResult Create(XpAbstractFile& stream) {
        const int64_t position = stream.Tell();
        const XpResult checked = XpJpegValidateHeader(stream);
        const XpResult back = stream.Seek(position, kXpSeekBegin);
        if (checked != kXpOk) {
            return checked;
        }
        if (back != kXpOk) {
            return back;
        }
        cinfo.err = jpeg_std_error(&error.pub);
        error.pub.error_exit = XpJpegErrorExit;
        jpeg_create_decompress(&cinfo);
        auto* src = static_cast<SourceManager*>((*cinfo.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(SourceManager)));
        src->pub.init_source = XpJpegSourceInit;
        src->pub.fill_input_buffer = XpJpegSourceFillBuffer;
        src->pub.skip_input_data = XpJpegSourceSkipInput;
        src->pub.resync_to_restart = jpeg_resync_to_restart;
        src->pub.term_source = XpJpegSourceTerm;
        src->pub.next_input_byte = nullptr;
        src->pub.bytes_in_buffer = 0;
        src->stream = &stream;
        src->buffer = nullptr;
        src->startOfFile = true;
        cinfo.src = &src->pub;
        return kXpOk;
    }
};

}  // namespace

XpResult XpIsJpegStream(XpAbstractFile& stream) {
    uint8_t start[2];
    const XpResult read = ReadExact(stream, start, 2);
    if (read != kXpOk) {
        return read;
    }
    return start[0] == 0xFF && start[1] == 0xD8 ? kXpOk : kXpErrImageDecode;
}

XpResult XpJpegValidateHeader(XpAbstractFile& stream) {
    const int64_t position = stream.Tell();
    XpResult result = XpIsJpegStream(stream);
    if (result != kXpOk) {
        return result;
    }
    result = stream.Seek(position + 2, kXpSeekBegin);
    while (result == kXpOk) {
        uint8_t marker[2];
        result = ReadExact(stream, marker, 2);
        if (result != kXpOk) {
            return result;
        }
        if (marker[0] != 0xFF) {
            return kXpErrImageDecode;
        }
        if (marker[1] < JPEG_APP0 || marker[1] > JPEG_APP0 + 15) {
            return kXpOk;
        }
        uint8_t length[2];
        result = ReadExact(stream, length, 2);
        if (result != kXpOk) {
            return result;
        }
        // The length counts its own two bytes; a smaller one would walk in place for ever.
        const int32_t segment = (length[0] << 8) | length[1];
        if (segment < 2) {
            return kXpErrImageDecode;
        }
        result = stream.Seek(segment - 2, kXpSeekCurrent);
    }
    return result;
}

XpImageIoJpeg::~XpImageIoJpeg() = default;

std::unique_ptr<XpPixmapBase> XpImageIoJpeg::ReadReducedPixmap(XpAbstractFile& stream,
                                                               int64_t offset, int scale,
                                                               XpImageIoProgressCallback* progress,
                                                               bool /*convertToSrgb*/,
                                                               bool /*applyOrientation*/) {
    const XpResult seek = stream.Seek(offset, kXpSeekBegin);
    if (seek != kXpOk) {
        result_ = seek;
        return nullptr;
    }
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) {
        result_ = kXpErrRequestNotMet;
        return nullptr;
    }
    return DecodeCore(stream, scale, progress);
}

std::unique_ptr<XpPixmapBase> XpImageIoJpeg::DecodeCore(XpAbstractFile& stream, int scale,
                                                        XpImageIoProgressCallback* progress) {
    auto d = std::make_unique<Decompressor>();
    if (setjmp(d->error.jump) != 0) {
        result_ = kXpErrImageDecode;
        return nullptr;
    }
    result_ = d->Create(stream);
    if (result_ != kXpOk) {
        return nullptr;
    }
    jpeg_decompress_struct& cinfo = d->cinfo;
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        result_ = kXpErrImageDecode;
        return nullptr;
    }
    cinfo.out_color_space = JCS_EXT_BGR;
    cinfo.dct_method = JDCT_ISLOW;
    if (scale >= 2) {
        cinfo.scale_num = 1;
        cinfo.scale_denom = static_cast<unsigned int>(scale);
        cinfo.do_fancy_upsampling = FALSE;
        cinfo.do_block_smoothing = FALSE;
        cinfo.quantize_colors = FALSE;
        cinfo.dither_mode = JDITHER_NONE;
        cinfo.two_pass_quantize = FALSE;
    }
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_components != 3) {
        result_ = kXpErrUnsupportedLayout;
        return nullptr;
    }
    d->pixmap = std::make_unique<XpPixmapBgr24NoHandle>();
    result_ = d->pixmap->Create(static_cast<int>(cinfo.output_width),
                                static_cast<int>(cinfo.output_height));
    if (result_ != kXpOk) {
        return nullptr;
    }
    jpeg_start_decompress(&cinfo);
    XpPlaneBase* plane = d->pixmap->GetPlane(0);
    for (JDIMENSION row = 0; cinfo.output_scanline < cinfo.output_height; ++row) {
        JSAMPROW target = plane->Row(static_cast<int>(row));
        if (jpeg_read_scanlines(&cinfo, &target, 1) == 0) {
            break;
        }
        if (progress != nullptr && row % 256 == 0 &&
            progress->OnProgress(static_cast<int>(row * 100u / cinfo.output_height)) != 0) {
            result_ = kXpErrImageCancelled;
            return nullptr;
        }
    }
    if (progress != nullptr && progress->OnProgress(100) != 0) {
        result_ = kXpErrImageCancelled;
        return nullptr;
    }
    jpeg_finish_decompress(&cinfo);
    return std::move(d->pixmap);
}

XpResult XpImageIoJpeg::GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                         XpPointTemplate<int32_t>* size, bool asStored) {
    if (!asStored) {
        return kXpErrNotPossible;
    }
    const XpResult seek = stream.Seek(offset, kXpSeekBegin);
    if (seek != kXpOk) {
        return seek;
    }
    auto d = std::make_unique<Decompressor>();
    if (setjmp(d->error.jump) != 0) {
        return kXpErrImageDecode;
    }
    const XpResult created = d->Create(stream);
    if (created != kXpOk) {
        return created;
    }
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) {
        return kXpErrImageDecode;
    }
    if (size != nullptr) {
        *size = XpPointTemplate<int32_t>(static_cast<int32_t>(d->cinfo.image_width),
                                         static_cast<int32_t>(d->cinfo.image_height));
    }
    return kXpOk;
}

XpResult XpImageIoJpeg::LocateExif(XpAbstractFile& stream, int64_t offset) {
    XpResult result = stream.Seek(offset, kXpSeekBegin);
    if (result != kXpOk) {
        return result;
    }
    result = XpJpegValidateHeader(stream);
    if (result != kXpOk) {
        return result;
    }
    result = stream.Seek(offset + 2, kXpSeekBegin);
    while (result == kXpOk) {
        uint8_t marker[4];
        result = ReadExact(stream, marker, 2);
        if (result != kXpOk) {
            return result;
        }
        if (marker[0] != 0xFF || marker[1] < JPEG_APP0 || marker[1] > JPEG_APP0 + 15) {
            return kXpErrMarkerNotFound;
        }
        result = ReadExact(stream, marker + 2, 2);
        if (result != kXpOk) {
            return result;
        }
        // The header check has made sure that every leading length is at least 2.
        const int32_t segment = (marker[2] << 8) | marker[3];
        if (marker[1] == JPEG_APP0 + 1) {
            uint8_t identifier[6];
            result = ReadExact(stream, identifier, 6);
            if (result != kXpOk) {
                return result;
            }
            if (std::memcmp(identifier, "Exif", 4) == 0) {
                return kXpOk;
            }
            result = stream.Seek(segment - 8, kXpSeekCurrent);
        } else {
            result = stream.Seek(segment - 2, kXpSeekCurrent);
        }
    }
    return result;
}
