// The information panel's body over the panel's controller on the real browser core, bus and
// content database: a main browser whose contents view holds a picture that cjpeg made and
// exiftool tagged (its row carrying the size stat reads), the controller's rows read after a
// selection as the host bar asks for them, and the panel in a frame of the offscreen platform on
// the queue's virtual clock. Its pixels as ImageMagick decodes the grab; its splitter as the
// sqlite3 shell reads the user hive; the edited date as exiftool reads the file; its run-time
// class as the C++ run time names the window behind its handle.
#include "app/PropertyWnd.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/FfViewProperty.h"
#include "app/tests/AppContentsBrowser.h"
#include "app/tests/AppTopFrame.h"
#include "app/tests/AppWindowPicture.h"
#include "framework/XfNotification.h"
#include "framework/XfRegistryKeys.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "platform/XpRegistry.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvStringPrinters.h"
#include "testing/OrvWaitUntil.h"

namespace propertywndtest {

// The panel is created at this size, and the frame in SetUp is made 20 pixels larger on both axes
// (320 by 820), so the panel lies wholly inside it. The grabbed picture must come out kPanelWidth
// wide, and the colour samples count on that.
constexpr int kPanelWidth = 300;
constexpr int kPanelHeight = 800;

// Counts the rows the controller publishes (40013 without a sender).
class Published {
  public:
    // The plug is handed a raw pointer to this object and is held by reference. The listener must
    // therefore go before the plug does, and its destructor takes the callback off again. TearDown
    // keeps that order.
    explicit Published(XfUIPlug& plug) : plug_(plug) {
        plug_.SetCallbacks(&Published::Notify, nullptr, this);
    }
    ~Published() { plug_.SetCallbacks(nullptr, nullptr, nullptr); }
    int Count() const { return count_.load(); }

