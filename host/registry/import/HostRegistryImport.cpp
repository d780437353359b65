// The build's installer of a machine hive: reads a listing of keys and values and writes them,
// through the platform's registry class on this layer's store, into a new store file, which then
// replaces the output file (a program reading the old one keeps its copy). The listing is the
// registry's export form:
//
//   # a comment
//   [Software\Kivo Corporation\Orvanta\Browser]
//   CurrentVersion=1.0          a string value (UTF-8 in the listing, stored as the store's text)
//   IgnoreVersion=dword:1       a 32-bit value, decimal or 0x hexadecimal
//
// A key line opens (and creates) the key the values after it go to. Any problem is printed as
// "file:line: what" and the exit code is 1, which fails the build.
//
//   HostRegistryImport <listing> <store file>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/registry/HostRegistryStore.h"
#include "host/registry/HostRegistryXpStore.h"
#include "platform/XpRegistry.h"

namespace {

struct Listing {
    std::string file;
    int line = 0;

    bool Fail(const std::string& what) const {
        std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
        return false;
    }
};

bool ParseDword(const std::string& text, uint32_t* value) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || text[0] == '-' || errno != 0 || end == text.c_str() || *end != '\0' ||
        parsed > 0xFFFFFFFFull) {
        return false;
    }
    *value = static_cast<uint32_t>(parsed);
    return true;
}

// Writes every key and value of the listing into the user hive of the installed store.
bool Import(std::istream& in, Listing& where) {
    constexpr char kDwordPrefix[] = "dword:";
    std::unique_ptr<XpRegistry> key;
    std::string text;
    while (std::getline(in, text)) {
        ++where.line;
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        if (text.empty() || text[0] == '#') {
            continue;
        }
        if (text.front() == '[') {
            if (text.back() != ']' || text.size() < 3) {
                return where.Fail("a key line is \"[path]\"");
            }
            key = std::make_unique<XpRegistry>();
            if (key->OpenKey(XpFromUtf8(text.substr(1, text.size() - 2)), kXpRegistryRootUser,
                             kXpRegistryReadWrite) != kXpOk) {
                return where.Fail("the key cannot be made");
            }
            continue;
        }
        const size_t equals = text.find('=');
        if (equals == std::string::npos || equals == 0) {
            return where.Fail("a value line is \"name=text\" or \"name=dword:number\"");
        }
        if (!key) {
            return where.Fail("a value before the first key");
        }
        const XpStringT name = XpFromUtf8(text.substr(0, equals));
        const std::string data = text.substr(equals + 1);
        XpResult result = kXpOk;
        if (data.rfind(kDwordPrefix, 0) == 0) {
            uint32_t value = 0;
            if (!ParseDword(data.substr(sizeof kDwordPrefix - 1), &value)) {
                return where.Fail("not a 32-bit number: " + data);
            }
            result = key->SetDword(name, value);
        } else {
            result = key->SetString(name, XpFromUtf8(data));
        }
        if (result != kXpOk) {
            return where.Fail("the value cannot be written");
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: HostRegistryImport <listing> <store file>\n");
        return 2;
    }
    Listing where{argv[1]};
    std::ifstream in(where.file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", where.file.c_str());
        return 1;
    }
    // The new file is written as a user hive in a folder of its own beside the output, so that
    // the values get the form every program of the suite writes.
    const std::filesystem::path output = std::filesystem::absolute(argv[2]);
    const std::filesystem::path staging = output.string() + ".new";
    std::error_code error;
    std::filesystem::remove_all(staging, error);
    if (!std::filesystem::create_directories(staging, error)) {
        std::fprintf(stderr, "%s: cannot be made\n", staging.c_str());
        return 1;
    }
    if (setenv("ORV_REGISTRY_DIR", staging.c_str(), 1) != 0) {
        return 1;
    }
    HostRegistryXpStore::Install();
    // The last key closed closes the store, which folds its journal into the file.
    if (!Import(in, where)) {
        return 1;
    }
    const std::filesystem::path written = HostRegistryStore::HivePath(HostRegistryHive::kUser);
    std::filesystem::rename(written, output, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", output.c_str(), error.message().c_str());
        return 1;
    }
    std::filesystem::remove_all(staging, error);
    return 0;
}
