/*
 * Moves a byte count fixed in advance through a descriptor whose read and write calls may each
 * handle fewer bytes than asked. Neither function reports how far it got on failure, so after
 * false the position within the current record is unknown.
 */
#include "imaging/XpMoviePipe.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

bool XpPipeReadExact(int fd, void* buffer, size_t n) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, bytes + done, n - done);
        // Interrupted before a byte was moved, so the same position is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;  // an error, or the other end closed the pipe
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool XpPipeWriteAll(int fd, const void* buffer, size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        // A buffer of 70000 bytes goes out as 32768, 32768 and 4464.
        const size_t piece = std::min(n - done, kXpMoviePipeWritePiece);
        size_t written = 0;
        while (written < piece) {
            const ssize_t put = ::write(fd, bytes + done + written, piece - written);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            written += static_cast<size_t>(put);
        }
        done += piece;
    }
    return true;
}
