// The browser side of the movie-frame helper's replies: the input's first byte picks the
// request (a frame, several frames, the size, the properties), its second byte the request's
// size or frame count, and the rest is everything the helper answers; a second request follows
// on the same pipes, as the reader makes it after a reply that left them out of step.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/OrvFuzz.h"
#include "imaging/XpImageIoMovieInternal.h"
#include "imaging/XpMoviePipe.h"

namespace {

XpStringT g_movie;

int Descriptor(const uint8_t* data, size_t size) {
    const int fd = ::memfd_create("replies", MFD_CLOEXEC);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        std::perror("memfd");
        std::abort();
    }
    return fd;
}

void Request(XpImageIoMovieInternal& helper, uint8_t kind, uint8_t parameter) {
    switch (kind % 4) {
        case 0: {
            XpMovieAspect aspect;
            (void)helper.RequestFrame(g_movie, 0, 0, parameter, parameter / 2, true, &aspect,
                                      (parameter & 1) != 0);
            break;
        }
        case 1: {
            std::vector<int64_t> positions(parameter % 5 + 1, 0);
            std::vector<XpSharedPtr<XpPixmapBase>> frames;
            (void)helper.RequestFrames(g_movie, 0, 160, 120, positions, &frames,
                                       [&](int number, int, const XpSharedPtr<XpPixmapBase>&) {
                                           return number == parameter ? 1 : 0;
                                       });
            break;
        }
        case 2: {
            XpMovieSize size;
            (void)helper.GetSize(g_movie, &size);
            break;
        }
        default:
            (void)helper.GetProperties(g_movie);
            break;
    }
}

// Reply records as the helper writes them.
struct Replies {
    std::string bytes;
    Replies& Tag(char16_t letter) {
        const XpMoviePipeTag tag = XpMakeMoviePipeTag(letter);
        bytes.append(reinterpret_cast<const char*>(&tag), sizeof tag);
        return *this;
    }
    Replies& Frame(int32_t width, int32_t height) {
        Tag(u'L');
        XpMovieFrameReplyHeader header;
        header.width = width;
        header.height = height;
        header.byteCount = static_cast<int32_t>(XpMoviePipeStride(width) * height);
        header.aspectX = 4;
        header.aspectY = 3;
        bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
        bytes.append(static_cast<size_t>(header.byteCount), '\x5a');
        return *this;
    }
    Replies& Properties(int32_t streams) {
        Tag(u'P');
        std::string block(kXpMoviePropertiesReplySize, '\0');
        std::memcpy(block.data(), &streams, 4);
        for (const XpMoviePropertyRow& row : kXpMoviePropertyRows) {
            const uint32_t value = 320 + row.valueOffset;
            std::memcpy(block.data() + row.valueOffset, &value, 4);
        }
        bytes += block;
        return *this;
    }
};

}  // namespace

void OrvFuzzSetUp() {
    const uint8_t movie[16] = {};
    g_movie = XpFromUtf8(OrvFuzzWriteWorkFile("clip.mp4", movie, sizeof movie));
}

int OrvFuzzOne(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    XpImageIoMovieInternal helper(XpStringT(u"/nonexistent"), 1000);
    helper.AttachPipesForTesting(Descriptor(data + 2, size - 2),
                                 ::open("/dev/null", O_WRONLY | O_CLOEXEC));
    Request(helper, data[0], data[1]);
    Request(helper, data[0] >> 2, data[1]);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The replies of the helper tests: frames, no movie ("<B>", "<E>"), properties of one and
    // two streams; each with the request kind and parameter in front.
    const auto add = [&](const char* name, uint8_t kind, uint8_t parameter, const Replies& r) {
        seeds.Add(name,
                  std::string{static_cast<char>(kind), static_cast<char>(parameter)} + r.bytes);
    };
    add("frame", 0, 16, Replies().Frame(16, 8).Frame(5, 3));
    add("frames", 1, 3, Replies().Frame(4, 3).Tag(u'B').Frame(7, 2));
    add("broken", 0 | 1 << 2, 4, Replies().Tag(u'B').Properties(1));
    add("ended", 1, 2, Replies().Tag(u'E'));
    add("size", 2 | 3 << 2, 0, Replies().Properties(2).Properties(1));
    add("properties", 3 | 2 << 2, 0, Replies().Properties(2).Tag(u'E'));
}
