#include "platform/XpThreadChecker.h"

bool XpThreadChecker::CalledOnValidThread() const {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id bound = thread_.load(std::memory_order_relaxed);
    if (bound == std::thread::id()) {
        // The first caller binds; of two first callers at once, the one that loses compares.
        if (thread_.compare_exchange_strong(bound, self, std::memory_order_relaxed)) {
            return true;
        }
    }
    return bound == self;
}

void XpThreadChecker::DetachFromThread() {
    thread_.store(std::thread::id(), std::memory_order_relaxed);
}
