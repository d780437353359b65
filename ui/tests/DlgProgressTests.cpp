// The progress dialog on the offscreen platform and virtual time, following a fake content job
// that posts its percent (40009) and its end (40010) for the content tasks' document: the
// remaining-time texts of the estimate cases, the hold of a rising estimate, the time under the
// cancel confirmation left out, a No in the confirmation, the end with and without Close, the
// direct result of a job that ends during the pre-wait, the layout without details, the detail
// lines, the counts behind the "once" rules, and the browser core's preset lending the browser
// a document of the job's.
#include "ui/DlgProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/browsers/BbBrowser.h"
#include "contentdb/HxContentNotifications.h"
#include "framework/FfApplication.h"
#include "framework/XfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "host/ui/HostTreeCtrl.h"
#include "ui/DlgMessage.h"
#include "ui/DlgProgressForBbCore.h"
#include "ui/SfProgressCtrl.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// The percent id and the end id here are the ones PostPercent and PostEnd send, so the fake job
// and the dialog's single step meet through this constant. It is handed over by pointer with a
// count of 1, and at namespace scope it outlives each dialog that uses it.
constexpr XfProgressStep kContentStep{kHxIdProgressPercent, kHxIdProgressEnd, 1.0};
// PostFailure sends this id in its error, and TestProgress sets the same one with SetJobId. The
// two must agree for a failure to be taken as this job's end.
constexpr int32_t kJobId = 30100;

// The fake job: what a content task posts.
void PostPercent(int32_t percent) {
    // The sender is the content tasks' document, the same one TestProgress follows. A test that
    // changes one of them must change the other.
    XpSharedPtr<XfNotificationProgress> n(
        XpMakeShared<XfNotificationProgress>(HxGetContentDocument(), XpSharedPtr<XfObject>(),
                                             kHxIdProgressPercent, XpSharedPtr<XfObject>()));
    n->SetPercent(percent);
    // The notification is only posted here. A test that reads the dialog afterwards has to pump
    // first, as SetPercent does.
    XfPostNotification(XpSharedPtr<XfNotification>(n));
}

// Ends one cycle of the step. It says nothing about success or cancelling: the same post leads to
// kOk in a plain run and to kCancel once a cancel was requested.
void PostEnd() {
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        HxGetContentDocument(), XpSharedPtr<XfObject>(), kHxIdProgressEnd, XpSharedPtr<XfObject>(),
        false, false)));
}

// A failure is an error notification carrying the job's id, not the step's end id. It ends the job
// by itself, so no test posts PostEnd after it.
void PostFailure() {
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationError>(
        HxGetContentDocument(), XpSharedPtr<XfObject>(), kJobId, XpSharedPtr<XfObject>())));
}

// The document decides the level of the line: without one it becomes a top-level line, with the
// content document it goes under the last top-level line, or stands at the root when there is none
// yet.
void PostDetail(const XpStringT& text, bool topLevel) {
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        topLevel ? XpSharedPtr<XfDocument>() : HxGetContentDocument(), XpSharedPtr<XfObject>(),
        kXfIdProgressNotice, XpSharedPtr<XfObject>(XpMakeShared<XfData<XpStringT>>(text)), false,
        true)));
}

// A progress dialog that may wait before it shows itself.
class TestProgress final : public DlgProgress {
  public:
    // Ties the dialog to the fake job: document, step and job id together decide which posted
    // notifications count. The pre-wait is not requested here, so a test that wants it calls
    // UsePreWait before DoModal.
    TestProgress() {
        SetDocument(HxGetContentDocument());
        SetSteps(&kContentStep, 1);
        SetJobId(kJobId);
    }
    void UsePreWait() { SetPreWait(true); }
};

