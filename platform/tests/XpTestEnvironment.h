// Helpers of the platform tests that change the process's surroundings: an
// environment variable for a scope, a temporary folder under $TMPDIR, the
// output of a shell command, and child processes made by fork. Used on the
// test's main thread.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

// Sets (or, with null, removes) an environment variable for the life of the
// object; the time zone is read again on both changes.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const char* value) {
        if (value != nullptr) {
            setenv(name_.c_str(), value, 1);
        } else {
            unsetenv(name_.c_str());
        }
        tzset();
    }

    std::string name_;
    std::optional<std::string> old_;
};

// A new folder under $TMPDIR, removed with everything in it.
class TempFolder : public OrvTempFolder {
  public:
    TempFolder() : OrvTempFolder("platform") {}
    std::string operator/(const std::string& name) const { return Path(name); }
};

// The standard output of a shell command.
inline std::string RunCommand(const std::string& command) {
    return OrvRunForOutput(command);
}

// Runs `body` in a child process; its exit status, or -1 when it did not exit.
inline int RunInChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child process that runs `setUp`, reports whether it succeeded and then
// stays alive, holding what it took, until it is killed with SIGKILL.
class HoldingChild {
  public:
    explicit HoldingChild(const std::function<bool()>& setUp) {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const char report = setUp() ? 'K' : 'F';
            if (write(fds[1], &report, 1) != 1) {
                _exit(1);
            }
            for (;;) {
                pause();
            }
        }
        close(fds[1]);
        char report = 0;
        ready_ = pid_ > 0 && read(fds[0], &report, 1) == 1 && report == 'K';
        close(fds[0]);
    }
    ~HoldingChild() { Kill(); }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    // Whether the child holds what it took.
    bool IsReady() const { return ready_; }

    // Kills the child with SIGKILL and reaps it.
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
};
