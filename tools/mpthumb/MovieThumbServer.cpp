// States of the request loop:
//   idle (no movie)  --"<O>" open ok-->  open   --"<C>" or "<O>"-->  idle / open again
//   idle: "<L>" and "<P>" answer "<B>" (last open status 0x1000 or 0x1001) or "<E>".
//   open: "<L>" answers a frame or "<E>", "<P>" the properties record.
//   any state --"<Q>"--> ended (true); a failed read or write, a malformed tag, an unknown
//   letter or an over-long path --> ended (false).
#include "tools/mpthumb/MovieThumbServer.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "imaging/XpMoviePipe.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapResample.h"

// Answers requests one at a time from the reader that the last good open left in reader_. Run
// reads a tag and the record behind it, then hands over to SendFrame, SendProperties or
// SendNoMovie. Their result tells only whether the reply could be written: a refused frame is a
// sent "<E>", so it counts as success and the loop goes on. lastOpenStatus_ outlives the reader,
// because an open gets no reply and its failure shows in the next answer.
MovieThumbServer::MovieThumbServer(int input, int output, const XpStringT& pluginFolder)
    : input_(input),
      output_(output),
      plugins_(std::make_unique<XpMoviePluginManager>(pluginFolder)) {}

MovieThumbServer::~MovieThumbServer() {
    // The reader belongs to the plug-in manager, so it is closed while the manager still exists.
    CloseReader();
    plugins_.reset();
    ::close(input_);
    ::close(output_);
}

// Nulling the pointer makes repeated calls harmless. lastOpenStatus_ is left alone, so the reason
// of a failed open survives a close.
void MovieThumbServer::CloseReader() {
    if (reader_ != nullptr) {
        reader_->Close();
        reader_ = nullptr;
    }
}

bool MovieThumbServer::SendTag(char16_t letter) {
    const XpMoviePipeTag tag = XpMakeMoviePipeTag(letter);
    return XpPipeWriteAll(output_, &tag, sizeof(tag));
}

bool MovieThumbServer::SendNoMovie() {
    // Before the first open the status is still 0, which leads to "<E>", as does a movie that
    // opened well and was closed.
    const bool broken =
        lastOpenStatus_ == kXpMovieOpenFailed || lastOpenStatus_ == kXpMovieOpenUnsupported;
    return SendTag(broken ? u'B' : u'E');
}

bool MovieThumbServer::Run() {
    for (;;) {
        XpMoviePipeTag tag;
        // The end of the input between two requests also lands here, so a client that leaves
        // without "<Q>" gives false.
        if (!XpPipeReadExact(input_, &tag, sizeof(tag))) {
            return false;
        }
        if (tag.open != u'<' || tag.close != u'>') {
            return false;
        }
        switch (tag.letter) {
            case u'C':
                CloseReader();
                break;
            case u'O': {
                // Closing before the path is read means that a failed open leaves no movie, not
                // the former one.
                CloseReader();
                XpMovieOpenRequest request;
                if (!XpPipeReadExact(input_, &request, sizeof(request))) {
                    return false;
                }
                // The cast turns a negative length into a huge one (-1 becomes 4294967295), so the
                // one comparison below refuses both kinds before memory is taken.
                const uint32_t length = static_cast<uint32_t>(request.pathLength);
                if (length > static_cast<uint32_t>(kXpMoviePipeMaxPath)) {
                    return false;
                }
                // The length counts UTF-16 units, hence the two bytes for each below. The extra
                // zero unit keeps the buffer non-empty for an empty path.
                std::vector<char16_t> path(length + 1, 0);
                if (length > 0 && !XpPipeReadExact(input_, path.data(), length * 2)) {
                    return false;
                }
                MoviePropertyReader* reader = nullptr;
                lastOpenStatus_ = plugins_->OpenPropertyReader(
                    XpStringT(path.data(), static_cast<int32_t>(length)), request.fileType,
                    &reader);
                reader_ = lastOpenStatus_ == kXpMovieOpenOk ? reader : nullptr;
                break;
            }
            case u'L': {
                XpMovieFrameRequest request;
                if (!XpPipeReadExact(input_, &request, sizeof(request))) {
                    return false;
                }
                bool written;
                // The frame mode is selected anew for each frame. Its failure matters only when
                // waitReady was asked for; otherwise the frame is decoded anyway.
                if (reader_ == nullptr) {
                    written = SendNoMovie();
                } else if (!reader_->SelectFrameMode(kXpMovieFrameModeThumbnail,
                                                     request.waitReady != 0) &&
                           request.waitReady != 0) {
                    written = SendTag(u'E');
                } else {
                    written = SendFrame(request.position, request.width, request.height,
                                        request.keepAspect != 0);
                }
                if (!written) {
                    return false;
                }
                break;
            }
            case u'P':
                if (!(reader_ == nullptr ? SendNoMovie() : SendProperties())) {
                    return false;
                }
                break;
            case u'Q':
                return true;
            default:
                return false;
        }
    }
}