  private:
    // Static because the plug takes a plain function; the context pointer brings the object back.
    // A notification with another id, or with a sender, leaves the count alone.
    static bool Notify(XpSharedPtr<XfNotification> notification, void* self) {
        if (notification->GetId() == kFfNotifyPropertyPublished && !notification->GetSender()) {
            static_cast<Published*>(self)->count_.fetch_add(1);
        }
        return false;
    }
    XfUIPlug& plug_;
    // Atomic, so the test can poll the count while a notification is being delivered on another
    // thread.
    std::atomic<int> count_{0};
};

// The run-time class of the window behind the handle, as the C++ run time names it.
std::string RunTimeClass(HostWindowHandle handle) {
    // The null check has to come before the typeid below, which would throw for a dereferenced
    // null pointer of a polymorphic class.
    const HostWindow* window = HostWindow::FromHandle(handle);
    if (window == nullptr) {
        return {};
    }
    int status = -1;
    // typeid on the dereferenced pointer gives the class of the object itself, not HostWindow. The
    // demangler allocates the name with malloc and the caller owns it, so the text is copied
    // before the free; a failed demangling gives an empty string, and freeing null does nothing.
    char* name = abi::__cxa_demangle(typeid(*window).name(), nullptr, nullptr, &status);
    const std::string text = status == 0 && name != nullptr ? name : "";
    std::free(name);
    return text;
}

// Stands in for the bar around the panel and keeps the rectangles the panel asks to float in, in
// order. The toggle test checks both how many there are and what they hold.
class Host final : public IPropertyWndHost {
  public:
    void FloatInRect(const HostRect& rect) override { rects.push_back(rect); }
    std::vector<HostRect> rects;
};

// The database and the two picture files are made once and shared by the whole suite, while
// controller, listener, frame and panel are new for each test. A change one test makes to a file
// is therefore seen by the tests that run after it.
class PropertyWndTest : public apptest::ContentsDbTest {
  protected:
    static void SetUpTestSuite() {
        db_ = new OrvContentDbFixture;
        ASSERT_TRUE(apptest::CreateDbWithStrings(*db_));
        FfTestApplication& app = db_->App();
        // The tags are chosen for the tests: the long maker overflows its column and gives a
        // shortened text with a tip, and the original date gives the panel its editable cell.
        const std::string tagged = OrvFixtureFile(
            "panel-window.jpg",
            "convert -size 64x48 xc:gray ppm:- | cjpeg -quality 85 > %OUT% && exiftool -q "
            "-overwrite_original -FNumber=2.8 -ExposureTime=1/125 -Make='A maker whose name is "
            "far wider than any column' -Model=M1 -DateTimeOriginal='2024:05:06 07:08:09' %OUT%");
        ASSERT_FALSE(tagged.empty());
        // Two files with the same tags but separate contents, so a test can tell which of them an
        // edit was written to.
        path_ = app.Root() + "/window.jpg";
        other_ = app.Root() + "/other.jpg";
        ASSERT_TRUE(OrvCopyFixture(tagged, path_));
        ASSERT_TRUE(OrvCopyFixture(tagged, other_));
        std::string rows;
        for (const std::string* p : {&path_, &other_}) {
            // Builds one VALUES tuple per file, with a comma before the second only. The ids are 1
            // for path_ and 2 for other_, told apart by comparing the pointers.
            rows += std::string(rows.empty() ? "" : ",") + "(" +
                    std::to_string(p == &path_ ? 1 : 2) + ", " + std::to_string(kOrvJpegPicture) +
                    ", '" + *p + "', " + OrvRunTool("stat -c %s " + OrvShellQuote(*p)) + ", " +
                    std::to_string(XpDateTime(2024, 5, 6, 7, 8, 9).GetValue()) + ")";
        }
        (void)db_->Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date) VALUES " +
            rows + ";");
        // The 2 is the number of rows inserted just above; a further picture would have to raise
        // it.
        ASSERT_TRUE(db_->OpenAllContents(2, &contents_));
    }
    void SetUp() override {
        // A fatal assertion inside the base SetUp returns only from that function; the wrapper
        // makes this one stop as well.
        ASSERT_NO_FATAL_FAILURE(apptest::ContentsDbTest::SetUp());
        controller_ = XfMakeSharedView<FfViewProperty>();
        // Listening starts before the selection and the update request, so the first publication
        // can't slip by uncounted.
        published_ = std::make_unique<Published>(*controller_);
        // Index 0 is the picture at path_, the file the editing tests read back; index 1 is
        // other_.
        browser_.Select({0});
        controller_->PostDeferredUpdate();
        ASSERT_TRUE(OrvWaitUntil([&] { return published_->Count() >= 1; }, "the first rows"));
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_,
                                          {50, 50, 50 + kPanelWidth + 20, 50 + kPanelHeight + 20}));
        // Each test starts from the default splitter; the clamp test stores its own.
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(PropertyWnd::kPlacementKey));
        // The default has to be stored before MakePanel runs, because a new panel takes its
        // splitter position from this value, as the clamp test shows.
        ASSERT_TRUE(key);
        ASSERT_EQ(key->SetDword(PropertyWnd::kSplitterValue, PropertyWnd::kDefaultSplitterPos),
                  kXpOk);
    }
    // The order matters. The panel holds raw pointers to the controller and the host and is a
    // child of the frame, so it goes first; the listener clears its callback on the controller, so
    // it goes before the controller is released.
    void TearDown() override {
        panel_.reset();
        frame_.Destroy();
        published_.reset();
        controller_.Reset();
        HostUiTest::TearDown();
    }

    // Not part of SetUp, so a test can change the stored settings first or build a second panel
    // after resetting the first. The ASSERT inside returns from this helper alone, which is why
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void MakePanel() {
        panel_ = std::make_unique<PropertyWnd>(controller_.get());
        panel_->SetHost(&host_);
        ASSERT_TRUE(panel_->Create(frame_, {0, 0, kPanelWidth, kPanelHeight}));
        panel_->Refresh();
        driver_.Pump();
    }
    // A value of "WindowPlacement" as the sqlite3 shell prints hex() of it.
    std::string Hex(const std::string& name) const {
        // Key and value names are matched in their folded form, so the caller may pass the name in
        // its normal spelling. The shell's closing newline is part of the result, and comparisons
        // have to add it.
        return OrvSqliteShell(db_->App().UserHive(),
                              "SELECT hex(v.data) FROM value v JOIN key k ON v.key = k.id WHERE "
                              "k.folded = 'windowplacement' AND v.folded = '" +
                                  OrvFolded(name) + "';");
    }
    // The group and row of the first editable cell.
    const PropertyWnd::Cell& DateCell() const { return panel_->GetEditableCells().front(); }
    // The panel reports rectangles in content coordinates, while grabs and mouse input use client
    // ones. With a vertical scroll of 40, a cell at content top 100 lies at client top 60.
    HostRect ToClientRect(const HostRect& content) const {
        const HostPoint s = panel_->GetScrollPosition();
        return {content.left - s.x, content.top - s.y, content.right - s.x, content.bottom - s.y};
    }
    // The offsets count from the rectangle's top left corner, so (6, 3) is a point just inside a
    // cell.
    HostPoint ClientOf(const HostRect& content, int dx, int dy) const {
        const HostPoint s = panel_->GetScrollPosition();
        return {content.left - s.x + dx, content.top - s.y + dy};
    }

    // Static because SetUpTestSuite fills it once, before any fixture object exists.
    static std::string path_;
    static std::string other_;  // the same picture under another name
    XpSharedPtr<FfViewProperty> controller_;
    std::unique_ptr<Published> published_;
    HostWindow frame_;
    Host host_;
    std::unique_ptr<PropertyWnd> panel_;
    HostTestDriver driver_;
};

