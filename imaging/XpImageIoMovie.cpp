#include "imaging/XpImageIoMovie.h"

XpImageIoMovie::XpImageIoMovie(XpMovieHelperPriority priority, const XpStringT& helperPath,
                               int replyTimeoutMs)
    : priority_(priority), helperPath_(helperPath), replyTimeoutMs_(replyTimeoutMs) {}

XpImageIoMovie::~XpImageIoMovie() = default;

bool XpImageIoMovie::EnsureHelper() {
    if (helper_) {
        if (!helper_->HasEnded()) {
            return true;
        }
        helper_.reset();
    }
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
        result_ = kXpErrImageEncode;
        return nullptr;
    }
    std::unique_ptr<XpPixmapBase> frame = helper_->RequestFrame(
        path, fileType, position, size.width, size.height, keepAspect, aspectOut, waitReady);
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
