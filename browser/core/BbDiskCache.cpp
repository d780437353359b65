#include "browser/core/BbDiskCache.h"

BbDiskCache::BbDiskCache(const XpStringT& folder, const XpStringT& firstPart,
                         const XpStringT& secondPart, const XpStringT& name,
                         const XpPointTemplate<int32_t>& thumbnailSize)
    : XpDiskCache(folder, name, firstPart, secondPart), thumbnailSize_(thumbnailSize) {}

BbDiskCache::~BbDiskCache() = default;
