// The records of the pipe protocol between the movie reader and the movie-frame helper program
// ORVMPThumb, and the two pipe primitives both ends use. All integers are little-endian; tags
// and paths are UTF-16 without a terminator. Safe from any thread (one pipe end per thread).
#pragma once

#include <cstddef>
#include <cstdint>

// Longest path, in UTF-16 code units, an open request carries (both ends).
constexpr int32_t kXpMoviePipeMaxPath = 4096;
// Largest picture side either end accepts in a frame request or reply.
constexpr int32_t kXpMoviePipeMaxSide = 16384;
// Pieces of a write.
constexpr size_t kXpMoviePipeWritePiece = 0x8000;

// "<", a letter, ">".
struct XpMoviePipeTag {
    char16_t open = u'<';
    char16_t letter = 0;
    char16_t close = u'>';
};
static_assert(sizeof(XpMoviePipeTag) == 6);

constexpr XpMoviePipeTag XpMakeMoviePipeTag(char16_t letter) {
    return XpMoviePipeTag{u'<', letter, u'>'};
}

#pragma pack(push, 1)
struct XpMovieOpenRequest {
    int32_t fileType = 0;
    int32_t pathLength = 0;  // code units of the path that follows
};
struct XpMovieFrameRequest {
    int64_t position = 0;  // 100-ns units from the first frame
    int32_t width = 0;     // width and height 0: the movie's own size
    int32_t height = 0;
    uint8_t keepAspect = 0;
    uint8_t waitReady = 0;  // the reader's fast frame mode is required
    uint8_t unused[6] = {};
};
struct XpMovieFrameReplyHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t byteCount = 0;  // height x (width x 3 rounded up to 4)
    uint32_t aspectX = 0;
    uint32_t aspectY = 0;
};
#pragma pack(pop)
static_assert(sizeof(XpMovieOpenRequest) == 8);
static_assert(sizeof(XpMovieFrameRequest) == 24);
static_assert(sizeof(XpMovieFrameReplyHeader) == 20);

// The 168-byte properties reply: the stream count, then for each property of
// kXpMoviePropertyRows a status (0: the value is valid) and its value at the row's offset.
constexpr size_t kXpMoviePropertiesReplySize = 168;
struct XpMoviePropertyRow {
    int32_t stream;
    int32_t id;
    int32_t type;  // 1 Int32, 2 UInt32, 4 UInt64
    uint32_t statusOffset;
    uint32_t valueOffset;
};
constexpr XpMoviePropertyRow kXpMoviePropertyRows[] = {
    {-1, 0x10000, 1, 4, 8},    {-1, 0x10002, 4, 12, 16},  {0, 0x20001, 1, 24, 28},
    {0, 0x30000, 2, 32, 36},   {0, 0x30001, 2, 40, 44},   {0, 0x30002, 2, 48, 52},
    {0, 0x30003, 2, 56, 60},   {0, 0x30004, 2, 64, 68},   {0, 0x30005, 2, 72, 76},
    {0, 0x30006, 4, 80, 88},   {0, 0x20003, 2, 96, 100},  {0, 0x30007, 2, 104, 108},
    {1, 0x20001, 1, 112, 116}, {1, 0x40000, 1, 120, 124}, {1, 0x40001, 2, 128, 132},
    {1, 0x40002, 2, 136, 140}, {1, 0x40003, 2, 144, 148}, {1, 0x40004, 2, 152, 156},
    {1, 0x20003, 2, 160, 164},
};

// Row bytes of a 24-bit picture: width x 3 rounded up to a multiple of 4.
constexpr int64_t XpMoviePipeStride(int64_t width) {
    return (width * 3 + 3) & ~int64_t{3};
}

// Reads exactly n bytes; false when a read fails or the pipe ends first (interrupted reads are
// retried).
[[nodiscard]] bool XpPipeReadExact(int fd, void* buffer, size_t n);
// Writes n bytes in pieces of at most 32768; false at the first failure.
[[nodiscard]] bool XpPipeWriteAll(int fd, const void* buffer, size_t n);
