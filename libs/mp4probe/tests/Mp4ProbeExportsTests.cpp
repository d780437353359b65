// The library as the browser uses it: loaded with dlopen from the program
// folder, its two exports bound by name and called on ffmpeg-made movies.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "libs/mp4probe/Mp4Probe.h"
#include "libs/mp4probe/tests/Mp4Fixtures.h"

namespace {

using namespace mp4test;

class Mp4ProbeLibrary : public ::testing::Test {
  protected:
    // Loaded once, on the first test; a library that cannot be loaded fails
    // every test.
    void SetUp() override {
        if (handle_ != nullptr) {
            return;
        }
        const char* dir = std::getenv("ORV_PROGRAM_DIR");
        ASSERT_NE(dir, nullptr) << "ORV_PROGRAM_DIR is not set";
        const std::string path = std::string(dir) + "/Mp4Probe.so";
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        getFormatType_ =
            reinterpret_cast<Mp4GetFormatTypeFunction>(dlsym(handle_, "GetFormatType"));
        getOriginalDateTime_ =
            reinterpret_cast<Mp4GetOriginalDateTimeFunction>(dlsym(handle_, "GetOriginalDateTime"));
        ASSERT_NE(getFormatType_, nullptr);
        ASSERT_NE(getOriginalDateTime_, nullptr);
    }
    static void TearDownTestSuite() {
        if (handle_ != nullptr) {
            dlclose(handle_);
            handle_ = nullptr;
        }
    }

    static int32_t Type(const std::string& path) { return getFormatType_(Utf16(path).c_str()); }

    // The date as the export gives it; fields stay -1 when it gives none.
    static bool Date(const std::u16string& path, DateFields& d) {
        int16_t f[6] = {-1, -1, -1, -1, -1, -1};
        const bool found =
            getOriginalDateTime_(path.c_str(), &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
        d = DateFields{f[0], f[1], f[2], f[3], f[4], f[5]};
        return found;
    }
    static bool Date(const std::string& path, DateFields& d) { return Date(Utf16(path), d); }

    // A movie with the maker's brand and a creation time, with a profile box
    // naming `codec` appended at its end.
    std::string MakerMovie(const std::string& name, const std::vector<std::string>& codec,
                           const char* profileCodec) {
        const std::string path = dir_.File(name);
        std::vector<std::string> args = codec;
        args.insert(args.end(),
                    {"-brand", "VIVU", "-metadata", "creation_time=2008-05-17T13:45:09Z"});
        MakeMovie(path, args);
        if (profileCodec != nullptr) {
            Bytes file = ReadFile(path);
            Append(file, ProfileBox({ProfileRecord("FPRF", 0, {1, 0}),
                                     ProfileRecord("APRF", 0, {2, 0, 0, 0, 0, 0, 0, 0}),
                                     VideoProfile(profileCodec)}));
            WriteFile(path, file);
        }
        return path;
    }

    static std::string ProbedVideoTag(const std::string& path) {
        const ToolResult r =
            RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "stream=codec_tag_string", "-of", "default=noprint_wrappers=1:nokey=1", path});
        EXPECT_EQ(r.status, 0);
        return r.out.substr(0, r.out.find('\n'));
    }

    TempDir dir_;
    static inline void* handle_ = nullptr;
    static inline Mp4GetFormatTypeFunction getFormatType_ = nullptr;
    static inline Mp4GetOriginalDateTimeFunction getOriginalDateTime_ = nullptr;
};

// The browser binds these two by name; nothing else leaves the library.
TEST_F(Mp4ProbeLibrary, ExportsExactlyTheTwoFunctions) {
    const ToolResult r = RunTool({"nm", "-D", "--defined-only",
                                  std::string(std::getenv("ORV_PROGRAM_DIR")) + "/Mp4Probe.so"});
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> functions;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name && (kind == "T" || kind == "W" || kind == "i")) {
            functions.push_back(name);
        }
    }
    EXPECT_EQ(functions, (std::vector<std::string>{"GetFormatType", "GetOriginalDateTime"}));
}

