// The detail list's header, the scroll tip and the comment editor against a real X server and
// window manager (this program runs under Xvfb with openbox; xdotool gives the input, xwininfo
// shows the windows, the sqlite3 shell reads the content database): dragging the thumbnail
// column's divider 60 pixels to the right raises the zoom by 1.0 and stops at 240 pixels;
// dragging the vertical thumb shows the popup that names the groups in view, ending 20 pixels
// left of the pointer, until the release; a click on a selected picture's comment opens the
// editor, typed text and Enter store it, Escape stores nothing.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/BrowserView.h"
#include "app/ZoomController.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIViewContents.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"
#include "ui/InplaceEdit.h"

namespace browserviewheaderx11test {

using x11test::Shell;

// Ids 1 to 20 get kDate2007 and 21 to 40 get kDate2008, so both year groups hold 20 pictures.
// SetUp checks that the database gives back exactly this many.
constexpr int kPictures = 40;
// OLE dates of 2007-03-01 and 2008-06-01, noon: two year groups.
constexpr double kDate2007 = 39142.5;
constexpr double kDate2008 = 39600.5;
constexpr int32_t kYearGroup = 0x40004;
// Serves both as a sort key for ApplySort and as a column id for SetColumns.
constexpr int32_t kFileName = 0x10001;
constexpr int32_t kComment = 0x30007;

class Pane final : public BrowserView {
  public:
    using BrowserView::BrowserView;
    // The window is destroyed here, while the BrowserView part is still whole; from a base class's
    // destructor, virtual calls would no longer reach BrowserView's overrides.
    ~Pane() override { Destroy(); }
};

// Gives "x y" with a space between, the two arguments that xdotool mousemove takes.
std::string Point(HostPoint p) {
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

// The content database is made once and shared by the tests, so a comment that one test stores is
// still there for the next. The browser, view and frame are made anew for each test, and the pane
// exists only after ShowPane.
class BrowserViewHeaderX11Test : public HostUiTest {
  protected:
    static void SetUpTestSuite() {
        db_ = new OrvContentDbFixture;
        ASSERT_TRUE(db_->App().CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(db_->Create());
        const std::string dir = ::testing::TempDir() + "header-x11-db";
        std::string make = "mkdir -p " + OrvShellQuote(dir);
        std::string rows;
        for (int i = 1; i <= kPictures; ++i) {
            const std::string file = dir + "/p" + std::to_string(i) + ".jpg";
            // All pictures are made by one shell run: the commands are joined with &&, so the
            // first failure stops the chain and shows in the status checked below.
            make += " && " + OrvContentDbFixture::PictureCommand(file, "320x240");
            // The comma goes in front of every row but the first, which leaves none at the end of
            // the VALUES list.
            rows += std::string(rows.empty() ? "" : ",") + "(" + std::to_string(i) + ", " +
                    std::to_string(kOrvJpegPicture) + ", '" + file + "', 1000, " +
                    std::to_string(i <= kPictures / 2 ? kDate2007 : kDate2008) + ", 0, 320, 240)";
        }
        int status = 0;
        (void)OrvRunForOutput(make, &status);
        ASSERT_EQ(status, 0);
        (void)db_->Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, Ranking, "
            "Width, Height) VALUES " +
            rows + ";");
        // The rows go in through the sqlite3 shell after Create has made the database and before
        // the application opens it.
        ASSERT_TRUE(db_->Open());
        // Starts at -1 so that a call that never sets the result fails the check for 0.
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
        ASSERT_TRUE(view_->SwitchStyle(BbUIStyleType::kThumbnail, true));
        HostCreateParams top;
        top.rect = {100, 100, 720, 520};
        top.style = HostStyle::kOverlapped;
        top.text = u"BrowserViewHeaderX11";
        ASSERT_TRUE(frame_.Create(top));
    }
    void TearDown() override {
        // The pane goes before the frame it is a child of.
        pane_.reset();
        frame_.Destroy();
        // RemoveBrowser gets a plain pointer, so browser_ has to keep its reference until after
        // this call.
        FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser_.get());
        browser_.Reset();
        view_.Reset();
        // The configuration outlives the test, and the comment test sets its own columns; without
        // this they would carry over to the next test.
        FfGetApplication()->GetConfiguration()->SetColumns(FfConfiguration::DefaultColumns());
        HostUiTest::TearDown();
    }

    // The pane at an arrangement in the shown frame, settled.
    void ShowPane(int32_t arrange) {
        pane_ = std::make_unique<Pane>(view_);
        ASSERT_TRUE(pane_->Create({0, 0, 600, 400}, &frame_, 100));
        view_->SetContents(contents_);
        view_->SetArrangeType(arrange, false);
        pane_->UpdateLayout();
        driver_.Show(frame_);
        // xdotool search prints window ids in decimal, so the id is compared in decimal; the
        // xwininfo lookup further down needs hex.
        const std::string id = std::to_string(frame_.NativeId());
        ASSERT_TRUE(driver_.PumpUntil(
            [&] {
                return Shell("xdotool search --onlyvisible --name '^BrowserViewHeaderX11$'")
                           .find(id) != std::string::npos;
            },
            60000));
        // Being on screen is not enough: the tests click at positions taken from the layout, so
        // the view must have come to rest first.
        ASSERT_TRUE(driver_.PumpUntil([&] { return view_->IsSettled(); }, 60000));
    }

    static OrvContentDbFixture* db_;
    XpSharedPtr<BbContentsVector> contents_;
    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<BbUIViewContents> view_;
    HostWindow frame_;
    HostTestDriver driver_;
    std::unique_ptr<Pane> pane_;
};

OrvContentDbFixture* BrowserViewHeaderX11Test::db_ = nullptr;

TEST_F(BrowserViewHeaderX11Test, DraggingTheThumbnailDividerZoomsAndStopsAt240) {
    FfGetApplication()->GetConfiguration()->SetColumns(FfConfiguration::DefaultColumns());
    ZoomController zoom;
    zoom.SetBrowser(browser_);
    ShowPane(2);
    zoom.AddObserver(pane_.get());
    zoom.SetZoom(1.0, nullptr, true);
    BrowserViewHeader& header = pane_->Header();
    // At zoom 1.0 the column is 60 pixels wide, the start from which the widths below follow.
    ASSERT_TRUE(driver_.PumpUntil([&] { return header.GetItemWidth(0) == 60; }, 60000));
    struct Drag {
        int by;
        int width;
        // Each drag starts from the width the last one left: 60 + 60 = 120 is zoom 2.0; 120 + 180
        // would be 300, but the limit of 240 gives 4.0.
        double zoom;
    } const drags[] = {{60, 120, 2.0}, {180, 240, 4.0}};
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.by);
        // Read again for each drag, because the divider has moved. The press lands on the item's
        // last pixel column, at half the header's height.
        const HostRect r = header.GetItemRect(0);
        Shell("xdotool mousemove " + Point(header.ClientToScreen({r.right - 1, r.Height() / 2})) +
              " mousedown 1 mousemove_relative " + std::to_string(d.by) + " 0 mouseup 1");
        EXPECT_TRUE(driver_.PumpUntil([&] { return view_->GetZoom() == d.zoom; }, 60000))
            << view_->GetZoom();
        EXPECT_EQ(header.GetItemWidth(0), d.width);
        EXPECT_DOUBLE_EQ(zoom.GetZoom(), d.zoom);
        EXPECT_EQ(pane_->DetailColumns()[0].second, d.width);
    }
    // zoom is a local and dies before TearDown destroys the pane, so the two are parted while both
    // still exist.
    zoom.RemoveObserver(pane_.get());
}