// Each test registers a handler with WhenModal and then calls DoModal, which runs the handler
// while the dialog is open. The handlers capture locals by reference, which holds because DoModal
// returns before those locals go out of scope. An ASSERT inside a handler leaves only that
// handler, not the test.
class DlgProgressTest : public uitest::DialogTest {
  protected:
    // Posts the percent and pumps until the dialog's view has it.
    void SetPercent(TestProgress& dialog, int32_t percent) {
        PostPercent(percent);
        // The view keeps the percent as a floating-point number, hence the tolerance. On a timeout
        // the ASSERT returns from this helper only: the failure is recorded, but the calling
        // handler goes on.
        ASSERT_TRUE(driver_.PumpUntil(
            [&] { return std::fabs(dialog.View().GetPercent() - percent) < 1e-9; }));
        // The view having the percent is only half of it. This further pump lets queued work
        // finish, so that callers can read the dialog's texts right after the call.
        driver_.Pump();
    }
    // Moves the virtual clock, so 500 seconds cost no real waiting. The whole span goes to the
    // driver in one call; a test that counts single ticks has to call this in a loop.
    void Tick(uint32_t seconds = 1) { driver_.AdvanceTime(seconds * 1000); }
    static std::u16string TimeText(HostDialog& d) {
        return d.GetItemText(DlgProgress::kIdTimeText);
    }
};

TEST_F(DlgProgressTest, TheEstimateTextsFollowTheRemainingTime) {
    struct Case {
        // The remaining time expected is elapsed * (100 - percent) / percent: 20 % after 10 s
        // gives 10 * 80 / 20 = 40 s, and 4 % after 300 s gives 300 * 96 / 4 = 7200 s.
        int32_t percent;
        uint32_t seconds;  // elapsed at the look
        // Larger units are cut down, not rounded: 400 s is 6.7 minutes and reads 6, 2000 s is 33
        // minutes and reads 30. Past an hour the minutes go by tens as well, so 75 minutes read as
        // 1 hour and 10 minutes.
        std::u16string text;
    } const cases[] = {
        {20, 10, u"About 40 seconds left"},
        {50, 3, u"About 3 seconds left"},
        {5, 4, u"Working out the time left..."},
        {1, 10, u"Working out the time left..."},         // 1 % is not above 1
        {4, 300, u"About 2 hours left"},                  // 7200 s
        {10, 500, u"About 1 hours and 10 minutes left"},  // 4500 s: 15 minutes past
        {4, 200, u"About 1 hours left"},                  // 4800 s: 20 minutes past
        {20, 100, u"About 6 minutes left"},               // 400 s
        {20, 500, u"About 30 minutes left"},              // 2000 s: 33 minutes, by tens
    };
    for (const Case& c : cases) {
        TestProgress dialog;
        driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
            // Nothing done yet until just before the look: the estimate starts fresh there.
            Tick(c.seconds - 1);
            EXPECT_EQ(TimeText(d), u"Working out the time left...");
            // The percent arrives one second before the look, so the tick that follows is the
            // first one to see it. With an earlier arrival, a rising estimate could be held back
            // and the text would lag behind the case's figures.
            SetPercent(dialog, c.percent);
            Tick();
            EXPECT_EQ(TimeText(d), c.text) << c.percent << " % after " << c.seconds;
            // No job end is posted here, so the handler has to close the dialog itself. The 0
            // comes back from DoModal and shows that nothing else ended it.
            d.EndDialog(0);
        });
        EXPECT_EQ(dialog.DoModal(), 0);
    }
}

TEST_F(DlgProgressTest, ARisingEstimateShowsOnlyOnTheSixthTick) {
    TestProgress dialog;
    driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
        Tick(9);
        SetPercent(dialog, 25);
        // 10 * 75 / 25 = 30. While the percent stands still, each further second adds 3 s to the
        // estimate, which makes it rise on every tick.
        Tick();  // 10 s at 25 %: 30 s
        EXPECT_EQ(TimeText(d), u"About 30 seconds left");
        for (int i = 0; i < 5; ++i) {
            Tick();  // 33, 36, ... held
            EXPECT_EQ(TimeText(d), u"About 30 seconds left") << i;
        }
        Tick();  // the sixth: 16 s at 25 %
        // 16 * 75 / 25 = 48: the text jumps to the current estimate and does not catch up through
        // the held values.
        EXPECT_EQ(TimeText(d), u"About 48 seconds left");
        // A falling one shows at once.
        SetPercent(dialog, 80);
        // 17 s at 80 % gives 17 * 20 / 80 = 4.25, shown as 4.
        Tick();
        EXPECT_EQ(TimeText(d), u"About 4 seconds left");
        d.EndDialog(0);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
}