std::string PropertyWndTest::path_;
std::string PropertyWndTest::other_;

TEST_F(PropertyWndTest, HeadersRowsAndTheSplitterArePaintedInTheirColours) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    const int h = panel_->GetRowHeight();
    // Two pixels' worth of wrong row height would move every sample below, so the height is pinned
    // to the text first.
    EXPECT_EQ(h, panel_->GetTextHeight() + 4);
    EXPECT_EQ(panel_->GetPreferredHeight(), 36 * h);
    EXPECT_EQ(panel_->GetSplitterPos(), PropertyWnd::kDefaultSplitterPos);
    const apptest::WindowPicture picture =
        apptest::GrabWindowPicture(driver_, *panel_, "property-panel");
    // A failed or scaled grab must stop here, since the samples below are taken at fixed columns.
    ASSERT_EQ(picture.width, kPanelWidth);
    const int w = kPanelWidth;
    const int x = PropertyWnd::kDefaultSplitterPos;
    // The first header fills y 0 to h - 1, so its first row starts at h and counts as even, the
    // next at 2h as odd. The header is light along its top and left edges and black along its
    // right and bottom ones. The splitter line is sampled at x + 1; at x + 2 the row's own colour
    // is back.
    struct Case {
        const char* what;
        int x;
        int y;
        uint32_t rgb;
    } const cases[] = {
        {"header top", w / 2, 0, 0xD2D2D2},
        {"header left", 0, h / 2, 0xD2D2D2},
        {"header inside", w / 2 + 40, h / 2, 0x808080},
        {"header right", w - 1, h / 2, 0x000000},
        {"header bottom", w / 2, h - 1, 0x000000},
        {"even row", x - 2, h, 0xFFFFFF},
        {"odd row", x - 2, 2 * h, 0xD2D2D2},
        {"splitter line", x + 1, h + 1, 0x808080},
        {"splitter line, odd row", x + 1, 2 * h + h / 2, 0x808080},
        {"beside the line", x + 2, h + 1, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picture.At(c.x, c.y), c.rgb) << c.what;
    }
    // A one-row invalidation paints that row alone.
    const HostRect row{0, 3 * h, w, 4 * h};
    // The rectangle's bottom is exclusive: 3h to 4h covers one band and doesn't touch the next, so
    // a count of 2 would mean that a neighbour was repainted too.
    panel_->Invalidate(&row, false);
    driver_.Pump();
    EXPECT_EQ(panel_->GetRowsDrawnForTesting(), 1);
}

