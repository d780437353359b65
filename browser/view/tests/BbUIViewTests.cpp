#include "browser/view/BbUIView.h"

#include <gtest/gtest.h>

#include <string>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbProperty.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/tests/BbSuiteApplicationTest.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestSupport.h"

namespace {

using bbviewtest::Count;
using bbviewtest::NotificationLog;
using bbviewtest::PlugRecorder;
using bbviewtest::TestView;

const XpRect kView(0, 0, 530, 500);

std::string Rgb(const XpColor& c) {
    return std::to_string(c.GetRed()) + " " + std::to_string(c.GetGreen()) + " " +
           std::to_string(c.GetBlue());
}

// One application for the suite; each test has a browser with a view of its own.
class ViewTest : public bbviewtest::SuiteApplicationTest<> {
  protected:
    void TearDown() override {
        if (browser_) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser_.get());
        }
    }

    // A browser whose main view is a test view of that kind.
    void Make(uint32_t kind, bool withSecondStyle = false) {
        if (browser_) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser_.get());
        }
        browser_ = FfGetApplication()->GetBrowserManager()->CreateBrowser();
        view_ = XfMakeSharedView<TestView>(kind, withSecondStyle);
        browser_->SetView(view_);
        ASSERT_EQ(view_->CreateScreen(kView.GetWidth(), kView.GetHeight()), kXpOk);
    }
    void Arrange(const XpRect& client = kView) {
        XpRect contents;
        XpRect scroll;
        view_->Arrange(kView, client, contents, scroll, nullptr);
    }
    // Ticks as the window's timer would until a tick finds nothing to do; the frames drawn.
    int TickUntilIdle(const PlugRecorder& plug) {
        return bbviewtest::TickUntilIdle(*view_, plug, kView);
    }
    const void* Document() const { return static_cast<const XfDocument*>(browser_.get()); }

    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<TestView> view_;
};

TEST_F(ViewTest, TicksDrawUntilSettledAndNeverOverAFrameNotShown) {
    Make(BbUIViewKind::kThumbnailList);
    PlugRecorder plug(*view_);
    view_->SetContents(bbstyletest::Pictures(12));
    // Nothing is drawn before the first layout has placed the objects... and then frames come
    // until the animation settles, after which ticks stop drawing.
    Arrange();
    const int frames = TickUntilIdle(plug);
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(view_->IsSettled());
    view_->OnTick(kView);
    EXPECT_FALSE(view_->IsRedrawPending());

    // A change while the last frame waits to be shown: no frame until the window has shown it.
    view_->SetNeedsLayout(true);
    view_->OnTick(kView);
    EXPECT_TRUE(view_->IsRedrawPending());
    const int shown = plug.updates();
    view_->SetNeedsLayout(true);
    view_->OnTick(kView);
    view_->OnTick(kView);
    EXPECT_EQ(plug.updates(), shown);
    EXPECT_TRUE(view_->NeedsLayout());
    view_->SetRedrawPending(false);
    view_->OnTick(kView);
    EXPECT_EQ(plug.updates(), shown + 1);
}

TEST_F(ViewTest, SwitchingStylesFreezesTheViewUntilALayoutWithAClientArea) {
    Make(BbUIViewKind::kContentsPane, true);
    NotificationLog log;
    PlugRecorder plug(*view_);
    view_->SetContents(bbstyletest::Pictures(6));
    (void)log.Drain();
    EXPECT_FALSE(view_->SwitchStyle(7, false));
    EXPECT_TRUE(view_->SwitchStyle(BbUIStyleType::kThumbnail, false));
    EXPECT_EQ(Count(NotificationLog::Ids(log.Drain()), kBbUIViewStyleSwitched), 0);

    ASSERT_TRUE(view_->SwitchStyle(BbUIStyleType::kCalendar, false));
    const std::vector<bbviewtest::Seen> seen = log.Drain();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().id, kBbUIViewStyleSwitched);
    EXPECT_EQ(seen.front().document, Document());
    EXPECT_EQ(seen.front().sender, static_cast<void*>(view_.get()));
    EXPECT_EQ(view_->GetStyleType(), BbUIStyleType::kCalendar);
    EXPECT_TRUE(view_->IsFrozen());

    view_->SetContents(bbstyletest::Pictures(6));
    view_->OnTick(kView);
    EXPECT_EQ(plug.updates(), 0);
    // An empty client rectangle empties both results and leaves the view frozen.
    XpRect contents(1, 1, 2, 2);
    XpRect scroll(1, 1, 2, 2);
    view_->Arrange(kView, XpRect(), contents, scroll, nullptr);
    EXPECT_TRUE(contents.IsEmpty());
    EXPECT_TRUE(scroll.IsEmpty());
    EXPECT_TRUE(view_->IsFrozen());
    view_->OnTick(kView);
    EXPECT_EQ(plug.updates(), 0);
    Arrange();
    EXPECT_FALSE(view_->IsFrozen());
    view_->OnTick(kView);
    EXPECT_EQ(plug.updates(), 1);
    // What the contents posted is delivered here, not into the next test's log.
    (void)log.Drain();
}

