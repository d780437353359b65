// The contents viewer's floating edit tools offscreen: where a tool opens (right of the viewer
// with the bottoms aligned, pushed inside the area, at the last tool's edges), its tooltips, and
// the texts the slider tools queue, recorded by a stand-in "TONE" plug-in in the program folder
// over a picture that ImageMagick and cjpeg made; OK without a change leaves the picture
// unedited, and a drag of fifty steps while an edit runs is worked out at most twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "framework/XfRegistryKeys.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgMessage.h"
#include "ui/LinkSliderCtrl.h"
#include "ui/NumericEdit.h"
#include "viewer/FfContentsViewerControllerThread.h"
#include "viewer/ui/ContentsViewerThumbnailView.h"
#include "viewer/ui/DlgContentsBrightnessContrast.h"
#include "viewer/ui/DlgContentsColorManagement.h"
#include "viewer/ui/DlgContentsSharpness.h"
#include "viewer/ui/tests/DlgContentsViewerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Dlg = DlgContentsViewer;
using Tool = DlgContentsBrightnessContrast;

// Every pixel of this picture has one value, so it gives the slider tests a plain JPEG of known
// size. The shell pipe ends in %P, which stands for the file to write.
const char kGrey[] = "convert -size 320x240 xc:gray50 ppm:- | cjpeg -quality 95 > %P";

// The "TONE" text of three equal curves through (0, 0), the three points and (1, 1).
std::string ToneText(double x1, double y1, double x2, double y2, double x3, double y3) {
    // Each point from 0 to 1 prints as 19 characters, since %f writes six decimals: 0.151 becomes
    // 0.151000. With "COUNT5 " and four spaces the text has 106 characters, so 160 leaves room.
    // The expected texts must match to the last digit, so the six decimals matter.
    char points[160];
    std::snprintf(points, sizeof points,
                  "COUNT5 PT0.000000:0.000000 PT%f:%f PT%f:%f PT%f:%f PT1.000000:1.000000", x1, y1,
                  x2, y2, x3, y3);
    // The same points serve red, green and blue, so the sliders are expected to change lightness
    // and contrast without tinting the picture. The closing semicolon belongs to the text.
    return std::string("TONE R") + points + " G" + points + " B" + points + ";";
}

// The tests go through the viewer's own command, edits and buttons, then compare Applied(), which
// gives the recorded texts in order with a line break after each. An empty string therefore means
// that no edit reached the plug-in.
class DlgContentsFloatingEditToolTest : public viewertest::ToneRecorderViewerTest {
  protected:
    // The edit menu's command, as menu 214 sends it; the tool it opened.
    Tool* OpenBrightnessContrast(Dlg& viewer) {
        (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand,
                                                kCmdViewerBrightnessContrast);
        driver_.Pump();
        // Null when no tool is open or the open one is of another class, so callers assert on it
        // first. When a tool is already open, this hands back that same one.
        return dynamic_cast<Tool*>(viewer.FloatingTool());
    }
    // Types the value into the edit as the user does.
    void Type(ContentsEditValueControls& value, int number) {
        // Only the edit is set here; the slider and the queued text have to follow from the tool's
        // own reaction. It neither pumps nor waits, so several calls in a row can pile up behind a
        // running edit.
        value.Edit()->SetText(XpFromUtf8(std::to_string(number)).GetView());
    }
    // The kept place is the right and bottom edge, not the left and top, so tools of different
    // sizes line up at the same corner. A failing ASSERT leaves only this helper, not the test
    // that called it.
    void SavePosition(int right, int bottom) {
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(u"ContentsViewer"));
        ASSERT_TRUE(key);
        ASSERT_EQ(key->SetDword(u"EditTool_Right", static_cast<uint32_t>(right)), kXpOk);
        ASSERT_EQ(key->SetDword(u"EditTool_Bottom", static_cast<uint32_t>(bottom)), kXpOk);
    }
};

