/*
 * Sets up the process for fuzzing and forwards each input to the target's OrvFuzzOne.
 * LLVMFuzzerInitialize makes the work folder and points the environment at it, then either writes
 * the seeds and exits or calls OrvFuzzSetUp and returns to the fuzzer. The folder's path is
 * process-wide state behind both the work-path helpers and the seed writer, so they depend on that
 * first step. A temporary folder that cannot be made or a failing seed recipe exits with status 2,
 * while a failed write of an input aborts.
 */
#include "fuzz/support/OrvFuzz.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string g_workFolder;

void RemoveWorkFolder() {
    if (!g_workFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g_workFolder, ignored);
    }
}

// mkdtemp replaces the six X's in place, so `pattern` is first the template and then the finished
// path, such as /tmp/orv-fuzz- and six characters.
std::string MakeTempFolder(const std::string& base, const char* prefix) {
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "fuzz: cannot make a folder in %s\n", base.c_str());
        std::exit(2);
    }
    return pattern;
}

void SetLocation(const char* variable, const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    ::setenv(variable, path.c_str(), 1);
}

// Every outside location the readers may touch moves into the work folder.
void MakeWorkFolder() {
    const char* base = std::getenv("ORV_FUZZ_WORK");
    if (base == nullptr || *base == '\0') {
        base = std::getenv("TMPDIR");
    }
    // A variable that is set but empty counts as unset. The value is copied because the pointer
    // from getenv need not survive the setenv of TMPDIR below.
    const std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
    ::mkdir(root.c_str(), 0700);
    g_workFolder = MakeTempFolder(root, "orv-fuzz");
    // Registered after g_workFolder was constructed, so at exit it runs before that string is
    // destroyed.
    std::atexit(RemoveWorkFolder);
    SetLocation("HOME", g_workFolder + "/home");
    SetLocation("XDG_CONFIG_HOME", g_workFolder + "/config");
    SetLocation("XDG_DATA_HOME", g_workFolder + "/data");
    SetLocation("XDG_CACHE_HOME", g_workFolder + "/cache");
    SetLocation("XDG_RUNTIME_DIR", g_workFolder + "/runtime");
    SetLocation("ORV_REGISTRY_DIR", g_workFolder + "/registry");
    SetLocation("TMPDIR", g_workFolder + "/tmp");
}

}  // namespace

// Weak, so a target's own definition replaces it at link time.
__attribute__((weak)) void OrvFuzzSetUp() {}

const std::string& OrvFuzzWorkFolder() {
    return g_workFolder;
}

std::string OrvFuzzWorkPath(const std::string& name) {
    return g_workFolder + "/" + name;
}

std::string OrvFuzzWriteWorkFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = OrvFuzzWorkPath(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    // An empty input skips fwrite, so `data` may be null then, and the file is left with no bytes.
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);
    return path;
}

// file_ borrows the buffer of copy_, so copy_ must be declared first in the class and must not be
// resized while the stream lives.
OrvFuzzStream::OrvFuzzStream(const uint8_t* data, size_t size)
    : copy_(data, data + size),
      file_(copy_.data(), static_cast<int64_t>(copy_.size()), XpBufferOwnership::kBorrowed) {}

OrvFuzzSeeds::OrvFuzzSeeds(std::string folder) : folder_(std::move(folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    // Scratch lies in the work folder, not the seed folder, so fixtures never mix with the seeds.
    scratch_ = MakeTempFolder(g_workFolder, "seeds");
}

OrvFuzzSeeds::~OrvFuzzSeeds() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

void OrvFuzzSeeds::Add(const std::string& name, const std::string& bytes) {
    WriteFile(folder_ + "/" + name, bytes);
    ++count_;
}

void OrvFuzzSeeds::Add(const std::string& name, const std::vector<uint8_t>& bytes) {
    Add(name, std::string(bytes.begin(), bytes.end()));
}

std::string OrvFuzzSeeds::Scratch(const std::string& name) const {
    return scratch_ + "/" + name;
}

std::string OrvFuzzSeeds::Run(const std::string& command) const {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe != nullptr) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
    }
    const int status = pipe != nullptr ? ::pclose(pipe) : -1;
    // WEXITSTATUS means something only for a normal exit, so WIFEXITED is tested before it; a
    // shell killed by a signal counts as a failure.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "fuzz: seed recipe failed: %s\n", command.c_str());
        std::exit(2);
    }
    return output;
}

// The shell allows no single quote inside single quotes, so each one closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string OrvFuzzSeeds::Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// A file that cannot be opened reads as an empty string, with no error.
std::string OrvFuzzSeeds::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void OrvFuzzSeeds::WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::exit(2);
    }
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    MakeWorkFolder();
    constexpr const char kWriteSeeds[] = "--write-seeds=";
    for (int i = 1; i < *argc; ++i) {
        const char* argument = (*argv)[i];
        // sizeof counts the closing NUL, hence the - 1: 14 characters are compared, and
        // "--write-seeds=out" leaves "out" as the folder.
        if (std::strncmp(argument, kWriteSeeds, sizeof kWriteSeeds - 1) == 0) {
            // std::exit does not destroy local objects, so the inner block ends the writer and
            // removes its scratch folder first; the count is taken out before that.
            int count = 0;
            {
                OrvFuzzSeeds seeds(argument + sizeof kWriteSeeds - 1);
                OrvFuzzWriteSeeds(seeds);
                count = seeds.GetCount();
            }
            std::printf("%d seeds written\n", count);
            std::exit(count > 0 ? 0 : 2);
        }
    }
    OrvFuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return OrvFuzzOne(data, size);
}
