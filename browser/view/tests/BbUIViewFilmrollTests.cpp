// The film-roll view: its kind, style and black background, the scroll it asks for on a tick
// (30011) while playing (only from 113 pixels off the middle) and while the cursor is dragged
// (keeping 112 pixels from the edges), never in the scene arrangement or without a request; and
// its mouse slots: a press selects a scene, a double click on a scene posts its command and one
// beside the scenes seeks, the cursor is dragged with seeks while it moves and a final one on the
// release, and the pointer marks the widget under it.
#include "browser/view/BbUIViewFilmroll.h"

#include <gtest/gtest.h>

#include <string>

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
        view_ = XfMakeSharedView<BbUIViewFilmroll>(XpSharedPtr<IBbUIBrowser>());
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

// The mouse slots. Points are content coordinates; the scenes (0, 100, 200, 300 s) stand at
// x = t + 8, 120 x 92 from y = 48, and the cursor at time 0 covers x 3 to 14.
class FilmrollMouseTest : public FilmrollViewTest {
  protected:
    static constexpr int32_t kY = 94;
    static XpPoint SceneCentre(int i) { return XpPoint(100 * i + 8 + 60, kY); }
    std::string Selected() const {
        std::string text;
        for (uint32_t i = 0; i < style_->GetLayer1()->GetChildCount(); ++i) {
            text += style_->GetLayer1()->GetChild(i)->IsSelected() ? '1' : '0';
        }
        return text;
    }
    bool CursorHot() const {
        return style_->GetWidgetLayer()->GetChild(1)->TestFlags(BbUIFlag::kHot);
    }
    // The seeks (31013) and scene commands (31001, as the index of the scene) since the last call.
    std::string Posted() {
        std::string text;
        for (const bbviewtest::Seen& seen : log_->Drain()) {
            if (seen.id == kBbUIFilmrollSeek) {
                const XpSharedPtr<XfData<double>> data(seen.data);
                text += " seek " + std::to_string(static_cast<int>(data ? data->value : 0.0));
            } else if (seen.id == kBbUICommandContentsClicked) {
                for (uint32_t i = 0; i < style_->GetLayer1()->GetChildCount(); ++i) {
                    if (style_->GetLayer1()->GetChild(i).get() == seen.sender) {
                        text += " scene " + std::to_string(i);
                    }
                }
            }
        }
        return text;
    }
    uint32_t flags_ = 0;
};

TEST_F(FilmrollMouseTest, PressesSelectScenesAndDoubleClicksSeekBesideThem) {
    (void)Posted();
    (void)view_->OnLButtonDown(flags_, SceneCentre(2));
    (void)view_->OnLButtonUp(flags_, SceneCentre(2));
    EXPECT_EQ(Selected(), "0010");
    (void)view_->OnLButtonDown(flags_, SceneCentre(1));
    EXPECT_EQ(Selected(), "0100");
    (void)view_->OnLButtonUp(flags_, SceneCentre(1));
    // Empty space keeps the selection (view kind 0x100).
    (void)view_->OnLButtonDown(flags_, XpPoint(500, kY));
    (void)view_->OnLButtonUp(flags_, XpPoint(500, kY));
    EXPECT_EQ(Selected(), "0100");
    EXPECT_EQ(Posted(), "");
    // A double click on a scene is the scene's command (the window seeks to its start); beside
    // the scenes it is the final seek to the time under the pointer, inside the movie only.
    (void)view_->OnLButtonDblClk(flags_, SceneCentre(3));
    EXPECT_EQ(Posted(), " scene 3");
    (void)view_->OnLButtonDblClk(flags_, XpPoint(8 + 492, kY));
    (void)view_->OnLButtonDblClk(flags_, XpPoint(8 + 600, kY));
    EXPECT_EQ(Posted(), " seek -492");
}

TEST_F(FilmrollMouseTest, TheCursorIsDraggedWithSeeksAndTheReleaseSeeksForGood) {
    (void)Posted();
    // The pointer marks the cursor while over it.
    (void)view_->OnMouseMove(flags_, XpPoint(8, 20));
    EXPECT_TRUE(CursorHot());
    (void)view_->OnMouseMove(flags_, XpPoint(40, 20));
    EXPECT_FALSE(CursorHot());
    // A press on the cursor takes the click: no scene is selected, the drag begins.
    EXPECT_EQ(view_->OnLButtonDown(flags_, XpPoint(8, 20)).action, BbUIInputResult::kConsumed);
    EXPECT_TRUE(style_->IsDraggingTimeCursor());
    EXPECT_EQ(Selected(), "0000");
    EXPECT_EQ(view_->OnMouseMove(flags_, XpPoint(8 + 150, kY)).action, BbUIInputResult::kConsumed);
    EXPECT_DOUBLE_EQ(style_->GetDisplayedTime(), 150.0);
    (void)view_->OnMouseMove(flags_, XpPoint(8 + 700, kY));  // beyond the end: no seek
    EXPECT_EQ(view_->OnLButtonUp(flags_, XpPoint(8 + 250, kY)).action, BbUIInputResult::kConsumed);
    EXPECT_FALSE(style_->IsDraggingTimeCursor());
    EXPECT_FALSE(CursorHot());
    EXPECT_EQ(Selected(), "0000");
    EXPECT_EQ(Posted(), " seek 150 seek -250");
    // After the release moves seek no more and a press on a scene selects it again.
    (void)view_->OnMouseMove(flags_, XpPoint(8 + 260, kY));
    (void)view_->OnLButtonDown(flags_, XpPoint(60, kY));
    EXPECT_EQ(Selected(), "1000");
    EXPECT_EQ(Posted(), "");
}

}  // namespace filmrollviewtest
