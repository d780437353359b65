// The common rules by which every list of boxes is walked: each box's size is
// checked against what is left of its parent, irregularities become parse
// flags, and the reader always ends a box at its recorded end. Used by the
// walks of one parse context, on one thread at a time.
#pragma once

#include <cstdint>

#include "libs/mp4probe/Mp4Parser.h"
#include "libs/mp4probe/Mp4Stream.h"

// Four-character code as a big-endian 32-bit value.
constexpr uint32_t Mp4FourCc(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

struct Mp4BoxHeader {
    uint64_t start = 0;  // file position of the size field
    uint32_t size = 0;   // the size as used: cut to the parent when it overran it
    uint32_t type = 0;
    uint64_t End() const { return start + size; }
};

class Mp4BoxWalker {
  public:
    Mp4BoxWalker(Mp4Stream& stream, uint32_t& flags) : stream_(stream), flags_(flags) {}

    Mp4Stream& Stream() { return stream_; }
    uint32_t& Flags() { return flags_; }
    void Flag(uint32_t flag) { flags_ |= flag; }
    bool Fatal() const { return (flags_ & kMp4FatalFlags) != 0; }

    // Bytes from the reader's position to `end` (0 when it stands at or past it).
    uint64_t Left(uint64_t end) const { return stream_.Tell() < end ? end - stream_.Tell() : 0; }

    // Walks the boxes from the reader's position to `end`, calling
    // `onBox(const Mp4BoxHeader&)` with the reader just after each box's
    // 8-byte header. `onBox` returns false to end the walk early. Returns false
    // when a fatal flag ended the walk.
    template <typename OnBox>
    bool WalkChildren(uint64_t end, OnBox&& onBox) {
        while (Left(end) > 7) {
            Mp4BoxHeader box;
            box.start = stream_.Tell();
            const uint64_t n = end - box.start;
            box.size = stream_.U32();
            box.type = stream_.U32();
            if (Fatal()) {
                return false;
            }
            if (box.size < 8) {
                Flag(kMp4FlagInconsistent);
                return true;
            }
            if (box.size > n) {
                Flag(kMp4FlagInconsistent);
                box.size = static_cast<uint32_t>(n);
            }
            const bool more = onBox(static_cast<const Mp4BoxHeader&>(box));
            if (Fatal()) {
                return false;
            }
            FinishBox(box);
            if (Fatal()) {
                return false;
            }
            if (!more) {
                return true;
            }
        }
        if (Left(end) > 0) {
            Flag(kMp4FlagInconsistent);
        }
        return true;
    }

    // After a box: a reader that stopped before the box's end flags it and is
    // moved to the end.
    void FinishBox(const Mp4BoxHeader& box) {
        if (stream_.Tell() != box.End()) {
            Flag(kMp4FlagInconsistent);
            stream_.SkipTo(box.End());
        }
    }

    void Skip(const Mp4BoxHeader& box) { stream_.SkipTo(box.End()); }

    // Requires `bytes` more bytes before the box's end; else the fatal
    // too-small flag. Returns whether they are there.
    bool Need(const Mp4BoxHeader& box, uint64_t bytes) {
        if (Left(box.End()) < bytes) {
            Flag(kMp4FlagTooSmall);
            return false;
        }
        return true;
    }

    // Reads the version and flags of a full box that must be of version 0 and
    // at least `minSize` bytes. A box that cannot hold them, or is below
    // `minSize`, is fatal; another version is skipped with the unknown flag.
    // Returns true when the box is to be read.
    bool FullBoxV0(const Mp4BoxHeader& box, uint32_t minSize, uint32_t* boxFlags = nullptr);

    // Once-only boxes: a second one is skipped with the duplicate flag.
    // Returns true when the box is the first of its kind.
    bool Once(const Mp4BoxHeader& box, bool& seen) {
        if (seen) {
            Flag(kMp4FlagDuplicate);
            Skip(box);
            return false;
        }
        seen = true;
        return true;
    }

  private:
    Mp4Stream& stream_;
    uint32_t& flags_;
};
