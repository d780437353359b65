// The viewer's red-eye tool offscreen over a picture of two red discs that ImageMagick and cjpeg
// made, corrected by the real red-eye plug-in beside the program: where the tool opens over the
// viewer, its zoom steps and their limits, the plus and minus keys, a click while moving that marks
// nothing, a drag while marking that marks where it ends, undo and redo through the history,
// OK and Cancel; then the tool opened on a picture shown again from the decode list, and a
// click while the plug-in is missing, whose warning shows and leaves the tool usable.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostMessageQueue.h"
#include "ui/DlgMessage.h"
#include "viewer/ui/ContentsRedEyeReductionView.h"
#include "viewer/ui/DlgContentsRedEyeReduction.h"
#include "viewer/ui/tests/DlgContentsViewerTestSupport.h"

namespace {

using Dlg = DlgContentsViewer;
using RedEyeTool = DlgContentsRedEyeReduction;

// Two pupils 200 pixels apart: the 110 x 110 patch of a mark never reaches the other.
const char kTwoDiscs[] =
    "convert -size 400x300 xc:gray60 -fill 'rgb(220,20,20)' -draw 'circle 100,150 112,150' "
    "-draw 'circle 300,150 312,150' ppm:- | cjpeg -quality 95 > %P";
constexpr int kDiscY = 150;
constexpr int kLeftDiscX = 100;
constexpr int kRightDiscX = 300;

class DlgContentsRedEyeReductionTest : public viewertest::ViewerDbTest {
  protected:
    void SetUp() override {
        viewertest::ViewerDbTest::SetUp();
        if (WithPlugIn()) {
            ASSERT_TRUE(db_.App().CopyProgramFile("FxRedEye.so"));
        }
    }
    virtual bool WithPlugIn() const { return true; }

    // Runs the red-eye command of the edit menu over the viewer; `use` sees the tool inside
    // its modal run, then Cancel ends it unless `use` pressed OK (Ok).
    void OpenRedEye(Dlg& viewer, const std::function<void(RedEyeTool&)>& use) {
        bool opened = false;
        pressedOk_ = false;
        driver_.WhenModal(RedEyeTool::kTemplateId, [&](HostDialog& d) {
            opened = true;
            auto& tool = static_cast<RedEyeTool&>(d);
            driver_.Activate(tool);
            driver_.Pump();
            use(tool);
            if (!pressedOk_) {
                driver_.Click(*tool.GetDlgItem(HostDialogId::kCancel));
            }
        });
        (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand,
                                                kCmdViewerRedEye);
        driver_.Pump();
        EXPECT_TRUE(opened);
    }
    // A click on the tool bar's button of the command.
    void Press(RedEyeTool& tool, uint32_t command) {
        HostToolBarCtrl& bar = *tool.ToolBar();
        const HostRect r = driver_.ToolBarButton(bar, command).rect;
        const HostPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        driver_.Press(bar, HostMouseButton::Left, at, HostModifiers::kLeftButton);
        driver_.Release(bar, HostMouseButton::Left, at);
        driver_.Pump();
    }
    void Ok(RedEyeTool& tool) {
        pressedOk_ = true;
        driver_.Click(*tool.GetDlgItem(HostDialogId::kOk));
    }
    bool Enabled(RedEyeTool& tool, uint32_t command) {
        return driver_.ToolBarButton(*tool.ToolBar(), command).enabled;
    }
    // The view's client point over a pixel of the picture.
    static HostPoint ViewPoint(const ContentsRedEyeReductionView& view, int x, int y) {
        const double zoom = view.GetZoom();
        const HostPoint scroll = view.GetScrollPosition();
        return {view.GetMarginX() + static_cast<int>(std::lround((x + 0.5) * zoom)) - scroll.x,
                view.GetMarginY() + static_cast<int>(std::lround((y + 0.5) * zoom)) - scroll.y};
    }
    // The red of a pixel of the picture the viewer shows, above its green.
    static int RedOverGreen(Dlg& viewer, int x, int y) {
        const XpSharedPtr<XpPixmapBase> pixmap = viewer.GetController()->GetPixmap(false);
        const XpPlaneBase* plane = pixmap ? pixmap->GetPlane(0) : nullptr;
        if (plane == nullptr) {
            return -1000;
        }
        const uint8_t* p = plane->Row(y) + x * 3;
        return p[2] - p[1];
    }

