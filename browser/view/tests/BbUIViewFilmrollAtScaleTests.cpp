// The film roll of a long movie: 50,000 frames five seconds apart (a recording of almost three
// days), shown every ten seconds by the film-roll filter, in both arrangements. The view keeps
// scene objects for the frames near the view only, whatever the length of the movie: after the
// first arrangement, after the End key has selected the last shown frame and the view has
// scrolled to it, and after the playing position has moved there; that frame is then selected,
// drawn and marked as the scene under the time, and the frames between have no objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "browser/core/browsers/BbFilterManagerForFilmroll.h"
#include "browser/view/BbUIArrangerFilmroll.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIStyleFilmroll.h"
#include "browser/view/BbUIViewFilmroll.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "platform/XpSingleLock.h"
#include "testing/FfTestApplication.h"

namespace filmrollscaletest {

constexpr uint32_t kFrames = 50000;
constexpr double kStep = 5.0;
// Every second frame passes the filter: the last shown is the one before the last.
constexpr uint32_t kLastShown = kFrames - 2;
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 200;

// A movie of frames generated for the film roll every five seconds, as the accessor makes them.
XpSharedPtr<BbContents> LongMovie() {
    XpSharedPtr<BbContents> movie = bbstyletest::Picture("long.mp4", 640, 480, kXpFileTypeMp4Mpeg4);
    auto scenes = XpMakeShared<BbContentsVideoThumbnailVector>();
    scenes->reserve(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) {
        auto scene = XpMakeShared<BbContentsVideoThumbnail>();
        scene->SetSceneType(kSfSceneTypeFilmrollFrame);
        scene->SetInTime(kStep * i);
        scene->SetOutTime(kStep * (i + 1));
        scene->SetRepresentativeTime(kStep * i);
        scene->SetFilmrollIndex(static_cast<int32_t>(i));
        scenes->push_back(scene);
    }
    movie->SetVideoThumbnails(scenes);
    return movie;
}

// An arrangement, its zoom and the pixels from one shown frame to the next: by time at 30
// pixels a second a shown frame every 300 pixels, by scene a cell of 128.
struct Arrangement {
    const char* name;
    int32_t type;
    double zoom;
    int32_t spacing;
};
constexpr Arrangement kArrangements[] = {{"by time", BbUIArrangeType::kFilmrollByTime, 30.0, 300},
                                         {"by scene", BbUIArrangeType::kFilmrollByScene, 1.0, 128}};

class FilmrollAtScaleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(app_.Create(), nullptr);
        log_ = std::make_unique<bbviewtest::NotificationLog>();
        filter_ = XpMakeShared<BbFilterManagerForFilmroll>();
        filter_->SetPendingMode(kBbMetaBrowseByInterval | 10);
        filter_->Commit(false);
    }
    // A view over the movie in the arrangement, arranged once.
    void Start(const Arrangement& arrangement) {
        spacing_ = arrangement.spacing;
        view_ = XpSharedPtr<BbUIViewFilmroll>();
        (void)log_->Drain();
        view_ = XfMakeSharedView<BbUIViewFilmroll>(XpSharedPtr<IBbUIBrowser>());
        view_->SetContents(XpMakeShared<BbContentsVector>(BbContentsVector{LongMovie()}));
        style_ = view_->GetFilmrollStyle();
        ASSERT_NE(style_, nullptr);
        style_->SetFilterManager(XpSharedPtr<IBbUIFilter>(filter_));
        (void)style_->SetArrangeType(arrangement.type);
        view_->SetZoom(arrangement.zoom);
        style_->SetDuration(kStep * kFrames);
        Arrange();
    }
    void TearDown() override {
        log_.reset();
        view_ = XpSharedPtr<BbUIViewFilmroll>();
    }
    // The bound on the objects, the End key and the playing position in one arrangement.
    void Check();
    void Arrange() {
        XpRect contents;
        XpRect scroll;
        const XpRect window(0, 0, kWidth, kHeight);
        view_->Arrange(window, window, contents, scroll, nullptr);
    }
    // The view's scrolls posted since the last call, carried out as the window would.
    void Scroll() {
        for (const bbviewtest::Seen& seen : log_->Drain()) {
            if (seen.id == kBbUIViewScrollTo) {
                const XpSharedPtr<XfData<XpPoint>> to(seen.data);
                ASSERT_TRUE(to);
                (void)style_->SetViewRect(
                    XpRect(to->value.x, to->value.y, to->value.x + kWidth, to->value.y + kHeight));
            }
        }
    }
    // The shown frames whose cells the view shows whole or in part.
    int64_t VisibleCells() const { return kWidth / spacing_ + 2; }
    // Whether layer 3 offers the frame's object for drawing.
    bool Draws(uint32_t frame) const {
        XpSingleLock lock(&style_->GetLock());
        const BbUIObject* object = style_->Table()->GetObjectAt(frame);
        for (const XpSharedPtr<BbUIObject>& drawn : style_->GetLayer3()->GetChildVector()) {
            if (object != nullptr && drawn.get() == object) {
                return true;
            }
        }
        return false;
    }

    FfTestApplication app_;
    XpSharedPtr<BbUIViewFilmroll> view_;
    BbUIStyleFilmroll* style_ = nullptr;
    XpSharedPtr<BbFilterManagerForFilmroll> filter_;
    int32_t spacing_ = 1;
    std::unique_ptr<bbviewtest::NotificationLog> log_;
};

