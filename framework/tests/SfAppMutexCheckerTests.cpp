/*
 * Checks how named mutexes and an event look from one process while another holds them, and what
 * is left once the holder closes them, exits or is killed. OtherProcess forks a child that takes
 * the object, reports over one pipe and then waits on a second one until the test ends it. The
 * tests probe the name while the child lives, end the child, and probe again. The last test looks
 * at the files behind the names and tries to open them as a different user.
 */
#include "framework/SfAppMutexChecker.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "framework/tests/SfTestSupport.h"
#include "platform/XpChildProcess.h"

namespace {

// Another process that takes a named object and keeps it until it is released or killed.
class OtherProcess {
  public:
    // Runs take in the child and returns once the child has answered or the wait has timed out. On
    // failure holds_ stays false, so callers must check Holds() before relying on the object being
    // held.
    explicit OtherProcess(const std::function<bool()>& take) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // The child must give up its copy of the release end; otherwise its own descriptor
            // would keep that pipe open and the read below would not end when the parent closes
            // its side.
            close(ready[0]);
            close(release[1]);
            const char answer = take() ? 'y' : 'n';
            (void)!write(ready[1], &answer, 1);
            // Nothing is ever written to this pipe: the read returns at end of file, when the
            // parent closes release_ or dies.
            char c;
            (void)!read(release[0], &c, 1);
            // Skips destructors and exit handlers, so the child does not run the test program's
            // cleanup a second time.
            _exit(0);
        }
        // With the parent's copy closed, a child that dies before answering ends the pipe: poll
        // wakes, read returns 0 and holds_ stays false without waiting for the timeout.
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        pollfd p{ready[0], POLLIN, 0};
        char answer = 'n';
        if (poll(&p, 1, xftest::kWaitSeconds * 1000) == 1 && read(ready[0], &answer, 1) == 1) {
            holds_ = answer == 'y';
        }
        close(ready[0]);
    }
    ~OtherProcess() { End(false); }

    bool Holds() const { return holds_; }
    // Ends the process: by SIGKILL, or by letting it return.
    void End(bool kill) {
        // Covers a failed fork and a second call, such as the destructor's after an explicit End.
        if (pid_ <= 0) {
            return;
        }
        // The signal must go out before release_ is closed, or the child could leave through its
        // normal exit instead.
        if (kill) {
            ::kill(pid_, SIGKILL);
        }
        close(release_);
        int status = 0;
        // Once this returns the child is gone and its descriptors are closed, so the caller can
        // probe the name at once.
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool holds_ = false;
};

class SfAppMutexCheckerTest : public sftest::SuiteTest {};

TEST_F(SfAppMutexCheckerTest, FamilyMutexIsRefusedOnlyWhileAnotherProcessOwnsIt) {
    XpLockFile held;  // lives in the child after the fork
    // owns makes the child lock the mutex besides opening it, and whileHeld is the expected result
    // while the child lives. The kill comes only after that first check, so the abandoned case is
    // refused at first, like the first row, and differs in how the owner ends.
    struct Case {
        const char* what;
        bool owns;
        bool kill;
        bool whileHeld;
    } const cases[] = {
        {"owned by another process", true, false, false},
        {"only opened by another process", false, false, true},
        {"owner killed while owning (abandoned)", true, true, false},
    };
    for (const Case& c : cases) {
        // The lambda runs in the child on its copy of held. The parent's object is never opened,
        // so each case starts from a fresh one.
        OtherProcess other([&] {
            return held.Open(kSfSessionViewerMutex) == kXpOk &&
                   (!c.owns || held.LockOwner(XpLockFileWait::kTryOnly) == kXpOk);
        });
        ASSERT_TRUE(other.Holds()) << c.what;
        SfNamedHandle handle;
        EXPECT_EQ(SfTryCreateMutex(kSfSessionViewerMutex, &handle), c.whileHeld) << c.what;
        EXPECT_EQ(handle != nullptr, c.whileHeld) << c.what;
        // Drops the test's own hold, so that the second attempt depends only on how the child
        // ended.
        handle.reset();
        other.End(c.kill);
        EXPECT_TRUE(SfTryCreateMutex(kSfSessionViewerMutex, &handle)) << c.what;
        EXPECT_NE(handle, nullptr) << c.what;
    }
    // Both family mutexes through the checker, once the name is free.
    SfAppMutexChecker checker(false);
    EXPECT_TRUE(checker.LockSessionInstance());
    EXPECT_TRUE(checker.LockGlobalInstance());
}

