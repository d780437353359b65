/*
 * Touches a fresh block's pages ahead of use, first through the kernel for the whole pages inside
 * it, then by hand if that call is unavailable or fails.
 */
#include "platform/XpMemoryPrefault.h"

#include <sys/mman.h>
#include <unistd.h>

void XpPrefaultMemory(uint8_t* memory, size_t bytes) {
    if (memory == nullptr || bytes == 0) {
        return;
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const uintptr_t page = pageSize > 0 ? static_cast<uintptr_t>(pageSize) : 4096;
    const auto start = reinterpret_cast<uintptr_t>(memory);
    // madvise takes whole pages: the pages lying inside the block.
    const uintptr_t first = (start + page - 1) & ~(page - 1);
    // With 4096-byte pages, 10000 bytes at address 5000 give 8192 to 12288, one whole page; a
    // small block may contain none.
    const uintptr_t end = (start + bytes) & ~(page - 1);
    bool mapped = false;
    if (end > first) {
        void* const inner = reinterpret_cast<void*>(first);
        if (bytes >= kXpPrefaultLargePageBytes) {
            (void)::madvise(inner, end - first, MADV_HUGEPAGE);
        }
#ifdef MADV_POPULATE_WRITE
        mapped = ::madvise(inner, end - first, MADV_POPULATE_WRITE) == 0;
#endif
    }
    if (!mapped) {
        for (size_t offset = 0; offset < bytes; offset += page) {
            memory[offset] = 0;
        }
    }
}
