#include "contentdb/HxPathConverter.h"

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

}  // namespace

XpSharedPtr<IHxPathConverter> HxGetPathConverter() {
    std::lock_guard<std::mutex> lock(SlotLock());
    return Slot();
}

void HxSetPathConverter(const XpSharedPtr<IHxPathConverter>& converter) {
    XpSharedPtr<IHxPathConverter> previous;
    {
        std::lock_guard<std::mutex> lock(SlotLock());
        previous = Slot();
        Slot() = converter;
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
