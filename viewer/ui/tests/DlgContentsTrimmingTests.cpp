// The viewer's trimming tool offscreen, opened from the program menu of the viewer over JPEGs
// that ImageMagick and cjpeg make: its size over a large and a small viewer, the presets of the
// string table with their orientation buttons and crops, the size text, the zoom buttons and
// keys, OK queuing the crop only when it differs (kept with its preset and orientation for the
// next opening), Cancel queuing nothing, and the tool opening on a picture shown again from the
// decode list, when nothing is queued.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/ui/HostControls.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "imaging/XpFileType.h"
#include "viewer/ui/ContentsTrimmingView.h"
#include "viewer/ui/DlgContentsTrimming.h"
#include "viewer/ui/tests/DlgContentsViewerTestSupport.h"

namespace {

using Trim = DlgContentsTrimming;
using viewertest::Text;

// The size of 640 x 480, a 4:3 landscape, is the base of the expected crops below. A change here
// changes all of those numbers.
const char kTrimPicture[] =
    "convert -size 640x480 gradient:'#203040'-'#e0c0a0' ppm:- | cjpeg -quality 95 > %P";

// The tool is modal, so each test hands its steps to OpenTool as a callback and the checks run
// inside the dialog's own loop.
class DlgContentsTrimmingTest : public viewertest::ViewerDbTest {
  protected:
    // Opens the tool from the viewer's program menu; `look` sees it inside its modal loop and
    // ends it. False when it did not open.
    bool OpenTool(DlgContentsViewer& viewer, const std::function<void(Trim&)>& look) {
        bool opened = false;
        // The handler is registered before the menu is used, since the clicks below do not return
        // until the dialog has ended. It may hold references to locals because it runs within this
        // call.
        driver_.WhenModal(Trim::kTemplateId, [&](HostDialog& d) {
            opened = true;
            auto& tool = static_cast<Trim&>(d);
            driver_.Pump();
            look(tool);
            // A callback that pressed OK or Cancel has already ended the dialog. Otherwise it is
            // cancelled here, so that the modal loop does not go on for ever.
            if (tool.IsModal()) {
                tool.EndDialog(HostDialogId::kCancel);
            }
        });
        // The menu choice is scripted before the button is pressed, because the popup opens during
        // the click and needs its answer ready.
        driver_.ScriptPopup(kCmdViewerTrimming);
        HostToolBarCtrl& bar = *viewer.ToolBar(DlgContentsViewer::kIdMainBar);
        const HostToolButtonState state =
            driver_.ToolBarButton(bar, DlgContentsViewer::kBtnProgram);
        // This is EXPECT because gtest's ASSERT macros return without a value, which a function
        // returning bool does not allow.
        EXPECT_TRUE(state.exists);
        const HostPoint centre{(state.rect.left + state.rect.right) / 2,
                               (state.rect.top + state.rect.bottom) / 2};
        driver_.Press(bar, HostMouseButton::Left, centre);
        driver_.Release(bar, HostMouseButton::Left, centre);
        driver_.Pump();
        return opened;
    }
    void Choose(Trim& tool, int index) {
        tool.GetPresetCombo()->SetCurSel(index);
        // Setting the selection from code is followed by the notification a user's choice would
        // send, so that the tool applies the preset to its crop.
        tool.GetPresetCombo()->NotifyParent(HostNotify::kSelChange);
        driver_.Pump();
    }
    void ClickButton(Trim& tool, uint32_t command) {
        HostToolBarCtrl& bar = *tool.GetToolBar();
        const HostToolButtonState state = driver_.ToolBarButton(bar, command);
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // without the click.
        ASSERT_TRUE(state.exists) << command;
        const HostPoint centre{(state.rect.left + state.rect.right) / 2,
                               (state.rect.top + state.rect.bottom) / 2};
        driver_.Press(bar, HostMouseButton::Left, centre);
        driver_.Release(bar, HostMouseButton::Left, centre);
        driver_.Pump();
    }
    HostToolButtonState Button(Trim& tool, uint32_t command) {
        return driver_.ToolBarButton(*tool.GetToolBar(), command);
    }
    std::string SizeText(Trim& tool) { return Text(tool.GetItemText(Trim::kIdSizeText)); }
    // The command queue has run what was queued.
    bool Drained(DlgContentsViewer& viewer) {
        // The event is polled with a zero wait while messages are pumped. Blocking on it would
        // stop the message handling that the queued work may need to finish.
        return driver_.PumpUntil(
            [&] { return viewer.GetController()->GetDrainedEvent()->WaitDrained(0); });
    }
};

TEST_F(DlgContentsTrimmingTest, ItOpensAt640x480ScaledIntoNineTenthsOfTheViewer) {
    AddPicture(1, "IMG_1.jpg", kTrimPicture, kXpFileTypeJpegPicture, 640, 480);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        // At 1600 x 1000, nine tenths is 1440 x 900. The height limits the scale to 900 / 480 =
        // 1.875, which gives 1200 x 900. At 700 x 500, nine tenths is 630 x 450, smaller than the
        // base size, so 640 x 480 stands.
        const struct {
            HostRect viewer;
            int width, height;
        } cases[] = {{{0, 0, 1600, 1000}, 1200, 900}, {{0, 0, 700, 500}, 640, 480}};
        for (const auto& c : cases) {
            viewer.Move(c.viewer);
            driver_.Pump();
            ASSERT_TRUE(OpenTool(viewer, [&](Trim& tool) {
                const HostRect r = tool.GetWindowRect();
                EXPECT_EQ(r.Width(), c.width);
                EXPECT_EQ(r.Height(), c.height);
                // The view fills the room above the preset's label.
                const HostRect view = tool.GetDlgItemRect(ContentsTrimmingView::kControlId);
                EXPECT_EQ(view.top, 10);
                EXPECT_EQ(view.bottom, tool.GetDlgItemRect(Trim::kIdPresetLabel).top - 20);
            }));
        }
    });
}

