/*
 * Caches pixmaps in three lists ordered from least to most recently used, each with a hash index
 * from key to list node. Adding puts an entry at the end and drops entries from the front beyond
 * the limit; touching moves an entry to the end. The public methods take the lock, and the private
 * helpers rely on it being held. The limits are computed together from free memory, display size
 * and the fill of all three lists, so filling one list also affects the others.
 */
#include "browser/core/BbPixmapKeeper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/XpSingleLock.h"

namespace {

// The double nearest to 1 / 451584: the bytes of a 24-bit 388 x 388 picture.
constexpr double kBudgetFactor = 2.2144274376417234e-06;
constexpr uint64_t kSmallMachine = 0xC800000;  // 200 MiB of physical memory

// Truncation toward zero into an entry count; a value beyond the range saturates, so that an
// absurd budget never turns into a small one.
uint64_t TruncateCount(double value) {
    // Written as a negated comparison so that a NaN also gives 0, along with zero and negative
    // values.
    if (!(value > 0.0)) {
        return 0;
    }
    // Also catches infinity; converting a double outside the integer's range would be undefined.
    if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint64_t>(value);
}

uint32_t AtLeast(uint64_t value, uint32_t minimum) {
    // Bounded before the narrowing cast, because callers may have doubled a saturated count;
    // 4294967296, for example, would otherwise become 0.
    const uint64_t bounded = std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max());
    return std::max(static_cast<uint32_t>(bounded), minimum);
}

}  // namespace

BbPixmapKeeper::BbPixmapKeeper()
    : BbPixmapKeeper([] {
          XpPhysicalMemory memory;
          XpGetPhysicalMemory(&memory);
          return memory;
      }) {}

BbPixmapKeeper::BbPixmapKeeper(MemoryProbe probe) : probe_(std::move(probe)) {
    XpSingleLock lock(&lock_);
    // The lists start with a limit of 0, and an insertion applies the limit from before it, so
    // without this call the first entry added would be dropped at once.
    UpdateLimits();
}

BbPixmapKeeper::~BbPixmapKeeper() = default;

uint64_t BbPixmapKeeper::KeyOf(int32_t contentId, int32_t subIndex) {
    // Both halves pass through uint32_t so that a negative value is not sign-extended over the
    // other half: content 5 with sub-index -1 gives 0x00000005FFFFFFFF.
    return (static_cast<uint64_t>(static_cast<uint32_t>(contentId)) << 32) |
           static_cast<uint32_t>(subIndex);
}

void BbPixmapKeeper::AddThumbnail(int32_t contentId, const XpSharedPtr<XpPixmapBase>& pixmap) {
    // Sub-index -1 stands for the plain thumbnail, which therefore shares list and limit with the
    // video thumbnails.
    AddVideoThumbnail(contentId, -1, pixmap);
}

void BbPixmapKeeper::AddVideoThumbnail(int32_t contentId, int32_t subIndex,
                                       const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&lock_);
    Insert(thumbnails_, thumbnails_.limit, contentId, subIndex, pixmap);
}

void BbPixmapKeeper::AddFineThumbnail(int32_t contentId, const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&lock_);
    Insert(fineThumbnails_, fineThumbnails_.limit, contentId, -1, pixmap);
}

void BbPixmapKeeper::AddLargeImage(int32_t contentId, const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&lock_);
    Insert(largeImages_, largeImages_.limit, contentId, -1, pixmap);
}

void BbPixmapKeeper::TouchThumbnail(int32_t contentId) {
    TouchVideoThumbnail(contentId, -1);
}

void BbPixmapKeeper::TouchVideoThumbnail(int32_t contentId, int32_t subIndex) {
    XpSingleLock lock(&lock_);
    Touch(thumbnails_, contentId, subIndex);
}

void BbPixmapKeeper::TouchFineThumbnail(int32_t contentId) {
    XpSingleLock lock(&lock_);
    Touch(fineThumbnails_, contentId, -1);
}

void BbPixmapKeeper::TouchLargeImage(int32_t contentId) {
    XpSingleLock lock(&lock_);
    Touch(largeImages_, contentId, -1);
}

void BbPixmapKeeper::RemoveThumbnail(int32_t contentId) {
    RemoveVideoThumbnail(contentId, -1);
}

void BbPixmapKeeper::RemoveVideoThumbnail(int32_t contentId, int32_t subIndex) {
    XpSingleLock lock(&lock_);
    Remove(thumbnails_, contentId, subIndex);
}

void BbPixmapKeeper::RemoveFineThumbnail(int32_t contentId) {
    XpSingleLock lock(&lock_);
    Remove(fineThumbnails_, contentId, -1);
}

void BbPixmapKeeper::RemoveLargeImage(int32_t contentId) {
    XpSingleLock lock(&lock_);
    Remove(largeImages_, contentId, -1);
}

void BbPixmapKeeper::ClearLargeImages() {
    XpSingleLock lock(&lock_);
    // The index goes together with the entries, since its iterators would otherwise point to freed
    // nodes. The limits stay as they are until the next insertion or display size call.
    largeImages_.index.clear();
    largeImages_.entries.clear();
}

void BbPixmapKeeper::SetDisplaySize(const XpPointTemplate<int32_t>& size) {
    XpSingleLock lock(&lock_);
    if (size != displaySize_) {
        displaySize_ = size;
    }
    // Only the limits change here: entries already held stay, even above a lowered limit, until
    // the next insertion into their list.
    UpdateLimits();
}

XpPointTemplate<int32_t> BbPixmapKeeper::GetDisplaySize() const {
    XpSingleLock lock(&lock_);
    return displaySize_;
}

