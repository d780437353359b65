#include "contentdb/HxContentCmd.h"

#include <gtest/gtest.h>

#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentScanner.h"
#include "contentdb/HxImportDataList.h"
#include "contentdb/tests/ContentTaskTestSupport.h"
#include "framework/XfData.h"

namespace contentdb_test {
namespace {

class ContentCmdTest : public TaskTest {
  protected:
    // Waits for a marker on each of the bus's two queues (the ordinary one and the one of the
    // questions), posted after everything the test did, so that the bus delivered all.
    void Drain() {
        HxContentPostNotificationId(1);
        XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(), nullptr, 2, nullptr, /*waitable=*/true, true)));
        ASSERT_TRUE(observer_.WaitForId(1));
        ASSERT_TRUE(observer_.WaitForId(2));
    }
    // Checks the registered folders against the disk with the steps given, then drains the bus.
    void RunDBConsistency(HxContentCmdKind kind, int32_t steps) {
        HxContentCmdDBConsistency command;
        command.kind = kind;
        command.steps = steps;
        command.Execute();
        Drain();
    }
    int Count(int32_t id) {
        int count = 0;
        for (const auto& entry : observer_.Entries()) {
            count += entry.id == id ? 1 : 0;
        }
        return count;
    }
    int Questions() {
        int count = 0;
        for (const auto& entry : observer_.Entries()) {
            count += entry.kind == kXfKindConfirmAnalysis ? 1 : 0;
        }
        return count;
    }
};

TEST_F(ContentCmdTest, FirstRegistrationPostsItsCompletionButAsksNothing) {
    MakeDirs(Tree("First"));
    MakeJpeg(Tree("First/a.jpg"));
    ASSERT_TRUE(HxContentScanner::SaveRegisteredFolders({Wide(Tree("First"))}));
    RunDBConsistency(HxContentCmdKind::kFirstRegistration, 1);
    EXPECT_EQ(Count(20054), 1);
    EXPECT_EQ(Questions(), 0);
    EXPECT_EQ(Counts(), "1|1|1|1|0\n");

    // Nothing new: no change, no completion.
    observer_.Clear();
    RunDBConsistency(HxContentCmdKind::kStartupUpdate, 1);
    EXPECT_EQ(Count(20055), 0);
}

// The progress dialog of a first registration follows the content document: percent steps that
// rise to 100, then the end of its job.
TEST_F(ContentCmdTest, FirstRegistrationProgressEndsTheDialogsJob) {
    for (const char* name : {"P/a", "P/b", "P/c"}) {
        MakeDirs(Tree(name));
    }
    ASSERT_TRUE(HxContentScanner::SaveRegisteredFolders({Wide(Tree("P"))}));
    RunDBConsistency(HxContentCmdKind::kFirstRegistration, 1);
    std::vector<int32_t> percents;
    int32_t last = 0;
    for (const auto& entry : observer_.Entries()) {
        if (entry.id == kHxIdProgressPercent || entry.id == kHxIdProgressEnd) {
            EXPECT_EQ(entry.notification->GetDocument(), HxGetContentDocument());
            last = entry.id;
        }
        if (entry.id == kHxIdProgressPercent) {
            const auto* progress =
                dynamic_cast<const XfNotificationProgress*>(entry.notification.get());
            ASSERT_NE(progress, nullptr);
            percents.push_back(progress->GetPercent());
        }
    }
    // Step 0, one step per folder (4 folders: 0, 25, 50, 75), then 100.
    EXPECT_EQ(percents, (std::vector<int32_t>{0, 0, 25, 50, 75, 100}));
    EXPECT_EQ(last, kHxIdProgressEnd);
}

// The analysis question goes out for every kind but the first registration, whose caller asks.
TEST_F(ContentCmdTest, AnalysisQuestionCarriesTheContents) {
    struct Listed : HxContentCmd {
        void Execute() override {}
        bool Cancel() override { return false; }
        bool ResetCancel() override { return false; }
        void Add(const char16_t* path) {
            HxDBContentData content;
            content.FullPath = path;
            contents_.push_back(content);
        }
    };
    for (const HxContentCmdKind kind :
         {HxContentCmdKind::kFirstRegistration, HxContentCmdKind::kConsistencyCheck}) {
        observer_.Clear();
        Listed command;
        command.kind = kind;
        command.Add(u"/v/a.mts");
        command.AskAnalysis();
        command.askAnalysis = false;
        command.AskAnalysis();
        Drain();
        const bool first = kind == HxContentCmdKind::kFirstRegistration;
        if (!first) {
            // Other parts of the application post on the same bus; wait for the question itself.
            ASSERT_TRUE(observer_.WaitFor([](const auto& entries) {
                for (const auto& entry : entries) {
                    if (entry.kind == kXfKindConfirmAnalysis) {
                        return true;
                    }
                }
                return false;
            }));
        }
        ASSERT_EQ(Questions(), first ? 0 : 1) << static_cast<int32_t>(kind);
        for (const auto& entry : observer_.Entries()) {
            if (entry.kind == kXfKindConfirmAnalysis) {
                const auto data = XpDynamicPointerCast<XfData<std::list<HxDBContentData>>>(
                    entry.notification->GetData());
                ASSERT_TRUE(data);
                ASSERT_EQ(data->value.size(), 1u);
                EXPECT_EQ(XpToUtf8(data->value.front().FullPath), "/v/a.mts");
            }
        }
    }
}

TEST_F(ContentCmdTest, ImportRunAtOnceReportsItsKeyword) {
    MakeDirs(Tree("In"));
    MakeJpeg(Tree("In/a.jpg"));
    const std::string document = dir_.File("import.xml");
    ASSERT_EQ(RunProgram({"python3", "-c",
                          "import plistlib,sys\nplistlib.dump({'ImportDirPath': sys.argv[2], "
                          "'ImportedDCFObjects': [{'ContentType': 268435713, 'Files': "
                          "[sys.argv[3]]}]}, open(sys.argv[1], 'wb'))",
                          document, Tree("In"), Tree("In/a.jpg")})
                  .status,
              0);
    HxContentCmdImportFromXML command(Wide(document));
    command.kind = HxContentCmdKind::kImportDataAtOnce;
    command.askAnalysis = false;
    command.Execute();
    Drain();
    ASSERT_GE(command.GetResultID(), 0);
    EXPECT_EQ(Questions(), 0);
    bool found = false;
    for (const auto& entry : observer_.Entries()) {
        if (entry.id == 20057) {
            const auto id = XpDynamicPointerCast<XfData<int32_t>>(entry.notification->GetData());
            ASSERT_TRUE(id);
            EXPECT_EQ(id->value, command.GetResultID());
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace contentdb_test
