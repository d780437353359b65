// The browser's thumbnail disk cache: the project's disk cache of small records (XpDiskCache)
// holding one JPEG thumbnail per picture at the thumbnail size, with a set of paths kept out of
// the cache. The application makes one at start-up ("BrowserDiskCache", 112 x 112). Safe from
// any thread: the excluded paths are guarded by the object's lock, the entries by the cache's.
#pragma once

#include <set>

#include "platform/XpCriticalSection.h"
#include "platform/XpDiskCache.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpStringT.h"

class BbDiskCache : public XpDiskCache {
  public:
    // The data file is ".<name>_<first>_<second>" in the folder.
    BbDiskCache(const XpStringT& folder, const XpStringT& firstPart, const XpStringT& secondPart,
                const XpStringT& name, const XpPointTemplate<int32_t>& thumbnailSize);
    ~BbDiskCache() override;

    XpPointTemplate<int32_t> GetThumbnailSize() const { return thumbnailSize_; }

  protected:
    // Paths ordered without regard to case.
    struct NoCaseLess {
        bool operator()(const XpStringT& a, const XpStringT& b) const {
            return a.CompareNoCase(b.GetCStr()) < 0;
        }
    };

    XpCriticalSection lock_;
    std::set<XpStringT, NoCaseLess> excludedPaths_;

  private:
    const XpPointTemplate<int32_t> thumbnailSize_;
};
