/*
 * Passes movie requests to a helper object that is made at the first need and kept between calls.
 * Each helper-backed request runs the same three steps: EnsureHelper, the call on helper_, then
 * TakeStatus, which stores the outcome in result_ and drops the helper when the status is
 * kXpErrMovieHelper. The stream-based picture methods take only the path from the stream and then
 * follow the same route, asking for position 0 when they want a picture. Since helper_,
 * startFailed_ and result_ carry over between calls, result_ describes only the latest operation.
 */
#include "imaging/XpImageIoMovie.h"

#include "imaging/XpFileType.h"

XpImageIoMovie::XpImageIoMovie(XpMovieHelperPriority priority, const XpStringT& helperPath,
                               int replyTimeoutMs)
    : priority_(priority), helperPath_(helperPath), replyTimeoutMs_(replyTimeoutMs) {}

XpImageIoMovie::~XpImageIoMovie() = default;

bool XpImageIoMovie::EnsureHelper() {
    // A helper that ended by itself is noticed only here, at the next request, because nothing
    // watches it between calls.
    if (helper_) {
        if (!helper_->HasEnded()) {
            return true;
        }
        helper_.reset();
    }
    // Tested after the live helper and before a new start, so a program that cannot be started
    // costs one attempt per reader, not one per request. Nothing clears the flag. A failed restart
    // after earlier successful requests sets it too.
    if (startFailed_) {
        return false;
    }
    helper_ = std::make_unique<XpImageIoMovieInternal>(helperPath_, replyTimeoutMs_);
    if (helper_->StartHelper(priority_)) {
        return true;
    }
    helper_.reset();
    startFailed_ = true;
    return false;
}

// Destroying the helper ends its process and closes its pipes, so whatever is still wanted from it
// must be fetched before this call. The next request then starts with a fresh process and empty
// pipes.
void XpImageIoMovie::TakeStatus(XpResult status) {
    result_ = status;
    if (status == kXpErrMovieHelper) {
        helper_.reset();
    }
}

std::unique_ptr<XpPixmapBase> XpImageIoMovie::Frame(const XpStringT& path, int32_t fileType,
                                                    int64_t position, XpMovieSize size,
                                                    bool keepAspect, XpMovieAspect* aspectOut,
                                                    bool waitReady) {
    if (!EnsureHelper()) {
        // A helper that cannot be had gets a code that the frame and property requests themselves
        // do not return, so a caller can tell the two cases apart.
        result_ = kXpErrImageEncode;
        return nullptr;
    }
    std::unique_ptr<XpPixmapBase> frame = helper_->RequestFrame(
        path, fileType, position, size.width, size.height, keepAspect, aspectOut, waitReady);
    // The status is read while helper_ still exists, since TakeStatus may destroy it. The frame is
    // owned separately and is not affected.
    TakeStatus(helper_->GetLastStatus());
    return frame;
}

std::unique_ptr<XpPixmapBase> XpImageIoMovie::ReadFrame(const XpStringT& path, int32_t fileType,
                                                        int64_t position, XpMovieSize size,
                                                        bool keepAspect, XpMovieAspect* aspectOut) {
    return Frame(path, fileType, position, size, keepAspect, aspectOut, false);
}

std::unique_ptr<XpPixmapBase> XpImageIoMovie::ReadFrameFast(const XpStringT& path, int32_t fileType,
                                                            int64_t position, XpMovieSize size,
                                                            bool keepAspect,
                                                            XpMovieAspect* aspectOut) {
    return Frame(path, fileType, position, size, keepAspect, aspectOut, true);
}

XpResult XpImageIoMovie::ReadFrames(const XpStringT& path, int32_t fileType, XpMovieSize size,
                                    const std::vector<int64_t>& positions,
                                    std::vector<XpSharedPtr<XpPixmapBase>>* frames,
                                    const XpMovieFrameProgress& progress) {
    if (!EnsureHelper()) {
        result_ = kXpErrImageEncode;
        return result_;
    }
    // RequestFrames reports through its return value and does not touch the helper's last status,
    // so GetLastStatus would give the outcome of an earlier request here.
    TakeStatus(helper_->RequestFrames(path, fileType, size.width, size.height, positions, frames,
                                      progress));
    return result_;
}

XpResult XpImageIoMovie::GetImageSize(const XpStringT& path, XpMovieSize* size) {
    if (!EnsureHelper()) {
        result_ = kXpErrImageEncode;
        return result_;
    }
    TakeStatus(helper_->GetSize(path, size));
    return result_;
}

XpSharedPtr<XpMovieProperties> XpImageIoMovie::GetMovieProperties(const XpStringT& path) {
    if (!EnsureHelper()) {
        result_ = kXpErrImageEncode;
        return XpSharedPtr<XpMovieProperties>();
    }
    XpSharedPtr<XpMovieProperties> properties = helper_->GetProperties(path);
    TakeStatus(helper_->GetLastStatus());
    return properties;
}

pid_t XpImageIoMovie::GetHelperProcessIdForTesting() const {
    return helper_ ? helper_->GetHelperProcessIdForTesting() : -1;
}

std::unique_ptr<XpPixmapBase> XpImageIoMovie::ReadReducedPixmap(XpAbstractFile& stream,
                                                                int64_t /*offset*/, int /*scale*/,
                                                                XpImageIoProgressCallback*,
                                                                bool /*convertToSrgb*/,
                                                                bool /*applyOrientation*/) {
    const XpStringT path = stream.GetPath();
    // A size of 0 x 0 asks for the movie's own size, and position 0 for its first frame. The null
    // pointer means that the aspect values are not wanted.
    return ReadFrame(path, static_cast<int32_t>(XpFormatCheckerGetTypeByExtension(path)), 0,
                     XpMovieSize{0, 0}, true, nullptr);
}

std::unique_ptr<XpPixmapBase> XpImageIoMovie::ReadFittedPixmap(
    XpAbstractFile& stream, int64_t /*offset*/, int32_t maxWidth, int32_t maxHeight,
    XpImageIoProgressCallback*, bool /*convertToSrgb*/, bool /*applyOrientation*/) {
    const XpStringT path = stream.GetPath();
    return ReadFrame(path, static_cast<int32_t>(XpFormatCheckerGetTypeByExtension(path)), 0,
                     XpMovieSize{maxWidth, maxHeight}, true, nullptr);
}

std::unique_ptr<XpPixmapBase> XpImageIoMovie::ReadThumbnail(XpAbstractFile& /*stream*/,
                                                            int64_t /*offset*/) {
    result_ = kXpErrNotPossible;
    return nullptr;
}

XpResult XpImageIoMovie::GetImageSizeCore(XpAbstractFile& stream, int64_t /*offset*/,
                                          XpPointTemplate<int32_t>* size, bool /*asStored*/) {
    XpMovieSize movieSize{0, 0};
    const XpResult result = GetImageSize(stream.GetPath(), &movieSize);
    // The caller's size is written only on success and may be null, in which case the call just
    // tells whether the size can be had.
    if (result == kXpOk && size != nullptr) {
        *size = XpPointTemplate<int32_t>(movieSize.width, movieSize.height);
    }
    return result;
}
