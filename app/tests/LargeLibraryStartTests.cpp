// A later start of the main frame over a library of 1,000,000 rows that the sqlite3 shell writes
// in one statement (no file of them exists): the frame opens the database without a question,
// comes back to the saved grid of every contents and shows it with its first item in view, and
// the scroll bar taken to its end brings the grid's last item into view; the database file is
// byte for byte what it was before the start (md5sum).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/BaseView.h"
#include "app/BrowserView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "browser/core/BbUrl.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostWindowTypes.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostMessageQueue.h"
#include "platform/XpRegistry.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"

namespace {

constexpr int kMillionRows = 1000000;

class LargeLibraryStartTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }
    std::string Folder() const { return app_.DataFolder() + "/Kivo Corporation/Orvanta"; }
    std::string File() const { return Folder() + "/hxdb.sd3"; }
    std::string Md5() const { return OrvRunForOutput("md5sum < " + OrvShellQuote(File())); }

    // The program's schema, then the rows: picture i in folder F<i / 100>, 1600 x 1200, dated a
    // minute after the one before.
    void MakeLibrary(int rows) const {
        int status = -1;
        (void)OrvRunForOutput("mkdir -p " + OrvShellQuote(Folder()), &status);
        ASSERT_EQ(status, 0);
        {
            HxDataBaseManager maker;
            ASSERT_TRUE(maker.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(File()), nullptr));
        }
        (void)OrvSqliteShell(
            File(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(rows) +
                ") INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, "
                "Ranking, Width, Height) SELECT i, 268435713, printf('/library/Pictures/F%05d/"
                "IMG_%07d.JPG', i / 100, i), 1000000, 45000.0 + i / 1440.0, 0, 1600, 1200 FROM "
                "n;",
            &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(OrvSqliteShell(File(), "SELECT count(*) FROM Content;"),
                  std::to_string(rows) + "\n");
    }

    // The grid of every contents as the location a former start left.
    static void SaveGridLocation() {
        XpStringT location = u"hxdb:///AllContents/";
        BbUrlSetQueryValue(location, u"viewdata", u"1/1");
        const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(u"WindowPlacement")};
        ASSERT_TRUE(key);
        ASSERT_EQ(key->SetString(u"BrowserView_CTP", location), 0);
    }

    // Ticks on virtual time until `done` holds with the pane's frames drawn and painted; the
    // rows are read and laid out meanwhile, in real time.
    ::testing::AssertionResult TickUntil(BrowserView& pane, const std::function<bool()>& done,
                                         const char* what) {
        HostManualClock& clock = HostUiTestEnvironment::Clock();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        while (std::chrono::steady_clock::now() < deadline) {
            (void)clock.WaitForSleepers(1, 100);
            driver_.AdvanceTime(BaseView::kTickMs);
            driver_.Pump();
            if (!pane.View().IsRedrawPending() && done()) {
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "never " << what;
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

// Whether the grid of every row is shown with its first (`last` false) or last contents object
// of layer 1, in the grid's order, in layer 3 and its current rectangle in view; the view's
// lock is taken.
bool ShowsGridItem(BbUIView& engine, bool last, std::string* seen) {
    engine.Lock();
    bool shown = false;
    BbUIStyle* style = engine.GetStyle();
    const XpSharedPtr<BbUIObjectComposite> layer1 =
        style != nullptr && style->IsReady() && style->GetStyleType() == BbUIStyleType::kThumbnail
            ? style->GetLayer1()
            : nullptr;
    const XpSharedPtr<BbUIObjectComposite> layer3 = layer1 ? style->GetLayer3() : nullptr;
    if (layer3 && layer1->GetChildCount() == static_cast<uint32_t>(kMillionRows)) {
        const BbUIObjectVector& children = layer1->GetChildVector();
        // The grid keeps objects only near the view, and for its first and last rows.
        const BbUIObject* item = (last ? children.back() : children.front()).get();
        XpRect inside;
        const XpRect r = item != nullptr ? item->GetDrawRect() : XpRect();
        const XpRect& v = style->GetViewRect();
        *seen = "item " + std::to_string(r.top) + ".." + std::to_string(r.bottom) + " view " +
                std::to_string(v.top) + ".." + std::to_string(v.bottom) + " layer3 " +
                std::to_string(layer3->GetChildCount());
        for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
            if (item != nullptr && child.get() == item) {
                // Objects are placed relative to the view's top-left.
                shown = inside.Intersect(r, XpRect(0, 0, v.GetWidth(), v.GetHeight()));
                break;
            }
        }
    }
    engine.Unlock();
    return shown;
}

TEST_F(LargeLibraryStartTest, AStartOverAMillionRowsShowsTheGridScrollsToItsEndAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeLibrary(kMillionRows));
    const std::string before = Md5();
    ASSERT_FALSE(before.empty());
    {
        MainFrame frame;
        ASSERT_TRUE(frame.Created());
        ASSERT_NO_FATAL_FAILURE(SaveGridLocation());
        ASSERT_TRUE(frame.OpenContentDatabase());
        ASSERT_TRUE(frame.PrepareContentDatabase());  // rows in the database: no question
        ASSERT_TRUE(frame.CreateAndShow());
        frame.UnmarkInstance();
        ASSERT_NE(frame.GetMainView(), nullptr);
        BrowserView* pane = frame.GetMainView()->GetContentsPane();
        ASSERT_NE(pane, nullptr);
        BbUIView& engine = pane->View();
        std::string seen;
        ASSERT_TRUE(TickUntil(
            *pane, [&] { return ShowsGridItem(engine, false, &seen); }, "showed the first grid"))
            << seen;
        // The scroll bar taken to its end: the grid's last item comes into view.
        (void)HostMessageQueue::Instance().Send(pane->Handle(), HostMsg::kVScroll,
                                                static_cast<uintptr_t>(HostScrollCode::Bottom));
        ASSERT_TRUE(TickUntil(
            *pane, [&] { return ShowsGridItem(engine, true, &seen); }, "showed the last item"))
            << seen;
        frame.Destroy();
    }
    EXPECT_EQ(Md5(), before);
}

}  // namespace
