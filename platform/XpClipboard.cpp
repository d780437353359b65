/*
 * One atomic pointer holds the installed clipboard, so installing and looking it up need no lock.
 * XpMemoryClipboard guards its map with its own lock and turns a failed allocation into a result
 * code.
 */
#include "platform/XpClipboard.h"

#include <atomic>
#include <new>

#include "platform/XpSingleLock.h"

namespace {

std::atomic<IXpClipboard*> g_clipboard{nullptr};

}  // namespace

IXpClipboard* XpInstallClipboard(IXpClipboard* clipboard) {
    return g_clipboard.exchange(clipboard);
}

IXpClipboard* XpGetClipboard() {
    return g_clipboard.load();
}

XpResult XpMemoryClipboard::GetData(uint32_t format, std::vector<uint8_t>* data) {
    XpSingleLock lock(&lock_);
    const auto found = data_.find(format);
    if (found == data_.end()) {
        return kXpErrGeneral;
    }
    try {
        *data = found->second;
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    return kXpOk;
}

XpResult XpMemoryClipboard::SetData(uint32_t format, const std::vector<uint8_t>& data) {
    XpSingleLock lock(&lock_);
    // Other formats go too, so the map never holds more than one format.
    data_.clear();
    try {
        data_[format] = data;
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    return kXpOk;
}
