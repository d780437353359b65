/*
 * Supplies the MP4 tests with input and reference values. Real movies come from ffmpeg through the
 * fixture cache, and ffprobe, run as a child process, gives values to compare against. Synthetic
 * boxes are composed from the inside out: the Put functions append big-endian fields to a byte
 * vector, and Box puts the size and type in front of a finished payload. Existing files are edited
 * in memory by finding a box along a path and growing its ancestors with it.
 */
#include "libs/mp4probe/tests/Mp4Fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "testing/OrvFixtureCache.h"

extern char** environ;

namespace mp4test {

// Runs a program found through PATH and collects its standard output; standard error stays the
// parent's. If the pipe or the spawn fails, the result keeps its default status and empty output.
ToolResult RunTool(const std::vector<std::string>& argv) {
    ToolResult result;
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child. The dup2 action below makes descriptor
    // 1 a copy without that flag, so only standard output survives the exec.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading; while it stays open, read never reports
    // end of file and the loop would hang.
    close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            result.out.append(buffer, size_t(n));
        }
        int status = 0;
        // Waiting comes after draining, because a child that fills the pipe blocks until someone
        // reads. A child ended by a signal has no exit code and reports -1.
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipeFds[0]);
    return result;
}

// `extra` lands after the input and before the frame limit, so ffmpeg takes it as output options
// or further inputs. A failed ASSERT leaves only this function; the calling test runs on unless it
// checks for fatal failures.
void MakeMovie(const std::string& path, const std::vector<std::string>& extra,
               const std::string& frames) {
    std::vector<std::string> argv = {"ffmpeg", "-v",    "error", "-y",
                                     "-f",     "lavfi", "-i",    "testsrc=s=64x48:r=10"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {"-frames:v", frames});
    // Made once per build tree in the fixture cache, and copied.
    std::string command;
    for (const std::string& argument : argv) {
        command += OrvShellWord(argument) + " ";
    }
    ASSERT_TRUE(OrvMakeFixtureFile(path, command + "%OUT%")) << "ffmpeg could not make " << path;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void Put32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        b.push_back(uint8_t(v >> shift));
    }
}

void PutFourCc(Bytes& b, const char* code) {
    b.insert(b.end(), code, code + 4);
}

void Append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

// Overwrites four bytes in place, so at + 4 must not exceed the vector's size.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = uint8_t(v >> (24 - 8 * i));
    }
}

uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

Bytes Box(const char* type, const Bytes& payload) {
    Bytes b;
    // The size counts its own 8-byte header: a 4-byte payload gives 12.
    Put32(b, uint32_t(payload.size() + 8));
    PutFourCc(b, type);
    Append(b, payload);
    return b;
}

Bytes FullBox(const char* type, uint8_t version, uint32_t flags, const Bytes& payload) {
    Bytes body;
    // Version fills the top byte and flags the low 24 bits: version 1 with flags 5 is stored as
    // 0x01000005.
    Put32(body, uint32_t(version) << 24 | (flags & 0xFFFFFF));
    Append(body, payload);
    return Box(type, body);
}

Bytes ProfileRecord(const char* type, uint8_t version, const std::vector<uint32_t>& values) {
    Bytes body;
    for (uint32_t v : values) {
        Put32(body, v);
    }
    return FullBox(type, version, 0, body);
}

Bytes VideoProfile(const char* codec) {
    // Each char passes through uint8_t first; a negative char would otherwise sign-extend and
    // overwrite the higher bytes of the code.
    const uint32_t code = uint32_t(uint8_t(codec[0])) << 24 | uint32_t(uint8_t(codec[1])) << 16 |
                          uint32_t(uint8_t(codec[2])) << 8 | uint8_t(codec[3]);
    // Track id, coding, then bit rate, frame rate and picture values.
    return ProfileRecord("VPRF", 0, {1, code, 0, 0x0100, 0x0400000, 30000, 1001, 64, 48, 0});
}

namespace {
constexpr uint8_t kMakerTail[12] = {0x21, 0xD2, 0x4F, 0xCE, 0xBB, 0x88,
                                    0x69, 0x5C, 0xFA, 0xC9, 0xC7, 0x40};
// The 16-byte extended type is the 4-character code followed by the fixed tail, so the payload
// starts 24 bytes into the box.
Bytes UuidBox(const char* code, const Bytes& payload) {
    Bytes body;
    PutFourCc(body, code);
    body.insert(body.end(), std::begin(kMakerTail), std::end(kMakerTail));
    Append(body, payload);
    return Box("uuid", body);
}
}  // namespace

// The announced count is separate from the records, which lets a test build a box whose count
// disagrees with its content.
Bytes ProfileBox(const std::vector<Bytes>& records, uint32_t announced) {
    Bytes body;
    Put32(body, 0);  // version and flags
    Put32(body, announced);
    for (const Bytes& r : records) {
        Append(body, r);
    }
    return UuidBox("PROF", body);
}

