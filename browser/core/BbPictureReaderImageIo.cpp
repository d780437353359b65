#include "browser/core/BbPictureReaderImageIo.h"

#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/XpFileError.h"
#include "platform/XpFileOperations.h"

namespace {

// A rewrite needs the file to exist and to be writable as its attributes say, also for a user
// (such as root) whom the system would let write anyway.
XpResult CheckWritable(const XpStringT& path) {
    if (!XpFileExists(path)) {
        return kXpErrFileNotFound;
    }
    return XpFileIsReadOnly(path) ? kXpErrAccessDenied : kXpOk;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    unsigned char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    ::close(fd);
    return n == 0;
}

struct TjFree {
    void operator()(unsigned char* bytes) const { tjFree(bytes); }
};
struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

BbPictureReaderImageIo::BbPictureReaderImageIo(const XpSharedPtr<XpImageIo>& reader, bool jpeg)
    : reader_(reader), jpeg_(jpeg) {}

BbPictureReaderImageIo::~BbPictureReaderImageIo() = default;

XpSharedPtr<XpPixmapBase> BbPictureReaderImageIo::ReadFittedPixmapFromPath(
    const XpStringT& path, XpPointTemplate<int32_t> box) {
    return XpSharedPtr<XpPixmapBase>(
        reader_->ReadFittedPixmapFromPath(path, box, nullptr, false, true).release());
}

XpSharedPtr<XpPixmapBase> BbPictureReaderImageIo::ReadReducedPixmapFromPath(const XpStringT& path,
                                                                            int reduction,
                                                                            bool convertToSrgb) {
    return XpSharedPtr<XpPixmapBase>(
        reader_->ReadReducedPixmapFromPath(path, reduction, nullptr, convertToSrgb, true)
            .release());
}

XpSharedPtr<XpPixmapBase> BbPictureReaderImageIo::DecodeFromPath(const XpStringT& path) {
    return XpSharedPtr<XpPixmapBase>(reader_->ReadThumbnailFromPath(path).release());
}

bool BbPictureReaderImageIo::GetImageSizeFromPath(const XpStringT& path,
                                                  XpPointTemplate<int32_t>* size) {
    return reader_->GetImageSizeFromPath(path, size) == kXpOk;
}

bool BbPictureReaderImageIo::GetPreviewSizeFromPath(const XpStringT& path,
                                                    XpPointTemplate<int32_t>* size) {
    return reader_->GetPreviewSizeFromPath(path, size) == kXpOk;
}

XpSharedPtr<XpTiffTagManager> BbPictureReaderImageIo::ReadExifTagsFromPath(const XpStringT& path) {
    return reader_->ReadExifTagsFromPath(path);
}

XpResult BbPictureReaderImageIo::SetOrientationInPath(const XpStringT& path, int rotation) {
    const XpResult result = CheckWritable(path);
    return result != kXpOk ? result : reader_->SetOrientationInPath(path, rotation);
}

XpResult BbPictureReaderImageIo::SetDateTimeInPath(const XpStringT& path,
                                                   const XpDateTime& dateTime) {
    const XpResult result = CheckWritable(path);
    return result != kXpOk ? result : reader_->SetDateTimeInPath(path, dateTime, false);
}

XpResult BbPictureReaderImageIo::SetDateTimeOriginalInPath(const XpStringT& path,
                                                           const XpDateTime& dateTime) {
    const XpResult result = CheckWritable(path);
    return result != kXpOk ? result : reader_->SetDateTimeOriginalInPath(path, dateTime);
}

XpResult BbPictureReaderImageIo::RotateFileTo(const XpStringT& source, const XpStringT& target,
                                              int transformation) {
    if (!jpeg_ || transformation < TJXOP_NONE || transformation > TJXOP_ROT270) {
        return kXpErrNotPossible;
    }
    std::vector<unsigned char> input;
    if (!ReadWholeFile(XpToUtf8(source), &input)) {
        return XpFileExists(source) ? kXpErrGeneral : kXpErrFileNotFound;
    }
    std::unique_ptr<void, TjDestroy> handle(tjInitTransform());
    if (!handle) {
        return kXpErrGeneral;
    }
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    tjtransform transform{};
    transform.op = transformation;
    transform.options = TJXOPT_TRIM;
    if (tjTransform(handle.get(), input.data(), input.size(), 1, &output, &outputSize, &transform,
                    0) != 0) {
        tjFree(output);
        return kXpErrImageDecode;
    }
    const std::unique_ptr<unsigned char, TjFree> owned(output);
    const int fd = ::open(XpToUtf8(target).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return XpResultFromErrno(errno);
    }
    XpResult result = kXpOk;
    for (unsigned long written = 0; written < outputSize && result == kXpOk;) {
        const ssize_t n = ::write(fd, output + written, outputSize - written);
        if (n < 0) {
            result = errno == EINTR ? kXpOk : XpResultFromErrno(errno);
        } else {
            written += static_cast<unsigned long>(n);
        }
    }
    if (::close(fd) != 0 && result == kXpOk) {
        result = XpResultFromErrno(errno);
    }
    return result;
}
