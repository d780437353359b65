// The thumbnail disk cache as the accessors and the disk-cache chain of the browser commands use
// it. The application's disk cache object implements it and hands it to the core; the chain's save
// command runs on the scheduler's worker, so implementations are safe from that thread.
#pragma once

#include <cstdint>

#include "imaging/XpPixmap.h"
#include "platform/XpDateTime.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class IBbThumbnailDiskCache {
  public:
    virtual ~IBbThumbnailDiskCache() = default;
    // False when the path is excluded from the cache, else whether the file has an entry.
    virtual bool HasThumbnail(const XpStringT& path) = 0;
    // The cached thumbnail of the file; empty when the path is excluded or has no valid entry.
    virtual XpSharedPtr<XpPixmapBase> ReadThumbnail(const XpStringT& path) = 0;
    // Keeps the path out of the cache until its thumbnail is written again.
    virtual void ExcludePath(const XpStringT& path) = 0;
    // Stores the thumbnail of the file with the file's times.
    virtual int32_t WriteThumbnail(const XpStringT& path, const XpSharedPtr<XpPixmapBase>& pixmap,
                                   const XpDateTime& created, const XpDateTime& modified) = 0;
};
