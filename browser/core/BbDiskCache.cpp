/*
 * Keeps one small JPEG per picture path in XpDiskCache and reads it back as a pixmap.
 * WriteThumbnail scales the picture into thumbnailSize_, encodes it into the entry and sets the
 * entry's times last; ReadThumbnail and HasThumbnail look at the entry only if the path is not
 * excluded. ExcludePath hides a path from both until a later write stores a new JPEG or
 * RemoveExcludedPath is called.
 */
#include "browser/core/BbDiskCache.h"

#include <memory>

#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpPixmapResample.h"
#include "platform/XpAbstractFile.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSingleLock.h"

namespace {

const char16_t kThumbnailEntry[] = u"Thumbnail";

}  // namespace

BbDiskCache::BbDiskCache(const XpStringT& folder, const XpStringT& firstPart,
                         const XpStringT& secondPart, const XpStringT& name,
                         const XpPointTemplate<int32_t>& thumbnailSize)
    : XpDiskCache(folder, name, firstPart, secondPart), thumbnailSize_(thumbnailSize) {}

BbDiskCache::~BbDiskCache() = default;

bool BbDiskCache::HasThumbnail(const XpStringT& path) {
    if (HasExcludedPath(path)) {
        return false;
    }
    return IsUpToDate(path, kThumbnailEntry);
}

XpSharedPtr<XpPixmapBase> BbDiskCache::ReadThumbnail(const XpStringT& path) {
    if (HasExcludedPath(path)) {
        return {};
    }
    XpSharedPtr<XpAbstractFile> entry = Open(path, kThumbnailEntry, true);
    // A missing entry and one that cannot be opened both give an empty result, so the caller sees
    // a plain miss.
    if (!entry || entry->Open(kXpFileRead) != kXpOk) {
        return {};
    }
    XpImageIoJpeg reader;
    std::unique_ptr<XpPixmapBase> pixmap =
        reader.ReadReducedPixmap(*entry, 0, 1, nullptr, false, false);
    (void)entry->Close();
    return XpSharedPtr<XpPixmapBase>(pixmap.release());
}

int32_t BbDiskCache::WriteThumbnail(const XpStringT& path, const XpSharedPtr<XpPixmapBase>& pixmap,
                                    const XpDateTime& created, const XpDateTime& modified) {
    if (!pixmap) {
        return kXpErrGeneral;
    }
    return WriteThumbnail(path, *pixmap, &created, &modified);
}

XpResult BbDiskCache::WriteThumbnail(const XpStringT& path, const XpPixmapBase& pixmap,
                                     const XpDateTime* created, const XpDateTime* modified) {
    XpSharedPtr<XpAbstractFile> entry = Open(path, kThumbnailEntry, false);
    if (!entry) {
        return kXpErrDiskFull;
    }
    XpResult result = entry->Open(kXpFileWrite);
    if (result != kXpOk) {
        return result;
    }
    int32_t width = 0;
    int32_t height = 0;
    XpFitSizeInside(pixmap.GetWidth(), pixmap.GetHeight(), thumbnailSize_.x, thumbnailSize_.y,
                    width, height);
    XpPixmapBgr24NoHandle small;
    // A side that fits to 0 leaves nothing to encode and counts as a failure.
    result = width > 0 && height > 0 ? small.Create(width, height) : kXpErrGeneral;
    if (result == kXpOk) {
        result = XpPixmapResampleInto(small, pixmap);
    }
    if (result != kXpOk) {
        (void)entry->Close();
        return result;
    }

    // Only a JPEG too large for the entry is tried again, at a lower quality; any other
    // failure, or one at the lowest quality, ends without an entry.
    for (int quality = kFirstQuality;; quality -= kQualityStep) {
        // Qualities run 85, 80 and so on down to 10, at most 16 tries; at 10 the next step would
        // be 5, below the floor, so the loop ends. Before each new try the entry is emptied and
        // rewound, so that the next JPEG starts at the beginning with nothing left of the larger
        // one.
        result = XpImageIoJpegEncode(small, *entry, quality);
        if (result == kXpOk || result != kXpErrDiskFull ||
            quality - kQualityStep < kLowestQuality) {
            break;
        }
        (void)entry->SetSize(0);
        (void)entry->Seek(0, kXpSeekBegin);
    }
    if (result != kXpOk) {
        // An empty entry would count as up to date and never be written again.
        (void)entry->Close();
        // This method's own reference is dropped before the entry is removed.
        entry.Reset();
        (void)RemoveEntry(path, kThumbnailEntry);
        return result;
    }
    // The times last: they make the entry valid, so no reader meets it half written.
    if (created != nullptr || modified != nullptr) {
        const XpDateTime now = XpDateTime::GetCurrentTime();
        (void)entry->SetTimes(created, modified, &now);
    }
    // Reached only with an encoded JPEG; after a failed encoding an excluded path stays excluded.
    RemoveExcludedPath(path);
    return entry->Close();
}

void BbDiskCache::ExcludePath(const XpStringT& path) {
    XpSingleLock lock(&lock_);
    excludedPaths_.insert(path);
}

bool BbDiskCache::HasExcludedPath(const XpStringT& path) {
    XpSingleLock lock(&lock_);
    return !excludedPaths_.empty() && excludedPaths_.count(path) != 0;
}

void BbDiskCache::RemoveExcludedPath(const XpStringT& path) {
    XpSingleLock lock(&lock_);
    excludedPaths_.erase(path);
}