TEST_F(BrowserViewHeaderX11Test, DraggingTheThumbNamesTheGroupsInViewBesideThePointer) {
    ShowPane(1);
    const FfSortPair group{kYearGroup, true};
    pane_->ApplySort({kFileName, true}, &group);
    // Sorting and grouping start new work after ShowPane had settled, so the test waits again
    // before it uses the scroll bar.
    ASSERT_TRUE(driver_.PumpUntil([&] { return view_->IsSettled(); }, 60000));
    ASSERT_TRUE(pane_->IsScrollBarVisible(HostBar::Vertical));
    // The thumb stands at the top of the bar at the pane's right edge.
    const HostRect pane = pane_->GetWindowRect();
    const HostPoint thumb{pane.right - 6, pane.top + 30};
    // There is no mouseup here: the button stays down while the popup is measured, and the release
    // comes at the end of the test.
    Shell("xdotool mousemove " + Point(thumb) + " mousedown 1 mousemove_relative 0 20");
    GroupInfoPanel& tip = pane_->ScrollTip();
    ASSERT_TRUE(driver_.PumpUntil([&] { return tip.IsVisible(); }, 60000));
    const std::string id = [&] {
        std::ostringstream hex;
        hex << "0x" << std::hex << tip.NativeId();
        return hex.str();
    }();
    // xwininfo's line of the popup: "<id> (has no name): ()  WxH+X+Y  +X+Y".
    std::string line;
    ASSERT_TRUE(driver_.PumpUntil(
        [&] {
            const std::string all = Shell("xwininfo -root -children");
            // The space after the id keeps it from matching a longer id that begins with the same
            // digits.
            const size_t at = all.find(id + " ");
            line = at == std::string::npos ? "" : all.substr(at, all.find('\n', at) - at);
            return !line.empty();
        },
        60000));
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
    // Parsing starts after the last parenthesis, past the name and class. From "120x40+560+150" it
    // reads w 120, h 40, x 560, y 150; a line of another form gives fewer than four values and
    // fails.
    const size_t geometry = line.find_last_of(')') + 1;
    ASSERT_EQ(std::sscanf(line.c_str() + geometry, " %dx%d+%d+%d", &w, &h, &x, &y), 4) << line;
    const std::string pointer = Shell("xdotool getmouselocation");
    int px = 0;
    int py = 0;
    ASSERT_EQ(std::sscanf(pointer.c_str(), "x:%d y:%d", &px, &py), 2) << pointer;
    // x + w is the popup's right edge: with x 560 and w 120 it is 680, which fits a pointer at
    // 700.
    EXPECT_EQ(x + w, px - 20) << line;
    EXPECT_EQ(tip.GetPanelText(), pane_->GroupNamesAt(pane_->GetVertScrollPos()));
    // The check above compares two results of the program with each other; this one ties the text
    // to a year known from the test data.
    EXPECT_NE(tip.GetPanelText().find(u"2007"), std::u16string::npos);
    Shell("xdotool mouseup 1");
    EXPECT_TRUE(driver_.PumpUntil([&] { return !tip.IsVisible(); }, 60000));
}