// The rectangle is moved and never resized. Left and right may touch the area's edges, but top and
// bottom stay one pixel inside: top 0 becomes 1 and bottom 800 becomes 799. The left edge is
// corrected before the right, which decides the result for a rectangle that is too wide:
// -100..1100 moves to 0..1200, then to -200..1000.
TEST(DlgContentsFloatingEditTool, TheRectangleIsPushedInsideTheAreaInFourSteps) {
    const HostRect area{0, 0, 1000, 800};
    const struct {
        HostRect rect, placed;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},
        {{-50, 100, 250, 300}, {0, 100, 300, 300}},
        {{100, 0, 400, 200}, {100, 1, 400, 201}},
        {{900, 100, 1200, 300}, {700, 100, 1000, 300}},
        {{100, 700, 400, 800}, {100, 699, 400, 799}},
        // A saved place on a monitor that is gone.
        {{3000, 2000, 3300, 2200}, {700, 599, 1000, 799}},
        // Wider than the area: its right edge ends on the area's.
        {{-100, 100, 1100, 300}, {-200, 100, 1000, 300}},
    };
    for (const auto& c : cases) {
        // The rectangle for the lost monitor shows both directions at once: right 3300 is 2300 too
        // far, so left goes from 3000 to 700, and bottom 2200 comes up to 799, which puts top at
        // 599.
        const HostRect placed = DlgContentsFloatingEditTool::PlaceInside(c.rect, area);
        EXPECT_EQ(placed, c.placed) << c.rect.left << "," << c.rect.top;
    }
}

// Only the first break splits the text, so later breaks stay in the tip. Text without a break is
// its own tip, and one that starts with a break comes back whole, break included.
TEST(DlgContentsFloatingEditTool, TheTipIsThePartAfterALineBreakThatIsNotTheFirstCharacter) {
    const struct {
        const char16_t* text;
        const char16_t* tip;
    } cases[] = {
        {u"status\ntip", u"tip"},
        {u"no break", u"no break"},
        {u"\nbreak first", u"\nbreak first"},
        {u"one\ntwo\nthree", u"two\nthree"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DlgContentsEditTool::TipOfResourceString(c.text), c.tip)
            << viewertest::Text(c.text);
    }
}

// Each test starts with settings of its own: no place is kept yet.
TEST_F(DlgContentsFloatingEditToolTest, AToolOpensRightOfItsParentAndTheNextWhereTheLastClosed) {
    // The area is far larger than the windows, so the push into it changes nothing here and the
    // bare opening rule shows.
    const HostRect area{0, 0, 4000, 3000};
    const HostRect owner = owner_.GetWindowRect();
    HostRect first;
    {
        // The second argument is null, as placing, tips and layout are checked without a running
        // viewer.
        DlgContentsSharpness tool(&owner_, nullptr);
        ASSERT_TRUE(tool.CreateAndPlace(area));
        first = tool.GetWindowRect();
        EXPECT_TRUE(tool.IsVisible());
        EXPECT_EQ(first.left, owner.right);
        EXPECT_EQ(first.bottom, owner.bottom);
        // Its tips: the texts given by key, none for a control without one.
        EXPECT_EQ(viewertest::Text(tool.GetToolTipText(DlgContentsSharpness::kIdAmountSlider)),
                  "Sharpens the edges of the picture");
        EXPECT_EQ(tool.GetToolTipText(DlgContentsSharpness::kIdAmount), u"");
        const HostRect reset = tool.GetDlgItemRect(DlgContentsSharpness::kIdReset);
        EXPECT_EQ(reset.left, 16);
        EXPECT_EQ(reset.Width(), 85);
        // Moved by the user, then closed: the place is kept.
        tool.Move({500, 400, 500 + first.Width(), 400 + first.Height()});
        // Closing is what keeps the place, so the first tool must be destroyed before the next one
        // is created.
        tool.Destroy();
    }
    {
        DlgContentsColorManagement other(&owner_, nullptr);
        ASSERT_TRUE(other.CreateAndPlace(area));
        // The second tool is of another class and may have another size, so its right and bottom
        // edges are compared, not its left and top.
        EXPECT_EQ(other.GetWindowRect().right, 500 + first.Width());
        EXPECT_EQ(other.GetWindowRect().bottom, 400 + first.Height());
    }
}

