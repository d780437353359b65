/*
 * Holds the installed checks in one atomic pointer without owning them; release and acquire make
 * the object's set-up visible to readers.
 */
#include "platform/IXpCameraContentInfo.h"

#include <atomic>

namespace {

std::atomic<IXpCameraContentInfo*> g_info{nullptr};

}  // namespace

void XpSetCameraContentInfo(IXpCameraContentInfo* info) {
    g_info.store(info, std::memory_order_release);
}

IXpCameraContentInfo* XpGetCameraContentInfo() {
    return g_info.load(std::memory_order_acquire);
}
