// The main frame's database steps on the real application in temporary folders: a database that
// cannot be opened (a directory made in its place, a file newer than the program, set with the
// sqlite3 shell) shows the generic error and stays byte for byte as it was (md5sum); a first
// start asks with template 242 and, after Cancel, shows the information 40015 and leaves the
// database empty with no folder registered; the analysis question is answered with Cancel while
// no analyzer is installed; App(400) while the frame is disabled is picked up once on enabling.
#include "app/MainFrame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "contentdb/HxContentScanner.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "host/ui/HostDialog.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "ui/DlgInitDBConfirm.h"
#include "ui/DlgMessage.h"

namespace {

class MainFrameTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
    }
    std::string Folder() const { return app_.DataFolder() + "/Kivo Corporation/Orvanta"; }
    std::string File() const { return Folder() + "/hxdb.sd3"; }
    std::string Md5() const { return OrvRunForOutput("md5sum < " + OrvShellQuote(File())); }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(MainFrameTest, ADatabaseThatCannotBeOpenedShowsTheGenericErrorAndStaysAsItWas) {
    struct Case {
        const char* what;
        bool directory;
    } const cases[] = {{"a directory in its place", true}, {"a newer version", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrvRunForOutput("rm -rf " + OrvShellQuote(Folder()));
        OrvRunForOutput("mkdir -p " + OrvShellQuote(Folder()));
        if (c.directory) {
            OrvRunForOutput("mkdir " + OrvShellQuote(File()));
        } else {
            {
                MainFrame frame;
                ASSERT_TRUE(frame.Created());
                ASSERT_TRUE(frame.OpenContentDatabase());
            }
            int status = -1;
            OrvSqliteShell(File(), "UPDATE DataBaseInfo SET VersionMajor = 9;", &status);
            ASSERT_EQ(status, 0);
        }
        const std::string before = c.directory ? std::string() : Md5();
        bool shown = false;
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
            shown = true;
            d.EndDialog(HostDialogId::kOk);
        });
        MainFrame frame;
        ASSERT_TRUE(frame.Created());
        EXPECT_FALSE(frame.OpenContentDatabase());
        EXPECT_TRUE(shown);
        if (!c.directory) {
            EXPECT_EQ(Md5(), before);
        } else {
            struct stat st {};
            EXPECT_EQ(::stat(File().c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
        }
    }
}

TEST_F(MainFrameTest, ACancelledFirstRunShowsTheInformationAndRegistersNothing) {
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(frame.OpenContentDatabase());
    bool asked = false;
    bool informed = false;
    driver_.WhenModal(DlgInitDBConfirm::kTemplateId, [&](HostDialog& d) {
        asked = true;
        d.EndDialog(HostDialogId::kCancel);
    });
    driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
        informed = true;
        d.EndDialog(HostDialogId::kOk);
    });
    EXPECT_TRUE(frame.PrepareContentDatabase());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(informed);
    EXPECT_FALSE(frame.IsStartupCheckPending());
    EXPECT_TRUE(frame.GetStartLocation().IsEmpty());
    EXPECT_EQ(HxContentScanner::GetRegisteredFolderCount(), 0);
    EXPECT_EQ(OrvSqliteShell(File(), "SELECT COUNT(*) FROM Content;"), "0\n");
    EXPECT_EQ(OrvSqliteShell(File(), ".tables").empty(), false);
}

TEST_F(MainFrameTest, TheAnalysisQuestionIsAnsweredWithCancelWithoutAnAnalyzer) {
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    // The question with OK and Cancel, as the content tasks post it.
    auto asked = XpMakeShared<XfNotificationConfirmAnalysis>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    asked->SetButtons(kXfButtonOk | kXfButtonCancel);
    XpSharedPtr<XfNotification> question = asked;
    (void)frame.OnConfirmContentAnalysis(question);
    EXPECT_TRUE(question->IsAnswered());
    EXPECT_EQ(question->GetAnswer(), kXfButtonCancel);
}

TEST_F(MainFrameTest, ImportRequestsWhileDisabledArePickedUpOnceWhenEnabled) {
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(frame.OpenContentDatabase());
    driver_.WhenModal(DlgInitDBConfirm::kTemplateId,
                      [](HostDialog& d) { d.EndDialog(HostDialogId::kCancel); });
    driver_.WhenModal(DlgMessage::kTemplateId,
                      [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
    ASSERT_TRUE(frame.PrepareContentDatabase());
    ASSERT_TRUE(frame.CreateAndShow());
    frame.UnmarkInstance();  // no second start of another test finds this frame
    frame.Enable(false);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(
            HostMessageQueue::Instance().Post(frame.Handle(), MainFrame::kMsgImportRequest, 0, 0));
    }
    driver_.Pump();
    EXPECT_TRUE(frame.IsImportPending());
    frame.Enable(true);
    driver_.Pump();
    EXPECT_FALSE(frame.IsImportPending());
    frame.Destroy();
}

}  // namespace
