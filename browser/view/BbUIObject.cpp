/*
 * Keeps a program-wide count of UI objects and updates an object's flags word. The gesture methods
 * here store nothing and answer 0, so a class with gesture commands has to override them. The
 * count uses relaxed order because no other data is published through it.
 */
#include "browser/view/BbUIObject.h"

#include <atomic>

namespace {

// Objects are made and released on the view's thread and on the browser's notification
// handling alike.
std::atomic<int64_t> g_liveObjects{0};

}  // namespace

BbUIObject::BbUIObject() {
    g_liveObjects.fetch_add(1, std::memory_order_relaxed);
}

BbUIObject::~BbUIObject() {
    g_liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

int64_t BbUIObject::GetLiveCount() {
    return g_liveObjects.load(std::memory_order_relaxed);
}

int32_t BbUIObject::Reset() {
    flags_ = 0;
    commandId_ = 0;
    commandParam_ = 0;
    return 0;
}

void BbUIObject::SetGestureCommand(int32_t, int32_t, int32_t) {}

int32_t BbUIObject::GetGestureCommandId(int32_t) const {
    return 0;
}

int32_t BbUIObject::GetGestureCommandParam(int32_t) const {
    return 0;
}

uint32_t BbUIObject::ModifyFlags(uint32_t set, uint32_t clear, uint32_t toggle) {
    // Clear beats set, and toggle comes last: with flags 0x1, set 0x4, clear 0x1 and toggle 0x4
    // the word goes to 0x5, then 0x4, then 0.
    flags_ = ((flags_ | set) & ~clear) ^ toggle;
    return flags_;
}

bool BbUIObject::ModifyFlagsChanged(uint32_t set, uint32_t clear, uint32_t toggle) {
    const uint32_t before = flags_;
    return ModifyFlags(set, clear, toggle) != before;
}

void BbUIObject::SetSelected(bool selected) {
    if (selected) {
        flags_ |= BbUIFlag::kSelected;
    } else {
        flags_ &= ~BbUIFlag::kSelected;
    }
}
