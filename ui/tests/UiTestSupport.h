// What the dialog tests share: the program's real application in folders of its own (its
// string tables, its registry key) on the one offscreen window application of the program, the
// driver, and prompts made as a worker would post them. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/XfNotification.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "platform/XpFileOperations.h"
#include "platform/XpSharedPtr.h"
#include "testing/FfTestApplication.h"

namespace uitest {

// The program key's path below the user hive's root.
inline const std::string kProgramKey = "Software/Kivo Corporation/Orvanta/Browser/1.0";

class DialogTest : public HostUiTest {
  protected:
    // The installed files the application reads, copied into its program folder before it starts.
    explicit DialogTest(std::vector<std::string> programFiles = {"Strings.xml"})
        : programFiles_(std::move(programFiles)) {}

    void SetUp() override {
        HostUiTest::SetUp();
        for (const std::string& file : programFiles_) {
            ASSERT_TRUE(app_.CopyProgramFile(file)) << file;
        }
        ASSERT_NE(app_.Create(), nullptr);
    }
    void TearDown() override {
        app_.Destroy();
        HostUiTest::TearDown();
    }

    std::vector<std::string> programFiles_;
    FfTestApplication app_;
    HostTestDriver driver_;
};

inline XpSharedPtr<XfNotificationWithPrompt> Warning(int32_t style, const XpStringT& message,
                                                     int32_t id = 40000) {
    XpSharedPtr<XfNotificationWithPrompt> n(XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), id, XpSharedPtr<XfObject>()));
    n->SetButtons(style);
    n->SetMessage(message);
    return n;
}

// The folder test of a stand-in server that no longer answers: while stalled it returns only
// once the test releases it (at most 30 s), long after the callers' one-second limits.
struct StalledServer {
    static inline std::mutex lock;
    static inline std::condition_variable wake;
    static inline bool stalled = false;

    static bool DirectoryTest(const XpStringT& path) {
        std::unique_lock<std::mutex> held(lock);
        (void)wake.wait_for(held, std::chrono::seconds(30), [] { return !stalled; });
        return XpDirectoryExists(path);
    }
    static void Stall(bool on) {
        {
            std::lock_guard<std::mutex> held(lock);
            stalled = on;
        }
        wake.notify_all();
    }
};

}  // namespace uitest
