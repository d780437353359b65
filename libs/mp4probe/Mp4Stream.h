// Big-endian reads and seeks on the caller's open file, with 64-bit positions.
// A short read or a failed seek never stops the caller: it sets the read flag
// in the parse flags it was given and the value read counts as 0. One stream
// belongs to one parse context, used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class Mp4Stream {
  public:
    // `flags` receives kMp4FlagReadError on every short read or failed seek.
    Mp4Stream(FILE* file, uint32_t& flags) : file_(file), flags_(flags) {}

    // The file's size, taken by seeking to the end; 0 when it cannot be taken.
    // Leaves the position undefined: seek afterwards.
    uint64_t Size();

    [[nodiscard]] bool Seek(uint64_t position);
    bool SkipTo(uint64_t position) { return position == position_ || Seek(position); }
    uint64_t Tell() const { return position_; }

    uint8_t U8();
    uint16_t U16();
    uint32_t U24();
    uint32_t U32();
    uint64_t U64();
    // Fills `n` bytes; the part that could not be read is zero.
    bool Read(void* buffer, size_t n);  // false on a short read, also told by the flag

  private:
    FILE* file_;
    uint32_t& flags_;
    uint64_t position_ = 0;
};
