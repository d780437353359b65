// Helpers of the tag tests: a temporary folder, running the outside tools (exiftool, cjpeg),
// file bytes, splicing an EXIF block into a JPEG file, and a builder of TIFF blocks laid out
// by hand, so that a test knows every byte of its fixture.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace tiff_test {

// The test's temporary folder, with paths of files in it.
class TempDir : public OrvTempFolder {
  public:
    TempDir() : OrvTempFolder("tags") {}
    std::string File(const std::string& name) const { return Path(name); }
};

// Runs a shell command line (the test's own paths, no outside input) and returns its standard
// output; `status` receives the exit status.
inline std::string Run(const std::string& command, int* status = nullptr) {
    return OrvRunForOutput(command, status);
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A small grey-ramp JPEG made by cjpeg.
inline bool MakeJpeg(const std::string& path, int width, int height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ppm.append(3, static_cast<char>((x * 4 + y) & 0xFF));
        }
    }
    const std::string ppmPath = path + ".ppm";
    WriteBytes(ppmPath, std::vector<uint8_t>(ppm.begin(), ppm.end()));
    int status = 0;
    Run("cjpeg -quality 80 '" + ppmPath + "' > '" + path + "'", &status);
    std::remove(ppmPath.c_str());
    return status == 0;
}

// Offset of the TIFF header inside the first EXIF APP1 segment of a JPEG file, and the
// segment's payload length after "Exif\0\0"; 0 when there is none.
inline size_t FindExif(const std::vector<uint8_t>& jpeg, size_t* length) {
    size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
        const uint8_t marker = jpeg[p + 1];
        const size_t l = size_t{jpeg[p + 2]} << 8 | jpeg[p + 3];
        if (marker == 0xDA || l < 2) {
            break;
        }
        if (marker == 0xE1 && l >= 8 && p + 2 + l <= jpeg.size() &&
            std::memcmp(&jpeg[p + 4], "Exif\0\0", 6) == 0) {
            *length = l - 8;
            return p + 10;
        }
        p += 2 + l;
    }
    return 0;
}

// The JPEG with its EXIF segment replaced by one holding `block` (inserted after SOI when it
// had none).
inline std::vector<uint8_t> SpliceExif(const std::vector<uint8_t>& jpeg,
                                       const std::vector<uint8_t>& block) {
    size_t length = 0;
    const size_t at = FindExif(jpeg, &length);
    std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), block.begin(), block.end());
    const size_t l = segment.size() - 2;
    segment[2] = static_cast<uint8_t>(l >> 8);
    segment[3] = static_cast<uint8_t>(l);
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    size_t rest = 2;
    if (at != 0) {
        out.assign(jpeg.begin(), jpeg.begin() + static_cast<long>(at - 10));
        rest = at + length;
    }
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + static_cast<long>(rest), jpeg.end());
    return out;
}

// Lays out a TIFF block by hand: IFDs in the order they were added, each followed by its
// out-of-line values; entries in the order they were added. Values are given in the machine's
// order and written in the block's.
class TiffBuilder {
  public:
    explicit TiffBuilder(bool bigEndian) : big_(bigEndian) {}

    int AddIfd() {
        ifds_.emplace_back();
        return static_cast<int>(ifds_.size()) - 1;
    }
    // Bytes written just before the IFD (a maker-note header).
    void SetPrefix(int ifd, std::vector<uint8_t> prefix) { ifds_[ifd].prefix = std::move(prefix); }
    void Chain(int from, int to) { ifds_[from].next = to; }

