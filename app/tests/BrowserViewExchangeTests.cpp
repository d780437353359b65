// The contents pane's exchange with other programs and its tips, offscreen on virtual time over
// a content database of pictures the sqlite3 shell lists: Ctrl+C puts the selection's files on
// the clipboard (the file list, the copied files and the contents-info document that xmllint
// reads), a drag carries 512 x 512 pixels of the back buffer with the press at (256, 256) where
// only the checked objects are opaque, and the contents tip shows after 800 ms, stays while the
// pointer stays on its thumbnail, is built anew for the next one and ends inside its monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/BrowserView.h"
#include "app/ToolTipCtrlForContents.h"
#include "app/ToolTipCtrlForInplace.h"
#include "app/ToolTipPanel.h"
#include "app/tests/AppTopFrame.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbHitTestData.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIViewContents.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfContentInfoXML.h"
#include "host/ui/HostClipboard.h"
#include "host/ui/HostDataSource.h"
#include "host/ui/HostDrag.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMessageQueue.h"
#include "platform/XpPath.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace browserviewexchangetest {

constexpr int kPictures = 6;

class Pane final : public BrowserView {
  public:
    using BrowserView::BrowserView;
    // Destroys the window here, while the object is still a whole Pane; in a base destructor the
    // virtual calls would no longer reach the derived classes.
    ~Pane() override { Destroy(); }
};

// What a drag handed to HostDrag::Run.
struct DragSeen {
    bool ran = false;
    std::vector<XpStringT> files;
    int width = 0;
    int height = 0;
    HostPoint hotSpot;
    std::vector<uint8_t> bgra;  // the image's pixels, rows top down
    std::vector<uint8_t> back;  // the back buffer's BGR pixels then
    int backWidth = 0;
    int backHeight = 0;
    std::vector<XpRect> checked;  // the checked objects' rectangles
};

