/*
 * Adapts a reader of the imaging layer to the browser's picture interface. Reads are passed on
 * with fixed options and their results handed over as shared pixmaps, and size queries reduce the
 * result code to a bool. The in-place tag rewrites first pass a common check of the file, while
 * the lossless transformation goes past the reader object to a free function of the imaging layer.
 */
#include "browser/core/BbPictureReaderImageIo.h"

#include "imaging/XpJpegLosslessTransform.h"
#include "platform/XpFileOperations.h"

namespace {

// A rewrite needs the file to exist and to be writable as its attributes say, also for a user
// (such as root) whom the system would let write anyway.
XpResult CheckWritable(const XpStringT& path) {
    // Existence is tested first so that a missing file is reported as not found, before its
    // attributes are asked for.
    if (!XpFileExists(path)) {
        return kXpErrFileNotFound;
    }
    return XpFileIsReadOnly(path) ? kXpErrAccessDenied : kXpOk;
}

}  // namespace

// The flag is taken as the caller gives it and not compared with a file's content; only the
// lossless transformation consults it.
BbPictureReaderImageIo::BbPictureReaderImageIo(const XpSharedPtr<XpImageIo>& reader, bool jpeg)
    : reader_(reader), jpeg_(jpeg) {}

BbPictureReaderImageIo::~BbPictureReaderImageIo() = default;

XpSharedPtr<XpPixmapBase> BbPictureReaderImageIo::ReadFittedPixmapFromPath(
    const XpStringT& path, XpPointTemplate<int32_t> box) {
    // The reader's result gives up its ownership through release(), which leaves the shared
    // pointer as the one owner that frees the pixmap.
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
    // Every failure becomes false, so a caller cannot tell a missing file from one that cannot be
    // read.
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
    // When the check fails, its code is returned and the reader is not called, so the file is not
    // touched. The two date rewrites below follow the same pattern.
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

XpResult BbPictureReaderImageIo::RotateFileInto(const XpStringT& source, XpAbstractFile& target,
                                                int transformation) {
    // Refused before anything is written to the target. No check for a writable file is made here,
    // because the result goes into the open target and not back into the source.
    if (!jpeg_) {
        return kXpErrNotPossible;
    }
    return XpImageIoRotateFileInto(source, target, transformation, true);
}