    bool pressedOk_ = false;
};

class RedEyeWithoutThePlugInTest : public DlgContentsRedEyeReductionTest {
  protected:
    bool WithPlugIn() const override { return false; }
};

TEST_F(DlgContentsRedEyeReductionTest, TheToolOpensAtNineTenthsOfTheViewerButNeverBelow640x480) {
    AddPicture(1, "discs.jpg", kTwoDiscs, kXpFileTypeJpegPicture, 400, 300);
    const BbContentsVector list = Contents(1);
    const struct {
        int width, height;
        HostSize opened;
    } cases[] = {{1600, 1000, {1200, 900}}, {700, 500, {640, 480}}, {2000, 600, {720, 540}}};
    Run(list, 0, "discs.jpg", [&](Dlg& viewer) {
        for (const auto& c : cases) {
            viewer.Move({0, 0, c.width, c.height});
            driver_.Pump();
            OpenRedEye(viewer, [&](RedEyeTool& tool) {
                EXPECT_EQ(tool.GetWindowRect().Width(), c.opened.cx) << c.width;
                EXPECT_EQ(tool.GetWindowRect().Height(), c.opened.cy) << c.width;
                EXPECT_EQ(viewertest::Text(tool.GetText()), "Red-Eye Reduction");
                // The buttons 10 pixels apart at the bottom right, the view above them.
                const HostRect client = tool.GetClientRect();
                const HostRect ok = tool.GetDlgItemRect(HostDialogId::kOk);
                const HostRect cancel = tool.GetDlgItemRect(HostDialogId::kCancel);
                EXPECT_EQ(cancel.right, client.right - 10);
                EXPECT_EQ(ok.right, cancel.left - 10);
                EXPECT_EQ(ok.bottom, client.bottom - 10);
                const HostRect view = tool.GetChildRect(*tool.View());
                const HostRect bar = tool.GetChildRect(*tool.ToolBar());
                EXPECT_EQ(view.top, 10);
                EXPECT_EQ(view.right, client.right - 10);
                EXPECT_EQ(view.bottom, ok.top - 20);
                EXPECT_EQ(view.left, bar.left);
                EXPECT_EQ(bar.bottom, client.bottom - 4);
                EXPECT_EQ(tool.View()->GetControlId(), ContentsRedEyeReductionView::kControlId);
                // It opens marking, the picture fitted, nothing to undo.
                EXPECT_TRUE(tool.View()->IsFit());
                EXPECT_EQ(tool.View()->GetMode(), ContentsRedEyeReductionView::kModeMark);
                EXPECT_TRUE(driver_.ToolBarButton(*tool.ToolBar(), RedEyeTool::kCmdMark).checked);
                EXPECT_FALSE(Enabled(tool, RedEyeTool::kCmdUndo));
                EXPECT_FALSE(Enabled(tool, RedEyeTool::kCmdRedo));
            });
        }
    });
}

TEST_F(DlgContentsRedEyeReductionTest, TheZoomStepsStopAtEightAndAtOneTwentieth) {
    AddPicture(1, "discs.jpg", kTwoDiscs, kXpFileTypeJpegPicture, 400, 300);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "discs.jpg", [&](Dlg& viewer) {
        OpenRedEye(viewer, [&](RedEyeTool& tool) {
            ContentsRedEyeReductionView& view = *tool.View();
            Press(tool, RedEyeTool::kCmdActualSize);
            EXPECT_EQ(view.GetZoom(), 1.0);
            EXPECT_FALSE(view.IsFit());
            EXPECT_EQ(view.GetDisplaySize(), (HostSize{400, 300}));
            for (const double zoom : {1.5, 2.25, 3.375, 5.0625, 7.59375, 8.0}) {
                ASSERT_TRUE(Enabled(tool, RedEyeTool::kCmdZoomIn)) << zoom;
                Press(tool, RedEyeTool::kCmdZoomIn);
                EXPECT_DOUBLE_EQ(view.GetZoom(), zoom);
            }
            EXPECT_FALSE(Enabled(tool, RedEyeTool::kCmdZoomIn));
            // The image point under the centre stays there: the picture's centre.
            const HostRect client = view.GetClientRect();
            EXPECT_NEAR((view.GetScrollPosition().x + client.Width() / 2.0) / view.GetZoom(), 200,
                        1);
            EXPECT_NEAR((view.GetScrollPosition().y + client.Height() / 2.0) / view.GetZoom(), 150,
                        1);
            int steps = 0;
            while (Enabled(tool, RedEyeTool::kCmdZoomOut) && steps < 20) {
                Press(tool, RedEyeTool::kCmdZoomOut);
                ++steps;
            }
            EXPECT_EQ(view.GetZoom(), 0.05);
            EXPECT_EQ(steps, 13);
            // Plus zooms in while the tool is the active window, minus out (the keypad's keys
            // are the X server check's); fit fits again.
            driver_.Key(tool, HostKey::OemPlus);
            EXPECT_DOUBLE_EQ(view.GetZoom(), 0.075);
            driver_.Key(tool, HostKey::OemMinus);
            EXPECT_DOUBLE_EQ(view.GetZoom(), 0.05);
            Press(tool, RedEyeTool::kCmdFit);
            EXPECT_TRUE(view.IsFit());
            EXPECT_EQ(view.GetMarginX(), (client.Width() - view.GetDisplaySize().cx) / 2);
            EXPECT_EQ(view.GetMarginY(), (client.Height() - view.GetDisplaySize().cy) / 2);
        });
    });
}