TEST_F(DlgContentsFloatingEditToolTest, AtTheAreasRightEdgeTheToolGoesOverItsParent) {
    const HostRect owner = owner_.GetWindowRect();
    DlgContentsSharpness tool(&owner_, nullptr);
    // The area ends at the owner's right edge, so a tool opened beside the owner is pushed left by
    // its whole width. The extra 100 rows below keep the bottom rule out of play, and the bottoms
    // stay aligned.
    ASSERT_TRUE(tool.CreateAndPlace({0, 0, owner.right, owner.bottom + 100}));
    EXPECT_EQ(tool.GetWindowRect().right, owner.right);
    EXPECT_EQ(tool.GetWindowRect().bottom, owner.bottom);
}

TEST_F(DlgContentsFloatingEditToolTest, APlaceOnAMonitorThatIsGoneIsPushedIntoTheArea) {
    SavePosition(9000, 7000);
    DlgContentsSharpness tool(&owner_, nullptr);
    ASSERT_TRUE(tool.CreateAndPlace({0, 0, 1200, 900}));
    EXPECT_EQ(tool.GetWindowRect().right, 1200);
    // 899 and not 900, because the bottom edge stays one pixel inside the area while the right
    // edge may reach it.
    EXPECT_EQ(tool.GetWindowRect().bottom, 899);
}

TEST_F(DlgContentsFloatingEditToolTest, OkWithoutAChangeQueuesNothingAndLeavesThePictureUnedited) {
    AddPicture(1, "IMG_1.jpg", kGrey, kXpFileTypeJpegPicture, 320, 240);
    // A second picture is needed so that Next has somewhere to go; otherwise the button's state
    // would say nothing about the open tool.
    AddPicture(2, "IMG_2.jpg", kGrey, kXpFileTypeJpegPicture, 320, 240);
    const BbContentsVector list = Contents(2);
    Run(list, 0, "IMG_1.jpg", [&](Dlg& viewer) {
        Tool* tool = OpenBrightnessContrast(viewer);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->IsVisible());
        // Opening sets every value to 0 and queues nothing.
        for (Tool::Value v :
             {Tool::kShadows, Tool::kBrightness, Tool::kHighlights, Tool::kContrast}) {
            EXPECT_EQ(tool->GetValueControls(v).GetValue(), 0);
            EXPECT_EQ(tool->GetValueControls(v).Edit()->GetMinimum(), -100);
            EXPECT_EQ(tool->GetValueControls(v).Edit()->GetMaximum(), 100);
        }
        // While it is open the viewer neither moves nor closes.
        EXPECT_FALSE(
            driver_.ToolBarButton(*viewer.ToolBar(Dlg::kIdMainBar), Dlg::kBtnNext).enabled);
        EXPECT_FALSE(viewer.IsCloseEnabled());
        EXPECT_FALSE(viewer.FilmStrip()->IsEnabled());
        // A second command opens no second tool.
        EXPECT_EQ(OpenBrightnessContrast(viewer), tool);

        driver_.Click(*tool->GetDlgItem(HostDialogId::kOk));
        // The viewer has let the tool go after this, so the tool pointer must not be used again.
        EXPECT_TRUE(driver_.PumpUntil([&] { return viewer.FloatingTool() == nullptr; }));
        ASSERT_TRUE(WaitIdle(viewer));
        EXPECT_EQ(viewer.GetController()->GetState() & kFfStateEditing, 0);
        // Even an identity curve would leave a line here, so the empty text proves that OK itself
        // queued no edit.
        EXPECT_EQ(Applied(), "");
        EXPECT_TRUE(viewer.IsCloseEnabled());
        EXPECT_TRUE(driver_.ToolBarButton(*viewer.ToolBar(Dlg::kIdMainBar), Dlg::kBtnNext).enabled);
    });
}

