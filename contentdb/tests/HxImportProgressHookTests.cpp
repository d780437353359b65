// The folder-import window's progress hook: one sink at a time, unregistration only by the
// registered sink, reports without a sink answered 0; the content thread reporting in a loop
// while the UI thread registers, unregisters and deletes sinks (run under the sanitizers); the
// debug check of a sink that unregisters from its own call; and a folder registration on the
// content-command thread that reports its start, each picture that find lists, and its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/tests/ContentTaskTestSupport.h"
#include "platform/XpDCheck.h"

namespace import_hook_test {

using contentdb_test::RunProgram;
using contentdb_test::TaskTest;

// A sink that answers a fixed number and keeps what it was told. Its reports come from the
// content thread, the checks from the test's thread.
class RecordingSink final : public IImportProgessNotification {
  public:
    explicit RecordingSink(int32_t answer = 0) : answer_(answer) {}

    int32_t OnImportProgress(int32_t kind, const XpStringT& path) override {
        inside.store(true);
        {
            std::lock_guard<std::mutex> hold(lock_);
            kinds_.push_back(kind);
            paths_.push_back(XpToUtf8(path));
        }
        calls.fetch_add(1);
        inside.store(false);
        return answer_;
    }
    std::vector<int32_t> Kinds() {
        std::lock_guard<std::mutex> hold(lock_);
        return kinds_;
    }
    std::vector<std::string> Paths() {
        std::lock_guard<std::mutex> hold(lock_);
        return paths_;
    }

    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};

  private:
    int32_t answer_;
    std::mutex lock_;
    std::vector<int32_t> kinds_;
    std::vector<std::string> paths_;
};

TEST(ImportProgressHookTest, OneSinkAtATimeAndOnlyItUnregisters) {
    EXPECT_EQ(NotifyImportProgress(kHxImportProgressStart, XpStringT()), 0);
    RecordingSink first(7);
    RecordingSink second(9);
    ASSERT_TRUE(RegisterImportProgressSink(&first));
    EXPECT_FALSE(RegisterImportProgressSink(&second));
    EXPECT_FALSE(RegisterImportProgressSink(&first));
    EXPECT_EQ(NotifyImportProgress(kHxImportProgressFile, u"/p/a.jpg"), 7);
    EXPECT_FALSE(UnregisterImportProgressSink(&second));
    EXPECT_FALSE(UnregisterImportProgressSink(nullptr));
    EXPECT_EQ(NotifyImportProgress(kHxImportProgressEnd, XpStringT()), 7);
    EXPECT_EQ(first.Kinds(), (std::vector<int32_t>{kHxImportProgressFile, kHxImportProgressEnd}));
    EXPECT_EQ(first.Paths(), (std::vector<std::string>{"/p/a.jpg", ""}));
    EXPECT_EQ(second.calls.load(), 0);

    EXPECT_TRUE(UnregisterImportProgressSink(&first));
    EXPECT_FALSE(UnregisterImportProgressSink(&first));
    EXPECT_EQ(NotifyImportProgress(kHxImportProgressFile, u"/p/b.jpg"), 0);
    EXPECT_EQ(first.calls.load(), 2);
    ASSERT_TRUE(RegisterImportProgressSink(&second));
    EXPECT_EQ(NotifyImportProgress(kHxImportProgressStart, XpStringT()), 9);
    EXPECT_TRUE(UnregisterImportProgressSink(&second));
}