// Needs an open reader. Decoding, scaling and the reply's allocation finish before the first byte
// goes out, since after the "<L>" tag an "<E>" would be read as part of the frame.
bool MovieThumbServer::SendFrame(int64_t position, int32_t boxWidth, int32_t boxHeight,
                                 bool keepAspect) {
    // A box outside the sides either end accepts is refused before any arithmetic.
    if (boxWidth < 0 || boxHeight < 0 || boxWidth > kXpMoviePipeMaxSide ||
        boxHeight > kXpMoviePipeMaxSide) {
        return SendTag(u'E');
    }
    int32_t w = 0, h = 0;
    if (!reader_->GetFrameSize(&w, &h) || w <= 0 || h <= 0 || w > kXpMoviePipeMaxSide ||
        h > kXpMoviePipeMaxSide) {
        return SendTag(u'E');
    }
    XpPixmapBgr24NoHandle decoded;
    if (decoded.Create(w, h) != kXpOk) {
        return SendTag(u'E');
    }
    const int64_t stride = XpMoviePipeStride(w);
    if (!reader_->DecodeFrame(position, static_cast<int32_t>(stride * h),
                              decoded.GetPixelMemory())) {
        return SendTag(u'E');
    }
    // Both parts serve as divisors below, so a zero in either is refused.
    uint32_t ax = 4, ay = 3;
    if (!reader_->GetAspectRatio(&ax, &ay) || ax == 0 || ay == 0) {
        return SendTag(u'E');
    }

    // Target size, in unsigned 32-bit arithmetic with truncated quotients.
    uint32_t W = 0, H = 0;
    if (boxWidth != 0 || boxHeight != 0) {
        const uint32_t bw = static_cast<uint32_t>(boxWidth), bh = static_cast<uint32_t>(boxHeight);
        // Compares the box's shape with the picture's without dividing. At 16:9 a 160 x 120 box
        // gives 1440 < 1920, so the width rules and H = 160 * 9 / 16 = 90; a 1000 x 90 box gives
        // 9000 > 1440, so W = 90 * 16 / 9 = 160.
        if (bw * ay > bh * ax) {
            W = bh * ax / ay;
            H = bh;
        } else if (bw * ay < bh * ax) {
            W = bw;
            H = bw * ay / ax;
        } else {
            W = bw;
            H = bh;
        }
    } else {
        // keepAspect counts only here, for a 0 x 0 box; a real box keeps the aspect regardless.
        // The height stays and the width follows: 576 rows at 16:9 give 576 * 16 / 9 = 1024.
        int32_t dw = 0, dh = 0;
        if (reader_->GetDisplaySize(&dw, &dh) && dw > 0 && dh > 0) {
            W = keepAspect ? static_cast<uint32_t>(dh) * ax / ay : static_cast<uint32_t>(dw);
            H = static_cast<uint32_t>(dh);
        } else {
            W = keepAspect ? static_cast<uint32_t>(h) * ax / ay : static_cast<uint32_t>(w);
            H = static_cast<uint32_t>(h);
        }
    }
    // Truncation can leave a side at 0: a 1 x 1 box at 4:3 gives H = 1 * 3 / 4 = 0.
    if (W < 1 || H < 1 || W > static_cast<uint32_t>(kXpMoviePipeMaxSide) ||
        H > static_cast<uint32_t>(kXpMoviePipeMaxSide)) {
        return SendTag(u'E');
    }
    if (W != static_cast<uint32_t>(w) || H != static_cast<uint32_t>(h)) {
        if (XpPixmapResize(decoded, static_cast<int>(W), static_cast<int>(H)) != kXpOk) {
            return SendTag(u'E');
        }
    }

    // The reply block is bottom-up: its first row is the picture's bottom row.
    const int64_t outStride = XpMoviePipeStride(W);
    const size_t byteCount = static_cast<size_t>(outStride) * H;
    std::vector<uint8_t> block;
    try {
        // The copy below fills W * 3 bytes of a row, so the zeros set here are what the row's
        // padding sends.
        block.assign(byteCount, 0);
    } catch (const std::bad_alloc&) {
        return SendTag(u'E');
    }
    const XpPlaneBase* plane = decoded.GetPlane(0);
    for (uint32_t y = 0; y < H; ++y) {
        std::memcpy(block.data() + static_cast<int64_t>(H - 1 - y) * outStride,
                    plane->Row(static_cast<int>(y)), static_cast<size_t>(W) * 3);
    }
    XpMovieFrameReplyHeader header;
    header.width = static_cast<int32_t>(W);
    header.height = static_cast<int32_t>(H);
    header.byteCount = static_cast<int32_t>(byteCount);
    // This is the reader's own ratio, not that of the sent width and height.
    header.aspectX = ax;
    header.aspectY = ay;
    return SendTag(u'L') && XpPipeWriteAll(output_, &header, sizeof(header)) &&
           XpPipeWriteAll(output_, block.data(), block.size());
}

bool MovieThumbServer::SendProperties() {
    // Starting from zeros keeps the gaps between the fields defined.
    uint8_t block[kXpMoviePropertiesReplySize] = {};
    const int32_t streams = reader_->GetStreamCount();
    std::memcpy(block, &streams, sizeof(streams));
    for (const XpMoviePropertyRow& row : kXpMoviePropertyRows) {
        uint8_t value[8] = {};
        // A property that fails does not stop the record: its status travels beside its value, and
        // the client has to look at the status first.
        const int32_t status = reader_->GetProperty(row.stream, row.id, row.type, value);
        std::memcpy(block + row.statusOffset, &status, sizeof(status));
        // Type 4 is the eight-byte kind; the others take four bytes.
        std::memcpy(block + row.valueOffset, value, row.type == 4 ? 8 : 4);
    }
    return SendTag(u'P') && XpPipeWriteAll(output_, block, sizeof(block));
}