// The profile box names the coding that ffprobe reports for the stream, and
// the export maps it to the browser's type.
TEST_F(Mp4ProbeLibrary, TypeFollowsTheFirstVideoProfile) {
    struct Case {
        const char* name;
        std::vector<std::string> codec;
        int32_t expected;
    };
    const Case cases[] = {
        {"h264.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, 2},
        {"mpeg4.mp4", {"-c:v", "mpeg4"}, 1},
        {"mpeg4.3gp", {"-c:v", "mpeg4", "-f", "3gp"}, 1},
        {"mjpeg.mov", {"-c:v", "mjpeg", "-f", "mov"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string probe = dir_.File(std::string("probe-") + c.name);
        std::vector<std::string> args = c.codec;
        MakeMovie(probe, args);
        const std::string tag = ProbedVideoTag(probe);
        ASSERT_EQ(tag.size(), 4u);
        const std::string path = MakerMovie(c.name, c.codec, tag.c_str());
        EXPECT_EQ(Type(path), c.expected) << "coding " << tag;
        // exiftool decodes the same profile record.
        const ToolResult e = RunTool({"exiftool", "-s3", "-VideoCodec", path});
        EXPECT_EQ(e.out.substr(0, 4), tag);
        // The appended box leaves the movie readable.
        EXPECT_EQ(RunTool({"ffprobe", "-v", "error", path}).status, 0);
    }
}

TEST_F(Mp4ProbeLibrary, MoviesWithoutTheMakersMarksHaveNoTypeAndNoDate) {
    DateFields d;
    // No profile box: no type, but the date is read.
    const std::string noProfile = MakerMovie("noprof.mp4", {"-c:v", "libx264"}, nullptr);
    EXPECT_EQ(Type(noProfile), 0);
    EXPECT_TRUE(Date(noProfile, d));

    // Another maker: a valid movie header and a profile box, but not the brand.
    const std::string other = dir_.File("other.mp4");
    MakeMovie(other, {"-c:v", "libx264", "-metadata", "creation_time=2008-05-17T13:45:09Z"});
    Bytes file = ReadFile(other);
    Append(file, ProfileBox({VideoProfile("avc1")}));
    WriteFile(other, file);
    EXPECT_EQ(Type(other), 0);
    EXPECT_FALSE(Date(other, d));
    EXPECT_EQ(d, (DateFields{-1, -1, -1, -1, -1, -1}));
}

// The date is the movie header's creation time as ffprobe reads it, in every
// layout ffmpeg writes: media first, movie first, and fragmented with and
// without samples in the movie box.
TEST_F(Mp4ProbeLibrary, DateIsTheMovieHeadersCreationTime) {
    struct Case {
        const char* name;
        const char* time;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"plain.mp4", "2004-01-01T00:00:00Z", {}},
        {"faststart.mp4", "2011-12-31T23:59:59Z", {"-movflags", "+faststart"}},
        {"fragmented.mp4", "2009-02-28T08:30:00Z", {"-movflags", "frag_keyframe+empty_moov"}},
        {"partly-fragmented.mp4",
         "2012-02-29T12:00:00Z",
         {"-g", "3", "-movflags", "frag_keyframe"}},
        {"mpeg4.3gp", "1999-12-31T23:00:00Z", {"-c:v", "mpeg4", "-f", "3gp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.File(c.name);
        std::vector<std::string> args = {"-c:v",      "libx264",
                                         "-brand",    "VIVU",
                                         "-metadata", std::string("creation_time=") + c.time};
        args.insert(args.end(), c.args.begin(), c.args.end());
        MakeMovie(path, args, "30");
        DateFields d;
        ASSERT_TRUE(Date(path, d));
        EXPECT_EQ(d, ProbedCreationTime(path));
    }
}

// MJPEG with a colour box: its sample description carries four children the
// reader does not know. Unknown boxes alone never cost a movie its date.
TEST_F(Mp4ProbeLibrary, DescriptionWithFourUnknownChildrenKeepsItsDate) {
    const std::string path = dir_.File("colr.mov");
    MakeMovie(path, {"-c:v", "mjpeg", "-color_primaries", "bt709", "-color_trc", "bt709",
                     "-colorspace", "bt709", "-movflags", "+write_colr", "-brand", "VIVU",
                     "-metadata", "creation_time=2007-07-07T07:07:07Z", "-f", "mp4"});
    const Bytes file = ReadFile(path);
    const size_t stsd = FindBox(file, "moov/trak/mdia/minf/stbl/stsd");
    ASSERT_NE(stsd, std::string::npos);
    const size_t entry = stsd + 16;
    const size_t end = entry + Get32(file, entry);
    int children = 0;
    for (size_t at = entry + 86; at + 8 <= end; at += Get32(file, at)) {
        ASSERT_GE(Get32(file, at), 8u);
        ++children;
    }
    ASSERT_GE(children, 4) << "ffmpeg wrote fewer children than this case needs";
    DateFields d;
    ASSERT_TRUE(Date(path, d));
    EXPECT_EQ(d, ProbedCreationTime(path));
}

// Writers store 0 when they know no date; that is no recording date.
TEST_F(Mp4ProbeLibrary, ZeroCreationTimeIsNoDate) {
    const std::string path = dir_.File("undated.mp4");
    MakeMovie(path, {"-c:v", "libx264", "-brand", "VIVU"});
    DateFields d;
    EXPECT_FALSE(Date(path, d));
    EXPECT_EQ(d, (DateFields{-1, -1, -1, -1, -1, -1}));
}

TEST_F(Mp4ProbeLibrary, PathsThatNameNoMovie) {
    DateFields d;
    EXPECT_EQ(getFormatType_(nullptr), 0);
    int16_t f[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(getOriginalDateTime_(nullptr, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]));
    EXPECT_EQ(f[0], 7);
    EXPECT_EQ(Type(dir_.File("missing.mp4")), 0);
    EXPECT_FALSE(Date(dir_.File("missing.mp4"), d));
    EXPECT_EQ(Type(dir_.Path()), 0);
    EXPECT_FALSE(Date(dir_.Path(), d));
    EXPECT_EQ(getFormatType_(u""), 0);
    // A named pipe without a writer never blocks the caller.
    const std::string fifo = dir_.File("pipe.mp4");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Type(fifo), 0);
    EXPECT_FALSE(Date(fifo, d));
    // An unpaired surrogate names no file.
    const std::u16string lone = Utf16(dir_.Path()) + u"/\xD800.mp4";
    EXPECT_EQ(getFormatType_(lone.c_str()), 0);
}

// Names outside ASCII: characters of every UTF-8 length, and a name that is
// not UTF-8 at all, whose bytes travel as U+DC80..U+DCFF.
TEST_F(Mp4ProbeLibrary, FileNamesOutsideAscii) {
    const std::string source = MakerMovie("source.mp4", {"-c:v", "libx264"}, "avc1");
    const Bytes file = ReadFile(source);
    struct Case {
        std::string bytes;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"\xC3\xA9t\xC3\xA9.mp4", u"\u00E9t\u00E9.mp4"},
        {"\xE6\x98\xA0\xE5\x83\x8F.mp4", u"\u6620\u50CF.mp4"},
        {"\xF0\x9F\x8E\xA5.mp4", u"\U0001F3A5.mp4"},
        {"caf\xE9.mp4", u"caf\xDCE9.mp4"},  // Latin-1 byte 0xE9
    };
    for (const Case& c : cases) {
        WriteFile(dir_.File(c.bytes), file);
        const std::u16string path = Utf16(dir_.Path()) + u"/" + c.utf16;
        EXPECT_EQ(getFormatType_(path.c_str()), 2);
        DateFields d;
        EXPECT_TRUE(Date(path, d));
        EXPECT_EQ(d, (DateFields{2008, 5, 17, 13, 45, 9}));
    }
}

// A movie whose header and profile box lie beyond 4 GiB: the boxes before
// them are skipped by 64-bit positions. The file is sparse.
TEST_F(Mp4ProbeLibrary, BoxesBeyondFourGibibytes) {
    const std::string source = dir_.File("small.mp4");
    MakeMovie(source, {"-c:v", "libx264", "-brand", "VIVU", "-metadata",
                       "creation_time=2010-10-10T10:10:10Z"});
    const Bytes file = ReadFile(source);
    const size_t moov = FindBox(file, "moov");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_EQ(moov + Get32(file, moov), file.size()) << "the movie box must come last";

    const std::string big = dir_.File("big.mp4");
    const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, file.data(), moov, 0), ssize_t(moov));
    // Two large free boxes that carry nothing but holes.
    uint64_t at = moov;
    for (int i = 0; i < 2; ++i) {
        Bytes header;
        Put32(header, 0xFFFFFF00u);
        PutFourCc(header, "free");
        ASSERT_EQ(pwrite(fd, header.data(), header.size(), off_t(at)), 8);
        at += 0xFFFFFF00u;
    }
    Bytes tail(file.begin() + std::ptrdiff_t(moov), file.end());
    Append(tail, ProfileBox({VideoProfile("avc1")}));
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), off_t(at)), ssize_t(tail.size()));
    close(fd);
    ASSERT_GT(at, 0x100000000ull);

    EXPECT_EQ(Type(big), 2);
    DateFields d;
    EXPECT_TRUE(Date(big, d));
    EXPECT_EQ(d, ProbedCreationTime(big));
}

}  // namespace
