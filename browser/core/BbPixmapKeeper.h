// The one owner of the browser's decoded pixmaps: thumbnails and video thumbnails, fine
// thumbnails at the display size and large images, each kind in its own least-recently-used list
// whose limit follows the machine's physical memory and the display size. The contents only hold
// weak pointers; when the keeper drops an entry and nobody else holds the pixmap, it is freed.
// Every operation takes the keeper's lock: safe from any thread (the UI thread draws and touches,
// the scheduler's worker stores what it read).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

#include "imaging/XpPixmap.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpDateTime.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpProcess.h"
#include "platform/XpSharedPtr.h"

class BbPixmapKeeper {
  public:
    // Budget cost of one entry, in bytes, and the lowest limit of each list.
    static constexpr uint64_t kThumbnailCost = 28324;
    static constexpr uint64_t kLargeImageCost = 562600;
    static constexpr uint32_t kMinThumbnails = 1450;
    static constexpr uint32_t kMinFineThumbnails = 210;
    static constexpr uint32_t kMinLargeImages = 100;

    // Where the memory figures come from; the machine's own by default.
    using MemoryProbe = std::function<XpPhysicalMemory()>;

    BbPixmapKeeper();
    explicit BbPixmapKeeper(MemoryProbe probe);
    // Drops every entry, releasing its pixmap.
    virtual ~BbPixmapKeeper();
    BbPixmapKeeper(const BbPixmapKeeper&) = delete;
    BbPixmapKeeper& operator=(const BbPixmapKeeper&) = delete;

    // A ContentID of -1 or an empty pixmap is ignored. An entry of the same key is replaced.
    void AddThumbnail(int32_t contentId, const XpSharedPtr<XpPixmapBase>& pixmap);
    void AddVideoThumbnail(int32_t contentId, int32_t subIndex,
                           const XpSharedPtr<XpPixmapBase>& pixmap);
    void AddFineThumbnail(int32_t contentId, const XpSharedPtr<XpPixmapBase>& pixmap);
    void AddLargeImage(int32_t contentId, const XpSharedPtr<XpPixmapBase>& pixmap);

    // Marks the entry as just used; unknown keys are ignored.
    void TouchThumbnail(int32_t contentId);
    void TouchVideoThumbnail(int32_t contentId, int32_t subIndex);
    void TouchFineThumbnail(int32_t contentId);
    void TouchLargeImage(int32_t contentId);

    // Drops the entry; unknown keys are ignored.
    void RemoveThumbnail(int32_t contentId);
    void RemoveVideoThumbnail(int32_t contentId, int32_t subIndex);
    void RemoveFineThumbnail(int32_t contentId);
    void RemoveLargeImage(int32_t contentId);

    void ClearLargeImages();

    // The size at which fine thumbnails and large images are drawn; the limits are recomputed
    // whether or not it changed.
    void SetDisplaySize(const XpPointTemplate<int32_t>& size);
    XpPointTemplate<int32_t> GetDisplaySize() const;

    // The current limits and entry counts, for the diagnostics and the tests.
    uint32_t GetThumbnailLimit() const;
    uint32_t GetFineThumbnailLimit() const;
    uint32_t GetLargeImageLimit() const;
    size_t GetThumbnailCount() const;
    size_t GetFineThumbnailCount() const;
    size_t GetLargeImageCount() const;

  private:
    struct Entry {
        int32_t contentId;
        int32_t subIndex;
        XpDateTime lastUse;
        XpSharedPtr<XpPixmapBase> pixmap;
    };
    // Oldest first; the index finds an entry of a key without walking the list.
    struct EntryList {
        std::list<Entry> entries;
        std::unordered_map<uint64_t, std::list<Entry>::iterator> index;
        uint32_t limit = 0;
    };

    static uint64_t KeyOf(int32_t contentId, int32_t subIndex);
    void Insert(EntryList& list, uint32_t limit, int32_t contentId, int32_t subIndex,
                const XpSharedPtr<XpPixmapBase>& pixmap);
    void Touch(EntryList& list, int32_t contentId, int32_t subIndex);
    void Remove(EntryList& list, int32_t contentId, int32_t subIndex);
    void UpdateLimits();

    mutable XpCriticalSection lock_;
    MemoryProbe probe_;
    EntryList thumbnails_;
    EntryList fineThumbnails_;
    EntryList largeImages_;
    XpPointTemplate<int32_t> displaySize_{112, 112};
};
