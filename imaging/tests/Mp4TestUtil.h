// Helper of the tests that ask the MP4 probe for a coding type: the maker's profile box, which
// the probe reads the coding from, appended to a movie that ffmpeg made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/tests/TiffTestUtil.h"

namespace mp4_test {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        b.push_back(static_cast<uint8_t>(v >> shift));
    }
}

inline Bytes Box(const char* type, const Bytes& payload) {
    Bytes b;
    Put32(b, static_cast<uint32_t>(payload.size() + 8));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

inline Bytes Record(const char* type, const std::vector<uint32_t>& values) {
    Bytes body;
    Put32(body, 0);  // version and flags
    for (const uint32_t v : values) {
        Put32(body, v);
    }
    return Box(type, body);
}

// The maker's profile box (a "uuid" box "PROF") at the end of the movie, as the recorders
// write it: file, audio and video profiles, the video profile naming the coding.
inline void AppendProfile(const std::string& path, const char* coding) {
    const uint32_t code = uint32_t(uint8_t(coding[0])) << 24 | uint32_t(uint8_t(coding[1])) << 16 |
                          uint32_t(uint8_t(coding[2])) << 8 | uint8_t(coding[3]);
    Bytes body = {'P',  'R',  'O',  'F',  0x21, 0xD2, 0x4F, 0xCE,
                  0xBB, 0x88, 0x69, 0x5C, 0xFA, 0xC9, 0xC7, 0x40};
    Put32(body, 0);
    Put32(body, 3);
    for (const Bytes& r :
         {Record("FPRF", {1, 0}), Record("APRF", {2, 0, 0, 0, 0, 0, 0, 0}),
          Record("VPRF", {1, code, 0, 0x0100, 0x0400000, 30000, 1001, 64, 48, 0})}) {
        body.insert(body.end(), r.begin(), r.end());
    }
    Bytes file = tiff_test::ReadBytes(path);
    const Bytes box = Box("uuid", body);
    file.insert(file.end(), box.begin(), box.end());
    tiff_test::WriteBytes(path, file);
}

}  // namespace mp4_test
