/*
 * Keeps one shared converter behind a mutex and lets readers avoid that mutex through a per-thread
 * copy. A setter raises a generation counter, and a thread whose copy carries another number
 * fetches the converter again.
 */
#include "contentdb/HxPathConverter.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

std::mutex& SlotLock() {
    static std::mutex lock;
    return lock;
}

XpSharedPtr<IHxPathConverter>& Slot() {
    static XpSharedPtr<IHxPathConverter> converter;
    return converter;
}

// Counts the changes of the slot, so that a thread's copy knows when it is stale.
std::atomic<uint64_t> g_generation{1};

}  // namespace

XpSharedPtr<IHxPathConverter> HxGetPathConverter() {
    std::lock_guard<std::mutex> lock(SlotLock());
    return Slot();
}

const XpSharedPtr<IHxPathConverter>& HxCurrentPathConverter() {
    // The counter starts at 1 and `copied` at 0, so a thread's first call fetches.
    thread_local XpSharedPtr<IHxPathConverter> copy;
    thread_local uint64_t copied = 0;
    const uint64_t generation = g_generation.load(std::memory_order_acquire);
    if (copied != generation) {
        copy = HxGetPathConverter();
        // Stores the number read before the fetch: a change in between leaves it too low, and the
        // next call fetches again.
        copied = generation;
    }
    return copy;
}

void HxSetPathConverter(const XpSharedPtr<IHxPathConverter>& converter) {
    // Declared outside the block so that a last reference dies after the unlock; a destructor
    // calling back here would otherwise deadlock.
    XpSharedPtr<IHxPathConverter> previous;
    {
        std::lock_guard<std::mutex> lock(SlotLock());
        previous = Slot();
        Slot() = converter;
        g_generation.fetch_add(1, std::memory_order_acq_rel);
    }
    // `previous` is released outside the lock.
}

XpStringT HxToStoredPath(const XpStringT& path) {
    const XpSharedPtr<IHxPathConverter> converter = HxGetPathConverter();
    return converter ? converter->ToStoredPath(path) : path;
}

XpStringT HxToLocalPath(const XpStringT& text) {
    const XpSharedPtr<IHxPathConverter> converter = HxGetPathConverter();
    return converter ? converter->ToLocalPath(text) : text;
}