TEST_F(DlgContentsTrimmingTest, ThePresetsSetTheAspectAndTheirOrientation) {
    AddPicture(1, "IMG_1.jpg", kTrimPicture, kXpFileTypeJpegPicture, 640, 480);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        ASSERT_TRUE(OpenTool(viewer, [&](Trim& tool) {
            HostComboBox& combo = *tool.GetPresetCombo();
            ASSERT_EQ(combo.GetCount(), 6);
            std::string names;
            for (int i = 0; i < combo.GetCount(); ++i) {
                names += Text(combo.GetItemText(i)) + ";";
            }
            // The order matters as well as the names, since the steps below choose presets by
            // their index in this list.
            EXPECT_EQ(names, "Free;1:1;3:2;4:3;16:9;Original;");
            // The free preset first: the whole picture, no orientation.
            EXPECT_EQ(combo.GetCurSel(), 0);
            // The rectangle is given as left, top, right and bottom, with the last two outside the
            // crop, so width and height are plain differences.
            EXPECT_EQ(tool.GetView()->GetCropRect(), XpRect(0, 0, 640, 480));
            EXPECT_EQ(SizeText(tool), "640 x 480");
            EXPECT_FALSE(Button(tool, Trim::kIdHorizontal).enabled);
            EXPECT_FALSE(Button(tool, Trim::kIdVertical).enabled);

            // The steps run in one dialog and build on each other, so an upright choice carries
            // over to the next preset. The crop is the largest of its shape, centred: 3:2 gives
            // 640 * 2 / 3 = 426 rows from 27 to 453, and upright 480 * 2 / 3 = 320 columns from
            // 160 to 480. For 16:9 upright it is 480 * 9 / 16 = 270 columns from 185 to 455, and
            // landscape 360 rows from 60 to 420.
            const struct {
                const char* name;
                int preset;
                uint32_t button;  // 0: none clicked
                XpRect crop;
                bool orientations;
                bool horizontalChecked;
            } steps[] = {
                // "3:2" reads "2:3": landscape 3 : 2 of the width, centred.
                {"3:2", 2, 0, XpRect(0, 27, 640, 453), true, true},
                {"3:2 upright", 2, Trim::kIdVertical, XpRect(160, 0, 480, 480), true, false},
                {"16:9 stays upright", 4, 0, XpRect(185, 0, 455, 480), true, false},
                {"16:9 landscape", 4, Trim::kIdHorizontal, XpRect(0, 60, 640, 420), true, true},
                {"1:1", 1, 0, XpRect(80, 0, 560, 480), true, true},
                {"the picture's own proportions", 5, 0, XpRect(0, 0, 640, 480), false, false},
            };
            for (const auto& s : steps) {
                // An orientation click works on the preset already chosen, so for those steps the
                // preset number merely records which one that is.
                if (s.button != 0) {
                    ClickButton(tool, s.button);
                } else {
                    Choose(tool, s.preset);
                }
                const XpRect crop = tool.GetView()->GetCropRect();
                EXPECT_EQ(crop, s.crop) << s.name;
                EXPECT_EQ(SizeText(tool), std::to_string(crop.GetWidth()) + " x " +
                                              std::to_string(crop.GetHeight()))
                    << s.name;
                EXPECT_EQ(Button(tool, Trim::kIdHorizontal).enabled, s.orientations) << s.name;
                EXPECT_EQ(Button(tool, Trim::kIdVertical).enabled, s.orientations) << s.name;
                // While the orientations apply, one of the two buttons is checked and the other is
                // not. For the picture's own proportions both are disabled and neither is checked.
                EXPECT_EQ(Button(tool, Trim::kIdHorizontal).checked,
                          s.orientations && s.horizontalChecked)
                    << s.name;
                EXPECT_EQ(Button(tool, Trim::kIdVertical).checked,
                          s.orientations && !s.horizontalChecked)
                    << s.name;
            }
            // A free preset keeps the crop as it is.
            tool.GetView()->SetCropRect(XpRect(10, 20, 300, 200));
            Choose(tool, 0);
            EXPECT_EQ(tool.GetView()->GetCropRect(), XpRect(10, 20, 300, 200));
            EXPECT_EQ(SizeText(tool), "290 x 180");
        }));
    });
}

