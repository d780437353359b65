// The trimming tool's view offscreen over pictures ImageMagick makes, read back from its grab by
// ImageMagick: on a flat red picture the grey outside the frame is (45 R + 170 G + 40 B) >> 8 in
// all three bytes, the inside keeps the picture, the eight handles are red 9 x 9 squares and the
// margins are black; the cursors by zone; a drag of the frame's left edge grabbed far above it
// moves that edge and tells the parent, and the parts a drag step invalidates, painted over the
// picture before it, give exactly what a full paint shows afterwards (also for moves and a
// corner with Ctrl); zooming keeps the picture point under the centre.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "imaging/tests/PixmapTestUtil.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "viewer/ui/ContentsTrimmingView.h"

namespace {

// Counts the view's change messages.
class TrimmingChangeParent final : public HostWindow {
  public:
    int changes = 0;

  protected:
    intptr_t OnMessage(HostMessage& message) override {
        if (message.id == kMsgTrimmingChanged) {
            ++changes;
            return 0;
        }
        return HostWindow::OnMessage(message);
    }
};

// The view painting into a picture, all of it or one part (as a paint of that region would).
class PaintableTrimmingView final : public ContentsTrimmingView {
  public:
    using ContentsTrimmingView::ContentsTrimmingView;
    void PaintInto(XpPixmapBase& picture, const XpRect* part) {
        const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(picture);
        ASSERT_TRUE(canvas);
        if (part != nullptr) {
            canvas->IntersectClip(*part);
        }
        OnPaint(*canvas);
    }
};

// A picture of ImageMagick's drawing, as the viewer's 24-bit pixmap.
XpSharedPtr<XpPixmapBase> TrimmingPicture(const std::string& draw, int width, int height) {
    const std::string rows =
        OrvRunForOutput("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                        " " + draw + " -depth 8 bgr:-");
    std::unique_ptr<XpPixmapBase> pixmap = pixmap_test::Bgr24FromRows(rows, width, height);
    return pixmap ? XpSharedPtr<XpPixmapBase>(pixmap.release()) : XpSharedPtr<XpPixmapBase>();
}

class ContentsTrimmingViewTest : public HostUiTest {
  protected:
    void Open(XpSharedPtr<XpPixmapBase> picture, int clientWidth, int clientHeight) {
        ASSERT_TRUE(picture);
        HostCreateParams top;
        top.rect = {100, 100, 800, 700};
        top.style = HostStyle::kOverlapped;
        ASSERT_TRUE(parent_.Create(top));
        parent_.SetClientSize(clientWidth + 40, clientHeight + 40);
        view_ = std::make_unique<PaintableTrimmingView>(std::move(picture));
        ASSERT_TRUE(view_->Create(parent_));
        driver_.Show(parent_);
        view_->Move({10, 10, 10 + clientWidth, 10 + clientHeight});
        driver_.Pump();
        // The client edge takes its border off the window: size the client area exactly.
        const HostRect client = view_->GetClientRect();
        view_->Move({10, 10, 10 + 2 * clientWidth - client.Width(),
                     10 + 2 * clientHeight - client.Height()});
        driver_.Pump();
        ASSERT_EQ(view_->GetClientRect().Width(), clientWidth);
        ASSERT_EQ(view_->GetClientRect().Height(), clientHeight);
    }
    void TearDown() override {
        if (view_) {
            view_->Destroy();
        }
        parent_.Destroy();
        HostUiTest::TearDown();
    }
    std::string Shot(const std::string& name) {
        view_->Invalidate();
        view_->UpdateNow();
        const std::string png = folder_.Path(name);
        EXPECT_TRUE(driver_.GrabToFile(*view_, png));
        return png;
    }
    // The colours of a block of the grab: "count r,g,b" with the first pixel's colour.
    static std::string Block(const std::string& png, const XpRect& r) {
        return OrvRunTool("convert " + OrvShellQuote(png) + " -crop " +
                          std::to_string(r.GetWidth()) + "x" + std::to_string(r.GetHeight()) + "+" +
                          std::to_string(r.left) + "+" + std::to_string(r.top) +
                          " +repage -format '%k %[fx:round(255*p{0,0}.r)],"
                          "%[fx:round(255*p{0,0}.g)],%[fx:round(255*p{0,0}.b)]' info:");
    }

    HostTestDriver driver_;
    TrimmingChangeParent parent_;
    std::unique_ptr<PaintableTrimmingView> view_;
    OrvTempFolder folder_{"trimming-view"};
};

TEST_F(ContentsTrimmingViewTest, OutsideTheFrameIsGreyInsideThePictureAndTheHandlesRed) {
    // 600 x 400 shown at half size in 300 x 250: 25 black rows above and below.
    Open(TrimmingPicture("xc:'rgb(255,0,0)'", 600, 400), 300, 250);
    view_->SetCropRect(XpRect(100, 100, 400, 300));
    ASSERT_EQ(view_->GetShownSize(), (HostSize{300, 200}));
    ASSERT_EQ(view_->GetMargins(), (HostPoint{0, 25}));
    const XpRect frame = view_->GetFrameRect();
    ASSERT_EQ(frame, XpRect(50, 75, 200, 175));
    const std::string png = Shot("red.png");

    // Grey: (45 x 255) >> 8 = 44, exactly, above and beside the frame.
    EXPECT_EQ(Block(png, XpRect(0, 25, 300, 60)), "1 44,44,44");
    EXPECT_EQ(Block(png, XpRect(0, 60, 40, 225)), "1 44,44,44");
    EXPECT_EQ(Block(png, XpRect(210, 60, 300, 225)), "1 44,44,44");
    // The inside, clear of the dotted frame and the handles.
    EXPECT_EQ(Block(png, XpRect(56, 81, 194, 169)), "1 255,0,0");
    // The margins.
    EXPECT_EQ(Block(png, XpRect(0, 0, 300, 25)), "1 0,0,0");
    EXPECT_EQ(Block(png, XpRect(0, 225, 300, 250)), "1 0,0,0");
    // The handles: x at left - 4, the middle - 4, right - 5; y at top - 4, the middle - 5,
    // bottom - 5; the grey right beside the outer ones.
    const int xs[3] = {46, 121, 195};
    const int ys[3] = {71, 120, 170};
    ASSERT_EQ(view_->GetHandleRects().size(), 8u);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1) {
                continue;
            }
            const XpRect handle(xs[column], ys[row], xs[column] + 9, ys[row] + 9);
            EXPECT_EQ(Block(png, handle), "1 255,0,0") << column << "," << row;
        }
    }
    EXPECT_EQ(Block(png, XpRect(45, 71, 46, 80)), "1 44,44,44");
    EXPECT_EQ(Block(png, XpRect(46, 70, 55, 71)), "1 44,44,44");
    EXPECT_EQ(Block(png, XpRect(204, 170, 205, 179)), "1 44,44,44");
}