TEST_F(DlgProgressTest, TimeUnderTheCancelConfirmationDoesNotCountAndNoKeepsTheJob) {
    TestProgress dialog;
    dialog.SetCancelConfirmKey(u"Stop registering the folders?");
    driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
        Tick(9);
        SetPercent(dialog, 20);
        Tick();
        EXPECT_EQ(TimeText(d), u"About 40 seconds left");
        // The handler for the question must be registered before Cancel is clicked, because the
        // click runs the question modally and returns only after it is answered.
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& question) {
            EXPECT_EQ(question.GetItemText(DlgMessage::kIdMessage),
                      u"Stop registering the folders?");
            EXPECT_FALSE(d.IsEnabled());
            for (int i = 0; i < 5; ++i) {
                Tick();
            }
            // Five ticks are also too few for a rising estimate to show, so an unchanged text
            // alone does not tell a paused clock from a held value. The 11 seconds checked after
            // the question do.
            EXPECT_EQ(TimeText(d), u"About 40 seconds left");
            driver_.Click(*question.GetDlgItem(HostDialogId::kNo));
        });
        driver_.Click(*d.GetDlgItem(DlgProgress::kIdCancel));
        EXPECT_TRUE(d.GetDlgItem(DlgProgress::kIdCancel)->IsEnabled());
        EXPECT_FALSE(dialog.View().IsCancelRequested());
        // 16 s of clock, 11 of them counted: 50 % after 11 s is 11 s.
        SetPercent(dialog, 50);
        Tick();
        // 11 * 50 / 50 = 11. If the five seconds under the question counted, the text would say
        // 16. The estimate falls from 40, so it shows at once and no hold gets in the way.
        EXPECT_EQ(TimeText(d), u"About 11 seconds left");
        PostEnd();
    });
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
}

TEST_F(DlgProgressTest, AConfirmedCancelAsksTheJobOnceAndEndsWithTwo) {
    TestProgress dialog;
    dialog.SetCancelConfirmKey(u"Stop?");
    driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& question) {
            driver_.Click(*question.GetDlgItem(HostDialogId::kYes));
        });
        driver_.Click(*d.GetDlgItem(DlgProgress::kIdCancel));
        EXPECT_FALSE(d.GetDlgItem(DlgProgress::kIdCancel)->IsEnabled());
        EXPECT_TRUE(dialog.View().IsCancelRequested());
        // The dialog stays until the job says it has stopped.
        driver_.Pump();
        EXPECT_TRUE(d.IsModal());
        // The job's end is the same notification as in a normal run. The earlier cancel request is
        // what turns the result into kCancel.
        PostEnd();
    });
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kCancel);
}

TEST_F(DlgProgressTest, AJobThatEndsWhileTheConfirmationIsOpenIsNotCancelled) {
    TestProgress dialog;
    dialog.SetCancelConfirmKey(u"Stop?");
    driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& question) {
            PostEnd();
            // The job must be seen as over before Yes is clicked; otherwise the click would be an
            // ordinary confirmed cancel and the test would check the wrong order.
            ASSERT_TRUE(driver_.PumpUntil([&] { return !dialog.View().IsRunning(); }));
            driver_.Pump();
            driver_.Click(*question.GetDlgItem(HostDialogId::kYes));
        });
        driver_.Click(*d.GetDlgItem(DlgProgress::kIdCancel));
    });
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
    // No cancel request goes out for a job that is over (it would reach the next one).
    EXPECT_FALSE(dialog.View().IsCancelRequested());
}

