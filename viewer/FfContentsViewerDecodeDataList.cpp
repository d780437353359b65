/*
 * Holds a bounded number of decoded pictures by index, ordered by use: the front record is the
 * first to go, the back one was added or touched last. The list is created by the first PushBack,
 * and until then the other methods treat it as empty. Reading or replacing an index that is absent
 * throws, whereas Touch answers false and Remove does nothing.
 */
#include "viewer/FfContentsViewerDecodeDataList.h"

#include <stdexcept>

#include "platform/XpSingleLock.h"

FfContentsViewerDecodeDataList::FfContentsViewerDecodeDataList() = default;

FfContentsViewerDecodeDataList::~FfContentsViewerDecodeDataList() = default;

std::list<FfContentsViewerDecodeDataList::Record>::iterator FfContentsViewerDecodeDataList::Find(
    int32_t index) {
    // The caller must keep the lock for as long as it uses the iterator, since another thread
    // could erase the record.
    lock_.AssertHeld();
    for (auto it = records_->begin(); it != records_->end(); ++it) {
        if (it->index == index) {
            return it;
        }
    }
    return records_->end();
}

void FfContentsViewerDecodeDataList::PushBack(int32_t index,
                                              const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&lock_);
    if (!records_) {
        records_ = std::make_unique<std::list<Record>>();
    }
    // Room is made before the insertion, so the list never exceeds kCapacity: a full list loses
    // one record from the front and is full again afterwards. The index is not looked up, so
    // pushing one that is present adds a second record.
    while (records_->size() >= kCapacity) {
        records_->pop_front();
    }
    records_->push_back(Record{index, pixmap});
}

bool FfContentsViewerDecodeDataList::Touch(int32_t index) {
    XpSingleLock lock(&lock_);
    if (!records_) {
        return false;
    }
    const auto it = Find(index);
    if (it == records_->end()) {
        return false;
    }
    // Splicing relinks the node at the back without copying the record, which makes it the last to
    // be evicted.
    records_->splice(records_->end(), *records_, it);
    return true;
}

FfContentsViewerDecodeDataList::Record FfContentsViewerDecodeDataList::GetDecodeData(
    int32_t index) {
    XpSingleLock lock(&lock_);
    if (records_) {
        const auto it = Find(index);
        if (it != records_->end()) {
            // The caller gets a copy that shares the pixmap, so the picture outlives a later
            // eviction of the record.
            return *it;
        }
    }
    throw std::out_of_range("out_of_range FfContentsViewerDecodeDataList::GetDecodeData()");
}

void FfContentsViewerDecodeDataList::SetDecodeData(int32_t index,
                                                   const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&lock_);
    if (records_) {
        const auto it = Find(index);
        if (it != records_->end()) {
            // The record keeps its place; replacing the picture does not count as a use.
            it->pixmap = pixmap;
            return;
        }
    }
    throw std::out_of_range("out_of_range FfContentsViewerDecodeDataList::SetDecodeData()");
}

void FfContentsViewerDecodeDataList::Remove(int32_t index) {
    XpSingleLock lock(&lock_);
    if (records_) {
        const auto it = Find(index);
        if (it != records_->end()) {
            records_->erase(it);
        }
    }
}

void FfContentsViewerDecodeDataList::Clear() {
    XpSingleLock lock(&lock_);
    if (records_) {
        records_->clear();
    }
}

int32_t FfContentsViewerDecodeDataList::GetCount() {
    XpSingleLock lock(&lock_);
    return records_ ? static_cast<int32_t>(records_->size()) : 0;
}

FfContentsViewerDecodeDataList::Record FfContentsViewerDecodeDataList::PopFront() {
    XpSingleLock lock(&lock_);
    if (!records_ || records_->empty()) {
        throw std::out_of_range("out_of_range FfContentsViewerDecodeDataList::PopFront()");
    }
    // Copied before the pop, which destroys the record in the list.
    Record front = records_->front();
    records_->pop_front();
    return front;
}