TEST_F(DlgContentsRedEyeReductionTest, AMarkIsWhereTheDragEndsAndItsStepsUndoAndRedo) {
    AddPicture(1, "discs.jpg", kTwoDiscs, kXpFileTypeJpegPicture, 400, 300);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "discs.jpg", [&](Dlg& viewer) {
        ASSERT_GT(RedOverGreen(viewer, kLeftDiscX, kDiscY), 100);
        ASSERT_GT(RedOverGreen(viewer, kRightDiscX, kDiscY), 100);
        OpenRedEye(viewer, [&](RedEyeTool& tool) {
            ContentsRedEyeReductionView& view = *tool.View();
            const HostPoint left = ViewPoint(view, kLeftDiscX, kDiscY);
            const HostPoint right = ViewPoint(view, kRightDiscX, kDiscY);
            // Moving: a click marks nothing.
            Press(tool, RedEyeTool::kCmdMove);
            EXPECT_EQ(view.GetMode(), ContentsRedEyeReductionView::kModeMove);
            EXPECT_FALSE(driver_.ToolBarButton(*tool.ToolBar(), RedEyeTool::kCmdMark).checked);
            driver_.Press(view, HostMouseButton::Left, right, HostModifiers::kLeftButton);
            EXPECT_EQ(HostCursor::Current().ResourceId(),
                      ContentsRedEyeReductionView::kCursorGrabId);
            driver_.Release(view, HostMouseButton::Left, right);
            driver_.Pump();
            EXPECT_FALSE(viewer.GetController()->CanUndo());
            EXPECT_GT(RedOverGreen(viewer, kRightDiscX, kDiscY), 100);

            // Marking: pressed on the left disc, released on the right one.
            Press(tool, RedEyeTool::kCmdMark);
            driver_.Press(view, HostMouseButton::Left, left, HostModifiers::kLeftButton);
            driver_.Move(view, right, HostModifiers::kLeftButton);
            EXPECT_EQ(view.GetScrollPosition(), (HostPoint{0, 0}));
            driver_.Release(view, HostMouseButton::Left, right);
            driver_.Pump();
            EXPECT_FALSE(view.IsDragging());
            EXPECT_LT(RedOverGreen(viewer, kRightDiscX, kDiscY), 30);
            EXPECT_GT(RedOverGreen(viewer, kLeftDiscX, kDiscY), 100);
            EXPECT_TRUE(Enabled(tool, RedEyeTool::kCmdUndo));
            EXPECT_FALSE(Enabled(tool, RedEyeTool::kCmdRedo));

            // A second mark; undo leaves the first, redo brings the second back.
            driver_.Press(view, HostMouseButton::Left, left, HostModifiers::kLeftButton);
            driver_.Release(view, HostMouseButton::Left, left);
            driver_.Pump();
            EXPECT_LT(RedOverGreen(viewer, kLeftDiscX, kDiscY), 30);
            Press(tool, RedEyeTool::kCmdUndo);
            EXPECT_GT(RedOverGreen(viewer, kLeftDiscX, kDiscY), 100);
            EXPECT_LT(RedOverGreen(viewer, kRightDiscX, kDiscY), 30);
            EXPECT_TRUE(Enabled(tool, RedEyeTool::kCmdRedo));
            Press(tool, RedEyeTool::kCmdRedo);
            EXPECT_LT(RedOverGreen(viewer, kLeftDiscX, kDiscY), 30);
            EXPECT_FALSE(Enabled(tool, RedEyeTool::kCmdRedo));
            Press(tool, RedEyeTool::kCmdUndo);
            Press(tool, RedEyeTool::kCmdUndo);
            EXPECT_FALSE(Enabled(tool, RedEyeTool::kCmdUndo));
            EXPECT_TRUE(Enabled(tool, RedEyeTool::kCmdRedo));
            Press(tool, RedEyeTool::kCmdRedo);
            // OK keeps the one mark left as the picture's edit.
            Ok(tool);
        });
        EXPECT_NE(viewer.GetController()->GetState() & kFfStateEditing, 0);
        EXPECT_LT(RedOverGreen(viewer, kRightDiscX, kDiscY), 30);
        EXPECT_GT(RedOverGreen(viewer, kLeftDiscX, kDiscY), 100);
        // Cancel drops what the next run marked.
        OpenRedEye(viewer, [&](RedEyeTool& tool) {
            const HostPoint left = ViewPoint(*tool.View(), kLeftDiscX, kDiscY);
            driver_.Press(*tool.View(), HostMouseButton::Left, left, HostModifiers::kLeftButton);
            driver_.Release(*tool.View(), HostMouseButton::Left, left);
            driver_.Pump();
            EXPECT_LT(RedOverGreen(viewer, kLeftDiscX, kDiscY), 30);
        });
        EXPECT_GT(RedOverGreen(viewer, kLeftDiscX, kDiscY), 100);
        EXPECT_LT(RedOverGreen(viewer, kRightDiscX, kDiscY), 30);
    });
}

