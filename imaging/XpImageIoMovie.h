// The movie reader: frames, sizes and properties of movie files through its own movie-frame
// helper process, started at the first request, started again when it has ended or was dropped
// (0x860A), never again once it could not be started. As a picture reader it gives a movie's
// first frame and its size; the result of the last operation is the reader's result. One object
// is used by one thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "imaging/XpImageIo.h"
#include "imaging/XpImageIoMovieInternal.h"

class XpImageIoMovie : public XpImageIo {
  public:
    // `helperPath` and `replyTimeoutMs` as for XpImageIoMovieInternal.
    explicit XpImageIoMovie(XpMovieHelperPriority priority,
                            const XpStringT& helperPath = XpStringT(),
                            int replyTimeoutMs = XpImageIoMovieInternal::kDefaultReplyTimeoutMs);
    ~XpImageIoMovie() override;
    XpImageIoMovie(const XpImageIoMovie&) = delete;
    XpImageIoMovie& operator=(const XpImageIoMovie&) = delete;

    // A running helper: the one there is, or a new one.
    [[nodiscard]] bool EnsureHelper();

    // The frame at `position` fitted into `size` (0 x 0: the movie's own size); null on
    // failure, with the reason in GetResult. ReadFrameFast accepts only the fast frame mode.
    virtual std::unique_ptr<XpPixmapBase> ReadFrame(const XpStringT& path, int32_t fileType,
                                                    int64_t position, XpMovieSize size,
                                                    bool keepAspect, XpMovieAspect* aspectOut);
    std::unique_ptr<XpPixmapBase> ReadFrameFast(const XpStringT& path, int32_t fileType,
                                                int64_t position, XpMovieSize size, bool keepAspect,
                                                XpMovieAspect* aspectOut);
    [[nodiscard]] XpResult ReadFrames(const XpStringT& path, int32_t fileType, XpMovieSize size,
                                      const std::vector<int64_t>& positions,
                                      std::vector<XpSharedPtr<XpPixmapBase>>* frames,
                                      const XpMovieFrameProgress& progress);
    [[nodiscard]] XpResult GetImageSize(const XpStringT& path, XpMovieSize* size);
    using XpImageIo::GetImageSize;  // the picture reader's stream form stays visible
    XpSharedPtr<XpMovieProperties> GetMovieProperties(const XpStringT& path);

    // The picture reader's forms: the first frame of the stream's file at the movie's own size
    // (reduced) or fitted into the box, with the file type by extension; scale, progress,
    // conversion and orientation are not used.
    std::unique_ptr<XpPixmapBase> ReadReducedPixmap(XpAbstractFile& stream, int64_t offset,
                                                    int scale, XpImageIoProgressCallback* progress,
                                                    bool convertToSrgb,
                                                    bool applyOrientation) override;
    std::unique_ptr<XpPixmapBase> ReadFittedPixmap(XpAbstractFile& stream, int64_t offset,
                                                   int32_t maxWidth, int32_t maxHeight,
                                                   XpImageIoProgressCallback* progress,
                                                   bool convertToSrgb,
                                                   bool applyOrientation) override;
    // Movies have no embedded preview: kXpErrNotPossible.
    std::unique_ptr<XpPixmapBase> ReadThumbnail(XpAbstractFile& stream, int64_t offset) override;

    pid_t GetHelperProcessIdForTesting() const;

  protected:
    // The movie's size from the helper for the stream's file; offset and asStored not used.
    [[nodiscard]] XpResult GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                            XpPointTemplate<int32_t>* size, bool asStored) override;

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
};
