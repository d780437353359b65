#include "libs/mp4probe/Mp4Probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "libs/mp4probe/Mp4BoxWalker.h"
#include "libs/mp4probe/Mp4Parser.h"
#include "libs/mp4probe/Mp4Tree.h"

namespace {

// UTF-16 to the UTF-8 bytes of a file name. A code unit in U+DC80..U+DCFF
// stands for the raw byte of a name that is not valid UTF-8 and becomes that
// byte again; any other unpaired surrogate names no file.
std::optional<std::string> FileNameOf(const char16_t* path) {
    std::string out;
    for (const char16_t* p = path; *p != 0; ++p) {
        uint32_t c = *p;
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out.push_back(static_cast<char>(c - 0xDC00));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return std::nullopt;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The open file and parse context of one call, closed and destroyed on every path.
class ProbeSession {
  public:
    ProbeSession() = default;
    ProbeSession(const ProbeSession&) = delete;
    ProbeSession& operator=(const ProbeSession&) = delete;
    ~ProbeSession() {
        if (context_ != nullptr) {
            (void)Mp4ParserDestroy(context_);
        }
        if (file_ != nullptr) {
            fclose(file_);
        }
    }

    // Opens a regular file (never blocking on a pipe or device), creates the
    // context, attaches the file, runs the quick walk and requires the maker's
    // compatible brand.
    bool Open(const char16_t* path) {
        if (path == nullptr) {
            return false;
        }
        const std::optional<std::string> name = FileNameOf(path);
        if (!name || name->empty()) {
            return false;
        }
        const int fd = open(name->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return false;
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
            (file_ = fdopen(fd, "rb")) == nullptr) {
            close(fd);
            return false;
        }
        if (Mp4ParserCreate(&context_) != kMp4Ok ||
            Mp4ParserAttachFile(context_, file_) != kMp4Ok) {
            return false;
        }
        uint32_t flags = 0;
        uint32_t found = 0;
        return Mp4ParserReadHeader(context_, &flags) == kMp4Ok &&
               Mp4ParserHasCompatibleBrand(context_, kMp4BrandVivu, &found) == kMp4Ok && found == 1;
    }

    Mp4ParserContext* Context() { return context_; }

  private:
    FILE* file_ = nullptr;
    Mp4ParserContext* context_ = nullptr;
};

}  // namespace

int32_t GetFormatType(const char16_t* path) {
    ProbeSession session;
    if (!session.Open(path)) {
        return 0;
    }
    uint32_t values[10] = {};
    if (Mp4ParserGetVideoProfile(session.Context(), 1, values) != kMp4Ok) {
        return 0;
    }
    switch (values[1]) {
        case Mp4FourCc("avc1"):
            return 2;
        case Mp4FourCc("mp4v"):
            return 1;
        default:
            return 0;
    }
}

bool GetOriginalDateTime(const char16_t* path, int16_t* year, int16_t* month, int16_t* day,
                         int16_t* hour, int16_t* minute, int16_t* second) {
    if (year == nullptr || month == nullptr || day == nullptr || hour == nullptr ||
        minute == nullptr || second == nullptr) {
        return false;
    }
    ProbeSession session;
    if (!session.Open(path)) {
        return false;
    }
    uint32_t flags = 0;
    if (Mp4ParserReadMovie(session.Context(), &flags, kMp4CountFragments) != kMp4Ok) {
        return false;
    }
    const Mp4Tree* tree = Mp4ParserGetTree(session.Context());
    Mp4CalendarDate creation;
    Mp4CalendarDate modification;
    if (tree == nullptr ||
        Mp4ParserGetMovieDates(session.Context(), &creation, &modification) != kMp4Ok) {
        return false;
    }
    // A creation time of 0 is what writers store when they know no date: it
    // is no recording date, not 1904-01-01.
    if (tree->movie.header.creationTime == 0) {
        return false;
    }
    *year = static_cast<int16_t>(creation.year);
    *month = static_cast<int16_t>(creation.month);
    *day = static_cast<int16_t>(creation.day);
    *hour = static_cast<int16_t>(creation.hour);
    *minute = static_cast<int16_t>(creation.minute);
    *second = static_cast<int16_t>(creation.second);
    return true;
}