TEST_F(SfAppMutexCheckerTest, DriveAccessIsTakenWhileAnyProcessKeepsTheMutex) {
    EXPECT_TRUE(SfIsDriveAccessFree());
    {
        // Assigned only in the child's memory; in the test process it stays null.
        SfAppMutexChecker* checker = nullptr;
        OtherProcess other([&] {
            checker = new SfAppMutexChecker(false);  // ends with the child
            return checker->CreateDriveAccessMutex() != nullptr;
        });
        ASSERT_TRUE(other.Holds());
        EXPECT_FALSE(SfIsDriveAccessFree());
        EXPECT_FALSE(SfIsDriveAccessFree());  // the test itself keeps nothing open
        // After SIGKILL no destructor runs, so the name has to become free through the death of
        // the process alone.
        other.End(true);
    }
    EXPECT_TRUE(SfIsDriveAccessFree());
    // A mutex kept by the calling process itself counts as taken too, until Close.
    SfAppMutexChecker checker(false);
    ASSERT_NE(checker.CreateDriveAccessMutex(), nullptr);
    EXPECT_FALSE(SfIsDriveAccessFree());
    checker.Close();
    EXPECT_TRUE(SfIsDriveAccessFree());
}

TEST_F(SfAppMutexCheckerTest, AnalyzingEventIsPrivateToTheUser) {
    const std::string eventFile = XpLockFile::PathForName(kSfContentAnalyzingEvent);
    // A machine-wide name of this test only, as the control that other users get in.
    XpStringT controlName;
    // The process id keeps test runs at the same time from sharing this name.
    controlName.Format(u"Global\\SfAnalyzingEventTest-%d", static_cast<int>(getpid()));
    const std::string controlFile = XpLockFile::PathForName(controlName);
    XpLockFile control;
    ASSERT_EQ(control.Open(controlName), kXpOk);
    SfAppMutexChecker checker(false);
    SfContentAnalyzingEventWrapper* event = checker.CreateAnalyzingEvent();
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(event->IsValid());

    // Set while the wrapper lives: another holder is not the first.
    XpLockFile probe;
    // Starts as true so that the false expected below can only come from Open.
    bool first = true;
    ASSERT_EQ(probe.Open(kSfContentAnalyzingEvent, &first), kXpOk);
    EXPECT_FALSE(first);
    // Must be closed here, or the probe itself would be an earlier holder at the last check.
    probe.Close();

    struct stat st {};
    ASSERT_EQ(stat(eventFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string folder = eventFile.substr(0, eventFile.rfind('/'));
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A process of another user opens the machine-wide mutex but not the event.
    if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0) {
        // Opens the path for reading and writing as user 65534 without extra groups. The path
        // arrives as $0, so it needs no quoting, and code starts at -1 so that a command that
        // never ran does not look like success.
        auto openAsNobody = [](const std::string& path) {
            int code = -1;
            EXPECT_EQ(XpRunProcessAndWait(u"/usr/bin/setpriv",
                                          {u"--reuid=65534", u"--regid=65534", u"--clear-groups",
                                           u"/bin/sh", u"-c", u"exec 3<>\"$0\"", XpFromUtf8(path)},
                                          &code),
                      kXpOk);
            return code;
        };
        // The control comes first: it shows that the helper works, so the refusal below is due to
        // the event file's own protection.
        EXPECT_EQ(openAsNobody(controlFile), 0);
        EXPECT_NE(openAsNobody(eventFile), 0);
    }

    checker.Close();
    ASSERT_EQ(probe.Open(kSfContentAnalyzingEvent, &first), kXpOk);
    EXPECT_TRUE(first);
    control.Close();
    unlink(controlFile.c_str());
}

}  // namespace
