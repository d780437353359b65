/*
 * Stores rows back to back in fixed-size blocks and finds a row by arithmetic instead of a search.
 * Append fills the last block before it opens another, and DropFront only shifts the start of the
 * front block, so just the two end blocks may be partly filled, which Row depends on. A pointer
 * from Row stays valid until its row is removed.
 */
#include "libs/mp4probe/Mp4RowBlocks.h"

#include <algorithm>

void Mp4RowBlocks::Append(const uint32_t* row) {
    if (blocks_.empty() || blocks_.back().first + blocks_.back().count == capacity_) {
        Block block;
        block.values.reserve(size_t{capacity_} * columns_);
        blocks_.push_back(std::move(block));
    }
    Block& last = blocks_.back();
    last.values.insert(last.values.end(), row, row + columns_);
    ++last.count;
    ++count_;
}

uint32_t* Mp4RowBlocks::Row(uint64_t r) {
    if (r >= count_) {
        return nullptr;
    }
    // Every block but the first and the last is full, so the block is found by
    // arithmetic once the first one is passed.
    Block& front = blocks_.front();
    if (r < front.count) {
        return &front.values[size_t(front.first + r) * columns_];
    }
    r -= front.count;
    // With 1000 rows per block, 2500 rows and 300 dropped, row 1750 leaves 1050 after the front's
    // 700, which is slot 50 of block 2.
    Block& block = blocks_[1 + r / capacity_];
    return &block.values[size_t(r % capacity_) * columns_];
}

const uint32_t* Mp4RowBlocks::Row(uint64_t r) const {
    return const_cast<Mp4RowBlocks*>(this)->Row(r);
}

void Mp4RowBlocks::DropFront(uint64_t n) {
    n = std::min(n, count_);
    count_ -= n;
    while (n > 0) {
        Block& front = blocks_.front();
        if (n >= front.count) {
            n -= front.count;
            blocks_.pop_front();
        } else {
            front.first += static_cast<uint32_t>(n);
            front.count -= static_cast<uint32_t>(n);
            n = 0;
        }
    }
    if (count_ == 0) {
        blocks_.clear();
    }
}

void Mp4RowBlocks::RemoveLast() {
    if (count_ == 0) {
        return;
    }
    Block& last = blocks_.back();
    last.values.resize(last.values.size() - columns_);
    --last.count;
    --count_;
    if (last.count == 0) {
        blocks_.pop_back();
    }
}

void Mp4RowBlocks::Clear() {
    blocks_.clear();
    count_ = 0;
}