uint32_t BbPixmapKeeper::GetThumbnailLimit() const {
    XpSingleLock lock(&lock_);
    return thumbnails_.limit;
}

uint32_t BbPixmapKeeper::GetFineThumbnailLimit() const {
    XpSingleLock lock(&lock_);
    return fineThumbnails_.limit;
}

uint32_t BbPixmapKeeper::GetLargeImageLimit() const {
    XpSingleLock lock(&lock_);
    return largeImages_.limit;
}

size_t BbPixmapKeeper::GetThumbnailCount() const {
    XpSingleLock lock(&lock_);
    return thumbnails_.entries.size();
}

size_t BbPixmapKeeper::GetFineThumbnailCount() const {
    XpSingleLock lock(&lock_);
    return fineThumbnails_.entries.size();
}

size_t BbPixmapKeeper::GetLargeImageCount() const {
    XpSingleLock lock(&lock_);
    return largeImages_.entries.size();
}

void BbPixmapKeeper::Insert(EntryList& list, uint32_t limit, int32_t contentId, int32_t subIndex,
                            const XpSharedPtr<XpPixmapBase>& pixmap) {
    if (contentId == -1 || !pixmap) {
        return;
    }
    Entry entry{contentId, subIndex, XpDateTime::GetCurrentTime(), pixmap};
    // Keeps one entry per key. A leftover older entry would, on reaching the front, erase the
    // index record that belongs to the newer one.
    Remove(list, contentId, subIndex);
    list.entries.push_back(std::move(entry));
    list.index[KeyOf(contentId, subIndex)] = std::prev(list.entries.end());
    UpdateLimits();
    // The limit of before this insertion applies; the new limits hold from the next one on.
    while (list.entries.size() > limit) {
        // The reference is valid only until pop_front, so the index record has to be erased first.
        const Entry& oldest = list.entries.front();
        list.index.erase(KeyOf(oldest.contentId, oldest.subIndex));
        list.entries.pop_front();
    }
}

void BbPixmapKeeper::Touch(EntryList& list, int32_t contentId, int32_t subIndex) {
    const auto found = list.index.find(KeyOf(contentId, subIndex));
    if (found == list.index.end()) {
        return;
    }
    found->second->lastUse = XpDateTime::GetCurrentTime();
    // Splicing moves the node without copying it, so the iterator stored in the index stays valid.
    // Eviction follows this position, not the recorded time.
    list.entries.splice(list.entries.end(), list.entries, found->second);
}

void BbPixmapKeeper::Remove(EntryList& list, int32_t contentId, int32_t subIndex) {
    const auto found = list.index.find(KeyOf(contentId, subIndex));
    if (found == list.index.end()) {
        return;
    }
    list.entries.erase(found->second);
    list.index.erase(found);
}

// The budget is what is free plus what the cached entries already occupy, all in 64 bits: with
// many gigabytes free the occupied bytes pass 4 GiB, and a 32-bit sum would wrap and empty the
// lists in bulk.
void BbPixmapKeeper::UpdateLimits() {
    // Calling an empty std::function would throw, so default figures take its place.
    const XpPhysicalMemory memory = probe_ ? probe_() : XpPhysicalMemory{};
    // Below the threshold the factor 2 doubles the two thumbnail limits and halves that of the
    // large images.
    const uint64_t c = memory.total >= kSmallMachine ? 1 : 2;
    // A negative size counts as 0; cast directly, it would become a huge unsigned number.
    const uint64_t width = static_cast<uint64_t>(std::max(displaySize_.x, 0));
    const uint64_t height = static_cast<uint64_t>(std::max(displaySize_.y, 0));
    const uint64_t d = width * height * 3;
    // Larger displays shift the budget from thumbnails (a) to fine thumbnails (f), with a + f
    // staying 4. The initial 112 x 112 gives d = 37632 and r of about 0.083, so 3 and 1; 348 x 348
    // gives about 0.805, so 1 and 3.
    const double r = static_cast<double>(d) * kBudgetFactor;
    uint64_t a = 3;
    uint64_t f = 1;
    if (r > 0.8) {
        a = 1;
        f = 3;
    } else if (r > 0.4) {
        a = 2;
        f = 2;
    }
    const uint64_t occupied = thumbnails_.entries.size() * kThumbnailCost +
                              fineThumbnails_.entries.size() * (d + 100) +
                              largeImages_.entries.size() * kLargeImageCost;
    const uint64_t h = memory.available + occupied;

    // With 1 GiB available, empty lists, c = 1 and the initial display size, 3 * 1073741824 times
    // the factor is about 7133.2, so the limit is 7133.
    thumbnails_.limit =
        AtLeast(c * TruncateCount(static_cast<double>(a * h) * kBudgetFactor), kMinThumbnails);
    // A display of no pixels has no fine thumbnails to budget: the quotient saturates.
    const double fine = d == 0 ? std::numeric_limits<double>::infinity()
                               : static_cast<double>(f * h) * 0.0625 / static_cast<double>(d);
    // In the same example 1073741824 / 16 / 37632 gives 1783. An infinite quotient becomes the
    // largest 32-bit count, and AtLeast bounds it again after the doubling.
    fineThumbnails_.limit = AtLeast(c * TruncateCount(fine), kMinFineThumbnails);
    // A quarter of the budget in integer division: 268435456 / 562500 gives 477 in the example,
    // and anything under 100 is raised to 100.
    largeImages_.limit = AtLeast(((h / 4) / 562500) / c, kMinLargeImages);
}
