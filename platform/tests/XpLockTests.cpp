#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/XpLockFile.h"
#include "platform/XpManualEvent.h"
#include "platform/XpMutex.h"
#include "platform/XpResult.h"
#include "platform/XpRwLock.h"
#include "platform/XpStringT.h"
#include "platform/XpThread.h"
#include "platform/tests/XpTestEnvironment.h"

namespace {

constexpr int kWaitSeconds = 10;  // bound of every wait that should succeed at once

// Runs `body` on a thread of its own and gives its result.
XpResult OnOtherThread(const std::function<XpResult()>& body) {
    XpThread* thread = XpThread::Create([&] { return static_cast<uint32_t>(body()); });
    return static_cast<XpResult>(XpThread::Join(thread));
}

// Spins (yielding) until `condition` holds or the bound passes.
bool Eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        XpYieldThread();
    }
    return true;
}

// ---- XpRwLock ----------------------------------------------------------------

// Two readers hold the lock, a writer waits and a third reader comes: the
// reader waits too, and the writer is served first when the readers leave.
TEST(XpRwLockTest, WaitingWriterIsServedBeforeNewReaders) {
    XpRwLock lock;
    ASSERT_EQ(lock.LockSharedWithTimeout(0), kXpOk);
    ASSERT_EQ(lock.LockSharedWithTimeout(0), kXpOk);

    std::atomic<bool> readerGotIt{false};
    std::atomic<bool> writerSawReader{true};
    XpManualEvent writerDone(false);
    XpThread* writer = XpThread::Create([&]() -> uint32_t {
        const XpResult result = lock.LockWithTimeout(kWaitSeconds);
        writerSawReader = readerGotIt.load();
        if (result == kXpOk) {
            lock.Unlock();
        }
        writerDone.SetSignaled(true);
        return static_cast<uint32_t>(result);
    });
    EXPECT_TRUE(Eventually([&] { return lock.IsBusy(false); }));  // the writer waits
    EXPECT_TRUE(lock.IsBusy(true));
    EXPECT_EQ(lock.TryLockShared(), kXpErrTimeout);  // a new reader is held back

    XpThread* reader = XpThread::Create([&]() -> uint32_t {
        const XpResult result = lock.LockSharedWithTimeout(kWaitSeconds);
        readerGotIt = result == kXpOk;
        if (result == kXpOk) {
            lock.Unlock();
        }
        return static_cast<uint32_t>(result);
    });
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_EQ(XpThread::Join(writer), kXpOk);
    EXPECT_EQ(XpThread::Join(reader), kXpOk);
    EXPECT_FALSE(writerSawReader.load());
}

// A writer that gives up must let the readers it held back go on.
TEST(XpRwLockTest, WriterThatTimesOutReleasesTheReadersItHeldBack) {
    XpRwLock lock;
    ASSERT_EQ(lock.LockSharedWithTimeout(0), kXpOk);
    XpThread* writer =
        XpThread::Create([&] { return static_cast<uint32_t>(lock.LockWithTimeout(1)); });
    EXPECT_TRUE(Eventually([&] { return lock.IsBusy(false); }));  // the threads are joined below
    XpManualEvent readerGotIt(false);
    XpThread* reader = XpThread::Create([&]() -> uint32_t {
        const XpResult result = lock.LockSharedWithTimeout(-1);
        readerGotIt.SetSignaled(true);
        lock.Unlock();
        return static_cast<uint32_t>(result);
    });
    EXPECT_EQ(XpThread::Join(writer), kXpErrTimeout);
    // The first reader still holds its lock; the second gets one beside it.
    EXPECT_EQ(readerGotIt.LockWithTimeout(kWaitSeconds), kXpOk);
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_EQ(XpThread::Join(reader), kXpOk);
}

