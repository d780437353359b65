/*
 * Reads a full box's version and flags after its 8-byte header; 12 bytes are the least that hold
 * both, and `minSize` is judged only once version 0 is known.
 */
#include "libs/mp4probe/Mp4BoxWalker.h"

bool Mp4BoxWalker::FullBoxV0(const Mp4BoxHeader& box, uint32_t minSize, uint32_t* boxFlags) {
    if (box.size < 12) {
        Flag(kMp4FlagTooSmall);
        return false;
    }
    const uint8_t version = stream_.U8();
    const uint32_t flags = stream_.U24();
    if (Fatal()) {
        return false;
    }
    if (version != 0) {
        Flag(kMp4FlagUnknown);
        Skip(box);
        return false;
    }
    if (box.size < minSize) {
        Flag(kMp4FlagTooSmall);
        return false;
    }
    if (boxFlags != nullptr) {
        *boxFlags = flags;
    }
    return true;
}
