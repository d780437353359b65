/*
 * Hands a URL or a file's path to xdg-open and reports whether the handler accepted it. Both
 * openers refuse empty text and then share one helper, which looks the program up on PATH, starts
 * it as a child process and waits for its exit code. Nothing is kept between calls, so a changed
 * PATH counts from the next call.
 */
#include "host/ui/HostShell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/XpChildProcess.h"

namespace {

bool OpenWithXdgOpen(const XpStringT& target) {
    const std::string program = HostShell::FindOnPath("xdg-open");
    if (program.empty()) {
        return false;
    }
    XpChildProcess child;
    if (child.Start(XpFromUtf8(program), {target}) != kXpOk) {
        return false;
    }
    int code = -1;
    return child.WaitOrKill(HostShell::kTimeoutSeconds, &code) == kXpOk && code == 0;
}

}  // namespace

std::string HostShell::FindOnPath(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos) {
        return std::string();
    }
    const char* env = std::getenv("PATH");
    const std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // "/a::/b" gives "/a", "" and "/b" in turn. The last folder has no colon after it, so start
    // becomes size + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.front() != '/') {
            continue;  // the current folder, or a relative one, is never searched
        }
        const std::string candidate = folder + "/" + program;
        struct stat st {};
        // A folder can pass the X_OK test too, hence the check for a regular file; stat follows
        // links, so a link to a program counts.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::string();
}

bool HostShell::OpenUrl(const XpStringT& url) {
    return !url.IsEmpty() && OpenWithXdgOpen(url);
}

bool HostShell::OpenDocument(const XpStringT& path) {
    if (path.IsEmpty()) {
        return false;
    }
    // The handler starts in its own folder: a relative path is made absolute here (which also
    // keeps a name that begins with "-" from reading as an option).
    if (path.GetView().front() != u'/') {
        // Given no buffer, getcwd allocates one itself, so it is released with free once its text
        // is copied.
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd == nullptr) {
            return false;
        }
        const XpStringT absolute = XpFromUtf8(std::string(cwd) + "/") + path;
        std::free(cwd);
        return OpenWithXdgOpen(absolute);
    }
    return OpenWithXdgOpen(path);
}