TEST(XpRwLockTest, TheWriterIsRecursiveAndAKindChangeWaits) {
    XpRwLock lock;
    ASSERT_EQ(lock.Lock(), kXpOk);
    ASSERT_EQ(lock.LockWithTimeout(0), kXpOk);
    EXPECT_FALSE(lock.IsBusy(true));                 // not for the writer itself
    EXPECT_EQ(lock.TryLockShared(), kXpErrTimeout);  // the writer waits for itself
    EXPECT_EQ(OnOtherThread([&] { return lock.TryLock(); }), kXpErrTimeout);
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_EQ(OnOtherThread([&] { return lock.TryLockShared(); }), kXpErrTimeout);
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_EQ(OnOtherThread([&] {
                  const XpResult result = lock.TryLock();
                  lock.Unlock();
                  return result;
              }),
              kXpOk);

    ASSERT_EQ(lock.TryLockShared(), kXpOk);
    EXPECT_EQ(lock.TryLock(), kXpErrTimeout);  // a reader does not upgrade
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_FALSE(lock.IsBusy(true));
}

// ---- XpRwLockEx --------------------------------------------------------------

TEST(XpRwLockExTest, SoleReaderUpgradesAndTheWriterReadsAsAWriteLevel) {
    XpRwLockEx lock;
    ASSERT_EQ(lock.TryLockShared(), kXpOk);
    ASSERT_EQ(lock.TryLock(), kXpOk);  // the only reader takes the exclusive lock at once
    EXPECT_EQ(OnOtherThread([&] { return lock.TryLockShared(); }), kXpErrTimeout);
    EXPECT_EQ(lock.Unlock(), kXpOk);  // the exclusive level first
    EXPECT_EQ(OnOtherThread([&] { return lock.TryLock(); }), kXpErrTimeout);  // still a reader
    EXPECT_EQ(lock.Unlock(), kXpOk);  // then the shared lock
    EXPECT_EQ(OnOtherThread([&] {
                  const XpResult result = lock.TryLock();
                  lock.Unlock();
                  return result;
              }),
              kXpOk);

    ASSERT_EQ(lock.TryLock(), kXpOk);
    ASSERT_EQ(lock.TryLockShared(), kXpOk);  // one more write level
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_EQ(OnOtherThread([&] { return lock.TryLockShared(); }), kXpErrTimeout);
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_EQ(OnOtherThread([&] {
                  const XpResult result = lock.TryLockShared();
                  lock.Unlock();
                  return result;
              }),
              kXpOk);
}

TEST(XpRwLockExTest, UpgradeWaitsBesideAnotherReader) {
    XpRwLockEx lock;
    XpManualEvent held(false), release(false);
    XpThread* other = XpThread::Create([&]() -> uint32_t {
        const XpResult result = lock.TryLockShared();
        held.SetSignaled(true);
        (void)release.LockWithTimeout(kWaitSeconds);
        lock.Unlock();
        return static_cast<uint32_t>(result);
    });
    EXPECT_EQ(held.LockWithTimeout(kWaitSeconds), kXpOk);  // the thread is joined below
    ASSERT_EQ(lock.TryLockShared(), kXpOk);
    ASSERT_EQ(lock.TryLockShared(), kXpOk);  // a reader takes its lock again
    EXPECT_EQ(lock.TryLock(), kXpErrTimeout);
    // Once the other reader leaves, the upgrade goes through.
    release.SetSignaled(true);
    EXPECT_EQ(lock.LockWithTimeout(kWaitSeconds), kXpOk);
    EXPECT_EQ(XpThread::Join(other), kXpOk);
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_EQ(lock.Unlock(), kXpOk);
    EXPECT_EQ(OnOtherThread([&] {
                  const XpResult result = lock.TryLock();
                  lock.Unlock();
                  return result;
              }),
              kXpOk);
}

// ---- lock files and XpMutex --------------------------------------------------

// Each test gets its own session folder for names.
class NamedLockTest : public ::testing::Test {
  protected:
    TempFolder runtime_;
    ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.Path().c_str()};
    const XpStringT name_ = XpFromUtf8("test-" + std::to_string(getpid()));
};

