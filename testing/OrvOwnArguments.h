// The test program's own command line as the kernel holds it (/proc/self/cmdline), for a program
// that starts itself again with a flag of its own and looks for it before GoogleTest reads the
// arguments.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Every argument, the program's path first.
inline std::vector<std::string> OrvOwnArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return arguments;
}

// Whether an argument starts with `prefix` (a flag such as "--orv-mode="); the rest of the first
// such argument in `value`.
inline bool OrvOwnFlagValue(const std::string& prefix, std::string* value) {
    for (const std::string& argument : OrvOwnArguments()) {
        if (argument.rfind(prefix, 0) == 0) {
            *value = argument.substr(prefix.size());
            return true;
        }
    }
    return false;
}
