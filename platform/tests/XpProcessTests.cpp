/*
 * Checks process start-up, the single-instance mutex and the machine queries against the real
 * system. Start-up changes state of the whole process, such as the locale and TZ, so those checks
 * run in child processes, where a status of 0 means every step held. The mutex tests share a
 * fixture that points XDG_RUNTIME_DIR at a temporary folder, and they follow the name through
 * several owners, in this process and in children. The machine facts are compared with what shell
 * commands and the clock report.
 */
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/XpProcess.h"
#include "platform/XpStringT.h"
#include "platform/tests/XpTestEnvironment.h"

namespace {

// The locale is set once per process, so each case runs in a child of its own.
TEST(XpProcessTest, LocaleComesFromTheEnvironmentWithCNumbers) {
    const struct {
        const char* lcAll;
        const char* lang;
        const char* ctype;
    } cases[] = {
        {"C.UTF-8", nullptr, "C.UTF-8"},
        {nullptr, "C.UTF-8", "C.UTF-8"},
        {"xx_XX.UTF-8", nullptr, "C.UTF-8"},  // not installed: the UTF-8 C locale
        {"C", nullptr, "C.UTF-8"},            // not UTF-8: the character type is
    };
    for (const auto& c : cases) {
        // The lambda's return value comes back as the status, so each failing step has a number of
        // its own.
        const int status = RunInChild([&] {
            // Inherited settings must go first: LC_ALL outranks LC_CTYPE, which outranks LANG, so
            // a leftover would decide the case instead of the table.
            unsetenv("LC_ALL");
            unsetenv("LANG");
            unsetenv("LC_CTYPE");
            unsetenv("TZ");
            // With LANG alone this would select the number format, so the LC_NUMERIC check below
            // fails if start-up takes numbers from the environment.
            setenv("LC_NUMERIC", "C.UTF-8", 1);
            if (c.lcAll != nullptr) {
                setenv("LC_ALL", c.lcAll, 1);
            }
            if (c.lang != nullptr) {
                setenv("LANG", c.lang, 1);
            }
            XpInitializeProcess();
            // A null locale only asks for the current name and changes nothing.
            if (strcmp(setlocale(LC_CTYPE, nullptr), c.ctype) != 0) {
                return 1;
            }
            if (strcmp(setlocale(LC_NUMERIC, nullptr), "C") != 0) {
                return 2;
            }
            char number[16];
            snprintf(number, sizeof number, "%.1f", 2.8);  // rounding stays to the nearest
            if (strcmp(number, "2.8") != 0) {
                return 3;
            }
            if (const char* zone = getenv("TZ");
                zone == nullptr || strcmp(zone, ":/etc/localtime") != 0) {
                return 5;
            }
            // Going back to "C" makes a repeated initialization visible: if it ran again, the
            // character type would be C.UTF-8 and the status 4.
            setlocale(LC_ALL, "C");
            XpInitializeProcess();  // a second call does nothing
            return strcmp(setlocale(LC_CTYPE, nullptr), "C") == 0 ? 0 : 4;
        });
        EXPECT_EQ(status, 0) << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(XpProcessTest, AZoneTheUserSetIsKept) {
    const int status = RunInChild([] {
        setenv("TZ", "Asia/Tokyo", 1);
        XpInitializeProcess();
        return strcmp(getenv("TZ"), "Asia/Tokyo") == 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// Each test gets its own session folder for names.
class InstanceMutexTest : public ::testing::Test {
  protected:
    TempFolder runtime_;
    // Must stay below runtime_: members are built in order of declaration, and this one needs the
    // folder's path.
    ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.Path().c_str()};
};

TEST_F(InstanceMutexTest, NamedAfterTheProgramFileInLowerCase) {
    // The link is read through this process's number because /proc/self would name the readlink
    // process. The command's output ends in a newline, hence the one added to the name below.
    const std::string expected =
        RunCommand("readlink /proc/" + std::to_string(getpid()) + "/exe | tr A-Z a-z");
    XpSingleInstanceMutex mutex(false);
    EXPECT_EQ(XpToUtf8(mutex.GetName()) + "\n", expected);
    EXPECT_TRUE(mutex.IsFirstInstance());
}

TEST_F(InstanceMutexTest, LaterInstancesAreNotFirstWhileAnyLives) {
    auto first = std::make_unique<XpSingleInstanceMutex>(false);
    EXPECT_TRUE(first->IsFirstInstance());
    auto second = std::make_unique<XpSingleInstanceMutex>(false);
    EXPECT_FALSE(second->IsFirstInstance());
    // The child returns 1 if it was first, so a status of 0 means it found the name taken by
    // another process.
    EXPECT_EQ(RunInChild([] { return XpSingleInstanceMutex(false).IsFirstInstance() ? 1 : 0; }), 0);
    first.reset();
    // The second instance still keeps the name.
    EXPECT_FALSE(XpSingleInstanceMutex(false).IsFirstInstance());
    second.reset();
    EXPECT_TRUE(XpSingleInstanceMutex(false).IsFirstInstance());
}

TEST_F(InstanceMutexTest, CrashedInstanceDoesNotBlockANewStart) {
    HoldingChild crashed([] {
        // Allocated and never deleted, so no destructor gives the name up and only the end of the
        // process can.
        static XpSingleInstanceMutex* mine = new XpSingleInstanceMutex(false);
        return mine->IsFirstInstance();
    });
    ASSERT_TRUE(crashed.IsReady());
    EXPECT_FALSE(XpSingleInstanceMutex(false).IsFirstInstance());
    crashed.Kill();
    EXPECT_TRUE(XpSingleInstanceMutex(false).IsFirstInstance());
}

TEST_F(InstanceMutexTest, GlobalFormIsInTheMachinesNamespace) {
    std::string path;
    {
        XpSingleInstanceMutex local(false);
        XpSingleInstanceMutex global(true);
        EXPECT_EQ(XpToUtf8(global.GetName()), "Global\\" + XpToUtf8(local.GetName()));
        EXPECT_TRUE(global.IsFirstInstance());  // another namespace than the session's
        // The child has no usable session folder, yet must still find the global name taken. This
        // shows that the global form does not depend on XDG_RUNTIME_DIR.
        EXPECT_EQ(RunInChild([] {
                      setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
                      return XpSingleInstanceMutex(true).IsFirstInstance() ? 1 : 0;
                  }),
                  0);
        path = XpLockFile::PathForName(global.GetName());
    }
    // The global lock file does not live in the fixture's folder, so it is removed here, after the
    // scope has ended both mutexes.
    unlink(path.c_str());
}

TEST(XpProcessTest, MachineFacts) {
    EXPECT_EQ(XpGetProcessorCount(), std::stoi(RunCommand("getconf _NPROCESSORS_ONLN")));

    std::istringstream meminfo(RunCommand("awk '/^MemTotal:/ {print $2}' /proc/meminfo"));
    uint64_t kilobytes = 0;
    meminfo >> kilobytes;
    // The kernel reports MemTotal in units of 1024 bytes: 8000000 becomes 8192000000, which needs
    // 64 bits.
    const uint64_t total = kilobytes * 1024;
    XpPhysicalMemory memory;
    XpGetPhysicalMemory(&memory);
    EXPECT_EQ(memory.total, total);
    EXPECT_EQ(XpGetTotalPhysicalMemory(), total);
    EXPECT_GT(memory.available, 0u);
    EXPECT_LE(memory.available, memory.total);

    // The minor version starts at 9 so that the 0 expected below proves it was written.
    uint32_t platform = 0, major = 0, minor = 9;
    EXPECT_EQ(XpGetOSVersion(&platform, &major, &minor), kXpOk);
    EXPECT_EQ(platform, kXpPlatformWin32Nt);
    EXPECT_EQ(major, 6u);
    EXPECT_EQ(minor, 0u);
    EXPECT_EQ(XpGetOSVersion(&platform), kXpOk);

    // Reading the clock on both sides lets the test pass even when a second ticks over in between.
    const int64_t before = static_cast<int64_t>(time(nullptr));
    const int64_t now = XpGetTime64();
    EXPECT_GE(now, before);
    EXPECT_LE(now, static_cast<int64_t>(time(nullptr)));
}

}  // namespace