TEST_F(PropertyWndTest, TheSplitterComesBackFromTheStoreClamped) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    panel_->SetSplitterPos(120);
    // The panel is gone before the hive is read, so what the shell finds is what outlives it.
    panel_.reset();
    EXPECT_EQ(Hex("Property_SplitterPos"), OrvDwordHex(120) + "\n");
    const std::string hive = db_->App().UserHive();
    int status = -1;
    (void)OrvSqliteShell(hive,
                         ".timeout 10000\nUPDATE value SET data = X'" + OrvDwordHex(2) +
                             "' WHERE key = (SELECT id FROM key WHERE folded = "
                             "'windowplacement') AND folded = 'property_splitterpos';",
                         &status);
    // The shell's output is dropped, so its exit status is the only sign that the update went
    // through. The timeout in the script lets it wait up to ten seconds for a locked hive.
    ASSERT_EQ(status, 0);
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    // The stored 2 is raised to the minimum as the panel is created, with no call to
    // SetSplitterPos.
    EXPECT_EQ(panel_->GetSplitterPos(), PropertyWnd::kMinSplitterPos);
    panel_->SetSplitterPos(5000);
    // The upper limit depends on the client width: 5000 ends on the last client column, right - 1.
    EXPECT_EQ(panel_->GetSplitterPos(), panel_->GetClientRect().right - 1);
}

TEST_F(PropertyWndTest, AHeaderToggleNeedsPressAndReleaseOnItAndAGroupWithRows) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    // Local copies of the headers: their rectangles go on serving as click targets after groups
    // have collapsed and grown.
    const PropertyWnd::Header general = panel_->GetHeader(kFfPropertyGroupGeneral);
    const PropertyWnd::Header exif = panel_->GetHeader(kFfPropertyGroupExif);
    const PropertyWnd::Header movie = panel_->GetHeader(kFfPropertyGroupMovie);
    ASSERT_FALSE(general.empty);
    ASSERT_TRUE(movie.empty);
    const HostSize before = panel_->ContentSize();

    // Press, move off, release: nothing.
    driver_.Press(*panel_, HostMouseButton::Left, ClientOf(general.rect, 20, 2));
    // Three row heights further down is well off the header, which is one row high.
    driver_.Move(*panel_, ClientOf(general.rect, 20, 3 * panel_->GetRowHeight()));
    driver_.Release(*panel_, HostMouseButton::Left,
                    ClientOf(general.rect, 20, 3 * panel_->GetRowHeight()));
    EXPECT_TRUE(controller_->IsGroupExpanded(kFfPropertyGroupGeneral));
    // An empty group's header: nothing.
    const bool movieExpanded = controller_->IsGroupExpanded(kFfPropertyGroupMovie);
    driver_.Press(*panel_, HostMouseButton::Left, ClientOf(movie.rect, 20, 2));
    driver_.Release(*panel_, HostMouseButton::Left, ClientOf(movie.rect, 20, 2));
    // Compared with the state read before the click, so the test doesn't depend on whether an
    // empty group starts expanded.
    EXPECT_EQ(controller_->IsGroupExpanded(kFfPropertyGroupMovie), movieExpanded);
    // Neither of the two clicks without effect may ask the host for a new size; the counts of 1
    // and 2 below rely on this empty start.
    EXPECT_TRUE(host_.rects.empty());

    // A collapse shrinks the content and asks the bar to float at the new height; an expand
    // grows it back.
    driver_.Press(*panel_, HostMouseButton::Left, ClientOf(exif.rect, 20, 2));
    driver_.Release(*panel_, HostMouseButton::Left, ClientOf(exif.rect, 20, 2));
    EXPECT_FALSE(controller_->IsGroupExpanded(kFfPropertyGroupExif));
    const HostSize collapsed = panel_->ContentSize();
    EXPECT_LT(collapsed.cy, before.cy);
    ASSERT_EQ(host_.rects.size(), 1u);
    // The rectangle starts at the origin and takes its width from the view and its height from the
    // content, so only the height follows the collapse.
    EXPECT_EQ(host_.rects[0], (HostRect{0, 0, panel_->GetViewRect().Width(), collapsed.cy}));
    // The old rectangle still hits the header, because collapsing a group removes the rows below
    // its header and leaves the header in place.
    driver_.Press(*panel_, HostMouseButton::Left, ClientOf(exif.rect, 20, 2));
    driver_.Release(*panel_, HostMouseButton::Left, ClientOf(exif.rect, 20, 2));
    EXPECT_TRUE(controller_->IsGroupExpanded(kFfPropertyGroupExif));
    EXPECT_EQ(panel_->ContentSize().cy, before.cy);
    ASSERT_EQ(host_.rects.size(), 2u);
    EXPECT_EQ(host_.rects[1].bottom, before.cy);
}