// The database is costly to fill and serves the whole suite, while the browser, the view and the
// windows are made for each test. The tests may change the selection and the pointer, but must
// leave the stored pictures as they are.
class BrowserViewExchangeTest : public HostUiTest {
  protected:
    static void SetUpTestSuite() {
        db_ = new OrvContentDbFixture;
        ASSERT_TRUE(db_->App().CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(db_->Create());
        ASSERT_TRUE(db_->InsertPictures(::testing::TempDir() + "browser-view-exchange", kPictures,
                                        [](int) { return 39142.5; }));
        ASSERT_TRUE(db_->Open());
        // Starts at -1 so that a call that leaves the result unset fails the check too. SetUp
        // reads the children of this same path and expects all the pictures there.
        int32_t result = -1;
        (void)db_->Children(u"hxdb:///AllContents/", &result);
        ASSERT_EQ(result, 0);
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        HostUiTest::SetUp();
        contents_ = db_->Core()->FindContents(u"hxdb:///AllContents/")->GetChildren();
        ASSERT_EQ(contents_->size(), static_cast<size_t>(kPictures));
        FfApplication* app = FfGetApplication();
        browser_ = app->GetBrowserManager()->CreateBrowser();
        view_ = XfMakeSharedView<BbUIViewContents>(app->GetContentsFilterManagerShared());
        browser_->SetView(view_);
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_, {0, 0, 620, 420}));
        // A view without a ready style ignores ticks and layout requests, so the style is in place
        // before the pane is created and the layout is asked for.
        ASSERT_TRUE(view_->SwitchStyle(BbUIStyleType::kThumbnail, true));
        pane_ = std::make_unique<Pane>(view_);
        ASSERT_TRUE(pane_->Create({0, 0, 600, 400}, &frame_, 100));
        view_->SetContents(contents_);
        view_->SetArrangeType(1, false);
        pane_->UpdateLayout();
        Settle();
    }
    void TearDown() override {
        // The drag test's observer holds references to that test's locals, which are gone by now,
        // so it is removed before the pane is closed and more messages can run.
        HostDrag::SetRunObserverForTesting({});
        apptest::ClosePane(pane_, frame_, browser_, view_);
        HostUiTest::TearDown();
    }
    // Runs ticks until the view has nothing left to do, and fails after 600 of them. Each round
    // first waits for a sleeper on the manual clock: time advanced before the tick thread sleeps
    // would not wake it, and that tick would be missed. At least one tick runs, even if the view
    // looks idle at the start.
    void Settle() {
        HostManualClock& clock = HostUiTestEnvironment::Clock();
        for (int tick = 0; tick < 600; ++tick) {
            ASSERT_TRUE(clock.WaitForSleepers(1, 5000));
            driver_.AdvanceTime(BaseView::kTickMs);
            driver_.Pump();
            // The pictures the view asked for redraw it as they arrive: none may be outstanding.
            BbCore* core = BbGetCore();
            // All four have to hold in the same round, because one brings on another: an arriving
            // picture asks for a redraw, and a queued layout request can still move the thumbnails
            // whose rectangles the tests read. Without a core no command can be outstanding.
            if (view_->IsSettled() && !view_->IsRedrawPending() &&
                !HostMessageQueue::Instance().IsPending(pane_->Handle(),
                                                        BaseView::kMsgLayoutRequest) &&
                (core == nullptr || core->GetCommandScheduler().GetOutstandingCount() == 0)) {
                return;
            }
        }
        FAIL() << "the view never settled";
    }
    // The client rectangle of the i-th content's thumbnail.
    XpRect Cell(int i) const {
        // A content without an object in the view gives a default rectangle instead of a null
        // access; Centre then returns the middle of that rectangle, not a thumbnail's.
        const XpSharedPtr<BbUIObject> object = view_->FindContentsObject((*contents_)[i]);
        return object ? object->GetRect() : XpRect();
    }
    HostPoint Centre(int i) const {
        const XpRect r = Cell(i);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The pointer on the pane's client point, as the display and the window see it.
    void PointAt(HostPoint client) {
        // The display's cursor is set in screen coordinates before the move is sent in client
        // coordinates, so code that asks for the cursor while it handles the move finds the same
        // point.
        HostUiTestEnvironment::Display().SetCursorPosition(pane_->ClientToScreen(client));
        driver_.Move(*pane_, client);
    }
    // The pane holds tips of several classes, so the type is found by a cast. The pane keeps the
    // ownership: the pointer must not be used after the pane is gone, and it is null if there is
    // no such tip.
    ToolTipCtrlForContents* ContentsTip() const {
        for (const auto& tip : pane_->ToolTips()) {
            if (auto* contents = dynamic_cast<ToolTipCtrlForContents*>(tip.get())) {
                return contents;
            }
        }
        return nullptr;
    }
    std::string FileName(int i) const {
        return XpToUtf8(XpPathGetFileName((*contents_)[i]->GetFilePath()));
    }

    static OrvContentDbFixture* db_;
    XpSharedPtr<BbContentsVector> contents_;
    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<BbUIViewContents> view_;
    HostWindow frame_;
    HostTestDriver driver_;
    std::unique_ptr<Pane> pane_;
};

OrvContentDbFixture* BrowserViewExchangeTest::db_ = nullptr;