TEST_F(DlgProgressTest, WithWaitForCloseTheEndShowsAFullBarAndClose) {
    TestProgress dialog;
    dialog.SetWaitForCloseAtEnd(true);
    driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
        EXPECT_FALSE(d.IsCloseEnabled());
        EXPECT_FALSE(d.GetDlgItem(DlgProgress::kIdClose)->IsVisible());
        SetPercent(dialog, 40);
        EXPECT_EQ(d.GetItemText(DlgProgress::kIdPercentText), u"40%");
        // Esc does nothing while the job runs.
        driver_.Key(d, HostKey::Escape);
        EXPECT_TRUE(d.IsModal());
        PostEnd();
        ASSERT_TRUE(
            driver_.PumpUntil([&] { return d.GetDlgItem(DlgProgress::kIdClose)->IsVisible(); }));
        EXPECT_EQ(d.GetItemText(DlgProgress::kIdPercentText), u"100%");
        auto* bar = dynamic_cast<SfProgressCtrl*>(d.GetDlgItem(DlgProgress::kIdBar));
        ASSERT_NE(bar, nullptr);
        // 1000 is the bar's position at 100 %. The last percent posted was 40, so the full bar
        // comes from the end of the job and not from a percent notification.
        EXPECT_EQ(bar->GetPos(), 1000);
        EXPECT_FALSE(d.GetDlgItem(DlgProgress::kIdCancel)->IsVisible());
        driver_.Activate(d);
        EXPECT_EQ(HostWindow::GetFocus(), d.GetDlgItem(DlgProgress::kIdClose)->Handle());
        EXPECT_TRUE(d.IsCloseEnabled());
        // The same key that was ignored during the run now closes the dialog, and the result is
        // kOk because the job had ended normally.
        driver_.Key(d, HostKey::Escape);
    });
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
}

TEST_F(DlgProgressTest, AJobThatEndsDuringThePreWaitShowsNoDialog) {
    for (bool fails : {false, true}) {
        TestProgress dialog;
        dialog.UsePreWait();
        // Both kinds of end are posted before DoModal, so they are already waiting when the
        // pre-wait begins. The result has to come from them directly: kCancel for a failure, kOk
        // for an end.
        if (fails) {
            PostFailure();
        } else {
            PostPercent(60);
            PostEnd();
        }
        // The driver fails the test if the dialog shows.
        EXPECT_EQ(dialog.DoModal(), fails ? HostDialogId::kCancel : HostDialogId::kOk);
        EXPECT_FALSE(dialog.IsCreated());
    }
}

TEST_F(DlgProgressTest, AFailedJobEndsTheShownDialogWithTwo) {
    TestProgress dialog;
    driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog&) {
        SetPercent(dialog, 10);
        PostFailure();
    });
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kCancel);
}