TEST_F(NamedLockTest, MutexRecursesInsideTheProcessAndExcludesOtherThreads) {
    XpMutex mutex(name_);
    EXPECT_EQ(mutex.LockWithTimeout(5), kXpErrInvalidHandle);  // only -1 and 0
    EXPECT_EQ(OnOtherThread([&] { return mutex.IsOwnedByOtherThread() ? 1 : 0; }), 0);
    ASSERT_EQ(mutex.Lock(), kXpOk);
    ASSERT_EQ(mutex.TryLock(), kXpOk);
    EXPECT_FALSE(mutex.IsOwnedByOtherThread());
    EXPECT_EQ(OnOtherThread([&] { return mutex.IsOwnedByOtherThread() ? 1 : 0; }), 1);
    EXPECT_EQ(OnOtherThread([&] { return mutex.TryLock(); }), kXpErrTimeout);
    EXPECT_EQ(mutex.Unlock(), kXpOk);
    EXPECT_EQ(OnOtherThread([&] { return mutex.TryLock(); }), kXpErrTimeout);
    EXPECT_EQ(mutex.Unlock(), kXpOk);
    EXPECT_EQ(OnOtherThread([&] {
                  const XpResult result = mutex.TryLock();
                  mutex.Unlock();
                  return result;
              }),
              kXpOk);
    // Another object of the name is another holder.
    ASSERT_EQ(mutex.Lock(), kXpOk);
    EXPECT_EQ(OnOtherThread([&] { return XpMutex(name_).TryLock(); }), kXpErrTimeout);
    EXPECT_EQ(mutex.Unlock(), kXpOk);
}

TEST_F(NamedLockTest, MutexExcludesAnotherProcess) {
    XpMutex mutex(name_);
    ASSERT_EQ(mutex.Lock(), kXpOk);
    EXPECT_EQ(RunInChild([&] { return XpMutex(name_).TryLock() == kXpErrTimeout ? 0 : 1; }), 0);
    EXPECT_EQ(mutex.Unlock(), kXpOk);
    EXPECT_EQ(RunInChild([&] {
                  XpMutex mine(name_);
                  return mine.TryLock() == kXpOk ? 0 : 1;
              }),
              0);
}

TEST_F(NamedLockTest, KilledHolderReleasesTheMutex) {
    HoldingChild holder([&] {
        static XpMutex* held = new XpMutex(name_);  // stays held until the kill
        return held->Lock() == kXpOk;
    });
    ASSERT_TRUE(holder.IsReady());
    XpMutex mutex(name_);
    EXPECT_EQ(mutex.TryLock(), kXpErrTimeout);
    // A waiter without limit gets it once the holder is gone.
    XpThread* waiter = XpThread::Create([&] {
        const XpResult result = mutex.Lock();
        mutex.Unlock();
        return static_cast<uint32_t>(result);
    });
    EXPECT_TRUE(Eventually([&] { return mutex.IsOwnedByOtherThread(); }));
    holder.Kill();
    EXPECT_EQ(XpThread::Join(waiter), kXpOk);
    EXPECT_EQ(mutex.TryLock(), kXpOk);
    EXPECT_EQ(mutex.Unlock(), kXpOk);
}

// A name whose file cannot be made gives no lock at all, and the failed first
// level is given back.
TEST_F(NamedLockTest, MutexWithoutItsFileTakesNothing) {
    const std::string blocker = runtime_ / "file";
    std::ofstream(blocker) << "x";
    ScopedEnv env("XDG_RUNTIME_DIR", blocker.c_str());  // kivo/ cannot be made inside a file
    XpMutex mutex(name_);
    EXPECT_EQ(mutex.TryLock(), kXpErrInvalidHandle);
    EXPECT_EQ(OnOtherThread([&] { return mutex.TryLock(); }), kXpErrInvalidHandle);
    EXPECT_FALSE(mutex.IsOwnedByOtherThread());
    // An unnamed mutex lives in the process only.
    XpMutex unnamed(u"");
    EXPECT_EQ(unnamed.TryLock(), kXpOk);
    EXPECT_EQ(unnamed.Unlock(), kXpOk);
}

