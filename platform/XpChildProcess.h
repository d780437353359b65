// Starting other programs: posix_spawn with an argument vector (never a shell or a command line
// that is parsed again), in the program's own folder, inheriting no descriptors, with the
// default signal dispositions. XpChildProcess owns a started child: a child that must end is
// killed after its time-out, and every child is reaped, by a wait, by the destructor or, once
// released, in the background. One object is used by one thread at a time; the functions are
// safe from any thread.
#pragma once

#include <sys/types.h>

#include <vector>

#include "platform/XpResult.h"
#include "platform/XpStringT.h"

// Descriptors that become a child's standard input and output (-1: none, the child gets no
// descriptor there). The parent keeps its copies; they may be close-on-exec.
struct XpChildStdio {
    int input = -1;
    int output = -1;
};

class XpChildProcess {
  public:
    XpChildProcess() = default;
    // A child still running is killed and reaped.
    ~XpChildProcess();
    XpChildProcess(XpChildProcess&& other) noexcept;
    XpChildProcess& operator=(XpChildProcess&& other) noexcept;
    XpChildProcess(const XpChildProcess&) = delete;
    XpChildProcess& operator=(const XpChildProcess&) = delete;

    // Starts `program` with `arguments` (the program path is the first element of the child's
    // argument vector, the arguments follow unchanged). kXpErrFileInvalidArg for an empty or
    // too long path or argument list, kXpErrGeneral when the program cannot be started.
    [[nodiscard]] XpResult Start(const XpStringT& program, const std::vector<XpStringT>& arguments);
    // The same, with the given descriptors as the child's standard input and output (pipes).
    [[nodiscard]] XpResult Start(const XpStringT& program, const std::vector<XpStringT>& arguments,
                                 const XpChildStdio& stdio);

    bool IsRunning() const { return pid_ > 0; }
    pid_t GetProcessId() const { return pid_; }
    // The process descriptor, readable once the child has ended (for an event loop's watch);
    // -1 without a child or where the system has none. Still owned by this object.
    int GetPidFd() const { return pidfd_; }

    // Waits at most `seconds` (negative: without limit) for the child to end and reaps it. The
    // exit code is the child's status, or 128 + the signal that ended it. kXpErrTimeout while
    // it still runs; kXpErrFileNotOpen without a child.
    [[nodiscard]] XpResult Wait(int seconds, int* exitCode);
    // Waits at most `seconds`, then kills the child; it is reaped in any case.
    [[nodiscard]] XpResult WaitOrKill(int seconds, int* exitCode);
    // Sends SIGKILL and reaps the child.
    void Kill();
    // Lets the child run on without this object; it is reaped in the background when it ends.
    void Release();

  private:
    pid_t pid_ = -1;
    int pidfd_ = -1;  // becomes readable when the child ends
};

// Starts the program in its own folder. With `exitCode` the call waits without limit for the
// child to end and stores its exit code; with `process` the child is handed to the caller;
// with neither it runs on by itself.
[[nodiscard]] XpResult XpRunProcessAndWait(const XpStringT& program,
                                           const std::vector<XpStringT>& arguments, int* exitCode,
                                           XpChildProcess* process = nullptr);