TEST_F(BrowserViewExchangeTest, CopyPutsTheSelectedFilesOnTheClipboard) {
    HostClipboard::Instance()->Clear();
    // The two calls differ in their second argument: true starts the selection with picture 1,
    // false adds picture 3 to it, as the two expected files show.
    ASSERT_TRUE(view_->SelectContentsById((*contents_)[1]->GetContentId(), true, false));
    ASSERT_TRUE(view_->SelectContentsById((*contents_)[3]->GetContentId(), false, false));
    ASSERT_TRUE(pane_->RouteCommand(kCmdCopy, HostCommandKind::Execute, nullptr));

    const std::shared_ptr<const HostDataSource> source = HostClipboard::Instance()->GetDataSource();
    ASSERT_NE(source, nullptr);
    const std::vector<std::string> types = source->MimeTypes(HostDataSource::Target::Clipboard);
    for (const std::string& type :
         {std::string("text/uri-list"), std::string("x-special/gnome-copied-files"),
          SfGetContentInfoMimeType()}) {
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
    }
    std::vector<XpStringT> expected{(*contents_)[1]->GetFilePath(), (*contents_)[3]->GetFilePath()};
    // Both lists are sorted because the test is about which files are copied, not about their
    // order.
    std::vector<XpStringT> files = source->FileList();
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    std::vector<uint8_t> uris;
    ASSERT_TRUE(source->Render("text/uri-list", HostDataSource::Target::Clipboard, &uris));
    EXPECT_EQ(std::string(uris.begin(), uris.end()), HostDataSource::UriList(source->FileList()));

    std::vector<uint8_t> info;
    ASSERT_TRUE(HostClipboard::Instance()->Read(SfGetContentInfoClipboardFormat(), &info));
    OrvTempFolder folder("copy");
    folder.WriteFile("info", std::string(info.begin(), info.end()));
    int status = -1;
    // The document is stored as UTF-16LE and converted on the way to xmllint, which prints nothing
    // but errors with --noout. The exit status of a pipe is that of its last command, so 0 means
    // that xmllint could parse the document.
    const std::string out =
        OrvRunForOutput("iconv -f UTF-16LE -t UTF-8 " + OrvShellQuote(folder.Path("info")) +
                            " | xmllint --noout - 2>&1",
                        &status);
    EXPECT_EQ(status, 0) << out;
}

TEST_F(BrowserViewExchangeTest, CopyWithoutASelectionLeavesTheClipboardAlone) {
    HostClipboard::Instance()->Clear();
    // With 0 this clears the selection instead of filling it, which the next line makes sure of
    // before the copy is tried.
    view_->SelectAll(0);
    ASSERT_EQ(view_->GetSelectionCount(), 0);
    (void)pane_->RouteCommand(kCmdCopy, HostCommandKind::Execute, nullptr);
    EXPECT_FALSE(HostClipboard::Instance()->HasFormat(SfGetContentInfoClipboardFormat()));
}

