// Starting programs: exit codes, arguments that arrive unchanged, the child's folder and
// signals, and children that must end.
#include "platform/XpChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// The shell groups the test as (3 exists or 4 exists) and echo, so a descriptor that reached the
// child adds "leaked" to the reply and breaks the exact comparison at the end.
TEST(XpChildProcessTest, PipesBecomeTheChildsStandardInputAndOutputOnly) {
    int request[2], reply[2];
    ASSERT_EQ(pipe2(request, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(reply, O_CLOEXEC), 0);
    XpChildProcess child;
    // The child echoes its input and tells whether a descriptor above 2 reached it.
    ASSERT_EQ(child.Start(
                  u"/bin/sh",
                  {u"-c", u"cat; [ -e /proc/self/fd/3 ] || [ -e /proc/self/fd/4 ] && echo leaked"},
                  XpChildStdio{request[0], reply[1]}),
              kXpOk);
    // The parent gives up the child's two ends once it has started. If reply[1] stayed open here,
    // the read loop below would never see the end of the data.
    close(request[0]);
    close(reply[1]);
    ASSERT_EQ(write(request[1], "ping\n", 5), 5);
    // Closing the last write end is what ends cat, and so the child.
    close(request[1]);
    std::string echoed;
    char buffer[64];
    ssize_t n = 0;
    while ((n = read(reply[0], buffer, sizeof buffer)) > 0) {
        echoed.append(buffer, static_cast<size_t>(n));
    }
    close(reply[0]);
    int code = -1;
    EXPECT_EQ(child.Wait(10, &code), kXpOk);
    EXPECT_EQ(echoed, "ping\n");
}

TEST(XpChildProcessTest, ExitCodeComesBack) {
    int code = -1;
    ASSERT_EQ(XpRunProcessAndWait(u"/bin/sh", {u"-c", u"exit 3"}, &code), kXpOk);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(XpRunProcessAndWait(u"/no/such/program", {}, &code), kXpErrGeneral);
    EXPECT_EQ(XpRunProcessAndWait(u"", {}, &code), kXpErrFileInvalidArg);
}

TEST(XpChildProcessTest, ArgumentsArriveAsGiven) {
    OrvTempFolder folder;
    // After -c the first argument becomes $0, here "sh", so tricky is $1, the output path is $2
    // and $# is 2.
    const XpStringT tricky = u"a b \"c\" 'd' $HOME; `x` \\e";
    int code = -1;
    ASSERT_EQ(XpRunProcessAndWait(u"/bin/sh",
                                  {u"-c", u"printf '%s\\n' \"$#\" \"$1\" > \"$2\"", u"sh", tricky,
                                   folder.Wide("out.txt")},
                                  &code),
              kXpOk);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(folder.ReadFile("out.txt"), "2\n" + XpToUtf8(tricky) + "\n");
}

TEST(XpChildProcessTest, ChildRunsInTheProgramFolderWithDefaultSignals) {
    OrvTempFolder folder;
    int code = -1;
    ASSERT_EQ(
        XpRunProcessAndWait(u"/bin/sh",
                            {u"-c", u"pwd -P > \"$1\"; grep SigIgn /proc/self/status >> \"$1\"",
                             u"sh", folder.Wide("out.txt")},
                            &code),
        kXpOk);
    const std::string out = folder.ReadFile("out.txt");
    // pwd -P prints the path with links resolved, and /bin may itself be a link, so the expected
    // text goes through readlink -f and loses its newline.
    EXPECT_EQ(out.substr(0, out.find('\n')), [] {
        std::string bin = OrvRunForOutput("readlink -f /bin");
        bin.pop_back();
        return bin;
    }());
    // SIGPIPE (13) is ignored by this process but not inherited by the child.
    const std::string mask = out.substr(out.find(':') + 1);
    // SigIgn is a hexadecimal mask in which signal n has bit n - 1, hence bit 12 for signal 13.
    EXPECT_EQ(std::stoull(mask, nullptr, 16) & (1ull << 12), 0u) << mask;
}

TEST(XpChildProcessTest, ChildThatMustEndIsKilledAfterItsTimeOutAndReaped) {
    XpChildProcess child;
    // With a child object passed in, the call returns while the program still runs and hands the
    // process over.
    ASSERT_EQ(XpRunProcessAndWait(u"/bin/sleep", {u"30"}, nullptr, &child), kXpOk);
    ASSERT_TRUE(child.IsRunning());
    const pid_t pid = child.GetProcessId();
    int code = -1;
    EXPECT_EQ(child.Wait(0, &code), kXpErrTimeout);
    EXPECT_EQ(child.WaitOrKill(1, &code), kXpOk);
    // A child ended by a signal reports 128 plus the signal's number, so SIGKILL gives 137.
    EXPECT_EQ(code, 128 + 9);
    EXPECT_FALSE(child.IsRunning());
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);  // already reaped

    XpChildProcess dropped;
    ASSERT_EQ(dropped.Start(u"/bin/sleep", {u"30"}), kXpOk);
    const pid_t droppedPid = dropped.GetProcessId();
    // Assigning over a running child must not leave it behind: waitpid then finds no such child
    // and returns -1.
    dropped = XpChildProcess();  // killed and reaped on the way
    EXPECT_EQ(::waitpid(droppedPid, nullptr, WNOHANG), -1);
}

}  // namespace
