#include "imaging/XpImageIoJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/XpGammaTables.h"
#include "imaging/XpIccProfile.h"
#include "imaging/XpJpegLosslessTransform.h"
#include "imaging/XpPixmapResample.h"
#include "imaging/XpPixmapTransform.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagText.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpMemoryFile.h"
#include "platform/XpPath.h"

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

constexpr size_t kSourceBufferSize = 65536;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagInterColorProfile = 34675;
constexpr uint16_t kTagJpegInterchangeFormat = 513;
constexpr int kPhotoshopHeaderSize = 14;
constexpr int kIccHeaderSize = 14;
constexpr int kExifHeaderSize = 6;

// A multi-scan (progressive) picture keeps every coefficient of the whole picture, two bytes
// each, whatever the output scale: 6 bytes a pixel without colour subsampling, 3 with the usual
// halving both ways. This is what a 48-megapixel picture without subsampling needs, with room;
// a frame header claiming more over a few bytes of scans would cost as much for every
// thumbnail, so such a picture is a decode failure before the library allocates anything.
constexpr int64_t kMaxCoefficientBytes = 320LL * 1024 * 1024;
// What the library may hold in all: the coefficients and its own buffers of a few rows.
constexpr long kMaxDecoderMemory = kMaxCoefficientBytes + 64L * 1024 * 1024;
// Real progressive pictures have about ten scans; a file of thousands of tiny scans would
// make the library pass over the whole coefficient buffer for each.
constexpr int kMaxScans = 500;

bool IsExifSegment(const jpeg_saved_marker_ptr m) {
    return m->marker == JPEG_APP0 + 1 && m->data_length >= kExifHeaderSize &&
           std::memcmp(m->data, "Exif\0", 5) == 0;
}

bool IsIccSegment(const jpeg_saved_marker_ptr m) {
    return m->marker == JPEG_APP0 + 2 && m->data_length >= kIccHeaderSize &&
           std::memcmp(m->data, "ICC_PROFILE\0", 12) == 0;
}

bool IsPhotoshopSegment(const jpeg_saved_marker_ptr m) {
    return m->marker == JPEG_APP0 + 13 && m->data_length >= kPhotoshopHeaderSize &&
           std::memcmp(m->data, "Photoshop 3.0\0", 14) == 0;
}

uint32_t BigEndian(const JOCTET* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | p[i];
    }
    return value;
}

// The JPEG thumbnail among the image resources of a Photoshop segment (resource 0x040C in the
// JPEG format); every step is bounded by the segment. Empty when there is none.
std::vector<uint8_t> FindPhotoshopThumbnail(const jpeg_saved_marker_ptr m) {
    const JOCTET* p = m->data + kPhotoshopHeaderSize;
    const JOCTET* e = m->data + m->data_length;
    while (e - p >= 4 && std::memcmp(p, "8BIM", 4) == 0) {
        p += 4;
        if (e - p < 2) {
            break;
        }
        const uint32_t id = BigEndian(p, 2);
        p += 2;
        if (e - p < 1) {
            break;
        }
        const int nameBytes = (p[0] + 2) & ~1;
        if (e - p < nameBytes) {
            break;
        }
        p += nameBytes;
        if (e - p < 4) {
            break;
        }
        const uint32_t size = BigEndian(p, 4);
        p += 4;
        if (size > static_cast<uint32_t>(e - p)) {
            break;
        }
        if (id == 0x040C && size > 29 && BigEndian(p + 2, 2) == 1 && p[28] == 0xFF &&
            p[29] == 0xD8) {
            return std::vector<uint8_t>(p + 28, p + size);
        }
        const uint32_t step = (size + 1) & ~1u;
        if (step > static_cast<uint32_t>(e - p)) {
            break;
        }
        p += step;
    }
    return {};
}

// The library's error exit jumps back to the operation that set up the decompressor; only the
// library's own frames lie between the two, and the operation keeps every object with a
// destructor outside the jump's reach (before the setjmp or on the heap).
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// The code of the library error that ended an operation: its refusal to take more memory than
// allowed is a picture too large for this reader, everything else a broken file.
XpResult LibraryErrorResult(const ErrorManager& error) {
    return error.pub.msg_code == JERR_NO_BACKING_STORE || error.pub.msg_code == JERR_OUT_OF_MEMORY
               ? kXpErrNotPossible
               : kXpErrImageDecode;
}

// The bytes of the coefficient buffer the library would keep for a multi-scan picture: each
// component's blocks, rounded up to whole MCUs as the library allocates them.
int64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    int64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const int64_t h = std::max(comp.h_samp_factor, 1);
        const int64_t v = std::max(comp.v_samp_factor, 1);
        const int64_t across = (int64_t{comp.width_in_blocks} + h - 1) / h * h;
        const int64_t down = (int64_t{comp.height_in_blocks} + v - 1) / v * v;
        bytes += across * down * DCTSIZE2 * static_cast<int64_t>(sizeof(JCOEF));
    }
    return bytes;
}

// Called by the library after each row and while it gathers the scans of a multi-scan
// picture; ends the decode once the file has more scans than any real picture.
void XpJpegLimitScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        cinfo->err->msg_code = JERR_BAD_PROGRESSION;
        (*cinfo->err->error_exit)(cinfo);
    }
}

void XpJpegErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (a truncated or damaged scan) are not shown.
void XpJpegOutputMessage(j_common_ptr) {}

struct SourceManager {
    jpeg_source_mgr pub;
    XpAbstractFile* stream;
    JOCTET* buffer;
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
}

