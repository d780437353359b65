/*
 * Keeps what outside commands produce in folders named by a hash of the recipe and the stamps of
 * its tools, so that a changed command or a replaced tool leads to a new folder.
 * OrvMakeFixtureFile gets a cached file from OrvFixtureFile and copies it; OrvFixtureFile picks
 * the tools out of the command line and hands a shell run to OrvFixtureFolder. That function looks
 * in this process's map, then takes a file lock and looks on disk, and only then makes the
 * fixture. Failure travels up as an empty string, or as false from the copying functions.
 */
#include "testing/OrvFixtureCache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

std::string CacheRoot() {
    return std::string(ORV_TEST_ENV_ROOT) + "/fixtures";
}

// `hash` is the starting value, so two calls over the same bytes can give two different hashes.
// The cast keeps bytes above 0x7f from being sign-extended into the upper bits.
uint64_t Fnv1a(const std::string& bytes, uint64_t hash) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Leading zeros keep the width at 16 digits, so two joined values always make a 32-character key.
std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The program's file: a path as given, a name looked up on PATH; "" when not found.
std::string FindProgram(const std::string& tool) {
    if (tool.find('/') != std::string::npos) {
        return tool;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string candidate = folders.substr(start, end - start) + "/" + tool;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

// What identifies the installed version of a tool: its file's size and modification time.
std::string ToolStamp(const std::string& tool) {
    // A missing tool still gets a stamp, so installing it later changes the key.
    const std::string file = FindProgram(tool);
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0) {
        return tool + " missing\n";
    }
    return tool + " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) +
           "." + std::to_string(info.st_mtim.tv_nsec) + "\n";
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The first word of each command of a shell command line. Quoted text belongs to the word it
// stands in ("-fill 'rgb(220,20,20)'" starts no command); a subshell's parentheses separate.
std::vector<std::string> CommandWords(const std::string& line) {
    std::vector<std::string> words;
    bool atCommand = true;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ';' || c == '|' || c == '&' || c == '(') {
            atCommand = true;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == ')') {
            ++i;
        } else {
            std::string word;
            while (i < line.size() &&
                   std::string_view(" \t\n;|&()").find(line[i]) == std::string_view::npos) {
                if (line[i] == '\'' || line[i] == '"') {
                    // The quotes are dropped and separators between them are kept as text; an
                    // unclosed quote runs to the end of the line.
                    const size_t close = line.find(line[i], i + 1);
                    const size_t end = close == std::string::npos ? line.size() : close;
                    word += line.substr(i + 1, end - i - 1);
                    i = end == line.size() ? end : end + 1;
                } else {
                    word += line[i++];
                }
            }
            if (atCommand) {
                words.push_back(word);
                atCommand = false;
            }
        }
    }
    return words;
}

// Files read-only (the folders stay writable, so that the tree can be removed).
void MakeReadOnly(const std::string& folder) {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, ignored)) {
        if (entry.is_regular_file(ignored)) {
            fs::permissions(entry.path(),
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                            ignored);
        }
    }
}

// An exclusive flock on a file beside the fixture, held while it lives.
class FixtureLock {
  public:
    explicit FixtureLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        // A signal can interrupt the wait for another holder, so EINTR tries again.
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FixtureLock() {
        if (fd_ >= 0) {
            ::close(fd_);  // releases the lock
        }
    }
    // A copy would close the same descriptor a second time.
    FixtureLock(const FixtureLock&) = delete;
    FixtureLock& operator=(const FixtureLock&) = delete;
    bool Held() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Guards gMade only and is not held while a fixture is made, so other fixtures need not wait for a
// slow command.
std::mutex gMadeMutex;
std::map<std::string, std::string> gMade;  // key -> folder, for the fixtures of this process

}  // namespace

std::string OrvFixtureHash(const std::string& bytes) {
    return Hex(Fnv1a(bytes, 0xcbf29ce484222325ULL));
}