TEST_F(PropertyWndTest, ATruncatedTextShowsWholeInATipExactlyOverItAndAFittingOneShowsNone) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    // A full repaint done at once, so the tip regions read next belong to the current layout.
    panel_->Invalidate(nullptr, false);
    panel_->UpdateNow();
    // The maker's value does not fit its column; the label of the first row does.
    const PropertyWnd::TipRegion* truncated = nullptr;
    const PropertyWnd::TipRegion* fitting = nullptr;
    for (const auto& [key, region] : panel_->GetTipRegions()) {
        if (region.truncated && region.text.find(u"A maker") == 0) {
            truncated = &region;
        }
        // Regions are keyed two to a row, so key 0 is the first text of row 0.
        if (!region.truncated && key == 0) {
            fitting = &region;
        }
    }
    ASSERT_NE(truncated, nullptr);
    ASSERT_NE(fitting, nullptr);
    HostToolTipCtrl& tip = panel_->GetToolTip();

    driver_.Move(*panel_, ClientOf(fitting->rect, 2, 2));
    // Ten milliseconds past the delay on the virtual clock: a tip that was due would be up by now,
    // so its absence means something.
    driver_.AdvanceTime(PropertyWnd::kToolTipDelayMs + 10);
    EXPECT_FALSE(tip.IsTipShown());

    const HostPoint at = ClientOf(truncated->rect, 10, 2);
    driver_.Move(*panel_, at);
    // A second move of one pixel inside the same text must not keep the tip from coming.
    driver_.Move(*panel_, {at.x + 1, at.y});
    driver_.AdvanceTime(PropertyWnd::kToolTipDelayMs + 10);
    ASSERT_TRUE(tip.IsTipShown());
    EXPECT_EQ(tip.GetShownText(), truncated->text);
    const HostPoint topLeft = panel_->ClientToScreen(ClientOf(truncated->rect, 0, 0));
    // Turns the text's screen rectangle into that of the tip window around it. Comparing window
    // corners directly with the text would be off by the tip's border and margins.
    const HostRect over =
        tip.AdjustRect(HostRect{topLeft.x, topLeft.y, topLeft.x + truncated->rect.Width(),
                                topLeft.y + truncated->rect.Height()},
                       true);
    const HostRect placed = tip.GetWindowRect();
    EXPECT_EQ(placed.left, over.left);
    EXPECT_EQ(placed.top, over.top);
}