// The library asks for more input only once it has used every byte it was given. Its own
// decoders keep the read position in local copies and do not write it back before they ask, so
// the counters seen here may still show unread bytes: keeping them would feed used data twice.
boolean XpJpegSourceFillBuffer(j_decompress_ptr cinfo) {
    PlainRefill(reinterpret_cast<SourceManager*>(cinfo->src));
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

// The library's record of one operation with its error manager, kept on the heap so that its
// state is well defined after the error exit's jump; destroyed once the library was started.
template <typename Record>
struct LibraryCall {
    Record cinfo;
    ErrorManager error;
    bool created = false;

    LibraryCall() {
        std::memset(&cinfo, 0, sizeof(cinfo));
        std::memset(&error, 0, sizeof(error));
    }
    ~LibraryCall() {
        if (created) {
            jpeg_destroy(reinterpret_cast<j_common_ptr>(&cinfo));
        }
    }
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;

    // The error manager whose exit jumps back to the operation.
    void InstallErrorManager() {
        cinfo.err = jpeg_std_error(&error.pub);
        error.pub.error_exit = XpJpegErrorExit;
        error.pub.output_message = XpJpegOutputMessage;
    }
};

// One decompressor for the length of one operation.
struct Decompressor : LibraryCall<jpeg_decompress_struct> {
    std::unique_ptr<XpPixmapBase> pixmap;
    std::vector<uint8_t> thumbnail;
    XpSharedPtr<XpTiffTagManager> tags;
    jpeg_progress_mgr limits{};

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
        InstallErrorManager();
        jpeg_create_decompress(&cinfo);
        created = true;
        cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
        limits.progress_monitor = XpJpegLimitScans;
        cinfo.progress = &limits;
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
        cinfo.src = &src->pub;
        return kXpOk;
    }
};

// A memory stream over a copy of the bytes.
struct OwnedMemoryStream {
    explicit OwnedMemoryStream(std::vector<uint8_t> data)
        : bytes(std::move(data)),
          stream(bytes.data(), static_cast<int64_t>(bytes.size()), XpBufferOwnership::kBorrowed) {}
    std::vector<uint8_t> bytes;
    XpMemoryFile stream;
};

// Appends the profile bytes of every ICC chunk among the saved segments to `joined`, in file
// order; kXpErrMarkerNotFound without any.
XpResult JoinIccChunks(jpeg_saved_marker_ptr list, XpMemoryFile& joined) {
    XpResult result = kXpErrMarkerNotFound;
    for (jpeg_saved_marker_ptr m = list; m != nullptr; m = m->next) {
        if (!IsIccSegment(m)) {
            continue;
        }
        int64_t written = 0;
        const XpResult appended =
            joined.Write(m->data + kIccHeaderSize, m->data_length - kIccHeaderSize, &written);
        if (appended != kXpOk) {
            return appended;
        }
        result = kXpOk;
    }
    return result;
}

// The tags of the EXIF segment, with the joined ICC chunks in IFD0 as InterColorProfile;
// empty without a segment or when its block cannot be read.
XpSharedPtr<XpTiffTagManager> TagsOfSegments(jpeg_saved_marker_ptr exif, jpeg_saved_marker_ptr list,
                                             int makerNoteMode) {
    if (exif == nullptr) {
        return XpSharedPtr<XpTiffTagManager>();
    }
    XpSharedPtr<XpTiffTagManager> tags(new (std::nothrow) XpTiffTagManager());
    if (!tags || !tags->ReadMemory(exif->data + kExifHeaderSize,
                                   exif->data_length - kExifHeaderSize, makerNoteMode)) {
        return XpSharedPtr<XpTiffTagManager>();
    }
    XpTiffTagIFD* ifd0 = tags->GetIfd(0);
    XpMemoryFile icc;
    if (ifd0 != nullptr && JoinIccChunks(list, icc) == kXpOk) {
        (void)ifd0->SetUndefined(kTagInterColorProfile, icc.GetBuffer(),
                                 static_cast<uint32_t>(icc.GetSize()));
    }
    return tags;
}

}  // namespace

XpResult XpIsJpegStream(XpAbstractFile& stream) {
    uint8_t start[2];
    const XpResult read = stream.ReadExact(start, 2);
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
        result = stream.ReadExact(marker, 2);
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
        result = stream.ReadExact(length, 2);
        if (result != kXpOk) {
            return result;
        }
        // The length counts its own two bytes (an EXIF APP1 also its 6-byte header); a smaller
        // one would walk backwards or in place for ever.
        const int32_t segment = (length[0] << 8) | length[1];
        if (segment < 2 || (marker[1] == JPEG_APP0 + 1 && segment < 8)) {
            return kXpErrImageDecode;
        }
        result = stream.Seek(segment - 2, kXpSeekCurrent);
    }
    return result;
}

XpImageIoJpeg::XpImageIoJpeg(int quality, const XpStringA& software)
    : quality_(quality), software_(software) {}

XpImageIoJpeg::~XpImageIoJpeg() = default;

std::unique_ptr<XpPixmapBase> XpImageIoJpeg::ReadReducedPixmap(XpAbstractFile& stream,
                                                               int64_t offset, int scale,
                                                               XpImageIoProgressCallback* progress,
                                                               bool convertToSrgb,
                                                               bool applyOrientation) {
    orientation_ = 0;
    adobeRgb_ = false;
    const XpResult seek = stream.Seek(offset, kXpSeekBegin);
    if (seek != kXpOk) {
        result_ = seek;
        return nullptr;
    }
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) {
        result_ = kXpErrRequestNotMet;
        return nullptr;
    }
    auto pixmap = DecodeCore(false, stream, scale, progress);
    if (pixmap == nullptr) {
        return nullptr;
    }
    if (convertToSrgb && adobeRgb_) {
        XpConvertBgrAdobeToSrgb(*pixmap);
    }
    if (applyOrientation) {
        pixmap = ApplyOrientation(std::move(pixmap), orientation_);
    }
    return pixmap;
}