TEST_F(ContentsTrimmingViewTest, TheGreyIsTheWeightedBrightnessOfEachPixel) {
    // Left half rgb(200,100,50), right half rgb(10,220,130): (45 R + 170 G + 40 B) >> 8.
    Open(TrimmingPicture("xc:'rgb(200,100,50)' -fill 'rgb(10,220,130)' -draw 'rectangle "
                         "300,0 599,399'",
                         600, 400),
         300, 200);
    view_->SetCropRect(XpRect(250, 150, 350, 250));
    const std::string png = Shot("two.png");
    const int left = (45 * 200 + 170 * 100 + 40 * 50) >> 8;
    const int right = (45 * 10 + 170 * 220 + 40 * 130) >> 8;
    const auto grey = [](int v) {
        return "1 " + std::to_string(v) + "," + std::to_string(v) + "," + std::to_string(v);
    };
    EXPECT_EQ(Block(png, XpRect(0, 0, 100, 200)), grey(left));
    EXPECT_EQ(Block(png, XpRect(200, 0, 300, 200)), grey(right));
}

TEST_F(ContentsTrimmingViewTest, EachZoneHasItsCursor) {
    Open(TrimmingPicture("xc:gray50", 600, 400), 300, 200);
    view_->SetCropRect(XpRect(100, 100, 400, 300));  // (50, 50, 200, 150) in the view
    const struct {
        HostPoint at;
        HostCursorShape shape;
    } cases[] = {
        {{52, 100}, HostCursorShape::SizeWE},   {{198, 10}, HostCursorShape::SizeWE},
        {{120, 48}, HostCursorShape::SizeNS},   {{280, 151}, HostCursorShape::SizeNS},
        {{50, 50}, HostCursorShape::SizeNWSE},  {{200, 150}, HostCursorShape::SizeNWSE},
        {{200, 50}, HostCursorShape::SizeNESW}, {{50, 150}, HostCursorShape::SizeNESW},
        {{20, 20}, HostCursorShape::Arrow},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view_->CursorAt(c.at).Shape(), c.shape) << c.at.x << "," << c.at.y;
    }
    EXPECT_EQ(view_->CursorAt({120, 100}).ResourceId(), ContentsTrimmingView::kOpenHandCursorId);
}

