/*
 * Serves bounded reads from a stream whose length is taken once at construction, copying directly
 * from a memory file's buffer when there is one.
 */
#include "imaging/XpTiffByteSource.h"

#include "platform/XpAbstractFile.h"
#include "platform/XpMemoryFile.h"

XpTiffStreamSource::XpTiffStreamSource(XpAbstractFile& stream) : stream_(stream) {
    const int64_t size = stream.GetSize();
    size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (auto* memory = dynamic_cast<XpMemoryFile*>(&stream)) {
        memory_ = memory->GetBuffer();
        // A size of zero makes ReadAt refuse every non-empty read before it reaches the stream.
        if (!memory_) {
            size_ = 0;
        }
    }
}

bool XpTiffStreamSource::ReadAt(uint64_t pos, void* out, size_t n) const {
    if (!Contains(pos, n)) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    if (memory_) {
        std::memcpy(out, memory_ + pos, n);
        return true;
    }
    int64_t got = 0;
    // A short read counts as failure.
    return stream_.Seek(static_cast<int64_t>(pos), kXpSeekBegin) == kXpOk &&
           stream_.Read(out, static_cast<int64_t>(n), &got) == kXpOk &&
           got == static_cast<int64_t>(n);
}