std::string OrvFixtureFolder(const std::string& recipe, const std::vector<std::string>& tools,
                             const std::function<bool(const std::string& folder)>& make) {
    std::string keyed = recipe + "\n";
    for (const std::string& tool : tools) {
        keyed += ToolStamp(tool);
    }
    // Two hashes with different starting values: 128 bits, so that recipes never share a folder.
    const std::string key = OrvFixtureHash(keyed) + Hex(Fnv1a(keyed, 0x84222325cbf29ce4ULL));
    {
        std::lock_guard<std::mutex> lock(gMadeMutex);
        const auto found = gMade.find(key);
        if (found != gMade.end()) {
            return found->second;
        }
    }
    const std::string root = CacheRoot();
    std::error_code error;
    fs::create_directories(root, error);
    const std::string folder = root + "/" + key;
    // Each call opens the lock file anew, so flock also holds back a second thread of this process
    // that missed the map for the same key.
    FixtureLock lock(folder + ".lock");
    if (!lock.Held()) {
        return std::string();
    }
    // Looked at only under the lock: a caller that waited finds the folder that the holder has
    // just finished.
    if (!fs::is_directory(folder, error)) {
        // Made aside and renamed, so that a folder of this name is always whole; what a process
        // that died while making it left is removed first.
        const std::string making = folder + ".making";
        fs::remove_all(making, error);
        if (!fs::create_directory(making, error)) {
            return std::string();
        }
        if (!make(making)) {
            // A failure is not recorded in gMade, so a later call tries again.
            fs::remove_all(making, error);
            return std::string();
        }
        // Done before the rename, while the files are not yet visible under the final name.
        MakeReadOnly(making);
        // Nothing here reads this note back, and failing to write it does not fail the fixture.
        FILE* note = std::fopen((folder + ".recipe").c_str(), "w");
        if (note != nullptr) {
            std::fwrite(keyed.data(), 1, keyed.size(), note);
            std::fclose(note);
        }
        fs::rename(making, folder, error);
        if (error) {
            fs::remove_all(making, error);
            return std::string();
        }
    }
    std::lock_guard<std::mutex> made(gMadeMutex);
    gMade[key] = folder;
    return folder;
}

std::string OrvFixtureFile(const std::string& name, const std::string& commandLine) {
    // The key takes the command line with its placeholders unexpanded, and the name too, since the
    // same command under another name makes another file.
    const std::string folder = OrvFixtureFolder(
        "file " + name + "\n" + commandLine, CommandWords(commandLine),
        [&](const std::string& into) {
            const std::string path = into + "/" + name;
            // The inserted paths bring their own quotes, so the placeholders stand unquoted in the
            // command line. They point into the ".making" folder, whose name is gone after the
            // rename.
            const std::string line =
                ReplaceAll(ReplaceAll(commandLine, "%OUT%", Quote(path)), "%DIR%", Quote(into));
            FILE* pipe = ::popen(line.c_str(), "r");
            if (pipe == nullptr) {
                return false;
            }
            char buffer[4096];
            // The output is read and thrown away, so that a command that prints a lot does not
            // block on a full pipe.
            while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
            }
            const int status = ::pclose(pipe);
            std::error_code error;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                   fs::is_regular_file(path, error);
        });
    return folder.empty() ? std::string() : folder + "/" + name;
}

bool OrvCopyFixture(const std::string& cached, const std::string& destination) {
    std::error_code error;
    // An empty path is OrvFixtureFile's failure, so its result can be passed straight in.
    if (cached.empty() ||
        !fs::copy_file(cached, destination, fs::copy_options::overwrite_existing, error)) {
        return false;
    }
    // The copy takes over the cached file's read-only mode, so the owner's write permission is
    // added back.
    fs::permissions(destination, fs::perms::owner_write, fs::perm_options::add, error);
    return !error;
}

bool OrvMakeFixtureFile(const std::string& destination, const std::string& commandLine) {
    // Named by the destination's extension only, which tools may read the format from, so that
    // destinations of other names share the fixture.
    std::string extension = fs::path(destination).extension().string();
    // "Mine.MP4" and "other.mp4" both lead to "fixture.mp4"; a destination without an extension
    // gives plain "fixture".
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return OrvCopyFixture(OrvFixtureFile("fixture" + extension, commandLine), destination);
}

std::string OrvShellWord(const std::string& argument) {
    return Quote(argument);
}