TEST_F(ContentsTrimmingViewTest, ADragRepaintsWhatAFullPaintShows) {
    Open(TrimmingPicture("gradient:red-blue -fill yellow -draw 'circle 300,200 300,260'", 600, 400),
         300, 200);
    view_->SetCropRect(XpRect(100, 100, 400, 300));  // (50, 50, 200, 150) in the view
    const struct {
        const char* name;
        HostPoint from;
        HostPoint to;
        uint32_t keys;
        XpRect crop;
    } cases[] = {
        // The left edge's line far above the frame grabs the left edge.
        {"left", {52, 5}, {20, 5}, 0, XpRect(40, 100, 400, 300)},
        {"move", {120, 100}, {150, 60}, 0, XpRect(100, 20, 460, 220)},
        {"corner with Ctrl",
         {230, 110},
         {260, 130},
         HostModifiers::kControl,
         XpRect(40, 0, 520, 240)},
        {"a move far away", {200, 100}, {20, 190}, 0, XpRect(0, 160, 480, 400)},
    };
    int changes = 0;
    for (const auto& c : cases) {
        // The picture before the step, then only the parts the step invalidates painted over it.
        XpPixmapBgr24NoHandle partial;
        XpPixmapBgr24NoHandle full;
        ASSERT_EQ(partial.Create(300, 200), kXpOk);
        ASSERT_EQ(full.Create(300, 200), kXpOk);
        view_->PaintInto(partial, nullptr);
        const XpRect before = view_->GetFrameRect();
        driver_.Press(*view_, HostMouseButton::Left, c.from, HostModifiers::kLeftButton | c.keys);
        driver_.Move(*view_, c.to, HostModifiers::kLeftButton | c.keys);
        driver_.Release(*view_, HostMouseButton::Left, c.to, c.keys);
        driver_.Pump();
        EXPECT_EQ(view_->GetCropRect(), c.crop) << c.name;
        EXPECT_GT(parent_.changes, changes) << c.name;
        changes = parent_.changes;
        for (const XpRect& part :
             ContentsTrimmingView::ChangedParts(before, view_->GetFrameRect())) {
            view_->PaintInto(partial, &part);
        }
        view_->PaintInto(full, nullptr);
        int differing = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                differing += std::memcmp(pixmap_test::Px(partial, x, y),
                                         pixmap_test::Px(full, x, y), 3) != 0;
            }
        }
        EXPECT_EQ(differing, 0) << c.name;
    }
    EXPECT_FALSE(view_->IsDragging());
}

TEST_F(ContentsTrimmingViewTest, ZoomingKeepsThePointUnderTheCentre) {
    Open(TrimmingPicture("xc:gray50", 600, 400), 300, 200);
    EXPECT_TRUE(view_->IsFit());
    EXPECT_DOUBLE_EQ(view_->GetZoom(), 0.5);
    view_->SetFit(false);
    view_->SetZoom(2.0);
    EXPECT_EQ(view_->GetShownSize(), (HostSize{1200, 800}));
    // The picture's centre (300, 200) is at (600, 400) of the content, centred in the client.
    const HostPoint scroll = view_->GetScrollPosition();
    const HostRect client = view_->GetClientRect();
    EXPECT_EQ(scroll.x, 600 - client.Width() / 2);
    EXPECT_EQ(scroll.y, 400 - client.Height() / 2);
    view_->SetFit(true);
    EXPECT_DOUBLE_EQ(view_->GetZoom(), 0.5);
}

}  // namespace