TEST_F(DlgContentsFloatingEditToolTest, TheSlidersQueueTheirCurvesAndResetQueuesTheIdentityOnce) {
    AddPicture(1, "IMG_1.jpg", kGrey, kXpFileTypeJpegPicture, 320, 240);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "IMG_1.jpg", [&](Dlg& viewer) {
        Tool* tool = OpenBrightnessContrast(viewer);
        ASSERT_NE(tool, nullptr);
        // Brightness 100 moves the points of the identity left and up: the middle from (0.5, 0.5)
        // to (0.4, 0.6), the outer two by 0.049 each way. Contrast leaves the middle alone and
        // moves the outer points by 0.1: at 100 the lower one goes from (0.2, 0.2) to (0.3, 0.1),
        // at -100 to (0.1, 0.3).
        const std::string brighter = ToneText(0.151, 0.249, 0.4, 0.6, 0.751, 0.849);
        const std::string steeper = ToneText(0.3, 0.1, 0.5, 0.5, 0.7, 0.9);
        const std::string flatter = ToneText(0.1, 0.3, 0.5, 0.5, 0.9, 0.7);
        const std::string identity = ToneText(0.2, 0.2, 0.5, 0.5, 0.8, 0.8);
        const struct {
            Tool::Value value;
            int number;
            std::string text;
        } cases[] = {{Tool::kBrightness, 100, brighter},
                     {Tool::kBrightness, 0, identity},
                     {Tool::kContrast, 100, steeper},
                     {Tool::kContrast, -100, flatter}};
        std::string expected;
        // Brightness returns to 0 before contrast is tried, so each curve shows one slider alone.
        // That return queues the identity, not nothing. The step from 100 to -100 shows that a
        // curve is worked out from the slider's value, not added to the last one.
        for (const auto& c : cases) {
            Type(tool->GetValueControls(c.value), c.number);
            // Waiting after each value keeps the steps apart; values typed while the worker is
            // busy can be merged, and a line would then be missing.
            ASSERT_TRUE(WaitIdle(viewer));
            expected += c.text + "\n";
            EXPECT_EQ(Applied(), expected);
            EXPECT_EQ(tool->GetValueControls(c.value).Slider()->GetPos(), c.number);
        }
        EXPECT_NE(viewer.GetController()->GetState() & kFfStateEditing, 0);
        // The title keeps the state the picture had when the tool opened.
        EXPECT_EQ(viewertest::Text(viewer.GetText()), "IMG_1.jpg (1/1) ");

        driver_.Click(*tool->GetDlgItem(Tool::kIdReset));
        ASSERT_TRUE(WaitIdle(viewer));
        // Contrast stood at -100 before the click, yet only a single identity line follows, not
        // one for each value that is reset.
        EXPECT_EQ(Applied(), expected + identity + "\n");
        EXPECT_EQ(tool->GetValueControls(Tool::kContrast).GetValue(), 0);

        driver_.Click(*tool->GetDlgItem(HostDialogId::kCancel));
        EXPECT_TRUE(driver_.PumpUntil([&] { return viewer.FloatingTool() == nullptr; }));
        ASSERT_TRUE(WaitIdle(viewer));
        // Edits were applied and the last was an identity, but only Cancel takes the picture out
        // of the editing state.
        EXPECT_EQ(viewer.GetController()->GetState() & kFfStateEditing, 0);
    });
}

