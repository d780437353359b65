// The movie-frame helper's request loop: the input is the request pipe's whole content, the
// replies go nowhere; the movies are opened by the fuzz plug-in, whose answers the opened
// path's first code units decide.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/OrvFuzz.h"
#include "imaging/XpMoviePipe.h"
#include "tools/mpthumb/MovieThumbServer.h"

namespace {

// Frame requests whose box holds more pixels than this are refused before the server sees
// them: the server fits frames into boxes of up to 16384 x 16384 (the fitted frame lies inside
// the box), and such a reply (800 MB) is an allocation the fuzzer's memory limit would report.
constexpr int64_t kMaxBoxPixels = int64_t{1} << 20;

bool HasLargeBox(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + sizeof(XpMoviePipeTag) <= size) {
        XpMoviePipeTag tag;
        std::memcpy(&tag, data + at, sizeof tag);
        at += sizeof tag;
        if (tag.letter == u'O' && at + sizeof(XpMovieOpenRequest) <= size) {
            XpMovieOpenRequest open;
            std::memcpy(&open, data + at, sizeof open);
            at += sizeof open + static_cast<size_t>(static_cast<uint32_t>(open.pathLength)) * 2;
        } else if (tag.letter == u'L' && at + sizeof(XpMovieFrameRequest) <= size) {
            XpMovieFrameRequest frame;
            std::memcpy(&frame, data + at, sizeof frame);
            at += sizeof frame;
            if (frame.width <= kXpMoviePipeMaxSide && frame.height <= kXpMoviePipeMaxSide &&
                int64_t{frame.width} * frame.height > kMaxBoxPixels) {
                return true;
            }
        }
    }
    return false;
}

int Descriptor(const uint8_t* data, size_t size) {
    const int fd = ::memfd_create("requests", MFD_CLOEXEC);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        std::perror("memfd");
        std::abort();
    }
    return fd;
}

// Request records as the movie reader writes them.
struct Requests {
    std::string bytes;
    Requests& Tag(char16_t letter) {
        const XpMoviePipeTag tag = XpMakeMoviePipeTag(letter);
        bytes.append(reinterpret_cast<const char*>(&tag), sizeof tag);
        return *this;
    }
    Requests& Open(int32_t fileType, const std::u16string& path) {
        Tag(u'O');
        XpMovieOpenRequest open;
        open.fileType = fileType;
        open.pathLength = static_cast<int32_t>(path.size());
        bytes.append(reinterpret_cast<const char*>(&open), sizeof open);
        bytes.append(reinterpret_cast<const char*>(path.data()), path.size() * 2);
        return *this;
    }
    Requests& Frame(int32_t width, int32_t height, bool keepAspect, bool waitReady) {
        Tag(u'L');
        XpMovieFrameRequest frame;
        frame.position = 10000000;
        frame.width = width;
        frame.height = height;
        frame.keepAspect = keepAspect ? 1 : 0;
        frame.waitReady = waitReady ? 1 : 0;
        bytes.append(reinterpret_cast<const char*>(&frame), sizeof frame);
        return *this;
    }
};

// A path that tells the fuzz plug-in: open result, frame size, aspect, display size, the
// operations that succeed (bits) and the stream count / fill byte, property statuses.
std::u16string Movie(char16_t open, char16_t width, char16_t height, char16_t ax, char16_t ay,
                     char16_t dw, char16_t dh, char16_t ok, char16_t streams, char16_t statuses) {
    return {open, width, height, ax, ay, dw, dh, ok, streams, statuses, u'.', u'm', u'p', u'4'};
}

}  // namespace

// The plug-in stays loaded for the process, so that the server's manager, which loads and
// unloads it with every input, does not map it anew each time.
void OrvFuzzSetUp() {
    if (::dlopen(ORV_FUZZ_PLUGIN_DIR "/MPfuzz.so", RTLD_NOW | RTLD_NODELETE) == nullptr) {
        std::fprintf(stderr, "fuzz: %s\n", ::dlerror());
        std::abort();
    }
}

int OrvFuzzOne(const uint8_t* data, size_t size) {
    if (HasLargeBox(data, size)) {
        return -1;
    }
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    MovieThumbServer server(Descriptor(data, size), output, XpStringT(u"" ORV_FUZZ_PLUGIN_DIR));
    (void)server.Run();
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The helper tests' conversations: frames fitted into boxes and at the movie's own size,
    // properties, requests without a movie, an over-long path, and the end.
    const std::u16string good = Movie(0, 64, 48, 4, 3, 64, 48, 31, 2, 0);
    seeds.Add("frames", Requests()
                            .Open(0x20000100, good)
                            .Frame(160, 120, true, false)
                            .Frame(0, 0, true, true)
                            .Frame(0, 0, false, false)
                            .Frame(100, 30, true, false)
                            .Tag(u'C')
                            .Tag(u'Q')
                            .bytes);
    seeds.Add(
        "properties",
        Requests().Open(0, Movie(0, 32, 24, 16, 9, 0, 0, 23, 1, 5)).Tag(u'P').Tag(u'Q').bytes);
    seeds.Add("no-movie", Requests()
                              .Open(0, Movie(1, 0, 0, 0, 0, 0, 0, 0, 0, 0))
                              .Frame(10, 10, true, false)
                              .Tag(u'P')
                              .Open(0, Movie(2, 0, 0, 0, 0, 0, 0, 0, 0, 0))
                              .Tag(u'P')
                              .Tag(u'Q')
                              .bytes);
    seeds.Add("failing", Requests()
                             .Open(0, Movie(0, 64, 48, 0, 3, 0, 0, 1, 0, 0))
                             .Frame(0, 0, true, true)
                             .Frame(20000, 10, true, false)
                             .Open(0, Movie(0, 64, 48, 4, 3, 0, 0, 30, 0, 0))
                             .Frame(0, 0, true, false)
                             .Tag(u'X')
                             .bytes);
    Requests longPath;
    longPath.Tag(u'O');
    XpMovieOpenRequest open;
    open.pathLength = kXpMoviePipeMaxPath + 1;
    longPath.bytes.append(reinterpret_cast<const char*>(&open), sizeof open);
    seeds.Add("long-path", longPath.bytes);
}
