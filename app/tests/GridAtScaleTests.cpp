// A later start of the main frame over a library of 100,000 rows that the sqlite3 shell writes in
// one statement (no file of them exists), back in the saved grid of every contents: the grid
// counts every row, the UI objects alive stay within a multiple of the grid's visible cells,
// select all (the menu's command) selects every one of them, and Home then Shift+End selects
// the range to the last row and shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "app/BaseView.h"
#include "app/BrowserView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/tests/ShellLibraryTest.h"
#include "browser/core/BbUrl.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "host/ui/HostCommands.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/uicore/HostKeys.h"
#include "platform/XpRegistry.h"
#include "testing/FfTestApplication.h"

namespace {

constexpr int kScaleRows = 100000;
// The bound of the UI objects alive: this many for each visible cell (the grid keeps objects for
// a few screens around the view) and those of the frame's other views and panes.
constexpr int64_t kObjectsPerCell = 20;
constexpr int64_t kFrameObjects = 200;

class GridAtScaleTest : public ShellLibraryTest {
  protected:
    // The grid of every contents as the location a former start left.
    static void SaveScaleGridLocation() {
        XpStringT location = u"hxdb:///AllContents/";
        BbUrlSetQueryValue(location, u"viewdata", u"1/1");
        SaveLocation(location);
    }
};

// The grid's style once it holds every row and shows cells, with the count of its visible cells
// (layer 3 outside the margin is not counted); null before. The view's lock is taken.
BbUIStyle* ScaleGridShown(BbUIView& engine, int64_t* visibleCells) {
    engine.Lock();
    BbUIStyle* style = engine.GetStyle();
    BbUIStyle* shown = nullptr;
    if (style != nullptr && style->IsReady() &&
        style->GetStyleType() == BbUIStyleType::kThumbnail &&
        style->CountContents(0, true) == kScaleRows) {
        const XpRect& v = style->GetViewRect();
        const XpRect screen(0, 0, v.GetWidth(), v.GetHeight());
        int64_t cells = 0;
        if (const XpSharedPtr<BbUIObjectComposite> layer3 = style->GetLayer3()) {
            for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
                XpRect inside;
                if (child && child->AsContents() != nullptr &&
                    inside.Intersect(child->GetRect(), screen)) {
                    ++cells;
                }
            }
        }
        *visibleCells = cells;
        shown = cells > 0 ? style : nullptr;
    }
    engine.Unlock();
    return shown;
}

TEST_F(GridAtScaleTest, AStartOverAHundredThousandRowsSelectsAllOfThemAndCountsItsObjects) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kScaleRows, 1440));
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_NO_FATAL_FAILURE(SaveScaleGridLocation());
    ASSERT_TRUE(frame.OpenContentDatabase());
    ASSERT_TRUE(frame.PrepareContentDatabase());  // rows in the database: no question
    ASSERT_TRUE(frame.CreateAndShow());
    frame.UnmarkInstance();
    MainView* main = frame.GetMainView();
    ASSERT_NE(main, nullptr);
    BrowserView* pane = main->GetContentsPane();
    ASSERT_NE(pane, nullptr);
    BbUIView& engine = pane->View();
    int64_t cells = 0;
    ASSERT_TRUE(TickUntil(
        *pane, [&] { return ScaleGridShown(engine, &cells) != nullptr; }, "showed the grid"));
    const int64_t objects = BbUIObject::GetLiveCount();
    RecordProperty("visible_cells", std::to_string(cells));
    RecordProperty("ui_objects", std::to_string(objects));
    std::printf("visible cells %lld, UI objects alive %lld\n", static_cast<long long>(cells),
                static_cast<long long>(objects));

    // The objects follow the screen, not the library: the view's cells and a few screens
    // around them, beside the frame's own objects.
    EXPECT_LE(objects, kObjectsPerCell * cells + kFrameObjects);

    pane->Activate();
    ASSERT_TRUE(main->RouteCommand(kCmdSelectAll, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(TickUntil(
        *pane, [&] { return engine.GetSelectionCount() == kScaleRows; }, "selected every row"));
    // What the status bar counts: every row shown and every one selected.
    EXPECT_EQ(ShownAndSelected(engine), (std::pair<int64_t, int64_t>{kScaleRows, kScaleRows}));
    EXPECT_LE(BbUIObject::GetLiveCount(), kObjectsPerCell * cells + kFrameObjects);

    // Home selects the first cell alone; Shift+End then selects from it to the last row, a
    // range across every screen, and scrolls to the end, where the last row is shown.
    pane->SetFocus();
    driver_.Key(*pane, HostKey::Home);
    ASSERT_TRUE(TickUntil(
        *pane, [&] { return engine.GetSelectionCount() == 1; }, "selected the first row alone"));
    driver_.Key(*pane, HostKey::End, HostModifiers(HostModifiers::kShift));
    ASSERT_TRUE(TickUntil(
        *pane, [&] { return engine.GetSelectionCount() == kScaleRows && LastGridRowShown(engine); },
        "selected the range to the last row and showed it"));
    EXPECT_EQ(ShownAndSelected(engine), (std::pair<int64_t, int64_t>{kScaleRows, kScaleRows}));
    EXPECT_LE(BbUIObject::GetLiveCount(), kObjectsPerCell * cells + kFrameObjects);
    frame.Destroy();
}

}  // namespace