// The window unregisters and is deleted while the content thread reports: after the
// unregistration no call into it runs, so the deletion is safe (AddressSanitizer sees any use
// after it, ThreadSanitizer any unguarded access).
TEST(ImportProgressHookTest, ASinkDeletedRightAfterItsUnregistrationIsNeverCalledAgain) {
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread content([&] {
        while (!stop.load()) {
            if (NotifyImportProgress(kHxImportProgressFile, u"/p/c.jpg") == 1) {
                answered.fetch_add(1);
            }
        }
    });
    int cleanUnregistrations = 0;
    for (int i = 0; i < 1000; ++i) {
        auto sink = std::make_unique<RecordingSink>(1);
        ASSERT_TRUE(RegisterImportProgressSink(sink.get()));
        if (i % 100 == 0) {
            // Now and then wait until the content thread has been inside this sink.
            while (sink->calls.load() == 0) {
                std::this_thread::yield();
            }
        }
        ASSERT_TRUE(UnregisterImportProgressSink(sink.get()));
        cleanUnregistrations += sink->inside.load() ? 0 : 1;
        sink.reset();
    }
    stop.store(true);
    content.join();
    EXPECT_EQ(cleanUnregistrations, 1000);
    EXPECT_GE(answered.load(), 10);
    EXPECT_EQ(NotifyImportProgress(kHxImportProgressEnd, XpStringT()), 0);
}

#if XP_DCHECK_IS_ON
TEST(ImportProgressHookDeathTest, ASinkThatUnregistersFromItsOwnCallStopsTheDebugBuild) {
    struct SelfRemovingSink final : IImportProgessNotification {
        int32_t OnImportProgress(int32_t, const XpStringT&) override {
            return UnregisterImportProgressSink(this) ? 1 : 0;
        }
    };
    EXPECT_DEATH(
        {
            SelfRemovingSink sink;
            if (RegisterImportProgressSink(&sink)) {
                NotifyImportProgress(kHxImportProgressStart, XpStringT());
            }
        },
        "XP_DCHECK failed: .*g_importCaller");
}
#endif

// The registration of a folder of three pictures made by ImageMagick, on the content-command
// thread, with the window's sink registered or without it.
class ImportProgressRegistrationTest : public TaskTest, public ::testing::WithParamInterface<bool> {
  protected:
    void Register(const std::string& folder) {
        ASSERT_TRUE(HxStartContentCmdThread());
        XpSharedPtr<HxContentCmd> command =
            XpMakeShared<HxContentCmdAddRegisterFolder>(Wide(folder));
        command->kind = HxContentCmdKind::kAddFolders;
        ASSERT_TRUE(HxContentCmdThreadPost(command));
        EXPECT_TRUE(observer_.WaitForId(kHxIdFoldersAdded)) << "the registration did not end";
        HxStopContentCmdThread();
    }
};

TEST_P(ImportProgressRegistrationTest, TheSinkSeesTheStartEachPictureAndTheEnd) {
    const bool withSink = GetParam();
    const std::string folder = Tree("Import");
    contentdb_test::MakeDirs(folder);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        ASSERT_EQ(RunProgram({"convert", "-size", "64x64", "xc:red", folder + "/" + name}).status,
                  0);
    }
    std::vector<std::string> listed;
    std::istringstream found(RunProgram({"find", folder, "-name", "*.jpg"}).output);
    for (std::string line; std::getline(found, line);) {
        listed.push_back(line);
    }
    ASSERT_EQ(listed.size(), 3u);

    RecordingSink sink;
    if (withSink) {
        ASSERT_TRUE(RegisterImportProgressSink(&sink));
    }
    Register(folder);
    if (withSink) {
        EXPECT_TRUE(UnregisterImportProgressSink(&sink));
        const std::vector<int32_t> kinds = sink.Kinds();
        const std::vector<std::string> paths = sink.Paths();
        ASSERT_EQ(kinds.size(), 5u);
        EXPECT_EQ(kinds.front(), kHxImportProgressStart);
        EXPECT_EQ(kinds.back(), kHxImportProgressEnd);
        std::vector<std::string> files(paths.begin() + 1, paths.end() - 1);
        for (size_t i = 1; i + 1 < kinds.size(); ++i) {
            EXPECT_EQ(kinds[i], kHxImportProgressFile) << i;
        }
        std::sort(files.begin(), files.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(files, listed);
    }
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM Content;"), "3\n");
}

INSTANTIATE_TEST_SUITE_P(Sink, ImportProgressRegistrationTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Registered" : "None");
                         });

}  // namespace import_hook_test