TEST_F(BrowserViewExchangeTest, TheDragImageHoldsOnlyTheCheckedObjectsAroundThePress) {
    DragSeen seen;
    // The source and the image are copied within the call, as they are handed over by reference.
    // The back buffer and the checked rectangles are taken at the same moment, because a later
    // frame could change them and the comparison below would then fail.
    HostDrag::SetRunObserverForTesting([&](const HostDataSource& source,
                                           const HostDragImage& image) {
        seen.ran = true;
        seen.files = source.FileList();
        if (image.pixmap != nullptr) {
            seen.width = image.pixmap->GetWidth();
            seen.height = image.pixmap->GetHeight();
            seen.hotSpot = image.hotSpot;
            const XpPlaneBase* plane = image.pixmap->GetPlane(0);
            for (int y = 0; y < seen.height; ++y) {
                // Copied row by row, since a plane's rows may be longer in memory than their
                // pixels. The copy is packed, which the index 4 * (y * 512 + x) below relies on.
                seen.bgra.insert(seen.bgra.end(), plane->Row(y), plane->Row(y) + 4 * seen.width);
            }
        }
        const XpPixmapBgr24* back = view_->GetScreen().GetPixmap();
        seen.backWidth = back->GetWidth();
        seen.backHeight = back->GetHeight();
        for (int y = 0; y < seen.backHeight; ++y) {
            const uint8_t* row = back->GetPlane(0)->Row(y);
            seen.back.insert(seen.back.end(), row, row + 3 * seen.backWidth);
        }
        BbUIObjectVector checked;
        (void)view_->GetCheckedContents(checked);
        for (const auto& object : checked) {
            seen.checked.push_back(object->GetRect());
        }
        return HostDropEffect::Copy;
    });
    const HostPoint press = Centre(2);
    // The drag starts from the move, not from the press: 8 pixels with the button held are enough,
    // as the check on seen.ran confirms. Nothing was selected before, so the press itself picks
    // the one file expected below.
    driver_.Press(*pane_, HostMouseButton::Left, press, HostModifiers::kLeftButton);
    driver_.Move(*pane_, {press.x + 8, press.y}, HostModifiers::kLeftButton);
    driver_.Release(*pane_, HostMouseButton::Left, {press.x + 8, press.y});
    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(seen.files, (std::vector<XpStringT>{(*contents_)[2]->GetFilePath()}));
    ASSERT_EQ(seen.width, 512);
    ASSERT_EQ(seen.height, 512);
    EXPECT_EQ(seen.hotSpot, (HostPoint{256, 256}));
    ASSERT_FALSE(seen.checked.empty());
    // The shift from client to image coordinates. With a press at (100, 90) it is (156, 166):
    // image pixel (156, 166) shows back buffer pixel (0, 0), and image pixel (0, 0) would need
    // (-156, -166), which lies outside and has to be transparent.
    const int dx = 256 - press.x;
    const int dy = 256 - press.y;
    int opaque = 0;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const uint8_t* p = &seen.bgra[static_cast<size_t>(4 * (y * 512 + x))];
            const int bx = x - dx;
            const int by = y - dy;
            // A checked rectangle may reach beyond the back buffer, so both tests are needed.
            // Right and bottom edges do not belong to a rectangle.
            const bool inside =
                bx >= 0 && by >= 0 && bx < seen.backWidth && by < seen.backHeight &&
                std::any_of(seen.checked.begin(), seen.checked.end(), [&](const XpRect& r) {
                    return bx >= r.left && bx < r.right && by >= r.top && by < r.bottom;
                });
            if (!inside) {
                // ASSERT ends the test at the first wrong pixel; with EXPECT a shifted image could
                // report up to 262144 failures.
                ASSERT_EQ(p[3], 0) << x << "," << y;
                continue;
            }
            ++opaque;
            ASSERT_EQ(p[3], 255) << x << "," << y;
            // The image has four bytes a pixel and the back buffer three, in the same colour
            // order, so the first three bytes compare directly.
            const uint8_t* b = &seen.back[static_cast<size_t>(3 * (by * seen.backWidth + bx))];
            ASSERT_EQ(std::memcmp(p, b, 3), 0) << x << "," << y;
        }
    }
    // Keeps the test from passing on a wholly transparent image whose rectangles all missed the
    // buffer.
    EXPECT_GT(opaque, 0);
}

TEST_F(BrowserViewExchangeTest, TheContentsTipShowsAfter800MsAndFollowsTheThumbnails) {
    ToolTipCtrlForContents* tip = ContentsTip();
    ASSERT_NE(tip, nullptr);
    ToolTipPanel* panel = tip->GetPanel();
    PointAt(Centre(0));
    driver_.AdvanceTime(799);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_FALSE(tip->IsTipShown());
    driver_.AdvanceTime(1);
    ASSERT_TRUE(panel->IsVisible());
    EXPECT_TRUE(tip->IsTipShown());
    const std::string first = XpToUtf8(panel->GetPanelText());
    EXPECT_NE(first.find(FileName(0)), std::string::npos) << first;

    // Within the thumbnail the tip stays as it is.
    PointAt({Centre(0).x + 3, Centre(0).y + 3});
    driver_.AdvanceTime(100);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(XpToUtf8(panel->GetPanelText()), first);

    // The next thumbnail re-arms the tip: it goes, and comes back with that one's text.
    PointAt(Centre(1));
    // The tip is gone as soon as the pointer has moved, before any time passes, and the new
    // thumbnail then takes the full 800 ms again.
    EXPECT_FALSE(tip->IsTipShown());
    driver_.AdvanceTime(800);
    ASSERT_TRUE(panel->IsVisible());
    const std::string second = XpToUtf8(panel->GetPanelText());
    EXPECT_NE(second.find(FileName(1)), std::string::npos) << second;
}

