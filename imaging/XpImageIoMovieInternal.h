// One running movie-frame helper program (ORVMPThumb) and its two pipes: the client side of
// the helper protocol. The helper is started on demand, asked for frames and properties one
// request at a time, and ended with "<Q>" (then SIGKILL after 5 s) when the object goes. Every
// reply must arrive within the reply time-out, else the request fails with 0x860A. One object
// is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/XpMovieProperties.h"
#include "imaging/XpPixmap.h"
#include "platform/XpChildProcess.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

struct XpMovieAspect {
    uint32_t x = 0;
    uint32_t y = 0;
};

struct XpMovieSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Called after each frame of RequestFrames with its number (from 1), the number of positions
// and the frame (empty when it could not be had); nonzero stops the request.
using XpMovieFrameProgress =
    std::function<int(int number, int count, const XpSharedPtr<XpPixmapBase>& frame)>;

// Whether the helper runs below normal priority ("/lowpri").
enum class XpMovieHelperPriority { kNormal, kLow };

class XpImageIoMovieInternal {
  public:
    static constexpr int kDefaultReplyTimeoutMs = 30000;

    // `helperPath` empty: ORVMPThumb in the program folder.
    explicit XpImageIoMovieInternal(const XpStringT& helperPath = XpStringT(),
                                    int replyTimeoutMs = kDefaultReplyTimeoutMs);
    virtual ~XpImageIoMovieInternal();
    XpImageIoMovieInternal(const XpImageIoMovieInternal&) = delete;
    XpImageIoMovieInternal& operator=(const XpImageIoMovieInternal&) = delete;

    bool StartHelper(XpMovieHelperPriority priority);
    // True when the helper was started and has ended since.
    bool HasEnded();

    // A new top-down 24-bit BGR pixmap of the frame at `position`, fitted into width x height
    // (0 x 0: the movie's own size); null on failure. Sets the last status.
    std::unique_ptr<XpPixmapBase> RequestFrame(const XpStringT& path, int32_t fileType,
                                               int64_t position, int32_t width, int32_t height,
                                               bool keepAspect, XpMovieAspect* aspectOut,
                                               bool waitReady);
    [[nodiscard]] XpResult RequestFrames(const XpStringT& path, int32_t fileType, int32_t width,
                                         int32_t height, const std::vector<int64_t>& positions,
                                         std::vector<XpSharedPtr<XpPixmapBase>>* frames,
                                         const XpMovieFrameProgress& progress);
    // Fills the 168-byte properties reply.
    [[nodiscard]] XpResult RequestProperties(const XpStringT& path, uint8_t* reply);
    [[nodiscard]] XpResult GetSize(const XpStringT& path, XpMovieSize* size);
    // Empty on failure; sets the last status.
    XpSharedPtr<XpMovieProperties> GetProperties(const XpStringT& path);

    XpResult GetLastStatus() const { return lastStatus_; }
    pid_t GetHelperProcessIdForTesting() const { return process_.GetProcessId(); }
    // Talks to a helper on descriptors the caller made (the replies' fuzz target, without a
    // process): replies are read from `replyPipe`, requests written to `requestPipe`; the object
    // owns and closes both. Only before StartHelper.
    void AttachPipesForTesting(int replyPipe, int requestPipe);

  private:
    enum class Read { kOk, kFailed, kTimedOut };
    Read ReadReply(void* buffer, size_t n);
    bool WriteRequest(const void* buffer, size_t n);
    bool SendTag(char16_t letter);
    // The open request; false when it could not be written.
    bool SendOpen(const XpStringT& path, int32_t fileType);
    // A frame reply after its "<L>" tag; null with the status in `status`.
    std::unique_ptr<XpPixmapBase> ReadFrameReply(XpMovieAspect* aspectOut, XpResult* status);
    // Ends the helper at once (after a time-out): kills and reaps it and closes the pipes.
    void Abandon();

    XpStringT helperPath_;
    int replyTimeoutMs_;
    int replyPipe_ = -1;
    int requestPipe_ = -1;
    XpChildProcess process_;
    bool started_ = false;
    XpResult lastStatus_ = kXpOk;
};
