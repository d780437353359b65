// ORVMPThumb: the movie-frame helper program. Started by the movie reader with "/extract"
// (and "/lowpri" for thumbnail work) and its two pipes as standard input and output.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/XpStringT.h"
#include "tools/mpthumb/MovieThumbServer.h"

namespace {

// The folder of the program file: the movie plug-ins lie beside it.
XpStringT ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
        return XpStringT();
    }
    path.resize(static_cast<size_t>(length));
    path.resize(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    return XpFromUtf8(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "/extract") != 0) {
        return 0;
    }
    // A client that went away makes writes fail instead of ending the program by a signal.
    ::signal(SIGPIPE, SIG_IGN);
    if (argc == 3 && std::strcmp(argv[2], "/lowpri") == 0) {
        (void)::setpriority(PRIO_PROCESS, 0, 10);
    }
    // The plug-ins get descriptors of their own, never the pipes.
    const int input = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int output = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (input < 0 || output < 0) {
        return 0;
    }
    ::close(STDIN_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);  // stray library output must not reach the pipe
    {
        MovieThumbServer server(input, output, ProgramFolder());
        (void)server.Run();
    }
    return 0;
}
