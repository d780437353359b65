// A later start of the main frame over a library of 1,000,000 rows that the sqlite3 shell writes
// in one statement (no file of them exists): the frame opens the database without a question,
// comes back to the saved grid of every contents and shows it with its first item in view, and
// the scroll bar taken to its end brings the grid's last item into view; the database file is
// byte for byte what it was before the start (md5sum).
#include <gtest/gtest.h>

#include <string>

#include "app/BaseView.h"
#include "app/BrowserView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/tests/ShellLibraryTest.h"
#include "browser/core/BbUrl.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "host/ui/HostWindowTypes.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/uicore/HostMessageQueue.h"
#include "platform/XpRegistry.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"

namespace {

constexpr int kMillionRows = 1000000;

class LargeLibraryStartTest : public ShellLibraryTest {
  protected:
    std::string Md5() const { return OrvRunForOutput("md5sum < " + OrvShellQuote(File())); }

    // The grid of every contents as the location a former start left.
    static void SaveGridLocation() {
        XpStringT location = u"hxdb:///AllContents/";
        BbUrlSetQueryValue(location, u"viewdata", u"1/1");
        SaveLocation(location);
    }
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
        // The grid shows its first rows before the rest is read: the first item counts once the
        // last one is laid out too.
        const BbUIObject* lastItem = children.back().get();
        const bool laidOut = lastItem != nullptr && !lastItem->GetRect().IsEmpty();
        for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
            if (item != nullptr && child.get() == item) {
                // Objects are placed relative to the view's top-left.
                shown = laidOut && inside.Intersect(r, XpRect(0, 0, v.GetWidth(), v.GetHeight()));
                break;
            }
        }
    }
    engine.Unlock();
    return shown;
}

TEST_F(LargeLibraryStartTest, AStartOverAMillionRowsShowsTheGridScrollsToItsEndAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kMillionRows, 1440));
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