TEST_F(PropertyWndTest, TheDateEditorCommitsOnEnterAndRestoresOnEscape) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    ASSERT_FALSE(panel_->GetEditableCells().empty());
    // A copy, since DateCell returns a reference into a list that a refresh may replace.
    const PropertyWnd::Cell cell = DateCell();
    // Right of the date's text: a time editor; on it: a date editor.
    driver_.Press(*panel_, HostMouseButton::Left, ClientOf(cell.rect, cell.rect.Width() - 4, 3));
    ASSERT_NE(panel_->GetEditor(), nullptr);
    // Kept now because Escape closes this editor; the position is compared further down with that
    // of the date editor.
    const HostRect timeRect = panel_->GetEditor()->GetWindowRect();
    // Escape: the start value back and nothing written.
    driver_.Key(*panel_->GetEditor(), HostKey::Escape);
    driver_.Pump();
    EXPECT_EQ(panel_->GetEditor(), nullptr);
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(path_)),
              "2024:05:06 07:08:09");

    driver_.Press(*panel_, HostMouseButton::Left, ClientOf(cell.rect, 6, 3));
    HostDateTimeCtrl* editor = panel_->GetEditor();
    ASSERT_NE(editor, nullptr);
    const HostRect dateRect = editor->GetWindowRect();
    EXPECT_LT(dateRect.left, timeRect.left);
    // The fields run year, month, day of week, day, hour, minute, second, millisecond, so this is
    // 1 January 1900 at midnight. The day of week is left at 0.
    const HostSystemTime first{1900, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(editor->SetTime(first));
    driver_.Key(*editor, HostKey::Return);
    driver_.Pump();
    EXPECT_EQ(panel_->GetEditor(), nullptr);
    // The editor opened on the date part, yet the time in the file changes from 07:08:09 to
    // 00:00:00 as well: a commit writes the whole value. The file keeps this date for the tests
    // that follow.
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(path_)),
              "1900:01:01 00:00:00");
}

TEST_F(PropertyWndTest, AnEditWhoseRowARefreshGaveToAnotherContentCommitsNothing) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    // Read from the file rather than written as a constant, because the commit test may already
    // have changed the date of path_.
    const std::string before = OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(path_));
    const std::string other = OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(other_));
    const PropertyWnd::Cell cell = DateCell();
    driver_.Press(*panel_, HostMouseButton::Left, ClientOf(cell.rect, 6, 3));
    HostDateTimeCtrl* editor = panel_->GetEditor();
    ASSERT_NE(editor, nullptr);
    // 3 February 2001, 04:05:06, a value neither file holds, so a wrong commit would show.
    ASSERT_TRUE(editor->SetTime(HostSystemTime{2001, 2, 0, 3, 4, 5, 6, 0}));
    // The other picture selected: its rows, the same cells, replace the edited ones.
    const int published = published_->Count();
    browser_.Select({1});
    controller_->PostDeferredUpdate();
    ASSERT_TRUE(OrvWaitUntil([&] { return published_->Count() > published; }, "the new rows"));
    panel_->Refresh();
    ASSERT_FALSE(panel_->GetEditableCells().empty());
    // The new date cell carries the same item as the edited one. An edit matched by item alone
    // would therefore be written to the second picture, which is the case this test is about.
    EXPECT_EQ(panel_->GetEditableCells().front().item, cell.item);
    // The refresh left the editor open, so Return still reaches it and the decision falls at
    // commit time.
    driver_.Key(*editor, HostKey::Return);
    driver_.Pump();
    EXPECT_EQ(panel_->GetEditor(), nullptr);
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(path_)), before);
    // Both files are checked: the edit must reach neither the picture it began on nor the one now
    // shown.
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(other_)), other);
}

TEST_F(PropertyWndTest, ItsHandleNamesTheRunTimeClassPropertyWndOnAScrollingWindow) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    // The demangled name would carry a namespace if the class had one, so this also fixes it in
    // the global namespace.
    EXPECT_EQ(RunTimeClass(panel_->Handle()), "PropertyWnd");
    HostWindow* window = HostWindow::FromHandle(panel_->Handle());
    // The handle must lead back to this very object, not merely to one of the same class.
    EXPECT_EQ(dynamic_cast<PropertyWnd*>(window), panel_.get());
    EXPECT_NE(dynamic_cast<VScrollWnd*>(window), nullptr);
    EXPECT_EQ(panel_->GetControlId(), PropertyWnd::kControlId);
}

