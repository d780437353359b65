// Stub programs of the main window's tests that wait on a fifo beside them ("$0.go") until the
// test lets them go, so that a test can look at the frame while the program runs. Test thread.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// Lets a stub waiting with `read line < "$0.go"` end; false when it never opened its fifo.
inline bool AppReleaseWaitingStub(const std::string& program) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        const int fd = ::open((program + ".go").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const bool written = ::write(fd, "go\n", 3) == 3;
            ::close(fd);
            return written;
        }
        std::this_thread::yield();  // the reader is not there yet
    }
    return false;
}
