/*
 * A child is held as a pid and, where the system grants one, a process descriptor; pid_ above 0
 * means there is a child still to be reaped. Start ends an earlier child, spawns the new one and
 * sets both fields. Wait polls the descriptor against the time-out, collects the status through
 * Reap and clears both fields. Kill and WaitOrKill finish through Wait, and the destructor and
 * move assignment go through Kill. Release instead clears the fields itself and passes the bare
 * pid to a detached thread.
 */
#include "platform/XpChildProcess.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>

#include "platform/XpPath.h"
#include "platform/XpThreadHandle.h"

extern char** environ;

namespace {

// Longest program path and argument vector the system starts (bytes).
constexpr size_t kMaxPathBytes = 4096;
constexpr size_t kMaxArgumentBytes = 128 * 1024;

// A writer to a pipe whose reader ended gets an error, not a signal that ends the process.
void IgnoreBrokenPipes() {
    static std::once_flag once;
    // The disposition belongs to the whole process, so this affects every thread; a handler
    // installed after the first Start is not overwritten by later ones.
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Folds both ways of ending into one number: exit(3) gives 3, a child ended by SIGKILL (9) gives
// 128 + 9 = 137.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Reaps the child; true when it had ended (or is gone).
bool Reap(pid_t pid, bool block, int* exitCode) {
    int status = 0;
    for (;;) {
        // With WNOHANG a child that still runs yields 0; without it the call sleeps, and a signal
        // handler may interrupt it (EINTR), hence the loop.
        const pid_t done = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        if (done == pid) {
            if (exitCode != nullptr) {
                *exitCode = ExitCodeOf(status);
            }
            return true;
        }
        if (done == 0) {
            return false;
        }
        if (errno != EINTR) {
            return true;  // not our child any more
        }
    }
}

}  // namespace

XpChildProcess::~XpChildProcess() {
    Kill();
}

XpChildProcess::XpChildProcess(XpChildProcess&& other) noexcept
    : pid_(other.pid_), pidfd_(other.pidfd_) {
    // The source must forget the child, or its destructor would kill the one just moved.
    other.pid_ = -1;
    other.pidfd_ = -1;
}

XpChildProcess& XpChildProcess::operator=(XpChildProcess&& other) noexcept {
    // Without this test a self-move would kill the object's own child.
    if (this != &other) {
        Kill();
        pid_ = other.pid_;
        pidfd_ = other.pidfd_;
        other.pid_ = -1;
        other.pidfd_ = -1;
    }
    return *this;
}

XpResult XpChildProcess::Start(const XpStringT& program, const std::vector<XpStringT>& arguments) {
    return Start(program, arguments, XpChildStdio{});
}

XpResult XpChildProcess::Start(const XpStringT& program, const std::vector<XpStringT>& arguments,
                               const XpChildStdio& stdio) {
    // This comes before the arguments are checked, so an earlier child is gone even when this call
    // fails.
    Kill();
    IgnoreBrokenPipes();
    const std::string path = XpToUtf8(program);
    // At most 4095 bytes pass, which leaves room for the terminating zero.
    if (path.empty() || path.size() >= kMaxPathBytes) {
        return kXpErrFileInvalidArg;
    }
    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(path);
    size_t total = path.size();
    for (const XpStringT& argument : arguments) {
        storage.push_back(XpToUtf8(argument));
        // The extra byte is the argument's terminating zero: "ab" and "cde" add 3 + 4 = 7.
        total += storage.back().size() + 1;
    }
    if (total > kMaxArgumentBytes) {
        return kXpErrFileInvalidArg;
    }
    // The pointers are taken only once storage is complete, because a string that moves may take
    // its characters along. storage must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& text : storage) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    const std::string folder = XpToUtf8(XpPathGetDirectory(program));
    if (!folder.empty()) {
        // The child performs the file actions in the order they are added here, before it runs the
        // program.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    if (stdio.input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdio.input, STDIN_FILENO);
    }
    if (stdio.output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdio.output, STDOUT_FILENO);
    }
    // This has to follow the dup2 actions: their source descriptors are usually 3 or higher and
    // must still be open when they are copied.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Dispositions the parent ignores (SIGPIPE) would be inherited through exec.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    // An empty mask, since the child would otherwise start with the signals the calling thread has
    // blocked.
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // The two sets above take effect only with these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not search PATH.
    const int error =
        ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return kXpErrGeneral;
    }
    pid_ = pid;
    // The pid still names this child, as it has not been reaped. On failure the call gives -1,
    // which the other methods take as no descriptor.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return kXpOk;
}

XpResult XpChildProcess::Wait(int seconds, int* exitCode) {
    if (pid_ <= 0) {
        return kXpErrFileNotOpen;
    }
    if (seconds >= 0) {
        if (pidfd_ >= 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            for (;;) {
                // Computed anew each round, so interrupted polls do not lengthen the wait. With 0
                // seconds nothing is left and poll only tests.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd entry{pidfd_, POLLIN, 0};
                const int ready =
                    ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
                if (ready > 0 || (ready < 0 && errno != EINTR)) {
                    break;
                }
                if (ready == 0) {
                    // pid_ and pidfd_ stay set, so the caller can wait again or kill the child.
                    return kXpErrTimeout;
                }
            }
        }
        if (!Reap(pid_, pidfd_ < 0 ? false : true, exitCode)) {
            return kXpErrTimeout;
        }
    } else {
        (void)Reap(pid_, true, exitCode);
    }
    pid_ = -1;
    if (pidfd_ >= 0) {
        ::close(pidfd_);
        pidfd_ = -1;
    }
    return kXpOk;
}

XpResult XpChildProcess::WaitOrKill(int seconds, int* exitCode) {
    const XpResult result = Wait(seconds, exitCode);
    if (result != kXpErrTimeout) {
        return result;
    }
    ::kill(pid_, SIGKILL);
    // The child may have ended by itself just before the signal; then its own exit code is stored,
    // otherwise 137.
    return Wait(-1, exitCode);
}

void XpChildProcess::Kill() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGKILL);
    (void)Wait(-1, nullptr);
}

void XpChildProcess::Release() {
    if (pid_ <= 0) {
        return;
    }
    const pid_t pid = pid_;
    // Cleared first, so that the destructor no longer kills the child. The thread gets a copy of
    // the pid and never touches this object, which may be gone by then.
    pid_ = -1;
    if (pidfd_ >= 0) {
        ::close(pidfd_);
        pidfd_ = -1;
    }
    // A short thread waits for the child so that it does not stay a zombie; nobody joins it.
    XpThreadHandle reaper = XpThreadHandle::Start([pid]() -> uint32_t {
        (void)Reap(pid, true, nullptr);
        return 0;
    });
    if (!reaper) {
        (void)Reap(pid, false, nullptr);
        return;
    }
    reaper.Detach();
}

XpResult XpRunProcessAndWait(const XpStringT& program, const std::vector<XpStringT>& arguments,
                             int* exitCode, XpChildProcess* process) {
    XpChildProcess child;
    XpResult result = child.Start(program, arguments);
    if (result != kXpOk) {
        return result;
    }
    // exitCode takes precedence: when it is given, process is left untouched. Otherwise the move
    // below first kills any child that *process still held.
    if (exitCode != nullptr) {
        return child.Wait(-1, exitCode);
    }
    if (process != nullptr) {
        *process = std::move(child);
    } else {
        child.Release();
    }
    return kXpOk;
}
