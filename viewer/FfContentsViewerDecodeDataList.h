// The short list of decoded pictures by index that lets the viewer step back and forth without
// decoding again: at most two records, the oldest first; a hit makes its record the newest.
// Every operation takes the list's own lock; the pixmap keeper calls it only under its lock, so
// the order is always the keeper's lock, then this one. Out-of-range accesses raise
// std::out_of_range (inside the viewer only; the keeper never makes them). Safe from any thread.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "imaging/XpPixmap.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"

class FfContentsViewerDecodeDataList {
  public:
    struct Record {
        int32_t index;
        XpSharedPtr<XpPixmapBase> pixmap;
    };

    // The most records the list holds.
    static constexpr size_t kCapacity = 2;

    FfContentsViewerDecodeDataList();
    virtual ~FfContentsViewerDecodeDataList();
    FfContentsViewerDecodeDataList(const FfContentsViewerDecodeDataList&) = delete;
    FfContentsViewerDecodeDataList& operator=(const FfContentsViewerDecodeDataList&) = delete;

    // Drops the oldest records while two or more are held, then appends the record.
    void PushBack(int32_t index, const XpSharedPtr<XpPixmapBase>& pixmap);
    // Makes the index's record the newest; false when the index is not held.
    bool Touch(int32_t index);
    // The index's record; std::out_of_range when it is not held.
    Record GetDecodeData(int32_t index);
    // Replaces the pixmap of the index's record; std::out_of_range when it is not held.
    void SetDecodeData(int32_t index, const XpSharedPtr<XpPixmapBase>& pixmap);
    // Drops the index's record, if held.
    void Remove(int32_t index);
    void Clear();
    int32_t GetCount();
    // Takes the oldest record out; std::out_of_range when the list is empty.
    Record PopFront();

  private:
    std::list<Record>::iterator Find(int32_t index);

    XpCriticalSection lock_;
    // Made on the first insertion.
    std::unique_ptr<std::list<Record>> records_;
};
