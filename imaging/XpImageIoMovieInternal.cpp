// States of one helper: not started --StartHelper--> running --destructor ("<Q>", wait 5 s,
// SIGKILL)--> ended. A reply that does not come within the time-out, or a broken pipe, leaves
// the helper dropped: its process is killed and reaped and the pipes are closed, so the owner
// starts a new one at its next request.
#include "imaging/XpImageIoMovieInternal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imaging/XpFileType.h"
#include "imaging/XpMoviePipe.h"
#include "platform/XpPath.h"

namespace {

// Seconds the destructor lets the helper take to leave after "<Q>"; destroying the object can
// block the calling thread that long.
constexpr int kQuitWaitSeconds = 5;

// A non-empty ORV_PROGRAM_DIR wins; otherwise the folder of the running executable is used. For
// example, /opt/app/viewer gives the folder /opt/app and the helper /opt/app/ORVMPThumb. If
// neither can be had, the folder stays empty.
XpStringT DefaultHelperPath() {
    std::string folder;
    if (const char* dir = std::getenv("ORV_PROGRAM_DIR"); dir != nullptr && *dir != '\0') {
        folder = dir;
    } else {
        std::string path(4096, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        // readlink adds no terminator and cuts a long target without an error. A length equal to
        // the buffer size may therefore be a cut path and is refused.
        if (length > 0 && static_cast<size_t>(length) < path.size()) {
            path.resize(static_cast<size_t>(length));
            folder = path.substr(0, path.rfind('/'));
        }
    }
    return XpPathCombine(XpFromUtf8(folder), u"ORVMPThumb");
}

// stat follows symbolic links, so a link to a regular file passes, while folders, devices and
// pipes do not.
bool IsExistingFile(const XpStringT& path) {
    struct stat info {};
    return ::stat(XpToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The coarse movie kind by extension, for the helper's choice of plug-in.
int32_t MovieTypeByExtension(const XpStringT& path) {
    const std::string extension = XpToUtf8(XpPathGetExtension(path));
    static const struct {
        const char* extension;
        int32_t type;
    } kinds[] = {{".mp4", kXpFileTypeMp4},    {".mpg", kXpFileTypeMpeg},
                 {".mpeg", kXpFileTypeMpeg},  {".m2p", kXpFileTypeMpeg2},
                 {".m2t", kXpFileTypeMpeg2},  {".mts", kXpFileTypeMpeg2},
                 {".m2ts", kXpFileTypeMpeg2}, {".avi", kXpFileTypeAvi},
                 {".wmv", kXpFileTypeWmv},    {".qmv", kXpFileTypeQmv}};
    for (const auto& kind : kinds) {
        // The table's extensions carry the dot and are compared without regard to case, so
        // "CLIP.MTS" gives kXpFileTypeMpeg2. An extension that is not listed gives
        // kXpFileTypeUnknown, and the request is still sent.
        if (::strcasecmp(extension.c_str(), kind.extension) == 0) {
            return kind.type;
        }
    }
    return kXpFileTypeUnknown;
}

// Run before anything is written, so a bad path costs no traffic and leaves the pipes in step. The
// length is checked first, which spares the file system call for an empty or overlong path.
bool IsValidPath(const XpStringT& path) {
    return path.GetLength() > 0 && path.GetLength() <= kXpMoviePipeMaxPath && IsExistingFile(path);
}

}  // namespace

XpImageIoMovieInternal::XpImageIoMovieInternal(const XpStringT& helperPath, int replyTimeoutMs)
    : helperPath_(helperPath.GetLength() > 0 ? helperPath : DefaultHelperPath()),
      replyTimeoutMs_(replyTimeoutMs) {}

// The polite way is tried first; if "<Q>" cannot be written the process is killed without waiting.
// Abandon then runs in every case, because the pipes must be closed even when the process is
// already gone.
XpImageIoMovieInternal::~XpImageIoMovieInternal() {
    if (started_ && process_.IsRunning()) {
        if (SendTag(u'Q')) {
            (void)process_.WaitOrKill(kQuitWaitSeconds, nullptr);
        } else {
            process_.Kill();
        }
    }
    Abandon();
}

// Can be called more than once: setting each descriptor to -1 prevents a second close, which could
// hit an unrelated file that was given the same number. It also makes later reads and writes fail
// at once. started_ stays true, so this object cannot start another helper; the owner has to make
// a new one.
void XpImageIoMovieInternal::Abandon() {
    process_.Kill();
    if (replyPipe_ >= 0) {
        ::close(replyPipe_);
        replyPipe_ = -1;
    }
    if (requestPipe_ >= 0) {
        ::close(requestPipe_);
        requestPipe_ = -1;
    }
}

bool XpImageIoMovieInternal::StartHelper(XpMovieHelperPriority priority) {
    if (started_) {
        return !HasEnded();
    }
    int reply[2] = {-1, -1};
    int request[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of other programs this process may start. A stray
    // copy of the reply pipe's write end would hide the end of file that tells us the helper is
    // gone.
    if (::pipe2(reply, O_CLOEXEC) != 0) {
        return false;
    }
    if (::pipe2(request, O_CLOEXEC) != 0) {
        ::close(reply[0]);
        ::close(reply[1]);
        return false;
    }
    std::vector<XpStringT> arguments = {u"/extract"};
    if (priority == XpMovieHelperPriority::kLow) {
        arguments.push_back(u"/lowpri");
    }
    // The child gets the read end of the request pipe and the write end of the reply pipe. Our
    // copies of both must be closed afterwards, or a read would not see end of file when the
    // helper dies and would wait for the full time-out.
    const XpResult result =
        process_.Start(helperPath_, arguments, XpChildStdio{request[0], reply[1]});
    // The child has its own copies of these two ends.
    ::close(request[0]);
    ::close(reply[1]);
    if (result != kXpOk) {
        ::close(reply[0]);
        ::close(request[1]);
        return false;
    }
    // The members are set only after a successful start, so a failed one leaves the object
    // unstarted with no descriptors to close.
    replyPipe_ = reply[0];
    requestPipe_ = request[1];
    started_ = true;
    return true;
}

void XpImageIoMovieInternal::AttachPipesForTesting(int replyPipe, int requestPipe) {
    replyPipe_ = replyPipe;
    requestPipe_ = requestPipe;
    started_ = true;
}

// An object that was never started has not ended. The wait of 0 seconds only polls; any answer
// other than kXpErrTimeout counts as ended.
bool XpImageIoMovieInternal::HasEnded() {
    if (!started_) {
        return false;
    }
    if (!process_.IsRunning()) {
        return true;
    }
    return process_.Wait(0, nullptr) != kXpErrTimeout;
}

// Delivers exactly n bytes or a failure; after a failure the buffer may be partly filled. The
// time-out covers one call, not one request: a frame takes three calls (tag, header, pixels), each
// with its own deadline.
XpImageIoMovieInternal::Read XpImageIoMovieInternal::ReadReply(void* buffer, size_t n) {
    if (replyPipe_ < 0) {
        return Read::kFailed;
    }
    // The deadline is fixed once, so a helper that trickles bytes cannot extend it. With 30000 ms,
    // a first piece after 20000 ms leaves 10000 ms for the rest. The steady clock keeps changes of
    // the system time out of the sum.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(replyTimeoutMs_);
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // The cast drops fractions, so less than one millisecond left already counts as timed out.
        // That also keeps a negative value, which would mean an endless wait, away from poll.
        if (left <= 0) {
            return Read::kTimedOut;
        }
        pollfd entry{replyPipe_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        // A signal interrupted the wait; the loop goes round again with the time that is still
        // left.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return Read::kFailed;
        }
        if (ready == 0) {
            continue;  // the deadline is checked above
        }
        // A pipe may hand over less than was asked for, so the read continues at the offset
        // reached so far. A hang-up also wakes poll, and then this read returns 0.
        const ssize_t got = ::read(replyPipe_, bytes + done, n - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero is end of file: the write end is closed. This is kept apart from a time-out because
        // callers turn the two into different statuses.
        if (got <= 0) {
            return Read::kFailed;
        }
        done += static_cast<size_t>(got);
    }
    return Read::kOk;
}

bool XpImageIoMovieInternal::WriteRequest(const void* buffer, size_t n) {
    return requestPipe_ >= 0 && XpPipeWriteAll(requestPipe_, buffer, n);
}

bool XpImageIoMovieInternal::SendTag(char16_t letter) {
    const XpMoviePipeTag tag = XpMakeMoviePipeTag(letter);
    return WriteRequest(&tag, sizeof(tag));
}

// The parts go out in a fixed order: tag, fixed-size request, path characters. The first failed
// write stops the chain.
bool XpImageIoMovieInternal::SendOpen(const XpStringT& path, int32_t fileType) {
    XpMovieOpenRequest request;
    request.fileType = fileType;
    // The length counts 16-bit units, not bytes, and no terminator is sent. For "clip.avi" the
    // field holds 8 and 16 bytes follow.
    request.pathLength = path.GetLength();
    return SendTag(u'O') && WriteRequest(&request, sizeof(request)) &&
           WriteRequest(path.GetCStr(), static_cast<size_t>(path.GetLength()) * 2);
}

// A time-out becomes kXpErrMovieHelper, on which the callers give up the helper. A closed pipe
// becomes kXpErrNotPossible, and the ended process is then found by HasEnded at the owner's next
// request.
std::unique_ptr<XpPixmapBase> XpImageIoMovieInternal::ReadFrameReply(XpMovieAspect* aspectOut,
                                                                     XpResult* status) {
    XpMovieFrameReplyHeader header;
    const Read got = ReadReply(&header, sizeof(header));
    if (got != Read::kOk) {
        *status = got == Read::kTimedOut ? kXpErrMovieHelper : kXpErrNotPossible;
        return nullptr;
    }
    // The header is checked before its byte count drives a read; a helper that sends
    // something else is out of step and is dropped.
    if (header.width < 1 || header.height < 1 || header.width > kXpMoviePipeMaxSide ||
        header.height > kXpMoviePipeMaxSide ||
        header.byteCount != XpMoviePipeStride(header.width) * header.height) {
        *status = kXpErrMovieHelper;
        return nullptr;
    }
    // The pixels are read straight into the pixmap's memory, so its byte count must equal the
    // announced one; a larger announcement would write past the end.
    auto pixmap = std::make_unique<XpPixmapBgr24NoHandle>();
    if (pixmap->Create(header.width, header.height) != kXpOk ||
        pixmap->GetByteCount() != header.byteCount) {
        *status = kXpErrMovieHelper;  // the pixels stay unread: the pipe is out of step
        return nullptr;
    }
    const Read pixels = ReadReply(pixmap->GetPixelMemory(), static_cast<size_t>(header.byteCount));
    if (pixels != Read::kOk) {
        *status = pixels == Read::kTimedOut ? kXpErrMovieHelper : kXpErrNotPossible;
        return nullptr;
    }
    // The reply is bottom-up; the pixmap is top-down.
    const size_t stride = static_cast<size_t>(XpMoviePipeStride(header.width));
    std::vector<uint8_t> swap(stride);
    uint8_t* memory = pixmap->GetPixelMemory();
    // Rows are swapped in pairs from the outside in, using one spare row. With a height of 5, rows
    // 0 and 4 and then 1 and 3 change places, and row 2 stays. A height of 1 needs no swap.
    for (int32_t top = 0, bottom = header.height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(swap.data(), memory + top * stride, stride);
        std::memcpy(memory + top * stride, memory + bottom * stride, stride);
        std::memcpy(memory + bottom * stride, swap.data(), stride);
    }
    // Reached only with a complete frame, so on failure the caller's aspect keeps its earlier
    // values.
    if (aspectOut != nullptr) {
        aspectOut->x = header.aspectX;
        aspectOut->y = header.aspectY;
    }
    *status = kXpOk;
    return pixmap;
}

// One exchange opens the movie, asks with "<L>" and reads a tag that decides what follows. Only an
// "<L>" answer is followed by a frame header and pixels.
std::unique_ptr<XpPixmapBase> XpImageIoMovieInternal::RequestFrame(
    const XpStringT& path, int32_t fileType, int64_t position, int32_t width, int32_t height,
    bool keepAspect, XpMovieAspect* aspectOut, bool waitReady) {
    lastStatus_ = kXpOk;
    if (!started_ || !IsValidPath(path)) {
        lastStatus_ = kXpErrNotPossible;
        return nullptr;
    }
    XpMovieFrameRequest request;
    request.position = position;
    request.width = width;
    request.height = height;
    request.keepAspect = keepAspect ? 1 : 0;
    request.waitReady = waitReady ? 1 : 0;
    if (!SendOpen(path, fileType) || !SendTag(u'L') || !WriteRequest(&request, sizeof(request))) {
        lastStatus_ = kXpErrMovieHelper;
        return nullptr;
    }
    // Starts as zeros, which match no valid tag.
    XpMoviePipeTag tag{0, 0, 0};
    const Read got = ReadReply(&tag, sizeof(tag));
    std::unique_ptr<XpPixmapBase> frame;
    if (got == Read::kTimedOut) {
        lastStatus_ = kXpErrMovieHelper;
    } else if (got == Read::kFailed) {
        lastStatus_ = kXpErrNotPossible;
    } else if (tag.open != u'<' || tag.close != u'>') {
        lastStatus_ = kXpErrNotPossible;
    } else if (tag.letter == u'L') {
        frame = ReadFrameReply(aspectOut, &lastStatus_);
    } else if (tag.letter == u'B') {
        // "<B>" reports that this frame could not be decoded; the helper itself is kept for
        // further requests.
        lastStatus_ = kXpErrImageDecode;
    } else if (tag.letter == u'E') {
        lastStatus_ = kXpErrMovieHelper;
        return nullptr;
    } else {
        lastStatus_ = kXpErrNotPossible;
    }
    // After a time-out the missing bytes may still arrive and would be taken for the answer to the
    // next request. The pipes are therefore closed, not reused. The outcomes that keep the helper
    // close the opened movie with "<C>".
    if (lastStatus_ == kXpErrMovieHelper) {
        Abandon();
        return nullptr;
    }
    (void)SendTag(u'C');
    return frame;
}

// The movie is opened once for all positions and each gets its own "<L>" exchange, which saves
// reopening the file per frame. New frames are added behind what `frames` already holds. The
// outcome is only returned; lastStatus_ stays as it was.
XpResult XpImageIoMovieInternal::RequestFrames(const XpStringT& path, int32_t fileType,
                                               int32_t width, int32_t height,
                                               const std::vector<int64_t>& positions,
                                               std::vector<XpSharedPtr<XpPixmapBase>>* frames,
                                               const XpMovieFrameProgress& progress) {
    if (!started_) {
        return kXpErrNotPossible;
    }
    // Here a bad path has a code of its own, unlike in RequestFrame, where it shares
    // kXpErrNotPossible with an object that was not started.
    if (!IsValidPath(path)) {
        return kXpErrRequestNotMet;
    }
    if (!SendOpen(path, fileType)) {
        Abandon();
        return kXpErrMovieHelper;
    }
    XpResult result = kXpOk;
    const int count = static_cast<int>(positions.size());
    for (int i = 0; i < count; ++i) {
        XpMovieFrameRequest request;
        request.position = positions[static_cast<size_t>(i)];
        request.width = width;
        request.height = height;
        request.keepAspect = 1;
        if (!SendTag(u'L') || !WriteRequest(&request, sizeof(request))) {
            result = kXpErrMovieHelper;
            break;
        }
        XpMoviePipeTag tag{0, 0, 0};
        const Read got = ReadReply(&tag, sizeof(tag));
        // Stays empty unless a whole frame arrives. An undecodable position is still added and
        // reported, so entries keep step with positions: if the second of three gives "<B>", the
        // result is frame, empty, frame and the loop goes on.
        XpSharedPtr<XpPixmapBase> frame;
        if (got == Read::kTimedOut) {
            result = kXpErrMovieHelper;
            break;
        }
        if (got == Read::kOk && tag.open == u'<' && tag.close == u'>') {
            if (tag.letter == u'L') {
                XpResult status = kXpOk;
                std::unique_ptr<XpPixmapBase> pixmap = ReadFrameReply(nullptr, &status);
                // Only a lost helper stops the loop. With another failure the pixmap is null and
                // the entry is simply empty.
                if (status == kXpErrMovieHelper) {
                    result = status;
                    break;
                }
                frame = XpSharedPtr<XpPixmapBase>(pixmap.release());
            } else if (tag.letter == u'E') {
                result = kXpErrMovieHelper;
                break;
            }
        }
        if (frames != nullptr) {
            frames->push_back(frame);
        }
        // Progress runs after the frame has been stored, so on cancelling the current frame and
        // those before it remain in `frames`.
        if (progress && progress(i + 1, count, frame) != 0) {
            result = kXpErrImageCancelled;
            break;
        }
    }
    (void)SendTag(u'C');
    // Frames received before the helper was lost stay with the caller, even though the call as a
    // whole fails.
    if (result == kXpErrMovieHelper) {
        Abandon();
    }
    return result;
}

// The buffer must hold kXpMoviePropertiesReplySize bytes. It is untouched when the path is refused
// or the request cannot be written, so callers must check the result before reading it.
XpResult XpImageIoMovieInternal::RequestProperties(const XpStringT& path, uint8_t* reply) {
    if (!started_ || !IsValidPath(path)) {
        return kXpErrNotPossible;
    }
    // Callers pass no file type here, so it is derived from the extension.
    if (!SendOpen(path, MovieTypeByExtension(path)) || !SendTag(u'P')) {
        Abandon();
        return kXpErrMovieHelper;
    }
    std::memset(reply, 0, kXpMoviePropertiesReplySize);
    XpMoviePipeTag tag{0, 0, 0};
    Read got = ReadReply(&tag, sizeof(tag));
    XpResult result = kXpOk;
    if (got == Read::kTimedOut) {
        result = kXpErrMovieHelper;
    } else if (got == Read::kFailed) {
        result = kXpErrNotPossible;
    } else if (tag.open == u'<' && tag.close == u'>' && tag.letter == u'P') {
        got = ReadReply(reply, kXpMoviePropertiesReplySize);
        result = got == Read::kOk         ? kXpOk
                 : got == Read::kTimedOut ? kXpErrMovieHelper
                                          : kXpErrNotPossible;
    } else if (tag.open == u'<' && tag.close == u'>' &&
               (tag.letter == u'B' || tag.letter == u'E')) {
        // The helper answered in step but has no properties for this file, so it is kept. Note
        // that "<E>" is treated more mildly here than in the frame requests.
        result = kXpErrNotPossible;
    } else {
        // After an unknown tag nobody can tell how many bytes belong to it, so the place where the
        // next reply begins is lost and the helper has to go.
        result = kXpErrMovieHelper;
    }
    if (result == kXpErrMovieHelper) {
        Abandon();
        return result;
    }
    (void)SendTag(u'C');
    return result;
}

XpResult XpImageIoMovieInternal::GetSize(const XpStringT& path, XpMovieSize* size) {
    uint8_t reply[kXpMoviePropertiesReplySize];
    const XpResult result = RequestProperties(path, reply);
    lastStatus_ = result;
    if (result != kXpOk) {
        return result;
    }
    int32_t widthStatus = 0, heightStatus = 0;
    uint32_t width = 0, height = 0;
    // Each value in the reply follows its own 4-byte status, where 0 means that the value is
    // there: width status at 32, width at 36, height status at 40, height at 44. memcpy is used
    // because the byte buffer has no guaranteed alignment for integers.
    std::memcpy(&widthStatus, reply + 32, 4);
    std::memcpy(&width, reply + 36, 4);
    std::memcpy(&heightStatus, reply + 40, 4);
    std::memcpy(&height, reply + 44, 4);
    // The reply's sizes are unsigned but the result is signed. A width of 2147483648 would turn
    // negative in the cast and is refused, as is zero.
    if (widthStatus != 0 || heightStatus != 0 || width == 0 || height == 0 ||
        width > static_cast<uint32_t>(INT32_MAX) || height > static_cast<uint32_t>(INT32_MAX)) {
        lastStatus_ = kXpErrNotPossible;
        return lastStatus_;
    }
    if (size != nullptr) {
        size->width = static_cast<int32_t>(width);
        size->height = static_cast<int32_t>(height);
    }
    return kXpOk;
}

XpSharedPtr<XpMovieProperties> XpImageIoMovieInternal::GetProperties(const XpStringT& path) {
    uint8_t reply[kXpMoviePropertiesReplySize];
    lastStatus_ = RequestProperties(path, reply);
    if (lastStatus_ != kXpOk) {
        return XpSharedPtr<XpMovieProperties>();
    }
    XpSharedPtr<XpMovieProperties> properties = XpMakeShared<XpMovieProperties>();
    // The first four bytes hold the stream count, which decides below whether entries for stream 1
    // are stored at all.
    int32_t streams = 0;
    std::memcpy(&streams, reply, 4);
    properties->SetStreamCount(streams);
    properties->SetInt32(-1, 0x20000, 1);
    properties->SetInt32(0, 0x20000, 2);
    if (streams > 1) {
        properties->SetInt32(1, 0x20000, 3);
    }
    for (const XpMoviePropertyRow& row : kXpMoviePropertyRows) {
        int32_t status = 0;
        std::memcpy(&status, reply + row.statusOffset, 4);
        // A value the helper could not get is left out rather than stored as zero, so a reader can
        // tell missing from zero. Rows for stream 1 are skipped when the movie has at most one
        // stream.
        if (status != 0 || (row.stream == 1 && streams <= 1)) {
            continue;
        }
        const uint8_t* value = reply + row.valueOffset;
        // Types 1 and 2 are four bytes wide, signed and unsigned; any other type is read as eight
        // bytes. A new four-byte type in the row table therefore needs its own branch.
        if (row.type == 1) {
            int32_t v = 0;
            std::memcpy(&v, value, 4);
            properties->SetInt32(row.stream, row.id, v);
        } else if (row.type == 2) {
            uint32_t v = 0;
            std::memcpy(&v, value, 4);
            properties->SetUInt32(row.stream, row.id, v);
        } else {
            uint64_t v = 0;
            std::memcpy(&v, value, 8);
            properties->SetUInt64(row.stream, row.id, v);
        }
    }
    return properties;
}