Bytes ProfileBox(const std::vector<Bytes>& records) {
    return ProfileBox(records, uint32_t(records.size()));
}

Bytes MetadataEntry(uint32_t tag, const Bytes& data) {
    Bytes b;
    // The entry size includes itself: 2 bytes of size, 4 of tag, 2 of language and 2 of encoding
    // make 10, so 3 data bytes give 13.
    Put16(b, uint32_t(data.size() + 10));
    Put32(b, tag);
    Put16(b, 0x15C7);  // language
    Put16(b, 1);       // encoding
    Append(b, data);
    return b;
}

Bytes MetadataList(const char* type, const std::vector<Bytes>& entries) {
    Bytes body;
    Put16(body, uint32_t(entries.size()));
    for (const Bytes& e : entries) {
        Append(body, e);
    }
    return Box(type, body);
}

Bytes MetadataBox(const std::vector<Bytes>& children) {
    Bytes body;
    for (const Bytes& c : children) {
        Append(body, c);
    }
    return UuidBox("USMT", body);
}

namespace {
// The chain of box positions along `path`, outermost first; empty when absent.
std::vector<size_t> BoxChain(const Bytes& file, const std::string& path) {
    std::vector<size_t> chain;
    size_t begin = 0;
    size_t end = file.size();
    size_t from = 0;
    while (from <= path.size()) {
        // For "moov/trak" the first part ends at 4 and the next starts at 5. Then no slash is
        // found, the end is clamped to 9, and `from` becomes 10, which ends the loop.
        const size_t slash = std::min(path.find('/', from), path.size());
        const std::string type = path.substr(from, slash - from);
        size_t at = begin;
        bool found = false;
        while (at + 8 <= end) {
            const uint32_t size = Get32(file, at);
            // A size below 8 could not move the scan past the header, and 0 would loop forever.
            // The special sizes 0 and 1 therefore count as absent, as does a box that overruns its
            // parent.
            if (size < 8 || at + size > end) {
                return {};
            }
            // The first sibling of a type wins and there is no backtracking: if the first 'trak'
            // lacks the next part, later ones are not tried. Each path part must have four
            // characters.
            if (std::memcmp(&file[at + 4], type.data(), 4) == 0) {
                found = true;
                break;
            }
            at += size;
        }
        if (!found) {
            return {};
        }
        chain.push_back(at);
        // Children are expected right after the 8-byte header, which suits plain containers but
        // not boxes with version and flags or other fields first.
        begin = at + 8;
        end = at + Get32(file, at);
        from = slash + 1;
    }
    return chain;
}
}  // namespace

size_t FindBox(const Bytes& file, const std::string& path) {
    const std::vector<size_t> chain = BoxChain(file, path);
    return chain.empty() ? std::string::npos : chain.back();
}

// Inserts the box as the last child of the innermost box on the path. The chain's positions stay
// valid because all those boxes start before the insertion point. Only their sizes are rewritten;
// file offsets stored in tables keep their values even when the data they point to moves.
void AppendChild(Bytes& file, const std::string& path, const Bytes& box) {
    const std::vector<size_t> chain = BoxChain(file, path);
    ASSERT_FALSE(chain.empty()) << path;
    const size_t end = chain.back() + Get32(file, chain.back());
    file.insert(file.begin() + std::ptrdiff_t(end), box.begin(), box.end());
    for (size_t at : chain) {
        Set32(file, at, Get32(file, at) + uint32_t(box.size()));
    }
}

DateFields ProbedCreationTime(const std::string& path) {
    const ToolResult r =
        RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags=creation_time", "-of",
                 "default=noprint_wrappers=1:nokey=1", path});
    DateFields d;
    EXPECT_EQ(r.status, 0);
    // Six conversions must succeed; whatever follows the seconds is left unread. A mismatch is a
    // non-fatal failure, so the caller still receives the fields parsed so far.
    EXPECT_EQ(std::sscanf(r.out.c_str(), "%d-%d-%dT%d:%d:%d", &d.year, &d.month, &d.day, &d.hour,
                          &d.minute, &d.second),
              6)
        << "ffprobe gave no creation time for " << path << ": " << r.out;
    return d;
}

// Expects well-formed UTF-8, as the lead byte alone decides how many bytes are consumed.
std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t c = uint8_t(utf8[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0) {
            cp = c & 0x07;
            n = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            n = 2;
        }
        for (size_t k = 1; k < n; ++k) {
            cp = cp << 6 | (uint8_t(utf8[i + k]) & 0x3F);
        }
        i += n;
        if (cp >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // whose upper bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

}  // namespace mp4test
