/*
 * Turns file bytes into big-endian integers for the box parser. The integer getters all go through
 * Read, which advances position_ by the bytes fread delivered, while Seek sets it outright.
 * Failures gather in the caller's flags, so many reads can be checked once.
 */
#include "libs/mp4probe/Mp4Stream.h"

#include <sys/types.h>

#include <cstring>
#include <limits>

#include "libs/mp4probe/Mp4Parser.h"

uint64_t Mp4Stream::Size() {
    if (file_ == nullptr || fseeko(file_, 0, SEEK_END) != 0) {
        return 0;
    }
    const off_t end = ftello(file_);
    position_ = end < 0 ? 0 : static_cast<uint64_t>(end);
    return position_;
}

bool Mp4Stream::Seek(uint64_t position) {
    // A position above off_t's maximum would turn negative in the cast below.
    if (file_ == nullptr || position > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
        fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) {
        flags_ |= kMp4FlagReadError;
        return false;
    }
    position_ = position;
    return true;
}

bool Mp4Stream::Read(void* buffer, size_t n) {
    const size_t got = file_ == nullptr ? 0 : fread(buffer, 1, n, file_);
    position_ += got;
    if (got < n) {
        // Only the missing tail is zeroed: a U32 that finds just 12 34 yields 0x12340000.
        std::memset(static_cast<uint8_t*>(buffer) + got, 0, n - got);
        flags_ |= kMp4FlagReadError;
        return false;
    }
    return true;
}

uint8_t Mp4Stream::U8() {
    uint8_t b = 0;
    Read(&b, 1);
    return b;
}

uint16_t Mp4Stream::U16() {
    uint8_t b[2];
    Read(b, sizeof b);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t Mp4Stream::U24() {
    uint8_t b[3];
    Read(b, sizeof b);
    return uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2];
}

uint32_t Mp4Stream::U32() {
    uint8_t b[4];
    Read(b, sizeof b);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

uint64_t Mp4Stream::U64() {
    // A statement of its own, since the operands of | have no fixed evaluation order.
    const uint64_t high = U32();
    return high << 32 | U32();
}