TEST_F(DlgContentsFloatingEditToolTest, FiftyStepsWhileAnEditRunsAreWorkedOutAtMostTwice) {
    AddPicture(1, "IMG_1.jpg", kGrey, kXpFileTypeJpegPicture, 320, 240);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "IMG_1.jpg", [&](Dlg& viewer) {
        Tool* tool = OpenBrightnessContrast(viewer);
        ASSERT_NE(tool, nullptr);
        // An edit that holds the worker until released.
        viewer.GetController()->GetThreadForTesting().QueueEdit(0, u"TONE WAIT;");
        // The marker shows that the worker is inside the plug-in. Without this wait the first
        // steps could run before the blocking edit and add lines of their own.
        ASSERT_TRUE(
            driver_.PumpUntil([&] { return fs::exists(markers_.Path("FxStubTone.entered")); }));
        // The values run 2, 4, up to 100, so the last step gives the full brightness curve
        // expected below.
        for (int step = 1; step <= 50; ++step) {
            Type(tool->GetValueControls(Tool::kBrightness), step * 2);
        }
        // The worker goes on once this file exists. The stream is a temporary, so the file is
        // written and closed at the end of the statement.
        std::ofstream(markers_.Path("release")).put('x');
        ASSERT_TRUE(WaitIdle(viewer));
        // Besides the blocking edit only the last value was worked out; the 49 steps before it
        // were replaced while they waited.
        EXPECT_EQ(Applied(),
                  "TONE WAIT;\n" + ToneText(0.151, 0.249, 0.4, 0.6, 0.751, 0.849) + "\n");
        driver_.Click(*tool->GetDlgItem(HostDialogId::kCancel));
        EXPECT_TRUE(driver_.PumpUntil([&] { return viewer.FloatingTool() == nullptr; }));
    });
}

// The real plug-ins beside the program; the results saved over the files by the viewer's save
// and read by ImageMagick.
class SliderToolsWithThePlugInsTest : public viewertest::ViewerDbTest {
  protected:
    // The base goes first, because the plug-ins are copied through its db_.
    void SetUp() override {
        viewertest::ViewerDbTest::SetUp();
        for (const char* plugin : {"FxToneCurve.so", "FxHls.so"}) {
            ASSERT_TRUE(db_.App().CopyProgramFile(plugin)) << plugin;
        }
    }
    // Error output is joined to the result, so a failing command yields text that stod cannot read
    // and throws instead of passing as a number.
    static double Measure(const std::string& command) {
        return std::stod(OrvRunForOutput(command + " 2>&1"));
    }
};

