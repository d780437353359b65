/*
 * Keeps one unowned global pointer; a thread that loads it also sees everything written before the
 * store.
 */
#include "platform/IXpRegistryStore.h"

#include <atomic>

namespace {

std::atomic<IXpRegistryStore*> g_store{nullptr};

}  // namespace

void XpSetRegistryStore(IXpRegistryStore* store) {
    g_store.store(store, std::memory_order_release);
}

IXpRegistryStore* XpGetRegistryStore() {
    return g_store.load(std::memory_order_acquire);
}