std::unique_ptr<XpPixmapBase> XpImageIoJpeg::DecodeCore(bool wantThumbnail, XpAbstractFile& stream,
                                                        int scale,
                                                        XpImageIoProgressCallback* progress) {
    auto d = std::make_unique<Decompressor>();
    if (setjmp(d->error.jump) != 0) {
        result_ = LibraryErrorResult(d->error);
        return nullptr;
    }
    result_ = d->Create(stream);
    if (result_ != kXpOk) {
        return nullptr;
    }
    jpeg_decompress_struct& cinfo = d->cinfo;
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    if (wantThumbnail) {
        jpeg_save_markers(&cinfo, JPEG_APP0 + 13, 0xFFFF);
    }
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        result_ = kXpErrImageDecode;
        return nullptr;
    }
    // The library delivers blue, green, red in that order.
    cinfo.out_color_space = JCS_EXT_BGR;
    cinfo.dct_method = JDCT_ISLOW;

    jpeg_saved_marker_ptr exif = nullptr;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (IsExifSegment(m)) {
            exif = m;
            break;
        }
    }
    // The tags come from the same EXIF segment that the size query reads, so that both see
    // the same orientation; the colour profile's chunks join them as InterColorProfile.
    d->tags = TagsOfSegments(exif, cinfo.marker_list, GetRawKind());
    if (wantThumbnail) {
        for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr && d->thumbnail.empty();
             m = m->next) {
            if (IsPhotoshopSegment(m)) {
                d->thumbnail = FindPhotoshopThumbnail(m);
            }
        }
    }
    const XpSharedPtr<XpTiffTagManager>& tags = d->tags;
    XpTiffTagIFD* ifd0 = tags ? tags->GetIfd(0) : nullptr;
    if (ifd0 != nullptr) {
        frameWidth_ = cinfo.image_width;
        frameHeight_ = cinfo.image_height;
        const uint16_t orientation = ifd0->FindShort(kTagOrientation, false, 0);
        orientation_ = orientation == 0 ? 1 : orientation;
        adobeRgb_ = tags->GetIccDescription();
    }

    if (wantThumbnail) {
        XpTiffTagIFD* ifd1 = tags ? tags->GetIfd(1) : nullptr;
        if (d->thumbnail.empty() && ifd1 != nullptr) {
            int32_t o = 0;
            result_ = XpTiffFindLongTag(*ifd1, kTagJpegInterchangeFormat, &o, 0);
            if (result_ != kXpOk) {
                return nullptr;
            }
            // The thumbnail runs from its offset to the end of the segment; the decoder stops
            // at its end-of-image marker.
            const auto start = static_cast<int64_t>(static_cast<uint32_t>(o)) + kExifHeaderSize;
            if (exif == nullptr || start >= static_cast<int64_t>(exif->data_length)) {
                result_ = kXpErrMarkerNotFound;
                return nullptr;
            }
            d->thumbnail.assign(exif->data + start, exif->data + exif->data_length);
        }
        if (d->thumbnail.empty()) {
            result_ = kXpOk;
            return nullptr;
        }
        OwnedMemoryStream thumbnail(std::move(d->thumbnail));
        d.reset();
        // What the picture's own tags said stays, whatever the thumbnail carries.
        const uint16_t orientation = orientation_;
        const uint32_t frameWidth = frameWidth_;
        const uint32_t frameHeight = frameHeight_;
        const bool adobeRgb = adobeRgb_;
        auto pixmap = DecodeCore(false, thumbnail.stream, 1, nullptr);
        orientation_ = orientation;
        frameWidth_ = frameWidth;
        frameHeight_ = frameHeight;
        adobeRgb_ = adobeRgb;
        return pixmap;
    }

    // Every pixel of the picture passes through the decoder, whatever the scale.
    if (!XpImageIoWithinPixelBudget(cinfo.image_width, cinfo.image_height)) {
        result_ = kXpErrNotPossible;
        return nullptr;
    }
    if (jpeg_has_multiple_scans(&cinfo) && CoefficientBytes(cinfo) > kMaxCoefficientBytes) {
        result_ = kXpErrImageDecode;
        return nullptr;
    }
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
    // The library sets up its own buffers first, so that a picture it refuses for their size
    // never costs its pixmap.
    jpeg_start_decompress(&cinfo);
    d->pixmap = std::make_unique<XpPixmapBgr24NoHandle>();
    result_ = d->pixmap->Create(static_cast<int>(cinfo.output_width),
                                static_cast<int>(cinfo.output_height));
    if (result_ != kXpOk) {
        return nullptr;
    }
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

std::unique_ptr<XpPixmapBase> XpImageIoJpeg::ReadThumbnail(XpAbstractFile& stream, int64_t offset) {
    adobeRgb_ = false;
    orientation_ = 0;
    frameWidth_ = 0;
    frameHeight_ = 0;
    result_ = stream.Seek(offset, kXpSeekBegin);
    if (result_ != kXpOk) {
        return nullptr;
    }
    auto thumb = DecodeCore(true, stream, 1, nullptr);
    if (thumb == nullptr) {
        return nullptr;
    }
    if (frameWidth_ != 0 && frameHeight_ != 0 && thumb->GetWidth() == 160 &&
        thumb->GetHeight() == 120) {
        int32_t width = 0;
        int32_t height = 0;
        XpFitSizeInside(static_cast<int32_t>(frameWidth_), static_cast<int32_t>(frameHeight_), 160,
                        120, width, height);
        if ((width < 160 || height < 120) && width > 0 && height > 0) {
            const int left = (160 - width) / 2;
            const int top = (120 - height) / 2;
            const XpResult cropped = XpPixmapCrop(*thumb, left, top, left + width, top + height);
            if (cropped != kXpOk) {
                result_ = cropped;
                return nullptr;
            }
        }
    }
    thumb = ApplyOrientation(std::move(thumb), orientation_);
    if (adobeRgb_ && thumb != nullptr) {
        XpConvertBgrAdobeToSrgb(*thumb);
    }
    return thumb;
}