TEST_F(DlgProgressTest, WithoutDetailsTheDialogLosesTheTreeAndHalfAOneLineStepText) {
    // A table of the program's own with a one-line and a two-line step text.
    const std::string extra = app_.ProgramFolder() + "/TestStrings.xml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadStringTables reads it.
    std::ofstream(extra) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<plist version=\"1.0\">"
                            "<dict><key>Test</key><dict>"
                            "<key>One</key><dict><key>Progress</key><dict>"
                            "<key>Title</key><string>One line</string>"
                            "<key>0</key><string>Copying the pictures.%s</string></dict></dict>"
                            "<key>Two</key><dict><key>Progress</key><dict>"
                            "<key>Title</key><string>Two lines</string>"
                            "<key>0</key><string>Copying the pictures.\nPlease wait.%s</string>"
                            "</dict></dict></dict></dict></plist>\n";
    ASSERT_EQ(XfGetApplication()->LoadStringTables(
                  {XpFromUtf8(app_.ProgramFolder() + "/Strings.xml"), XpFromUtf8(extra)}),
              kXpOk);
    struct Case {
        const char16_t* prefix;
        bool details;
        bool noCancel;
        // 120 is the height of the details area, 16 the spare half of the step text and 23 the
        // cancel button's part. A one-line text without details gives 257 - 120 - 16 = 121; with
        // details shown, even a one-line text keeps the full 257.
        int32_t height;  // of the client area: 257 in the template
        std::u16string caption;
    } const cases[] = {
        {u"Test/One", false, false, 257 - 120 - 16, u"One line"},
        {u"Test/Two", false, false, 257 - 120, u"Two lines"},
        {u"Test/One", true, false, 257, u"One line"},
        {u"Test/Two", false, true, 257 - 120 - 23, u"Two lines"},
    };
    for (const Case& c : cases) {
        TestProgress dialog;
        dialog.SetTitleKey(c.prefix);
        dialog.SetShowDetails(c.details);
        dialog.SetNoCancel(c.noCancel);
        driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
            EXPECT_EQ(d.GetClientRect().Height(), c.height) << c.details << " " << c.noCancel;
            EXPECT_EQ(d.GetText(), c.caption);
            EXPECT_EQ(d.GetDlgItem(DlgProgress::kIdDetails)->IsVisible(), c.details);
            EXPECT_EQ(d.GetDlgItem(DlgProgress::kIdCancel)->IsVisible(), !c.noCancel);
            // A step's end refreshes the texts: the area is compacted once only.
            PostPercent(30);
            // With two cycles the first PostEnd finishes only one of them and the dialog stays
            // open for the second look at its height. The count has to be set before that first
            // end is handled.
            dialog.View().SetCycleCount(2);
            PostEnd();
            ASSERT_TRUE(driver_.PumpUntil([&] { return dialog.View().GetFinishedCycles() == 1; }));
            driver_.Pump();
            EXPECT_EQ(d.GetClientRect().Height(), c.height);
            PostEnd();
        });
        EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
    }
}

TEST_F(DlgProgressTest, TheStopButtonTakesTheCancelButtonsPlace) {
    TestProgress dialog;
    // No confirmation key is set, so the click on Stop requests the cancel at once and no question
    // opens.
    dialog.UseStopButton();
    driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
        driver_.Activate(d);
        HostWindow* stop = d.GetDlgItem(DlgProgress::kIdStop);
        EXPECT_TRUE(stop->IsVisible());
        EXPECT_FALSE(d.GetDlgItem(DlgProgress::kIdCancel)->IsVisible());
        EXPECT_EQ(HostWindow::GetFocus(), stop->Handle());
        driver_.Click(*stop);
        EXPECT_TRUE(dialog.View().IsCancelRequested());
        EXPECT_FALSE(stop->IsEnabled());
        PostEnd();
    });
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kCancel);
}

TEST_F(DlgProgressTest, DetailLinesGoUnderTheLastTopLevelLine) {
    TestProgress dialog;
    dialog.SetShowDetails(true);
    driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
        auto* tree = dynamic_cast<HostTreeCtrl*>(d.GetDlgItem(DlgProgress::kIdDetails));
        ASSERT_NE(tree, nullptr);
        PostDetail(u"before any folder", false);
        PostDetail(u"/home/user/Pictures", true);
        PostDetail(u"IMG_0001.JPG:\nunreadable", false);
        PostDetail(u"IMG_0002.JPG", false);
        // The count covers both levels: two lines at the root and two under the folder.
        ASSERT_TRUE(driver_.PumpUntil([&] { return tree->GetCount() == 4; }));
        const HostTreeItem first = tree->GetRootItem();
        EXPECT_EQ(tree->GetItemText(first), u"before any folder");
        const HostTreeItem folder = tree->GetNextSiblingItem(first);
        EXPECT_EQ(tree->GetItemText(folder), u"/home/user/Pictures");
        const HostTreeItem child = tree->GetChildItem(folder);
        // The line break in the posted text becomes a space, which keeps each detail on one line
        // of the tree.
        EXPECT_EQ(tree->GetItemText(child), u"IMG_0001.JPG: unreadable");
        EXPECT_EQ(tree->GetItemText(tree->GetNextSiblingItem(child)), u"IMG_0002.JPG");
        PostEnd();
    });
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
}

