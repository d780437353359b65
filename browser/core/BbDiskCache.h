// The browser's thumbnail disk cache: the project's disk cache of small records (XpDiskCache)
// holding one JPEG thumbnail per picture ("Thumbnail", at most 4096 bytes, fitted into the
// thumbnail box), with a set of paths kept out of the cache while their pixels changed. The
// application makes one at start-up ("BrowserDiskCache", 112 x 112). Safe from any thread: the
// excluded paths are guarded by the object's lock, the entries by the cache's; no lock is held
// while a picture is decoded or encoded.
#pragma once

#include <cstdint>
#include <set>

#include "browser/core/IBbThumbnailDiskCache.h"
#include "imaging/XpPixmap.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpDateTime.h"
#include "platform/XpDiskCache.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbDiskCache : public XpDiskCache, public IBbThumbnailDiskCache {
  public:
    // The first JPEG quality tried and the step and floor of the step-down.
    static constexpr int kFirstQuality = 85;
    static constexpr int kQualityStep = 5;
    static constexpr int kLowestQuality = 10;

    // The data file is ".<name>_<first>_<second>" in the folder.
    BbDiskCache(const XpStringT& folder, const XpStringT& firstPart, const XpStringT& secondPart,
                const XpStringT& name, const XpPointTemplate<int32_t>& thumbnailSize);
    ~BbDiskCache() override;

    XpPointTemplate<int32_t> GetThumbnailSize() const { return thumbnailSize_; }

    // False for an excluded path; else whether the entry exists and is up to date.
    bool HasThumbnail(const XpStringT& path) override;
    // The decoded entry; empty for an excluded path or when no valid entry can be read.
    XpSharedPtr<XpPixmapBase> ReadThumbnail(const XpStringT& path) override;
    // Stores the picture fitted into the thumbnail box as a JPEG, stepping the quality down
    // from 85 by 5 while the encoding does not fit into the entry, down to quality 10; the
    // entry records the given times (the file's current ones when none are given). A rewritten
    // path leaves the excluded set. 0x8109 when no entry can be had or nothing fits.
    int32_t WriteThumbnail(const XpStringT& path, const XpSharedPtr<XpPixmapBase>& pixmap,
                           const XpDateTime& created, const XpDateTime& modified) override;
    [[nodiscard]] XpResult WriteThumbnail(const XpStringT& path, const XpPixmapBase& pixmap,
                                          const XpDateTime* created, const XpDateTime* modified);

    // Paths compared with case: two names that differ only in letter case are two files.
    void ExcludePath(const XpStringT& path) override;
    bool HasExcludedPath(const XpStringT& path);
    void RemoveExcludedPath(const XpStringT& path);

  protected:
    // Paths in code-unit order.
    struct PathLess {
        bool operator()(const XpStringT& a, const XpStringT& b) const {
            return a.GetView() < b.GetView();
        }
    };

    XpCriticalSection lock_;
    std::set<XpStringT, PathLess> excludedPaths_;

  private:
    const XpPointTemplate<int32_t> thumbnailSize_;
};
