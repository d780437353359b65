// The movie reader: frames, sizes and properties of movie files through its own movie-frame
// helper process, started at the first request, started again when it has ended or was dropped
// (0x860A), never again once it could not be started. The result of the last operation is kept
// for the caller. One object is used by one thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "imaging/XpImageIoMovieInternal.h"

class XpImageIoMovie {
  public:
    // `helperPath` and `replyTimeoutMs` as for XpImageIoMovieInternal.
    explicit XpImageIoMovie(XpMovieHelperPriority priority,
                            const XpStringT& helperPath = XpStringT(),
                            int replyTimeoutMs = XpImageIoMovieInternal::kDefaultReplyTimeoutMs);
    virtual ~XpImageIoMovie();
    XpImageIoMovie(const XpImageIoMovie&) = delete;
    XpImageIoMovie& operator=(const XpImageIoMovie&) = delete;

    // A running helper: the one there is, or a new one.
    bool EnsureHelper();

    // The frame at `position` fitted into `size` (0 x 0: the movie's own size); null on
    // failure, with the reason in GetResult. ReadFrameFast accepts only the fast frame mode.
    std::unique_ptr<XpPixmapBase> ReadFrame(const XpStringT& path, int32_t fileType,
                                            int64_t position, XpMovieSize size, bool keepAspect,
                                            XpMovieAspect* aspectOut);
    std::unique_ptr<XpPixmapBase> ReadFrameFast(const XpStringT& path, int32_t fileType,
                                                int64_t position, XpMovieSize size, bool keepAspect,
                                                XpMovieAspect* aspectOut);
    [[nodiscard]] XpResult ReadFrames(const XpStringT& path, int32_t fileType, XpMovieSize size,
                                      const std::vector<int64_t>& positions,
                                      std::vector<XpSharedPtr<XpPixmapBase>>* frames,
                                      const XpMovieFrameProgress& progress);
    [[nodiscard]] XpResult GetImageSize(const XpStringT& path, XpMovieSize* size);
    XpSharedPtr<XpMovieProperties> GetMovieProperties(const XpStringT& path);

    XpResult GetResult() const { return result_; }
    pid_t GetHelperProcessIdForTesting() const;

  private:
    std::unique_ptr<XpPixmapBase> Frame(const XpStringT& path, int32_t fileType, int64_t position,
                                        XpMovieSize size, bool keepAspect, XpMovieAspect* aspectOut,
                                        bool waitReady);
    // Takes the helper's status as the result; 0x860A drops the helper.
    void TakeStatus(XpResult status);

    std::unique_ptr<XpImageIoMovieInternal> helper_;
    XpMovieHelperPriority priority_;
    XpStringT helperPath_;
    int replyTimeoutMs_;
    bool startFailed_ = false;
    XpResult result_ = kXpOk;
};