TEST_F(ViewTest, PostsItsNotificationsWithTheirPayloadsAndTheBrowserAsDocument) {
    Make(BbUIViewKind::kContentsPane);
    NotificationLog log;
    // An empty contents pointer changes nothing and posts nothing.
    view_->SetContents(XpSharedPtr<BbContentsVector>());
    EXPECT_TRUE(log.Drain().empty());
    const XpSharedPtr<BbContentsVector> pictures = bbstyletest::Pictures(8);
    view_->SetContents(pictures);
    std::vector<bbviewtest::Seen> seen = log.Drain();
    ASSERT_EQ(NotificationLog::Ids(seen),
              (std::vector<int32_t>{kBbUIViewContentsChanged, kBbUIViewSelectionSetChanged}));
    for (const bbviewtest::Seen& s : seen) {
        EXPECT_EQ(s.document, Document()) << s.id;
    }

    // Zoom: the same value posts nothing, a new one 30007 then 30019 with the zoom.
    view_->SetZoom(1.0);
    EXPECT_TRUE(log.Drain().empty());
    view_->SetZoom(1.5);
    seen = log.Drain();
    ASSERT_EQ(NotificationLog::Ids(seen),
              (std::vector<int32_t>{kBbUIViewContentsChanged, kBbUIViewZoomChanged}));
    const XpSharedPtr<XfData<double>> zoom(seen[1].data);
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->value, 1.5);

    // Selecting by content id: deferred only posts 30014 with the id; an id nobody shows
    // answers false and leaves the selection alone.
    Arrange();
    EXPECT_FALSE(view_->SelectContentsById(5, true, true));
    seen = log.Drain();
    ASSERT_EQ(NotificationLog::Ids(seen), (std::vector<int32_t>{kBbUIViewSelectById}));
    const XpSharedPtr<XfData<int32_t>> id(seen[0].data);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->value, 5);
    EXPECT_FALSE(view_->HasSelection());
    ASSERT_TRUE(view_->SelectContentsById(5, true, false));
    EXPECT_FALSE(view_->SelectContentsById(99, true, false));
    BbContentsVector selection;
    ASSERT_TRUE(view_->GetSelection(selection));
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection[0]->GetContentId(), 5);
}

TEST_F(ViewTest, SelectionReportsCompareTheSelectedContentsAsASet) {
    Make(BbUIViewKind::kContentsPane);
    NotificationLog log;
    view_->SetContents(bbstyletest::Pictures(6));
    Arrange();
    view_->SelectAll(BbUISelectMode::kSelect);
    (void)log.Drain();

    // The same contents in another order: no report.
    std::unique_ptr<BbUIViewUpdateRecord> update =
        view_->BeginUpdate(true, BbUIUpdateFlag::kSaveSelection);
    const BbSortSpec descending{kBbPropertyFileName, false};
    view_->SetSortSpec(&descending, nullptr);
    view_->EndUpdate(std::move(update));
    EXPECT_TRUE(log.Drain().empty());
    // A count record reports only when the number of objects changed; the always-flag always.
    update = view_->BeginUpdate(true, BbUIUpdateFlag::kSaveCount);
    view_->EndUpdate(std::move(update));
    EXPECT_TRUE(log.Drain().empty());
    update = view_->BeginUpdate(true, BbUIUpdateFlag::kSaveCount);
    view_->AddContents(bbstyletest::Picture("extra.jpg", 640, 480), -1);
    view_->EndUpdate(std::move(update));
    EXPECT_EQ(NotificationLog::Ids(log.Drain()),
              (std::vector<int32_t>{kBbUIViewSelectionSetChanged}));
    view_->EndUpdate(view_->BeginUpdate(false, BbUIUpdateFlag::kAlwaysReport));
    EXPECT_EQ(NotificationLog::Ids(log.Drain()),
              (std::vector<int32_t>{kBbUIViewSelectionSetChanged}));
}