    // One entry; `native` holds count values of `componentSize`-byte units in machine order.
    void Add(int ifd, uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> native,
             int componentSize) {
        ifds_[ifd].entries.push_back(
            {tag, type, count, std::move(native), componentSize, -1, false});
    }
    template <typename T>
    void AddValues(int ifd, uint16_t tag, uint16_t type, std::initializer_list<T> values,
                   uint32_t count = UINT32_MAX) {
        std::vector<uint8_t> bytes(values.size() * sizeof(T));
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        const int component = type == 5 || type == 10 ? 4 : static_cast<int>(sizeof(T));
        const uint32_t n = count != UINT32_MAX       ? count
                           : type == 5 || type == 10 ? static_cast<uint32_t>(values.size() / 2)
                                                     : static_cast<uint32_t>(values.size());
        Add(ifd, tag, type, n, std::move(bytes), component);
    }
    void AddAscii(int ifd, uint16_t tag, const std::string& text, bool withNul = true) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        if (withNul) {
            bytes.push_back(0);
        }
        const auto n = static_cast<uint32_t>(bytes.size());
        Add(ifd, tag, 2, n, std::move(bytes), 1);
    }
    // A LONG (or `type`) entry of count 1 holding the offset of another IFD.
    void AddPointer(int ifd, uint16_t tag, int target, uint16_t type = 4) {
        ifds_[ifd].entries.push_back({tag, type, 1, {}, 4, target, false});
    }
    // An UNDEFINED maker note whose bytes are the target IFD with its prefix and values.
    void AddMakerNote(int ifd, int target) {
        ifds_[ifd].entries.push_back({37500, 7, 0, {}, 1, target, true});
    }

    std::vector<uint8_t> Build() {
        // First pass: sizes and positions.
        uint32_t at = 8;
        for (auto& d : ifds_) {
            d.position = at + static_cast<uint32_t>(d.prefix.size());
            at += static_cast<uint32_t>(d.prefix.size()) + 6 +
                  12 * static_cast<uint32_t>(d.entries.size());
            for (auto& e : d.entries) {
                if (e.target < 0 && e.value.size() > 4) {
                    at += static_cast<uint32_t>((e.value.size() + 1) & ~size_t{1});
                }
            }
            d.end = at;
        }
        std::vector<uint8_t> out;
        out.insert(out.end(), {static_cast<uint8_t>(big_ ? 'M' : 'I'),
                               static_cast<uint8_t>(big_ ? 'M' : 'I')});
        U16(out, 42);
        U32(out, 8);
        for (auto& d : ifds_) {
            out.insert(out.end(), d.prefix.begin(), d.prefix.end());
            U16(out, static_cast<uint16_t>(d.entries.size()));
            uint32_t data = d.position + 6 + 12 * static_cast<uint32_t>(d.entries.size());
            std::vector<uint8_t> area;
            for (auto& e : d.entries) {
                e.position = static_cast<uint32_t>(out.size());
                U16(out, e.tag);
                U16(out, e.type);
                if (e.target >= 0) {
                    const Ifd& t = ifds_[static_cast<size_t>(e.target)];
                    const uint32_t start = t.position - static_cast<uint32_t>(t.prefix.size());
                    U32(out, e.makerNote ? t.end - start : e.count);
                    U32(out, e.makerNote ? start : t.position);
                    continue;
                }
                U32(out, e.count);
                std::vector<uint8_t> v = e.value;
                if (big_) {
                    for (size_t i = 0; i + static_cast<size_t>(e.component) <= v.size();
                         i += static_cast<size_t>(e.component)) {
                        std::reverse(v.begin() + static_cast<long>(i),
                                     v.begin() + static_cast<long>(i) + e.component);
                    }
                }
                if (v.size() > 4) {
                    U32(out, data + static_cast<uint32_t>(area.size()));
                    area.insert(area.end(), v.begin(), v.end());
                    if (area.size() % 2) {
                        area.push_back(0);
                    }
                } else {
                    v.resize(4, 0);
                    out.insert(out.end(), v.begin(), v.end());
                }
            }
            U32(out, d.next < 0 ? 0 : ifds_[static_cast<size_t>(d.next)].position);
            out.insert(out.end(), area.begin(), area.end());
        }
        return out;
    }

    // Positions after Build: an IFD's count field, an entry's first byte.
    uint32_t IfdPosition(int ifd) const { return ifds_[ifd].position; }
    uint32_t EntryPosition(int ifd, int entry) const { return ifds_[ifd].entries[entry].position; }
    bool BigEndian() const { return big_; }

    // Stores a 32-bit value in the block's order.
    void Patch32(std::vector<uint8_t>& block, size_t at, uint32_t v) const {
        for (int i = 0; i < 4; ++i) {
            block[at + static_cast<size_t>(big_ ? 3 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
        }
    }

  private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> value;
        int component;
        int target;
        bool makerNote;
        uint32_t position = 0;
    };
    struct Ifd {
        std::vector<Entry> entries;
        std::vector<uint8_t> prefix;
        int next = -1;
        uint32_t position = 0;
        uint32_t end = 0;
    };

    void U16(std::vector<uint8_t>& out, uint16_t v) const {
        out.push_back(static_cast<uint8_t>(big_ ? v >> 8 : v));
        out.push_back(static_cast<uint8_t>(big_ ? v : v >> 8));
    }
    void U32(std::vector<uint8_t>& out, uint32_t v) const {
        const size_t at = out.size();
        out.resize(at + 4);
        Patch32(out, at, v);
    }

    bool big_;
    std::vector<Ifd> ifds_;
};

// The maker-note header with a version byte.
inline std::vector<uint8_t> MakerNoteHeader(uint8_t version) {
    return {'K', 'I', 'V', 'O', ' ', 'D', 'S', 'C', ' ', 0, version, 0};
}

}  // namespace tiff_test
