// The film-roll view: its kind, style and black background, and the scroll it asks for on a tick
// (30011) while playing (only from 113 pixels off the middle) and while the cursor is dragged
// (keeping 112 pixels from the edges), never in the scene arrangement or without a request.
#include "browser/view/BbUIViewFilmroll.h"

#include <gtest/gtest.h>

#include "browser/view/BbUIStyleFilmroll.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "testing/FfTestApplication.h"

namespace filmrollviewtest {

class FilmrollViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(app_.Create(), nullptr);
        log_ = std::make_unique<bbviewtest::NotificationLog>();
        view_ = XfMakeSharedView<BbUIViewFilmroll>(XpSharedPtr<BbBrowser>());
        auto list = XpMakeShared<BbContentsVector>(
            BbContentsVector{bbstyletest::Movie("clip.mp4", {0, 100, 200, 300})});
        view_->SetContents(list);
        style_ = view_->GetFilmrollStyle();
        ASSERT_NE(style_, nullptr);
        style_->SetDuration(600.0);
        XpRect contents;
        XpRect scroll;
        const XpRect window(0, 0, 800, 200);
        view_->Arrange(window, window, contents, scroll, nullptr);
    }
    // The scrolls asked for after the time moved to `time` and a tick.
    std::vector<XpPoint> ScrollsAt(double time, bool request = true) {
        style_->SetCurrentTime(time);
        (void)style_->Tick(1);
        if (request) {
            view_->RequestTimeCursorUpdate();
        }
        view_->Lock();
        view_->FollowTimeCursor();
        view_->Unlock();
        std::vector<XpPoint> points;
        for (const bbviewtest::Seen& seen : log_->Drain()) {
            if (seen.id == kBbUIViewScrollTo) {
                const XpSharedPtr<XfData<XpPoint>> data(seen.data);
                points.push_back(data ? data->value : XpPoint(-1, -1));
            }
        }
        return points;
    }

    void TearDown() override {
        log_.reset();
        view_ = XpSharedPtr<BbUIViewFilmroll>();
    }

    FfTestApplication app_;
    XpSharedPtr<BbUIViewFilmroll> view_;
    BbUIStyleFilmroll* style_ = nullptr;
    std::unique_ptr<bbviewtest::NotificationLog> log_;
};

TEST_F(FilmrollViewTest, IsAFilmrollViewOnBlack) {
    EXPECT_EQ(view_->GetStyleType(), BbUIStyleType::kFilmroll);
    EXPECT_EQ(view_->TestViewKind(0xFFFFFFFF) & 0x341u, 0x341u);
    const XpColor& background = view_->GetScreen().GetBackgroundColor();
    EXPECT_EQ(background.GetRed() + background.GetGreen() + background.GetBlue(), 0);
}

TEST_F(FilmrollViewTest, PlaybackScrollsOnlyFrom113PixelsOffTheMiddle) {
    // The view is centred on time 0: its left is -400 and the cursor's left is t + 3 + 400.
    ASSERT_EQ(style_->GetViewRect().left, -400);
    EXPECT_TRUE(ScrollsAt(109.0).empty());  // 112 off the middle
    EXPECT_EQ(ScrollsAt(110.0), (std::vector<XpPoint>{XpPoint(-400 + 113, 0)}));
    EXPECT_TRUE(ScrollsAt(300.0, false).empty());  // nothing without a request
}

TEST_F(FilmrollViewTest, DraggingKeepsTheCursor112PixelsFromTheEdges) {
    // Points are content coordinates: x = 8 + 150 is 150 s.
    style_->BeginTimeCursorDrag(XpPoint(8 + 150, 50));
    EXPECT_DOUBLE_EQ(style_->GetDisplayedTime(), 150.0);
    // The cursor's left is 153 + 400 = 553 of 800: within 112 of neither edge.
    EXPECT_TRUE(ScrollsAt(0.0, false).empty());
    // At 290 s the right edge is 290 + 14 + 400 = 704 >= 800 - 112: shifted by 16.
    style_->DragTimeCursor(XpPoint(8 + 290, 50));
    EXPECT_EQ(ScrollsAt(0.0, false), (std::vector<XpPoint>{XpPoint(-400 + 16, 0)}));
    style_->EndTimeCursorDrag(XpPoint(8 + 290, 50));
    ASSERT_TRUE(style_->SetArrangeType(BbUIArrangeType::kFilmrollByScene));
    EXPECT_TRUE(ScrollsAt(500.0).empty());
}

}  // namespace filmrollviewtest