XpResult XpImageIoJpeg::GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                         XpPointTemplate<int32_t>* size, bool asStored) {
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
    auto width = static_cast<int32_t>(d->cinfo.image_width);
    auto height = static_cast<int32_t>(d->cinfo.image_height);
    if (!asStored) {
        for (jpeg_saved_marker_ptr m = d->cinfo.marker_list; m != nullptr; m = m->next) {
            if (!IsExifSegment(m)) {
                continue;
            }
            // Only the first EXIF segment counts.
            XpTiffTagManager tags;
            if (tags.ReadMemory(m->data + kExifHeaderSize, m->data_length - kExifHeaderSize,
                                kXpMakerNoteIfdWithHeader) &&
                tags.GetIfd(0) != nullptr) {
                const uint16_t orientation = tags.GetIfd(0)->FindShort(kTagOrientation, false, 0);
                if (orientation >= 5 && orientation <= 8) {
                    std::swap(width, height);
                }
            }
            break;
        }
    }
    if (size != nullptr) {
        *size = XpPointTemplate<int32_t>(width, height);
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
        result = stream.ReadExact(marker, 2);
        if (result != kXpOk) {
            return result;
        }
        if (marker[0] != 0xFF || marker[1] < JPEG_APP0 || marker[1] > JPEG_APP0 + 15) {
            return kXpErrMarkerNotFound;
        }
        result = stream.ReadExact(marker + 2, 2);
        if (result != kXpOk) {
            return result;
        }
        // The header check has made sure that every leading length is at least 2 (8 for APP1).
        const int32_t segment = (marker[2] << 8) | marker[3];
        if (marker[1] == JPEG_APP0 + 1) {
            uint8_t identifier[6];
            result = stream.ReadExact(identifier, 6);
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

XpSharedPtr<XpTiffTagManager> XpImageIoJpeg::ReadExifTags(XpAbstractFile& stream, int64_t offset) {
    XpSharedPtr<XpTiffTagManager> tags = XpImageIo::ReadExifTags(stream, offset);
    if (!tags) {
        return tags;
    }
    XpTiffTagIFD* ifd0 = tags->GetIfd(0);
    std::unique_ptr<XpMemoryFile> icc = CollectIccChunks(stream, offset);
    if (icc != nullptr && ifd0 != nullptr) {
        const XpResult set = ifd0->SetUndefined(kTagInterColorProfile, icc->GetBuffer(),
                                                static_cast<uint32_t>(icc->GetSize()));
        if (set != kXpOk) {
            result_ = set;
            return XpSharedPtr<XpTiffTagManager>();
        }
    }
    result_ = kXpOk;
    return tags;
}

std::unique_ptr<XpMemoryFile> XpImageIoJpeg::CollectIccChunks(XpAbstractFile& stream,
                                                              int64_t offset) {
    result_ = stream.Seek(offset, kXpSeekBegin);
    if (result_ != kXpOk) {
        return nullptr;
    }
    auto joined = std::make_unique<XpMemoryFile>();
    auto d = std::make_unique<Decompressor>();
    if (setjmp(d->error.jump) != 0) {
        result_ = LibraryErrorResult(d->error);
        return nullptr;
    }
    result_ = d->Create(stream);
    if (result_ != kXpOk) {
        return nullptr;
    }
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) {
        result_ = kXpErrImageDecode;
        return nullptr;
    }
    result_ = JoinIccChunks(d->cinfo.marker_list, *joined);
    if (result_ != kXpOk) {
        return nullptr;
    }
    return joined;
}

std::unique_ptr<icc_profile> XpImageIoJpeg::ReadIccProfile(XpAbstractFile& stream, int64_t offset) {
    std::unique_ptr<XpMemoryFile> joined = CollectIccChunks(stream, offset);
    if (joined == nullptr) {
        return nullptr;
    }
    std::unique_ptr<icc_profile> profile(new (std::nothrow) icc_profile());
    if (profile == nullptr) {
        result_ = kXpErrOutOfMemory;
        return nullptr;
    }
    result_ = joined->Seek(0, kXpSeekBegin);
    if (result_ == kXpOk) {
        result_ = profile->Read(*joined);
    }
    if (result_ != kXpOk) {
        return nullptr;
    }
    return profile;
}

// ---- Writing ----

namespace {

constexpr size_t kDestinationBufferSize = 65536;
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;
constexpr uint32_t kIccChunkData = 65519;

struct DestinationManager {
    jpeg_destination_mgr pub;
    XpAbstractFile* stream;
    JOCTET* buffer;
    XpResult* result;
};

// A failed write is kept in the operation's result; the library goes on to its end.
void WritePending(DestinationManager* dest, size_t count) {
    if (count == 0) {
        return;
    }
    int64_t written = 0;
    const XpResult wrote = dest->stream->Write(dest->buffer, static_cast<int64_t>(count), &written);
    if (wrote != kXpOk && *dest->result == kXpOk) {
        *dest->result = wrote;
    }
}

void XpJpegDestInit(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kDestinationBufferSize));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kDestinationBufferSize;
}

boolean XpJpegDestEmpty(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    WritePending(dest, kDestinationBufferSize);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kDestinationBufferSize;
    return TRUE;
}

void XpJpegDestTerm(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
    WritePending(dest, kDestinationBufferSize - dest->pub.free_in_buffer);
}

// Which sampling an encoder uses.
enum class Sampling { kLibraryDefault, kH2V1 };

// One compressor for the length of one encode; write failures land in `result`.
struct Compressor : LibraryCall<jpeg_compress_struct> {
    XpResult result = kXpOk;

    // Starts the library on the stream with the settings every encoder shares: BGR rows, the
    // accurate DCT, no JFIF or Adobe marker, baseline tables. Must run after the setjmp.
    void Create(XpAbstractFile& stream, int width, int height, int quality, Sampling sampling) {
        InstallErrorManager();
        jpeg_create_compress(&cinfo);
        created = true;
        auto* dest = static_cast<DestinationManager*>((*cinfo.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(DestinationManager)));
        dest->pub.init_destination = XpJpegDestInit;
        dest->pub.empty_output_buffer = XpJpegDestEmpty;
        dest->pub.term_destination = XpJpegDestTerm;
        dest->stream = &stream;
        dest->buffer = nullptr;
        dest->result = &result;
        cinfo.dest = &dest->pub;
        cinfo.image_width = static_cast<JDIMENSION>(width);
        cinfo.image_height = static_cast<JDIMENSION>(height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&cinfo);
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.write_JFIF_header = FALSE;
        cinfo.write_Adobe_marker = FALSE;
        jpeg_set_quality(&cinfo, quality, TRUE);
        if (sampling == Sampling::kH2V1) {
            cinfo.comp_info[0].h_samp_factor = 2;
            cinfo.comp_info[0].v_samp_factor = 1;
            for (int c = 1; c < 3; ++c) {
                cinfo.comp_info[c].h_samp_factor = 1;
                cinfo.comp_info[c].v_samp_factor = 1;
            }
        }
    }
};

bool IsBgr24(const XpPixmapBase& pixmap) {
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    return plane != nullptr && plane->data != nullptr && plane->GetBitsPerPixel() == 24 &&
           pixmap.GetWidth() > 0 && pixmap.GetHeight() > 0;
}

XpResult WriteAll(XpAbstractFile& stream, const void* data, int64_t count) {
    int64_t written = 0;
    return stream.Write(data, count, &written);
}

void RemoveTag(XpTiffTagIFD* ifd, uint16_t tag) {
    if (ifd == nullptr) {
        return;
    }
    for (int i = ifd->GetEntryCount() - 1; i >= 0; --i) {
        if (ifd->GetEntry(i)->GetTag() == tag) {
            ifd->RemoveEntry(i);
        }
    }
}

XpResult SetRationals(XpTiffTagIFD& ifd, uint16_t tag,
                      std::initializer_list<std::pair<uint32_t, uint32_t>> values) {
    auto entry =
        XpTiffTagData<XpTiffTagTypeRational>::Create(tag, static_cast<uint32_t>(values.size()));
    if (entry == nullptr) {
        return kXpErrOutOfMemory;
    }
    XpTiffRational* out = entry->GetValues();
    for (const auto& [numerator, denominator] : values) {
        *out++ = XpTiffRational{numerator, denominator};
    }
    ifd.SetTag(std::move(entry));
    return kXpOk;
}

XpResult SetAscii(XpTiffTagIFD& ifd, uint16_t tag, const XpStringA& text) {
    return ifd.SetAscii(tag, text.GetCStr(), -1);
}

// Orientation 1 (only when asked), 72 dots per inch.
XpResult SetResolutionGroup(XpTiffTagIFD& ifd, bool resetOrientation) {
    XpResult r = kXpOk;
    if (resetOrientation) {
        r = ifd.SetShort(kTagOrientation, 1);
    }
    if (r == kXpOk)
        r = ifd.SetRational(282, 72, 1);
    if (r == kXpOk)
        r = ifd.SetRational(283, 72, 1);
    if (r == kXpOk)
        r = ifd.SetShort(296, 2);
    return r;
}

// Removes what must not travel from a source picture into a saved one: its layout and strip
// tags, its profile (embedded separately), the chromaticities unless the save is Adobe RGB, the
// source's file and scene kind, the thumbnail's maker and date, maker-note entries that
// describe the source file, and every IFD after IFD1.
void StripTagsForSave(XpTiffTagManager& tags, bool toAdobeRgb) {
    if (XpTiffTagIFD* ifd0 = tags.GetIfd(0)) {
        for (uint16_t tag :
             {254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 284, 330, 513, 514, 34675, 50740}) {
            RemoveTag(ifd0, tag);
        }
        if (!toAdobeRgb) {
            for (uint16_t tag : {318, 319, 529}) {
                RemoveTag(ifd0, tag);
            }
        }
    }
    XpTiffTagIFD* exif = tags.GetExifIfd();
    RemoveTag(exif, 41728);
    RemoveTag(exif, 41729);
    if (XpTiffTagIFD* ifd1 = tags.GetIfd(1)) {
        for (uint16_t tag : {254, 271, 272, 306}) {
            RemoveTag(ifd1, tag);
        }
    }
    if (XpTiffTagIFD* makerNote = tags.GetMakerNoteIfd()) {
        for (uint16_t tag : {2, 128, 136, 137, 8193, 45096}) {
            RemoveTag(makerNote, tag);
        }
    }
    if (XpTiffTagDataIFD* root = tags.GetRoot()) {
        while (root->GetIfdCount() > 2) {
            root->RemoveIfd(root->GetIfdCount() - 1);
        }
    }
}

// sRGB to Adobe RGB in place.
void ConvertBgrSrgbToAdobe(XpPixmapBase& pixmap) {
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    const uint16_t* toLinear = XpGammaTable(kXpGammaSrgbToLinear);
    const uint16_t* toAdobe = XpGammaTable(kXpGammaLinearToAdobe);
    for (int y = 0; y < pixmap.GetHeight(); ++y) {
        uint8_t* p = plane->Row(y);
        for (int x = 0; x < pixmap.GetWidth(); ++x, p += 3) {
            const int32_t g = toLinear[p[1] * 257];
            const int32_t r = toLinear[p[2] * 257];
            const int32_t b = toLinear[p[0] * 257];
            p[2] = static_cast<uint8_t>(toAdobe[(732 * r + 292 * g) >> 10] >> 8);
            p[1] = static_cast<uint8_t>(toAdobe[g] >> 8);
            p[0] = static_cast<uint8_t>(toAdobe[(982 * b + 42 * g) >> 10] >> 8);
        }
    }
}

// The EXIF block, withThumbnail choosing whether IFD1 carries the 160 x 120 thumbnail; a
// thumbnail file's own block never does.
XpResult BuildExif(XpAbstractFile& output, const XpPixmapBase& pixmap, XpTiffTagManager& tags,
                   const XpStringA& software, bool adobeRgb, bool resetOrientation,
                   bool thumbnailFile, const XpDateTime* shot, bool withThumbnail) {
    if (software.IsEmpty()) {
        return kXpErrNoSoftwareName;
    }
    const XpStringA now = XpTiffFormatNow();
    const XpStringA shotText = thumbnailFile && shot != nullptr ? XpTiffFormatDateTime(*shot) : now;
    if (tags.GetRoot() == nullptr) {
        (void)tags.CreateEmpty();  // a failure leaves no root, reported below
    }
    XpTiffTagDataIFD* root = tags.GetRoot();
    if (root == nullptr) {
        return kXpErrOutOfMemory;
    }
    if (root->GetIfdCount() == 0) {
        root->AddIfd(std::make_unique<XpTiffTagIFD>());
    }
    XpTiffTagIFD& ifd0 = *root->GetIfd(0);
    XpResult r = kXpOk;
    if (!ifd0.HasTag(270, false))
        r = SetAscii(ifd0, 270, XpStringA("                               "));
    if (r == kXpOk && !ifd0.HasTag(271, false))
        r = SetAscii(ifd0, 271, XpStringA("KIVO"));
    if (r == kXpOk && !ifd0.HasTag(272, false))
        r = SetAscii(ifd0, 272, software);
    if (r == kXpOk)
        r = SetResolutionGroup(ifd0, resetOrientation);
    if (r == kXpOk)
        r = SetAscii(ifd0, 305, software);
    if (r == kXpOk)
        r = SetAscii(ifd0, 306, now);
    if (r == kXpOk && adobeRgb) {
        r = SetRationals(ifd0, 318, {{313, 1000}, {329, 1000}});
        if (r == kXpOk) {
            r = SetRationals(ifd0, 319,
                             {{64, 100}, {33, 100}, {21, 100}, {71, 100}, {15, 100}, {6, 100}});
        }
        if (r == kXpOk)
            r = SetRationals(ifd0, 529, {{299, 1000}, {587, 1000}, {114, 1000}});
    }
    if (r == kXpOk)
        r = ifd0.SetShort(531, 2);
    if (r != kXpOk) {
        return r;
    }

    XpTiffTagIFD& exif = *XpTiffEnsureSubIfd(ifd0, kXpTiffTagExifIfd);
    r = XpJpegSetMinimumExifVersion(exif);
    if (r == kXpOk && !exif.HasTag(36867, false))
        r = SetAscii(exif, 36867, shotText);
    if (r == kXpOk && !exif.HasTag(36868, false))
        r = SetAscii(exif, 36868, now);
    if (r == kXpOk)
        r = exif.SetUndefined(37121, "\x01\x02\x03\x00", 4);
    if (r == kXpOk)
        r = exif.SetUndefined(40960, "0100", 4);
    if (r == kXpOk)
        r = exif.SetShort(40961, adobeRgb ? 0xFFFF : 1);
    if (r == kXpOk)
        r = exif.SetLong(40962, static_cast<uint32_t>(pixmap.GetWidth()));
    if (r == kXpOk)
        r = exif.SetLong(40963, static_cast<uint32_t>(pixmap.GetHeight()));
    if (r == kXpOk && adobeRgb)
        r = exif.SetRational(42240, 22, 10);
    if (r != kXpOk) {
        return r;
    }

    XpTiffTagIFD& interop = *XpTiffEnsureSubIfd(exif, kXpTiffTagInteropIfd);
    r = SetAscii(interop, 1, XpStringA(thumbnailFile ? "THM" : adobeRgb ? "R03" : "R98"));
    if (r == kXpOk)
        r = interop.SetUndefined(2, "0100", 4);
    if (r != kXpOk) {
        return r;
    }

    XpMemoryFile thumbnail;
    if (!thumbnailFile && withThumbnail) {
        while (root->GetIfdCount() < 2) {
            root->AddIfd(std::make_unique<XpTiffTagIFD>());
        }
        XpTiffTagIFD& ifd1 = *root->GetIfd(1);
        r = ifd1.SetShort(259, 6);
        if (r == kXpOk)
            r = SetResolutionGroup(ifd1, resetOrientation);
        if (r == kXpOk) {
            r = XpJpegEncodeThumbnail(thumbnail, pixmap, true, false, software, nullptr, 80);
        }
        if (r == kXpOk)
            r = ifd1.SetLong(514, static_cast<uint32_t>(thumbnail.GetSize()));
        if (r == kXpOk)
            r = ifd1.SetLong(kTagJpegInterchangeFormat, 0);
        if (r == kXpOk) {
            // The thumbnail follows the TIFF structure, which ends after IFD1 and all it leads
            // to, or after a maker note that kept its place further on; the offset is written
            // in place, so it changes nothing of the layout.
            const int64_t start = tags.GetWrittenSize();
            r = start > 0 ? ifd1.SetLong(kTagJpegInterchangeFormat, static_cast<uint32_t>(start))
                          : kXpErrImageEncode;
        }
        if (r != kXpOk) {
            return r;
        }
    } else if (!thumbnailFile) {
        // No thumbnail: IFD1 would only describe one that is not there.
        while (root->GetIfdCount() > 1) {
            root->RemoveIfd(root->GetIfdCount() - 1);
        }
    }

    r = output.Open(kXpFileWrite);
    if (r != kXpOk) {
        return r;
    }
    r = WriteAll(output, "Exif\0\0", 6);
    if (r == kXpOk && tags.Write(output) == 0) {
        r = kXpErrImageEncode;
    }
    if (r == kXpOk && thumbnail.GetSize() > 0) {
        r = WriteAll(output, thumbnail.GetBuffer(), thumbnail.GetSize());
    }
    (void)output.Close();
    return r;
}

// Drops the maker note of the EXIF IFD.
void RemoveMakerNote(XpTiffTagManager& tags) {
    RemoveTag(tags.GetExifIfd(), kXpTiffTagMakerNote);
}

// The EXIF block that fits one APP1 segment: with the thumbnail when it fits, else without it;
// then, when a maker note that keeps its place makes it too large, without the maker note (a
// maker note moved elsewhere would read as garbage). kXpOk with an empty `block` when even that
// is too large: the picture goes without EXIF.
XpResult BuildFittingExif(XpMemoryFile& block, const XpPixmapBase& pixmap,
                          const XpTiffTagManager& tags, const XpStringA& software, bool adobeRgb,
                          bool resetOrientation) {
    for (const auto& [withThumbnail, withMakerNote] :
         {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
        std::unique_ptr<XpTiffTagManager> copy = tags.Clone();
        if (copy == nullptr) {
            return kXpErrOutOfMemory;
        }
        if (!withMakerNote) {
            RemoveMakerNote(*copy);
        }
        const XpResult r = BuildExif(block, pixmap, *copy, software, adobeRgb, resetOrientation,
                                     false, nullptr, withThumbnail);
        if (r != kXpOk) {
            return r;
        }
        if (block.GetSize() <= kXpJpegMaxMarkerData) {
            return kXpOk;
        }
    }
    (void)block.Open(kXpFileWrite);
    (void)block.Close();
    return kXpOk;
}

XpResult EncodeWithExifAndIcc(const XpPixmapBase& pixels, const XpTiffTagManager& tags,
                              XpAbstractFile& output, XpImageIoProgressCallback* progress,
                              int quality, const XpStringA& software, bool adobeRgb,
                              bool resetOrientation, const std::vector<uint8_t>& profile) {
    XpMemoryFile exif;
    const XpResult built =
        BuildFittingExif(exif, pixels, tags, software, adobeRgb, resetOrientation);
    if (built != kXpOk) {
        return built;
    }
    auto c = std::make_unique<Compressor>();
    if (setjmp(c->error.jump) != 0) {
        return kXpErrImageEncode;
    }
    const int height = pixels.GetHeight();
    c->Create(output, pixels.GetWidth(), height, quality, Sampling::kH2V1);
    jpeg_start_compress(&c->cinfo, TRUE);
    if (exif.GetSize() > 0) {
        jpeg_write_marker(&c->cinfo, JPEG_APP0 + 1, exif.GetBuffer(),
                          static_cast<unsigned int>(exif.GetSize()));
    }
    const auto chunks = static_cast<uint32_t>((profile.size() + kIccChunkData - 1) / kIccChunkData);
    for (uint32_t i = 0; i < chunks && chunks <= 255; ++i) {
        const size_t begin = static_cast<size_t>(i) * kIccChunkData;
        const size_t count = std::min<size_t>(kIccChunkData, profile.size() - begin);
        jpeg_write_m_header(&c->cinfo, JPEG_APP0 + 2, static_cast<unsigned int>(count + 14));
        for (const char ch : std::string_view("ICC_PROFILE\0", 12)) {
            jpeg_write_m_byte(&c->cinfo, static_cast<unsigned char>(ch));
        }
        jpeg_write_m_byte(&c->cinfo, static_cast<int>(i + 1));
        jpeg_write_m_byte(&c->cinfo, static_cast<int>(chunks));
        for (size_t k = 0; k < count; ++k) {
            jpeg_write_m_byte(&c->cinfo, profile[begin + k]);
        }
    }
    const XpPlaneBase* plane = pixels.GetPlane(0);
    unsigned int reported = 0;
    for (int y = 0; y < height && c->result == kXpOk; ++y) {
        JSAMPROW row = plane->Row(y);
        jpeg_write_scanlines(&c->cinfo, &row, 1);
        if (progress != nullptr) {
            const unsigned int percent =
                static_cast<unsigned int>(y) * 100u / static_cast<unsigned int>(height);
            if (percent > reported + 4) {
                reported = percent;
                if (progress->OnProgress(static_cast<int>(percent)) != 0) {
                    return kXpErrImageCancelled;
                }
            }
        }
    }
    if (c->result != kXpOk) {
        return c->result;
    }
    jpeg_finish_compress(&c->cinfo);
    if (c->result != kXpOk) {
        return c->result;
    }
    return output.Flush();
}

XpResult WriteWithExif(const XpPixmapBase& pixmap, const XpSharedPtr<XpTiffTagManager>& tags,
                       XpAbstractFile& output, XpImageIoProgressCallback* progress,
                       const XpRectTemplate<int32_t>& crop, bool toAdobeRgb, bool resetOrientation,
                       int quality, const XpStringA& software) {
    if (!IsBgr24(pixmap)) {
        return kXpErrUnsupportedLayout;
    }
    XpRectTemplate<int32_t> rect = crop;
    const bool whole = rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, pixmap.GetWidth());
    rect.bottom = std::min(rect.bottom, pixmap.GetHeight());
    if (software.IsEmpty()) {
        return kXpErrNoSoftwareName;
    }
    if (!whole && rect.IsEmpty()) {
        return kXpErrRequestNotMet;
    }

    std::unique_ptr<XpTiffTagManager> clean;
    std::vector<uint8_t> profile;
    if (tags) {
        clean = tags->Clone();
        if (clean == nullptr) {
            return kXpErrOutOfMemory;
        }
        if (const XpTiffTagIFD* ifd0 = clean->GetIfd(0)) {
            if (const XpTiffTagDataBase* icc = ifd0->FindTag(kTagInterColorProfile, false)) {
                const auto* bytes = static_cast<const uint8_t*>(icc->GetData());
                profile.assign(bytes, bytes + icc->GetDataSize());
            }
        }
        StripTagsForSave(*clean, toAdobeRgb);
    } else {
        clean.reset(new (std::nothrow) XpTiffTagManager());
        if (clean == nullptr) {
            return kXpErrOutOfMemory;
        }
        if (!clean->CreateEmpty()) {
            return kXpErrOutOfMemory;
        }
        clean->SetByteOrder(2);
    }
    const bool adobeRgb = toAdobeRgb || !profile.empty();

    std::unique_ptr<XpPixmapBase> converted;
    const bool part =
        !whole && (rect.left != 0 || rect.top != 0 || rect.right != pixmap.GetWidth() ||
                   rect.bottom != pixmap.GetHeight());
    if (part) {
        converted = XpPixmapCropToNew(pixmap, rect.left, rect.top, rect.right, rect.bottom);
        if (converted == nullptr) {
            return kXpErrOutOfMemory;
        }
    } else if (toAdobeRgb) {
        converted = pixmap.Clone();
        if (converted == nullptr) {
            return kXpErrOutOfMemory;
        }
    }
    if (toAdobeRgb) {
        ConvertBgrSrgbToAdobe(*converted);
    }
    const XpPixmapBase& pixels = converted != nullptr ? *converted : pixmap;
    return EncodeWithExifAndIcc(pixels, *clean, output, progress, quality, software, adobeRgb,
                                resetOrientation, profile);
}

}  // namespace