TEST_F(NamedLockTest, FirstHolderAndThePrivateFolder) {
    XpLockFile first, second;
    bool isFirst = false;
    ASSERT_EQ(first.Open(name_, &isFirst), kXpOk);
    EXPECT_TRUE(isFirst);
    ASSERT_EQ(second.Open(name_, &isFirst), kXpOk);
    EXPECT_FALSE(isFirst);
    first.Close();
    ASSERT_EQ(first.Open(name_, &isFirst), kXpOk);
    EXPECT_FALSE(isFirst);  // the second holder keeps the name alive
    second.Close();
    first.Close();
    ASSERT_EQ(first.Open(name_, &isFirst), kXpOk);
    EXPECT_TRUE(isFirst);

    struct stat st {};
    ASSERT_EQ(stat((runtime_ / "kivo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat(XpLockFile::PathForName(name_).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Names hold "/", "\" and ":" and may be long: each is one file of the folder.
TEST_F(NamedLockTest, EveryNameIsOneFileOfItsFolder) {
    const std::string folder = runtime_ / "kivo";
    const XpStringT longName = XpFromUtf8("/usr/lib/" + std::string(3000, 'x') + "/a");
    const XpStringT names[] = {u"../../escape", u"/usr/bin/prog", u"c:\\a\\b",    u".",
                               u"..",           longName,         longName + u"b"};
    std::string previous;
    for (const XpStringT& name : names) {
        const std::string path = XpLockFile::PathForName(name);
        EXPECT_EQ(path.rfind('/'), folder.size()) << path;
        EXPECT_EQ(path.compare(0, folder.size(), folder), 0) << path;
        EXPECT_LE(path.size() - folder.size() - 1, 255u);
        EXPECT_NE(path, previous);
        previous = path;
        XpLockFile file;
        EXPECT_EQ(file.Open(name), kXpOk) << path;
    }
    EXPECT_EQ(XpLockFile::PathForName(u"Global\\x"), "/tmp/kivo-global/x.lock");
    {
        ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(XpLockFile::PathForName(u"x"),
                  "/tmp/kivo-" + std::to_string(geteuid()) + "/x.lock");
    }
}

// Symbolic links planted for the folder or a name's file are not followed.
TEST_F(NamedLockTest, PlantedLinksAreRefused) {
    const std::string elsewhere = runtime_ / "elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (runtime_ / "kivo").c_str()), 0);
    XpLockFile file;
    EXPECT_EQ(file.Open(name_), kXpErrAccessDenied);

    ASSERT_EQ(unlink((runtime_ / "kivo").c_str()), 0);
    ASSERT_EQ(mkdir((runtime_ / "kivo").c_str(), 0700), 0);
    const std::string target = elsewhere + "/target";
    std::ofstream(target) << "keep";
    ASSERT_EQ(symlink(target.c_str(), XpLockFile::PathForName(name_).c_str()), 0);
    EXPECT_EQ(file.Open(name_), kXpErrAccessDenied);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(NamedLockTest, FolderOfAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs the right to give a folder away";
    }
    const std::string folder = runtime_ / "kivo";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), 12345, 12345), 0);
    XpLockFile file;
    EXPECT_EQ(file.Open(name_), kXpErrAccessDenied);
}

TEST_F(NamedLockTest, GlobalNamesAreMachineWide) {
    const XpStringT name = XpStringT(u"Global\\") + name_;
    const std::string path = XpLockFile::PathForName(name);
    {
        XpMutex mutex(name);
        ASSERT_EQ(mutex.Lock(), kXpOk);
        EXPECT_EQ(RunInChild([&] {
                      // Another session's folder does not matter for a global name.
                      setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
                      return XpMutex(name).TryLock() == kXpErrTimeout ? 0 : 1;
                  }),
                  0);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u);  // other users may lock it too
        ASSERT_EQ(stat("/tmp/kivo-global", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 01777u);
        EXPECT_EQ(mutex.Unlock(), kXpOk);
    }
    unlink(path.c_str());
}

}  // namespace