TEST_F(DlgProgressTest, TheEstimateLooksUpItsTextsOnceAndSetsOnlyChanges) {
    TestProgress dialog;
    driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
        Tick(9);
        SetPercent(dialog, 20);
        Tick();
        // The text now reads 40 seconds. The count is taken here so that only changes made by the
        // loop below are measured.
        const int changes = dialog.TextChangesForTesting();
        // Percent and text stay: ten ticks change nothing.
        SetPercent(dialog, 20);
        for (int i = 0; i < 10; ++i) {
            // Restarting before each tick puts the estimate back to its waiting text every time.
            // Only the first round replaces the 40 seconds; the other nine set the same text again
            // and must not count, hence changes + 1.
            dialog.RestartEstimate();
            Tick();
        }
        EXPECT_EQ(TimeText(d), u"Working out the time left...");
        EXPECT_EQ(dialog.TextChangesForTesting(), changes + 1);
        d.EndDialog(0);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    // The count is asked of the class and not of the dialog: the many ticks above share a single
    // lookup of the texts.
    EXPECT_EQ(DlgProgress::EstimateLookupsForTesting(), 1);
}

// ---- the preset for the browser core's jobs

TEST_F(DlgProgressTest, TheBrowserCorePresetLendsTheMainBrowserAFreshDocument) {
    // Without a browser the preset still follows its own document.
    {
        DlgProgressForBbCore dialog;
        XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            dialog.JobDocument(), XpSharedPtr<XfObject>(), DlgProgressForBbCore::kIdStepEnd,
            XpSharedPtr<XfObject>(), false, false)));
        EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
    }
    const XpSharedPtr<BbBrowser> browser = FfGetApplication()->GetBrowserManager()->CreateBrowser();
    ASSERT_TRUE(browser);
    // Keeps the browser's own document for the comparisons below, which check that it is back
    // after each preset's scope has ended.
    const XpSharedPtr<XfDocument> own = browser->GetDocument();
    {
        DlgProgressForBbCore dialog;
        const XpSharedPtr<XfDocument> job = dialog.JobDocument();
        ASSERT_TRUE(job);
        EXPECT_NE(job.get(), own.get());
        // Constructing the preset is enough to lend the document; DoModal has not run yet.
        EXPECT_EQ(browser->GetDocument().get(), job.get());
        // The core's job ends at once: the pre-wait sees it and no dialog shows.
        XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            job, XpSharedPtr<XfObject>(), DlgProgressForBbCore::kIdStepEnd, XpSharedPtr<XfObject>(),
            false, false)));
        EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
        EXPECT_FALSE(dialog.IsCreated());
    }
    EXPECT_EQ(browser->GetDocument().get(), own.get());

    // A longer job shows the dialog with the all-purpose texts.
    {
        // Nothing is posted before DoModal this time, so the pre-wait finds no end and the dialog
        // shows. The end then comes from inside the handler.
        DlgProgressForBbCore dialog;
        driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog& d) {
            EXPECT_EQ(d.GetText(), u"Orvanta Browser");
            EXPECT_EQ(d.GetItemText(DlgProgress::kIdStepText),
                      u"Please wait while the browser updates the library.");
            XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
                dialog.JobDocument(), XpSharedPtr<XfObject>(), DlgProgressForBbCore::kIdStepEnd,
                XpSharedPtr<XfObject>(), false, false)));
        });
        EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
    }
    EXPECT_EQ(browser->GetDocument().get(), own.get());
    // The local shared pointer keeps the browser alive during this call, so the raw pointer stays
    // valid while the manager removes it.
    FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser.get());
}

}  // namespace
