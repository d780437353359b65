// A table of unsigned 32-bit rows held as a chain of equal blocks, so that a
// long table grows without moving what it holds and can drop rows from its
// front. Owned by one track's sample table; one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

class Mp4RowBlocks {
  public:
    // `columns` is 1 to 4; `capacity` is the rows per block.
    explicit Mp4RowBlocks(uint32_t columns = 1, uint32_t capacity = 1000)
        : columns_(columns), capacity_(capacity) {}

    uint32_t Columns() const { return columns_; }
    uint64_t Count() const { return count_; }

    // Appends one row of Columns() values (may throw std::bad_alloc).
    void Append(const uint32_t* row);
    // Row r, or null beyond the last row.
    const uint32_t* Row(uint64_t r) const;
    uint32_t* Row(uint64_t r);
    uint32_t* Last() { return count_ == 0 ? nullptr : Row(count_ - 1); }
    void RemoveLast();
    // Drops the first `n` rows (all of them when there are fewer).
    void DropFront(uint64_t n);
    void Clear();

  private:
    struct Block {
        uint32_t first = 0;  // rows dropped from the front of this block
        uint32_t count = 0;  // rows held, counted from `first`
        std::vector<uint32_t> values;
    };
    uint32_t columns_;
    uint32_t capacity_;
    uint64_t count_ = 0;
    std::deque<Block> blocks_;
};