TEST_F(DlgContentsTrimmingTest, OkQueuesTheCropOnlyWhenItDiffersAndCancelNothing) {
    AddPicture(1, "IMG_1.jpg", kTrimPicture, kXpFileTypeJpegPicture, 640, 480);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        FfContentsViewerController& controller = *viewer.GetController();
        // OK without a change and Cancel after one queue nothing.
        ASSERT_TRUE(OpenTool(viewer, [&](Trim& tool) { driver_.Click(*tool.GetDlgItem(1)); }));
        ASSERT_TRUE(OpenTool(viewer, [&](Trim& tool) {
            // The square preset moves the crop to 80..560, so there is a real change for Cancel to
            // throw away.
            Choose(tool, 1);
            // Dialog item 2 is Cancel and item 1, used in the other openings, is OK.
            driver_.Click(*tool.GetDlgItem(2));
        }));
        // The queue has to run empty before the checks. A crop queued by mistake would otherwise
        // still be pending and go unnoticed.
        ASSERT_TRUE(Drained(viewer));
        // The state is compared as a whole, so an editing flag left behind by either opening would
        // fail here.
        EXPECT_EQ(controller.GetState(), kFfStateStillPart | kFfStateShowing);
        EXPECT_EQ(controller.GetDisplayRect(), XpRect(0, 0, 640, 480));

        // 3:2 upright and OK: the crop is the display rectangle, kept with its choice.
        ASSERT_TRUE(OpenTool(viewer, [&](Trim& tool) {
            Choose(tool, 2);
            ClickButton(tool, Trim::kIdVertical);
            driver_.Click(*tool.GetDlgItem(1));
        }));
        // Both conditions are awaited together, since an empty queue alone does not say that the
        // crop has reached the controller. On failure the left edge is printed, where 0 means the
        // picture is still whole.
        ASSERT_TRUE(driver_.PumpUntil([&] {
            return controller.GetDrainedEvent()->WaitDrained(0) &&
                   controller.GetDisplayRect() == XpRect(160, 0, 480, 480);
        })) << controller.GetDisplayRect().left;
        EXPECT_NE(controller.GetState() & kFfStateEditing, 0);
        // The starting values are the opposite of what is expected, so a call that left them
        // untouched would fail the checks.
        int32_t preset = -1;
        bool horizontal = true;
        controller.GetTrimmingChoice(&preset, &horizontal);
        EXPECT_EQ(preset, 2);
        EXPECT_FALSE(horizontal);
        // The title is awaited separately, because it may change a few messages after the
        // controller's state does.
        EXPECT_TRUE(driver_.PumpUntil(
            [&] { return Text(viewer.GetText()).find("[edited]") != std::string::npos; }));

        // The next opening shows the choice and the crop again.
        ASSERT_TRUE(OpenTool(viewer, [&](Trim& tool) {
            // The previous dialog has ended, so what this one shows comes from the choice and the
            // crop that the controller kept.
            EXPECT_EQ(tool.GetPresetCombo()->GetCurSel(), 2);
            EXPECT_FALSE(tool.IsHorizontal());
            EXPECT_TRUE(Button(tool, Trim::kIdVertical).checked);
            EXPECT_EQ(tool.GetView()->GetCropRect(), XpRect(160, 0, 480, 480));
            EXPECT_EQ(SizeText(tool), "320 x 480");
        }));
    });
}