TEST_F(BrowserViewExchangeTest, APanelAtTheRightEdgeEndsThereButNeverLeftOfItsMonitor) {
    ToolTipCtrlForContents* tip = ContentsTip();
    ASSERT_NE(tip, nullptr);
    ToolTipPanel* panel = tip->GetPanel();
    // Where the panel stands on the wide monitor, and how wide it is.
    const auto showAt = [&](const HostRect& monitor) {
        HostUiTestEnvironment::Display().SetMonitors({{monitor, monitor, true}});
        // Switching the tip off and on arms it again. The pointer returns to the same thumbnail in
        // each case, where a tip already shown would stay as it is and keep its old place.
        tip->Activate(false);
        tip->Activate(true);
        PointAt(Centre(0));
        driver_.AdvanceTime(800);
        EXPECT_TRUE(panel->IsVisible());
        return panel->GetWindowRect();
    };
    const HostRect free = showAt({0, 0, 1920, 1080});
    // The first case expects the panel 10 pixels further left. That has to stay inside the
    // monitor, whose left edge is 0, or the rule for the left edge would take over.
    ASSERT_GT(free.left, 10);
    struct Case {
        // With a free panel from 100 to 300, the first monitor ends at 290 and the panel moves to
        // 90 to 290. The second runs from 95 to 130: ending at 130 would put the panel's left edge
        // at -70, so the left edge wins and it stands from 95 to 295, past the right edge. The
        // width and the vertical place do not change.
        const char* what;
        HostRect monitor;
        HostRect expected;
    } const cases[] = {
        {"a monitor that ends 10 pixels before the panel would",
         {0, 0, free.right - 10, 1080},
         {free.left - 10, free.top, free.right - 10, free.bottom}},
        {"a monitor narrower than the panel",
         {free.left - 5, 0, free.left + 30, 1080},
         {free.left - 5, free.top, free.left - 5 + free.Width(), free.bottom}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(showAt(c.monitor), c.expected);
    }
}

TEST_F(BrowserViewExchangeTest, AShortenedLabelShowsWholeInPlaceAfter100Ms) {
    ToolTipCtrlForInplace* tip = nullptr;
    for (const auto& one : pane_->ToolTips()) {
        if (auto* inplace = dynamic_cast<ToolTipCtrlForInplace*>(one.get())) {
            tip = inplace;
        }
    }
    ASSERT_NE(tip, nullptr);
    // A label the drawing shortened, in a font of its own, where no thumbnail lies.
    auto area = XpMakeShared<BbTextData>();
    area->rect = XpRect(420, 360, 480, 376);
    area->fullText = u"A label drawn shorter than it is";
    area->shownText = u"A label...";
    // A font unlike the usual label's, so that the comparison with the tip's font shows that it
    // came from this area.
    area->font = HostFont(u"DejaVu Sans", -15).SetWeight(700);
    // The pointer comes first and the view settles with it (a frame drawn afterwards would
    // clear the areas); then the area is stored and the pointer moves onto it.
    PointAt({425, 365});
    Settle();
    PointAt({430, 368});
    // Frames drawn meanwhile (hover, ticks) clear the areas and store again what they drew: the
    // label's area is stored as the last frame before the delay ends would store it.
    const auto store = [&] {
        FfGetApplication()->GetHitTestStocker()->AddArea(view_->GetStyleType(),
                                                         BbHitTestKind::kText, area);
    };
    store();
    // The delay counts from the move onto the label, as storing the area does not advance the
    // clock: 99 ms are one too few, and the 1 ms below completes the 100.
    driver_.AdvanceTime(99);
    EXPECT_FALSE(tip->IsTipShown());
    store();
    driver_.AdvanceTime(1);
    ASSERT_TRUE(tip->IsTipShown());
    EXPECT_EQ(tip->GetShownText(), u"A label drawn shorter than it is");
    EXPECT_EQ(tip->GetFont(), area->font);
    const HostPoint corner = pane_->ClientToScreen({420, 360});
    // The expected place comes from the tip's own AdjustRect, given the label's rectangle of 60 x
    // 16 in screen coordinates. Just the left and top edges are compared, so the window's size is
    // left open.
    const HostRect window =
        tip->AdjustRect({corner.x, corner.y, corner.x + 60, corner.y + 16}, true);
    EXPECT_EQ(tip->GetWindowRect().left, window.left);
    EXPECT_EQ(tip->GetWindowRect().top, window.top);
}

}  // namespace browserviewexchangetest