TEST_F(ViewTest, SelectionChangedIsPostedOnlyByViewsThatAskForIt) {
    // A view kind with neither 0x1 nor 0x80 never reports a change of its selection.
    Make(BbUIViewKind::kFolderPane);
    view_->SetContents(bbstyletest::Pictures(4));
    Arrange();
    view_->SelectAll(BbUISelectMode::kSelect);
    EXPECT_FALSE(view_->HasSelectionChanged(false));
    EXPECT_TRUE(view_->HasSelectionChanged(true));

    Make(BbUIViewKind::kThumbnailList);
    NotificationLog log;
    view_->SetContents(bbstyletest::Pictures(4));
    Arrange();
    (void)log.Drain();
    view_->EndUpdate(view_->BeginUpdate(true, BbUIUpdateFlag::kAlwaysReport));
    EXPECT_EQ(NotificationLog::Ids(log.Drain()), (std::vector<int32_t>{kBbUIViewSelectionChanged}));
}

TEST_F(ViewTest, TheActiveStateChoosesTheSelectionColours) {
    Make(BbUIViewKind::kThumbnailList);
    PlugRecorder plug(*view_);
    view_->SetContents(bbstyletest::Pictures(2));
    Arrange();
    view_->SetActive(false);
    (void)TickUntilIdle(plug);
    EXPECT_EQ(Rgb(view_->GetScreen().GetSelectionColor()), "169 190 225");
    EXPECT_EQ(Rgb(view_->GetScreen().GetSelectionTextColor()), "0 0 0");
    // Activating asks for a new frame, drawn in the active colours.
    view_->SetActive(true);
    EXPECT_TRUE(view_->NeedsLayout());
    EXPECT_GT(TickUntilIdle(plug), 0);
    EXPECT_EQ(Rgb(view_->GetScreen().GetSelectionColor()), "49 106 197");
    EXPECT_EQ(Rgb(view_->GetScreen().GetSelectionTextColor()), "255 255 255");
}

TEST_F(ViewTest, NotificationsOfAnotherBrowserAreIgnoredExceptTheConfiguration) {
    // No contents: the view posts nothing of its own that the bus could hand the plug meanwhile.
    Make(BbUIViewKind::kContentsPane);
    PlugRecorder plug(*view_);
    const XpSharedPtr<BbBrowser> other = FfGetApplication()->GetBrowserManager()->CreateBrowser();
    const auto deliver = [&](const XpSharedPtr<BbBrowser>& document, int32_t id, void* sender) {
        auto n = XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(document),
            XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(sender)), id, XpSharedPtr<XfObject>(),
            false, true);
        (void)view_->OnNotify(XpSharedPtr<XfNotification>(n));
        return n->IsHandled();
    };
    struct Row {
        bool own;
        int32_t id;
        bool fromView;
        bool passed;
    };
    const Row rows[] = {
        {true, kBbUIViewContentsChanged, false, true},
        {true, kBbUIRequestArrangeType, false, true},
        {true, kBbUIViewZoomChanged, false, true},
        {true, kBbUIViewScrollTo, true, true},
        {true, kBbUIViewScrollTo, false, false},  // another view's scroll
        {true, kBbUIViewSelectById, true, true},
        {true, kBbUIViewSelectById, false, false},
        {true, kBbUIViewSelectionSetChanged, true, false},
        {false, kBbUIViewContentsChanged, true, false},
        {false, kBbUIViewConfigurationChanged, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << (row.own ? " own" : " other"));
        plug.Clear();
        int stranger = 0;
        const bool handled = deliver(row.own ? browser_ : other, row.id,
                                     row.fromView ? static_cast<void*>(view_.get()) : &stranger);
        EXPECT_EQ(handled, row.passed);
        EXPECT_EQ(plug.Sent(), row.passed ? std::vector<int32_t>{row.id} : std::vector<int32_t>{});
    }
    FfGetApplication()->GetBrowserManager()->RemoveBrowser(other.get());
}

}  // namespace