TEST_F(PropertyWndTest, ANameWiderThanItsColumnIsPaintedShortenedByAnEllipsis) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    panel_->Invalidate(nullptr, false);
    panel_->UpdateNow();
    const PropertyWnd::TipRegion* truncated = nullptr;
    int key = -1;
    for (const auto& [k, region] : panel_->GetTipRegions()) {
        if (region.truncated && region.text.find(u"A maker") == 0) {
            truncated = &region;
            // The key is kept with the region because the row's background colour is worked out
            // from it below.
            key = k;
        }
    }
    ASSERT_NE(truncated, nullptr);
    const apptest::WindowPicture picture =
        apptest::GrabWindowPicture(driver_, *panel_, "property-ellipsis");
    ASSERT_GT(picture.width, 0);
    const HostRect box = ToClientRect(truncated->rect);
    ASSERT_GT(box.Width(), 0);
    // The cell as the panel paints it: the text shortened to its column, ending in "...", black
    // on the row's colour.
    const int row = key / 2 % PropertyWnd::kRegionGroupStep;
    const XpColorRef ground = row % 2 == 0 ? PropertyWnd::kWhite : PropertyWnd::kLightGrey;
    // The expected cell is drawn apart from the panel with the same font, colours and flags, then
    // compared pixel by pixel. The pixmap is declared before the canvas that draws into it and so
    // outlives it.
    XpPixmapBgr24 cell;
    ASSERT_EQ(cell.Create(box.Width(), box.Height()), kXpOk);
    const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(cell);
    ASSERT_TRUE(canvas);
    canvas->FillRect(XpRect(0, 0, box.Width(), box.Height()), ground);
    canvas->SetBackMode(HostBackMode::Transparent);
    canvas->SelectFont(HostFonts::Stock(HostStockFont::Gui));
    canvas->SetTextColor(PropertyWnd::kBlack);
    const HostTextResult drawn = canvas->DrawText(
        truncated->text, XpRect(0, 0, box.Width(), box.Height()),
        HostTextFlags::kEndEllipsis | HostTextFlags::kNoPrefix | HostTextFlags::kSingleLine);
    // At least one letter before the three dots; it also keeps the substr start below from
    // wrapping around.
    ASSERT_GE(drawn.text.size(), 4u);
    EXPECT_EQ(drawn.text.substr(drawn.text.size() - 3), u"...");
    EXPECT_LT(drawn.text.size(), truncated->text.size());
    int differing = 0;
    int dark = 0;
    for (int y = 0; y < box.Height(); ++y) {
        const uint8_t* bgr = cell.GetPlane(0)->Row(y);
        for (int x = 0; x < box.Width(); ++x, bgr += 3) {
            // The pixmap stores blue, green, red; this packs them as the picture does. Bytes 10,
            // 20, 30 in hex become 0x302010.
            const uint32_t want =
                static_cast<uint32_t>(bgr[2]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[0];
            const uint32_t got = picture.At(box.left + x, box.top + y);
            differing += got != want ? 1 : 0;
            // The three channels are added up, and below 200 counts as dark. Black gives 0, while
            // the light grey ground D2D2D2 gives 630 and the line grey 808080 gives 384, so only
            // text is counted.
            dark += (got >> 16) + (got >> 8 & 0xFF) + (got & 0xFF) < 200 ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    // Two blank cells would match as well; this makes sure that text was really painted.
    EXPECT_GT(dark, 20);
    // The dots end near the column's right edge: the last dark column lies in its last tenth.
    int lastDark = -1;
    // Columns run from left to right, so the last one assigned is the rightmost; -1 remains if
    // none is dark.
    for (int x = 0; x < box.Width(); ++x) {
        for (int y = 0; y < box.Height(); ++y) {
            const uint32_t got = picture.At(box.left + x, box.top + y);
            if ((got >> 16) + (got >> 8 & 0xFF) + (got & 0xFF) < 200) {
                lastDark = x;
            }
        }
    }
    // The shortening drops whole characters and can leave a gap, so the limit has 8 pixels of
    // slack. A column 150 wide needs a dark pixel beyond 135 - 8 = 127.
    EXPECT_GT(lastDark, box.Width() * 9 / 10 - 8);
}

TEST_F(PropertyWndTest, OpeningTheDateEditorsCalendarCommitsNothing) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    const std::string before = OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(path_));
    const PropertyWnd::Cell cell = DateCell();
    driver_.Press(*panel_, HostMouseButton::Left, ClientOf(cell.rect, 6, 3));
    HostDateTimeCtrl* editor = panel_->GetEditor();
    ASSERT_NE(editor, nullptr);
    // A changed value is pending, so a commit set off by the editor losing the focus to the
    // calendar would alter the file.
    ASSERT_TRUE(editor->SetTime(HostSystemTime{2011, 3, 0, 4, 5, 6, 7, 0}));
    // The arrow opens the calendar: the editor stays open and the file keeps its date.
    const HostRect arrow = editor->GetUpDownRect();
    ASSERT_FALSE(arrow.IsEmpty());
    const HostPoint middle{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2};
    driver_.Press(*editor, HostMouseButton::Left, middle, HostModifiers::kLeftButton);
    driver_.Release(*editor, HostMouseButton::Left, middle);
    driver_.Pump();
    ASSERT_TRUE(editor->IsDroppedDown());
    // Half a second of virtual time gives a delayed close or commit the chance to happen before
    // the checks.
    driver_.AdvanceTime(500);
    EXPECT_EQ(panel_->GetEditor(), editor);
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(path_)), before);
    // Closing the calendar gives the focus back to the editor, still uncommitted; Escape then
    // restores the start value and writes nothing.
    driver_.Key(*panel_, HostKey::Escape);
    driver_.Pump();
    EXPECT_FALSE(editor->IsDroppedDown());
    // An ASSERT, because the next key is sent through this pointer and needs the editor to be
    // still there.
    ASSERT_EQ(panel_->GetEditor(), editor);
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(path_)), before);
    driver_.Key(*editor, HostKey::Escape);
    driver_.Pump();
    EXPECT_EQ(panel_->GetEditor(), nullptr);
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(path_)), before);
}

TEST_F(PropertyWndTest, AnEditWhoseRowARefreshRemovedCommitsNothing) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    const std::string before = OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(path_));
    const std::string other = OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(other_));
    const PropertyWnd::Cell cell = DateCell();
    driver_.Press(*panel_, HostMouseButton::Left, ClientOf(cell.rect, 6, 3));
    HostDateTimeCtrl* editor = panel_->GetEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->SetTime(HostSystemTime{2001, 2, 0, 3, 4, 5, 6, 0}));
    // Both pictures selected: the rows become their count and size, no date row is left.
    const int published = published_->Count();
    browser_.Select({0, 1});
    controller_->PostDeferredUpdate();
    ASSERT_TRUE(OrvWaitUntil([&] { return published_->Count() > published; }, "the new rows"));
    panel_->Refresh();
    // Unlike the test with the other picture, there is no cell left for the edit to be matched
    // with.
    EXPECT_TRUE(panel_->GetEditableCells().empty());
    // The editor has outlived its cell, so Return must close it without a row to write to.
    driver_.Key(*editor, HostKey::Return);
    driver_.Pump();
    EXPECT_EQ(panel_->GetEditor(), nullptr);
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(path_)), before);
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(other_)), other);
}

}  // namespace propertywndtest