TEST_F(DlgContentsTrimmingTest, TheZoomButtonsAndKeysZoomTheView) {
    AddPicture(1, "IMG_1.jpg", kTrimPicture, kXpFileTypeJpegPicture, 640, 480);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        ASSERT_TRUE(OpenTool(viewer, [&](Trim& tool) {
            ContentsTrimmingView& view = *tool.GetView();
            ASSERT_TRUE(view.IsFit());
            // The fitted zoom depends on the size of the view, so it is read here and the later
            // values are given as multiples of it.
            const double fitted = view.GetZoom();
            ClickButton(tool, Trim::kCmdZoomIn);
            EXPECT_FALSE(view.IsFit());
            EXPECT_DOUBLE_EQ(view.GetZoom(), fitted * 1.5);
            ClickButton(tool, Trim::kCmdActualSize);
            EXPECT_DOUBLE_EQ(view.GetZoom(), 1.0);
            // Zooming keeps the crop and its size text.
            EXPECT_EQ(SizeText(tool), "640 x 480");
            // Steps of 1.5 starting at 1.0 pass 7.59 at the fifth and would be at about 11.39 at
            // the sixth. The view has to stop at exactly kMaxZoom instead.
            for (int i = 0; i < 6; ++i) {
                ClickButton(tool, Trim::kCmdZoomIn);
            }
            EXPECT_DOUBLE_EQ(view.GetZoom(), Trim::kMaxZoom);
            EXPECT_FALSE(Button(tool, Trim::kCmdZoomIn).enabled);
            ClickButton(tool, Trim::kCmdFit);
            EXPECT_TRUE(view.IsFit());
            EXPECT_DOUBLE_EQ(view.GetZoom(), fitted);
            // The fitted zoom is below the limit again, so the button that was disabled at the
            // maximum has to come back.
            EXPECT_TRUE(Button(tool, Trim::kCmdZoomIn).enabled);
            // The edit tools' keys while the tool is the active window.
            driver_.Activate(tool);
            // The keys follow the active window, hence the activation before them. Minus divides
            // by 1.5 and plus multiplies by it, so the pair ends at the fitted zoom again.
            driver_.Key(tool, HostKey::OemMinus);
            EXPECT_DOUBLE_EQ(view.GetZoom(), fitted * 0.6666666666666666);
            driver_.Key(tool, HostKey::OemPlus);
            EXPECT_DOUBLE_EQ(view.GetZoom(), fitted * 0.6666666666666666 * 1.5);
        }));
    });
}

TEST_F(DlgContentsTrimmingTest, TheToolOpensOnAPictureShownAgainFromTheDecodeList) {
    AddPicture(1, "IMG_1.jpg", kTrimPicture, kXpFileTypeJpegPicture, 640, 480);
    AddPicture(2, "IMG_2.jpg", kTrimPicture, kXpFileTypeJpegPicture, 640, 480);
    const BbContentsVector list = Contents(2);
    Run(list, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        // Going to the second picture and back makes the first one appear without a fresh decode.
        // Each step waits for its picture, so the second key is not sent while the first is still
        // being handled.
        driver_.Key(viewer, HostKey::Right);
        ASSERT_TRUE(driver_.PumpUntil([&] { return viewertest::IsShown(viewer, "IMG_2.jpg"); }));
        driver_.Key(viewer, HostKey::Left);
        ASSERT_TRUE(driver_.PumpUntil([&] { return viewertest::IsShown(viewer, "IMG_1.jpg"); }));
        // Nothing is queued: the drained event stands signalled, and the tool opens at once.
        ASSERT_TRUE(Drained(viewer));
        bool shown = false;
        EXPECT_TRUE(OpenTool(viewer, [&](Trim& tool) {
            // The result is stored in a flag and checked after the dialog has closed, where it
            // also covers the case that the callback never ran.
            shown = tool.GetView()->GetCropRect() == XpRect(0, 0, 640, 480);
        }));
        EXPECT_TRUE(shown);
    });
}

}  // namespace