TEST_F(DlgContentsRedEyeReductionTest, ThePictureShownAgainFromTheDecodeListOpensTheTool) {
    AddPicture(1, "discs.jpg", kTwoDiscs, kXpFileTypeJpegPicture, 400, 300);
    AddPicture(2, "other.jpg", kTwoDiscs, kXpFileTypeJpegPicture, 400, 300);
    const BbContentsVector list = Contents(2);
    Run(list, 0, "discs.jpg", [&](Dlg& viewer) {
        driver_.Key(viewer, HostKey::Right);
        ASSERT_TRUE(driver_.PumpUntil([&] { return viewertest::IsShown(viewer, "other.jpg"); }));
        driver_.Key(viewer, HostKey::Left);
        ASSERT_TRUE(driver_.PumpUntil([&] { return viewertest::IsShown(viewer, "discs.jpg"); }));
        // Nothing is queued: the drained event holds and the tool opens at once.
        EXPECT_TRUE(viewer.GetController()->GetDrainedEvent()->WaitDrained(0));
        OpenRedEye(viewer, [&](RedEyeTool& tool) { EXPECT_TRUE(tool.IsVisible()); });
    });
}

TEST_F(RedEyeWithoutThePlugInTest, AClickShowsTheWarningAndTheToolStaysUsable) {
    AddPicture(1, "discs.jpg", kTwoDiscs, kXpFileTypeJpegPicture, 400, 300);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "discs.jpg", [&](Dlg& viewer) {
        OpenRedEye(viewer, [&](RedEyeTool& tool) {
            int warnings = 0;
            for (const int x : {kLeftDiscX, kRightDiscX}) {
                std::u16string message;
                driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
                    ++warnings;
                    driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
                });
                const HostPoint at = ViewPoint(*tool.View(), x, kDiscY);
                driver_.Press(*tool.View(), HostMouseButton::Left, at, HostModifiers::kLeftButton);
                driver_.Release(*tool.View(), HostMouseButton::Left, at);
                ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.PendingModalAnswers() == 0; }));
                EXPECT_GT(RedOverGreen(viewer, x, kDiscY), 100);
            }
            EXPECT_EQ(warnings, 2);
            // The tool still zooms and closes.
            Press(tool, RedEyeTool::kCmdActualSize);
            EXPECT_EQ(tool.View()->GetZoom(), 1.0);
        });
        EXPECT_FALSE(viewer.IsBusy());
    });
}

}  // namespace