XpResult XpJpegSetMinimumExifVersion(XpTiffTagIFD& exif) {
    const XpTiffTagDataBase* version = exif.FindTag(36864, false);
    if (version != nullptr && version->GetDataSize() >= 4 &&
        std::memcmp(version->GetData(), "0221", 4) >= 0) {
        return kXpOk;
    }
    return exif.SetUndefined(36864, "0221", 4);
}

XpResult XpImageIoJpegEncode(const XpPixmapBase& pixmap, XpAbstractFile& output, int quality) {
    if (!IsBgr24(pixmap)) {
        return kXpErrUnsupportedLayout;
    }
    auto c = std::make_unique<Compressor>();
    if (setjmp(c->error.jump) != 0) {
        return kXpErrImageEncode;
    }
    c->Create(output, pixmap.GetWidth(), pixmap.GetHeight(), quality, Sampling::kLibraryDefault);
    jpeg_start_compress(&c->cinfo, TRUE);
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    for (int y = 0; y < pixmap.GetHeight() && c->result == kXpOk; ++y) {
        JSAMPROW row = plane->Row(y);
        jpeg_write_scanlines(&c->cinfo, &row, 1);
    }
    if (c->result != kXpOk) {
        return c->result;
    }
    jpeg_finish_compress(&c->cinfo);
    if (c->result != kXpOk) {
        return c->result;
    }
    return output.Flush();
}

