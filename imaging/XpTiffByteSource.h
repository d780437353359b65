// The bytes a TIFF block is read from: a bounded view with reads at absolute positions that fail,
// rather than read past the end, when the asked bytes do not all lie inside; over memory or over
// a stream. The tag reader and the entry factory read every count, offset and value through it.
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class XpAbstractFile;

class XpTiffByteSource {
  public:
    virtual ~XpTiffByteSource() = default;

    virtual uint64_t GetSize() const = 0;
    // Copies n bytes at pos; false, with nothing promised about `out`, when they do not all lie
    // inside.
    virtual bool ReadAt(uint64_t pos, void* out, size_t n) const = 0;

    // Whether n bytes at pos lie inside, computed without overflow.
    [[nodiscard]] bool Contains(uint64_t pos, uint64_t n) const {
        const uint64_t size = GetSize();
        return pos <= size && n <= size - pos;
    }

    // 16- and 32-bit values in the given byte order.
    bool ReadU16(uint64_t pos, bool bigEndian, uint16_t* value) const {
        uint8_t b[2];
        if (!ReadAt(pos, b, 2)) {
            return false;
        }
        *value = bigEndian ? static_cast<uint16_t>(b[0] << 8 | b[1])
                           : static_cast<uint16_t>(b[1] << 8 | b[0]);
        return true;
    }
    bool ReadU32(uint64_t pos, bool bigEndian, uint32_t* value) const {
        uint8_t b[4];
        if (!ReadAt(pos, b, 4)) {
            return false;
        }
        *value = bigEndian ? (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 |
                              uint32_t{b[3]})
                           : (uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 |
                              uint32_t{b[0]});
        return true;
    }
};

// A source over bytes in memory that the caller keeps alive.
class XpTiffMemorySource final : public XpTiffByteSource {
  public:
    XpTiffMemorySource(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    uint64_t GetSize() const override { return size_; }
    bool ReadAt(uint64_t pos, void* out, size_t n) const override {
        if (!Contains(pos, n)) {
            return false;
        }
        if (n != 0) {
            std::memcpy(out, data_ + pos, n);
        }
        return true;
    }

  private:
    const uint8_t* data_;
    size_t size_;
};

// A source over a stream: its whole length, read by seeking. A memory file is read in place.
class XpTiffStreamSource final : public XpTiffByteSource {
  public:
    explicit XpTiffStreamSource(XpAbstractFile& stream);

    uint64_t GetSize() const override { return size_; }
    bool ReadAt(uint64_t pos, void* out, size_t n) const override;

  private:
    XpAbstractFile& stream_;
    const uint8_t* memory_ = nullptr;
    uint64_t size_ = 0;
};