TEST_F(FilmrollAtScaleTest, KeepsSceneObjectsForTheFramesNearTheViewAndShowsTheLastOne) {
    for (const Arrangement& arrangement : kArrangements) {
        SCOPED_TRACE(arrangement.name);
        Start(arrangement);
        if (HasFatalFailure()) {
            return;
        }
        Check();
    }
}

void FilmrollAtScaleTest::Check() {
    ASSERT_EQ(style_->GetLayer1()->GetChildCount(), kFrames);
    // A fixed multiple of what is seen: the view and three views to either side, the two ends,
    // the ruler, the cursor and the layers.
    const int64_t bound = 8 * VisibleCells() + 32;
    EXPECT_LE(style_->Table()->CountObjects(), 7 * VisibleCells() + 2);
    EXPECT_LE(BbUIObject::GetLiveCount(), bound);
    EXPECT_TRUE(Draws(0));
    EXPECT_FALSE(Draws(1));  // filtered out

    uint32_t flags = 0;
    (void)view_->OnKeyDown(flags, BbUIKey::kEnd);
    Scroll();
    {
        XpSingleLock lock(&style_->GetLock());
        const XpSharedPtr<BbUIObject> last = style_->GetRowObject(kLastShown);
        ASSERT_TRUE(last);
        EXPECT_TRUE(last->IsSelected());
        EXPECT_GE(last->GetRect().left, 0);
        EXPECT_LE(last->GetRect().right, kWidth);
        EXPECT_EQ(style_->GetFocusObject(), last);
    }
    EXPECT_TRUE(Draws(kLastShown));
    EXPECT_LE(BbUIObject::GetLiveCount(), bound);

    // The playing position on the last shown frame marks it; the first frame's object stays for
    // Home, the middle has none.
    style_->SetCurrentTime(kStep * kLastShown + 1.0);
    (void)style_->Tick(1);
    Arrange();
    Scroll();
    {
        XpSingleLock lock(&style_->GetLock());
        const BbUIObject* last = style_->Table()->GetObjectAt(kLastShown);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(last->IsSelected());
        EXPECT_TRUE(last->TestFlags(BbUIArrangerFilmroll::kCurrentSceneFlag));
        EXPECT_NE(style_->Table()->GetObjectAt(0), nullptr);
        EXPECT_EQ(style_->Table()->GetObjectAt(kFrames / 2), nullptr);
    }
    EXPECT_TRUE(Draws(kLastShown));
    EXPECT_LE(BbUIObject::GetLiveCount(), bound);
}

}  // namespace filmrollscaletest