XpResult XpJpegBuildExif(XpAbstractFile& output, const XpPixmapBase& pixmap, XpTiffTagManager& tags,
                         const XpStringA& software, bool adobeRgb, bool resetOrientation,
                         bool thumbnailFile, const XpDateTime* shot) {
    return BuildExif(output, pixmap, tags, software, adobeRgb, resetOrientation, thumbnailFile,
                     shot, true);
}

XpResult XpJpegEncodeThumbnail(XpAbstractFile& output, const XpPixmapBase& pixmap, bool keepAspect,
                               bool withExif, const XpStringA& software, const XpDateTime* shot,
                               int quality) {
    if (!IsBgr24(pixmap)) {
        return kXpErrUnsupportedLayout;
    }
    int32_t width = kThumbnailWidth;
    int32_t height = kThumbnailHeight;
    if (keepAspect) {
        XpFitSizeInside(pixmap.GetWidth(), pixmap.GetHeight(), kThumbnailWidth, kThumbnailHeight,
                        width, height);
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    const int left = (kThumbnailWidth - width) / 2;
    const int top = (kThumbnailHeight - height) / 2;
    XpPixmapBgr24NoHandle fitted;
    XpResult r = fitted.Create(width, height);
    if (r == kXpOk) {
        r = XpPixmapResampleInto(fitted, pixmap);
    }
    if (r != kXpOk) {
        return r;
    }
    XpMemoryFile exif;
    if (withExif) {
        XpTiffTagManager own;
        if (!own.CreateEmpty()) {
            return kXpErrOutOfMemory;
        }
        r = BuildExif(exif, fitted, own, software, false, true, true, shot, false);
        if (r != kXpOk) {
            return r;
        }
    }
    r = output.Open(kXpFileWrite);
    if (r != kXpOk) {
        return r;
    }
    std::vector<uint8_t> row(kThumbnailWidth * 3 + 160, 0);
    auto c = std::make_unique<Compressor>();
    if (setjmp(c->error.jump) != 0) {
        (void)output.Close();
        return kXpErrImageEncode;
    }
    c->Create(output, kThumbnailWidth, kThumbnailHeight,
              quality >= 1 && quality <= 100 ? quality : 80, Sampling::kH2V1);
    jpeg_start_compress(&c->cinfo, TRUE);
    if (exif.GetSize() > 0 && exif.GetSize() <= kXpJpegMaxMarkerData) {
        jpeg_write_marker(&c->cinfo, JPEG_APP0 + 1, exif.GetBuffer(),
                          static_cast<unsigned int>(exif.GetSize()));
    }
    const XpPlaneBase* plane = fitted.GetPlane(0);
    for (int y = 0; y < kThumbnailHeight; ++y) {
        if (y == 0 || y == top + height) {
            std::fill(row.begin(), row.end(), 0);
        }
        if (y >= top && y < top + height) {
            std::memcpy(row.data() + left * 3, plane->Row(y - top), static_cast<size_t>(width) * 3);
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&c->cinfo, &rows, 1);
    }
    jpeg_finish_compress(&c->cinfo);
    r = c->result;
    (void)output.Close();
    return r;
}

XpResult XpImageIoJpeg::SetDateTimeOriginalInPath(const XpStringT& path,
                                                  const XpDateTime& dateTime) {
    const XpResult result = XpImageIo::SetDateTimeOriginalInPath(path, dateTime);
    if (result != kXpErrMarkerNotFound) {
        return result;
    }
    // No tag to rewrite in place: the block is written anew, as by a rotation.
    return XpJpegWriteDateTimeOriginal(path, dateTime);
}

XpResult XpImageIoJpeg::SaveWithExif(const XpPixmapBase& pixmap,
                                     const XpSharedPtr<XpTiffTagManager>& tags,
                                     XpAbstractFile& output, XpImageIoProgressCallback* progress,
                                     const XpRectTemplate<int32_t>& crop, bool toAdobeRgb,
                                     bool resetOrientation) {
    return WriteWithExif(pixmap, tags, output, progress, crop, toAdobeRgb, resetOrientation,
                         quality_, software_);
}

XpResult XpImageIoJpeg::SaveViaTempFile(const XpPixmapBase& pixmap,
                                        const XpSharedPtr<XpTiffTagManager>& tags,
                                        const XpStringT& target,
                                        XpImageIoProgressCallback* progress,
                                        const XpRectTemplate<int32_t>& crop, bool toAdobeRgb,
                                        bool resetOrientation) {
    return SaveViaTempFileCore(pixmap, tags, target, progress, crop, toAdobeRgb, resetOrientation);
}

XpResult XpImageIoJpeg::SaveViaTempFileCore(const XpPixmapBase& pixmap,
                                            const XpSharedPtr<XpTiffTagManager>& tags,
                                            const XpStringT& target,
                                            XpImageIoProgressCallback* progress,
                                            const XpRectTemplate<int32_t>& crop, bool toAdobeRgb,
                                            bool resetOrientation) {
    // The replacement routine writes into a temporary file beside the target that takes its
    // place only when complete; a killed save leaves a copy that the next write or scan of the
    // folder removes.
    XpFileReplacement replacement(target);
    XpResult r = replacement.Begin();
    if (r == kXpOk) {
        r = WriteWithExif(pixmap, tags, replacement.GetFile(), progress, crop, toAdobeRgb,
                          resetOrientation, quality_, software_);
    }
    if (r == kXpOk) {
        r = replacement.Commit();
    } else {
        replacement.Abandon();
    }
    return r;
}