TEST_F(BrowserViewHeaderX11Test, ACommentTypedIntoTheEditorIsStoredByEnterOnly) {
    FfGetApplication()->GetConfiguration()->SetColumns(
        {{0x30001, 60}, {kFileName, 140}, {kComment, 200}});
    ShowPane(2);
    const int h = pane_->HeaderHeight();
    ASSERT_GT(h, 0);
    const XpSharedPtr<BbContents> first = contents_->at(0);
    const std::string id = std::to_string(first->GetContentId());
    // Reads the database itself, not the program's memory. A NULL comment comes back as "-", which
    // tells it apart from an empty text.
    const auto stored = [&] {
        return db_->Shell("SELECT ifnull(Comment, '-') FROM Content WHERE ContentID = " + id + ";");
    };
    const auto open = [&] {
        // The comment column of the first row: a click selects the picture, a click on the
        // selected one opens its comment.
        const XpSharedPtr<BbUIObjectComposite> targets = view_->GetStyle()->GetLayer4();
        EXPECT_TRUE(targets && targets->GetChildCount() > 0);
        const XpSharedPtr<BbUIObject> row = targets->GetChild(0);
        const XpRect& r = row->GetRect();
        // The comment column starts at 60 + 140 = 200, so the point lies 40 pixels inside it. The
        // row's rectangle does not count the header, hence the added h.
        const HostPoint at =
            pane_->ClientToScreen({r.left + 60 + 140 + 40, (r.top + r.bottom) / 2 + h});
        Shell("xdotool mousemove " + Point(at) + " click 1");
        // Either outcome ends the wait, since on the second call the row may still be selected and
        // one click can open the editor. The second click is sent only if no editor is there yet.
        EXPECT_TRUE(driver_.PumpUntil(
            [&] { return row->IsSelected() || pane_->CommentEditor() != nullptr; }, 60000));
        if (pane_->CommentEditor() == nullptr) {
            Shell("xdotool click 1");
        }
        return driver_.PumpUntil([&] { return pane_->CommentEditor() != nullptr; }, 60000);
    };
    ASSERT_TRUE(open());
    Shell("xdotool type --delay 20 'Beach 2024'");
    // Waits for the whole text, so that Escape has something to discard.
    ASSERT_TRUE(driver_.PumpUntil(
        [&] { return pane_->CommentEditor()->GetText() == u"Beach 2024"; }, 60000));
    Shell("xdotool key Escape");
    ASSERT_TRUE(driver_.PumpUntil([&] { return pane_->CommentEditor() == nullptr; }, 60000));
    EXPECT_EQ(stored(), "-");

    ASSERT_TRUE(open());
    Shell("xdotool type --delay 20 'Beach 2024'");
    Shell("xdotool key Return");
    ASSERT_TRUE(driver_.PumpUntil([&] { return pane_->CommentEditor() == nullptr; }, 60000));
    // Polls the database, so the write may land after the editor has closed.
    EXPECT_TRUE(driver_.PumpUntil([&] { return stored() == "Beach 2024"; }, 60000)) << stored();
}

}  // namespace browserviewheaderx11test