TEST_F(SliderToolsWithThePlugInsTest, EachToolsEditIsSavedAsImageMagickMeasuresIt) {
    // The soft edges of a blurred black rectangle give the sharpening something to work on.
    const std::string blurred =
        "convert -size 400x300 xc:white -fill black -draw 'rectangle 100,75 300,225' -blur 0x2 "
        "ppm:- | cjpeg -quality 95 > %P";
    // Each row pairs a picture with the command that opens a tool, the edit to fill in and an end
    // value of its range. The pictures suit the measurements: flat grey for the mean, coloured
    // plasma for the saturation, soft edges for the sharpness.
    const struct {
        const char* name;
        std::string make;
        uint32_t command;
        uint32_t edit;
        int value;
    } cases[] = {
        {"grey.jpg", "convert -size 400x300 xc:gray50 ppm:- | cjpeg -quality 95 > %P",
         kCmdViewerBrightnessContrast, Tool::kIdBrightness, 100},
        {"plasma.jpg", "convert -seed 7 -size 400x300 plasma: ppm:- | cjpeg -quality 95 > %P",
         kCmdSlideShowFitToWindow, DlgContentsColorManagement::kIdSaturation, -100},
        {"blurred.jpg", blurred, kCmdViewerSharpness, DlgContentsSharpness::kIdAmount, 100},
    };
    // The ids follow the order of the rows, so entry i of the contents list is the picture of
    // cases[i].
    int32_t id = 1;
    for (const auto& c : cases) {
        AddPicture(id++, c.name, c.make, kXpFileTypeJpegPicture, 400, 300);
    }
    const std::string grey = OrvShellQuote(Path("grey.jpg"));
    const std::string plasma = OrvShellQuote(Path("plasma.jpg"));
    const std::string sharp = OrvShellQuote(Path("blurred.jpg"));
    const std::string reference = OrvShellQuote(Path("reference.png"));
    // The starting values and the reference must be taken now, because the viewer later saves over
    // these same files.
    const double greyBefore = Measure("identify -format '%[fx:mean]' " + grey);
    ASSERT_EQ(OrvRunForOutput("convert " + sharp + " -unsharp 0x1 " + reference + " && echo ok"),
              "ok\n");
    // compare prints the RMSE and its normalised form in brackets.
    const auto distance = [&](const std::string& file) {
        // compare writes its metric to the error output, hence the redirection. From a result such
        // as "1234.5 (0.0188)" the part after the bracket, 0.0188, is read.
        const std::string out =
            OrvRunForOutput("compare -metric RMSE " + file + " " + reference + " null: 2>&1");
        return std::stod(out.substr(out.find('(') + 1));
    };
    const double blurredDistance = distance(sharp);

    const BbContentsVector list = Contents(3);
    for (size_t i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        Run(list, static_cast<int>(i), c.name, [&](Dlg& viewer) {
            (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand, c.command);
            driver_.Pump();
            // The base class is enough here, since every row is driven in the same way through
            // control ids.
            DlgContentsFloatingEditTool* tool = viewer.FloatingTool();
            ASSERT_NE(tool, nullptr) << c.name;
            auto* edit = dynamic_cast<NumericEdit*>(tool->GetDlgItem(c.edit));
            ASSERT_NE(edit, nullptr);
            edit->SetText(XpFromUtf8(std::to_string(c.value)).GetView());
            // OK follows the new value at once, without waiting, so the tool also has to carry
            // through a value whose result is not ready yet.
            driver_.Click(*tool->GetDlgItem(HostDialogId::kOk));
            ASSERT_TRUE(driver_.PumpUntil([&] { return viewer.FloatingTool() == nullptr; }));
            // The save may only start once the worker is idle and the edit is in place; otherwise
            // the unedited picture could be written.
            ASSERT_TRUE(driver_.PumpUntil([&] {
                viewer.GetController()->GetThreadForTesting().WaitIdle();
                return !viewer.IsBusy() && (viewer.GetController()->GetState() & kFfStateEditing);
            })) << c.name;
            // Saved over the file, after the overwrite question.
            driver_.WhenModal(DlgMessage::kTemplateId, [this](HostDialog& d) {
                // The answer is arranged before the save command is sent, as the question is modal
                // and would otherwise wait for a click.
                driver_.Click(*d.GetDlgItem(HostDialogId::kYes));
            });
            (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand,
                                                    kCmdViewerSaveOver);
            // The cleared editing state marks the end of the save, and the files are measured only
            // after that.
            EXPECT_TRUE(driver_.PumpUntil([&] {
                return !viewer.IsBusy() &&
                       (viewer.GetController()->GetState() & kFfStateEditing) == 0;
            })) << c.name;
        });
    }
    // The brightness curve lifts 0.4 to 0.6, and mid grey, read off a straight line between the
    // points, to about 0.67, so a gain of 0.1 is a careful lower bound.
    EXPECT_GT(Measure("identify -format '%[fx:mean]' " + grey), greyBefore + 0.1);
    // In HSL the second channel, G, holds the saturation. At -100 it should be close to 0, and the
    // margin of 0.05 allows for JPEG rounding.
    EXPECT_LT(Measure("convert " + plasma +
                      " -colorspace HSL -channel G -separate -format '%[fx:mean]' info:"),
              0.05);
    // The sharpened file only has to come nearer to ImageMagick's unsharp result than the blurred
    // one was, as two sharpening methods need not agree pixel for pixel.
    EXPECT_LT(distance(sharp), blurredDistance);
}

}  // namespace
