// The viewer's tone-curve tool offscreen: the channels of its combo box, the editor in the
// largest square of its place, the "TONE" texts a drag and the resets queue (recorded by a
// stand-in plug-in beside the program), the histograms and the editor that follow the edited
// picture; and with the real tone-curve plug-in, a lifted RGB curve saved over the file, which
// ImageMagick then reads brighter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/ui/HostControls.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostMessageQueue.h"
#include "platform/XpSingleLock.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgMessage.h"
#include "viewer/FfViewEditToneCurve.h"
#include "viewer/ui/DlgContentsToneCurve.h"
#include "viewer/ui/ToneCurveEditWnd.h"
#include "viewer/ui/tests/DlgContentsViewerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Dlg = DlgContentsViewer;
using ToneTool = DlgContentsToneCurve;

// Every pixel is grey 40, so the histogram gathers in one narrow place. The recount test further
// down relies on that when it looks at bins 40 and 215.
const char kToneDark[] = "convert -size 320x240 xc:'rgb(40,40,40)' ppm:- | cjpeg -quality 95 > %P";
// There is no leading space because the channel name is joined directly to COUNT2.
const char kIdentityPoints[] = "COUNT2 PT0.000000:0.000000 PT1.000000:1.000000";

// The identity text of a channel.
std::string Identity(const std::string& channel) {
    // The leading space lets the channels be chained after "TONE". Identity("R") gives " RCOUNT2
    // PT0.000000:0.000000 PT1.000000:1.000000".
    return " " + channel + kIdentityPoints;
}

// The curve editor's client point of a curve position.
HostPoint CurveAt(const ToneCurveEditWnd& editor, double x, double y) {
    // Both axes run from 0 to 1 and map to pixel 0 up to the size less one, so position 1 still
    // lies inside the client area. The height is flipped because client y grows downwards. In a
    // client of 101 x 101 pixels, (0.5, 0.75) becomes (50, 25).
    const HostRect c = editor.GetClientRect();
    return {static_cast<int>(std::lround(x * (c.Width() - 1))),
            static_cast<int>(std::lround((1 - y) * (c.Height() - 1)))};
}

// A drag of the editor's curve at x from one height to another, in two steps.
void DragCurve(HostTestDriver& driver, ToneCurveEditWnd& editor, double x, double fromY,
               double toY) {
    // The press has to land on the curve, so callers pass as fromY the height the curve has at x
    // now. On an untouched identity curve that height equals x. The drag then leaves a third point
    // between the two end points.
    driver.Press(editor, HostMouseButton::Left, CurveAt(editor, x, fromY),
                 HostModifiers::kLeftButton);
    // The halfway stop makes this a drag with an intermediate position. The tests still expect one
    // applied text for the whole drag, not one for each move.
    driver.Move(editor, CurveAt(editor, x, (fromY + toY) / 2), HostModifiers::kLeftButton);
    driver.Move(editor, CurveAt(editor, x, toY), HostModifiers::kLeftButton);
    driver.Release(editor, HostMouseButton::Left, CurveAt(editor, x, toY));
    // Pumping delivers the window messages but does not wait for the edit that the drag queues.
    // Callers use WaitIdle before they read the applied texts.
    driver.Pump();
}

// The base fixture supplies the recording plug-in, its Applied() text and WaitIdle. These tests
// can therefore check the exact parameter text without depending on real tone-curve arithmetic.
class DlgContentsToneCurveTest : public viewertest::ToneRecorderViewerTest {
  protected:
    // The texts the stand-in worked out.
    std::vector<std::string> AppliedLines() const {
        // The record holds one line for each text, oldest first, and it grows through the whole
        // test. Expected counts are therefore running totals, and a test that has applied nothing
        // gets an empty vector.
        std::istringstream in(Applied());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // The tool floats beside the viewer instead of running a modal loop, so the test goes on while
    // it is open. The result is null when no tool opened or the floating tool is of another type,
    // so callers assert on it first.
    ToneTool* OpenToneCurve(Dlg& viewer) {
        (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand,
                                                kCmdViewerToneCurve);
        driver_.Pump();
        return dynamic_cast<ToneTool*>(viewer.FloatingTool());
    }
    // The grey of a pixel of the window as it paints it (0 to 255); -1 without a grab.
    int GreyAt(HostWindow& window, int x, int y) {
        // Each call grabs the window anew into the same file, so polling this method sees later
        // repaints.
        const std::string png = markers_.Path("grab.png");
        if (!driver_.GrabToFile(window, png)) {
            return -1;
        }
        const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
        // ImageMagick gives the channels as 0 to 1. Multiplying by 255 and adding 0.5 before int()
        // rounds to the nearest level, so 0.843 becomes 215 (214.97 + 0.5, cut off).
        const std::string pixel = OrvRunForOutput(
            "convert " + OrvShellQuote(png) + " -format '%[fx:int(255*" + at +
            ".r+0.5)] %[fx:int(255*" + at + ".g+0.5)] %[fx:int(255*" + at + ".b+0.5)]' info:");
        int r = 0;
        int g = 0;
        int b = 0;
        // All three numbers must be read. An error text or a partial answer gives -1 instead of a
        // grey made from the zeros above.
        if (std::sscanf(pixel.c_str(), "%d %d %d", &r, &g, &b) != 3) {
            return -1;
        }
        return (r + g + b) / 3;
    }
    void Close(Dlg& viewer, ToneTool& tool) {
        // The click is followed by pumping until the viewer reports no floating tool, because the
        // closing may need further messages. Callers do this last and leave the tool alone
        // afterwards.
        driver_.Click(*tool.GetDlgItem(HostDialogId::kCancel));
        EXPECT_TRUE(driver_.PumpUntil([&] { return viewer.FloatingTool() == nullptr; }));
    }
};

TEST_F(DlgContentsToneCurveTest, ItOpensOnRgbWithTheEditorInTheLargestSquareOfItsPlace) {
    AddPicture(1, "dark.jpg", kToneDark, kXpFileTypeJpegPicture, 320, 240);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "dark.jpg", [&](Dlg& viewer) {
        ToneTool* tool = OpenToneCurve(viewer);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(viewertest::Text(tool->GetText()), "Tone Curve");
        HostComboBox& combo = *tool->ChannelCombo();
        ASSERT_EQ(combo.GetCount(), 4);
        EXPECT_EQ(combo.GetCurSel(), 0);
        // The item data carries the channel number, which differs from the list position: RGB is
        // listed first but is channel 4, and Red at index 1 is channel 0. Code that needs the
        // channel must read the data, not the index.
        const struct {
            const char* text;
            int channel;
        } items[] = {{"RGB", 4}, {"Red", 0}, {"Green", 1}, {"Blue", 2}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(viewertest::Text(combo.GetItemText(i)), items[i].text);
            EXPECT_EQ(combo.GetItemData(i), items[i].channel);
        }
        // The template's place is 268 x 268 at (16, 52); the placeholder is gone.
        ASSERT_NE(tool->Editor(), nullptr);
        EXPECT_EQ(tool->GetDlgItem(ToneTool::kIdEditor), tool->Editor());
        EXPECT_EQ(tool->GetDlgItem(ToneTool::kIdEditorPlaceholder), nullptr);
        const HostRect editor = tool->GetChildRect(*tool->Editor());
        // The place is already square, so the largest square in it is the whole of it, with no
        // centring offset on either axis.
        EXPECT_EQ(editor, (HostRect{16, 52, 16 + 268, 52 + 268}));
        EXPECT_EQ(tool->GetToneCurveController()->GetCurrentCurve()->key, ToneCurveChannel::kRgb);
        // Choosing "Red" makes its channel the current one.
        combo.SetCurSel(1);
        // The selection is set from code, so the notification that a user's choice would cause is
        // sent by hand. The tool changes its current channel in answer to it.
        combo.NotifyParent(HostNotify::kSelChange);
        driver_.Pump();
        EXPECT_EQ(tool->GetToneCurveController()->GetCurrentCurve()->key, ToneCurveChannel::kRed);
        // Opening the tool and switching channels change no curve, so no text may have been
        // applied yet.
        EXPECT_TRUE(AppliedLines().empty());
        Close(viewer, *tool);
    });
}

TEST_F(DlgContentsToneCurveTest, ADragQueuesTheFourCurvesAndTheResetsQueueThemAgain) {
    AddPicture(1, "dark.jpg", kToneDark, kXpFileTypeJpegPicture, 320, 240);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "dark.jpg", [&](Dlg& viewer) {
        ToneTool* tool = OpenToneCurve(viewer);
        ASSERT_NE(tool, nullptr);
        FfViewEditToneCurve& curves = *tool->GetToneCurveController();
        // The RGB curve is still the identity, so its height at 0.5 is 0.5 and the press meets it.
        DragCurve(driver_, *tool->Editor(), 0.5, 0.5, 0.75);
        ASSERT_TRUE(WaitIdle(viewer));
        std::vector<std::string> applied = AppliedLines();
        ASSERT_EQ(applied.size(), 1u);
        const std::string text = applied[0];
        const std::string identities = "TONE" + Identity("R") + Identity("G") + Identity("B");
        // rfind with position 0 is a starts-with test. The new point is matched no further than
        // "PT0.5" because the mouse lands on whole pixels: in a client 268 wide, 0.5 * 267 rounds
        // to 134, which reads back as about 0.5019.
        EXPECT_EQ(text.rfind(identities + " RGBCOUNT3 PT0.000000:0.000000 PT0.5", 0), 0u) << text;
        // The semicolon follows the last channel, so this finds the end point of the RGB curve and
        // not the equal end points of the three identities before it.
        EXPECT_NE(text.find(" PT1.000000:1.000000;"), std::string::npos) << text;
        {
            // The curves are shared with other threads, so they are read under the controller's
            // lock. The block releases it before the next drag, which needs the curves itself.
            XpSingleLock lock(&curves.GetLock());
            ASSERT_EQ(curves.FindChannel(ToneCurveChannel::kRgb)->curve.GetPointCount(), 3);
            // The tolerance covers pixel rounding of the height. With 268 pixels, 0.75 lands on
            // row 67 and reads back as about 0.749.
            EXPECT_NEAR(curves.FindChannel(ToneCurveChannel::kRgb)->curve.GetPoint(1)->y, 0.75,
                        0.01);
        }

        // The red curve changed as well, then reset while it is the current channel.
        tool->ChannelCombo()->SetCurSel(1);
        tool->ChannelCombo()->NotifyParent(HostNotify::kSelChange);
        // The red curve has not been touched, so its height at 0.25 is 0.25, whatever was done to
        // the RGB curve.
        DragCurve(driver_, *tool->Editor(), 0.25, 0.25, 0.5);
        ASSERT_TRUE(WaitIdle(viewer));
        applied = AppliedLines();
        ASSERT_EQ(applied.size(), 2u);
        // Red is the first channel in the text, so its third point shows directly after "TONE".
        EXPECT_EQ(applied[1].rfind("TONE RCOUNT3", 0), 0u) << applied[1];
        driver_.Click(*tool->GetDlgItem(ToneTool::kIdResetChannel));
        ASSERT_TRUE(WaitIdle(viewer));
        applied = AppliedLines();
        ASSERT_EQ(applied.size(), 3u);
        // Comparing with the whole first text proves two things at once: red is the identity
        // again, and the RGB point from the first drag has survived.
        EXPECT_EQ(applied[2], text) << "only the red curve is reset";

        driver_.Click(*tool->GetDlgItem(ToneTool::kIdResetAll));
        ASSERT_TRUE(WaitIdle(viewer));
        applied = AppliedLines();
        ASSERT_EQ(applied.size(), 4u);
        // All four channels are still written out after a full reset. The text does not shrink or
        // become empty when every curve is the identity.
        EXPECT_EQ(applied[3], identities + Identity("RGB") + ";");
        Close(viewer, *tool);
    });
}

TEST_F(DlgContentsToneCurveTest, TheEditedPictureRecountsTheHistogramsAndRepaintsTheEditor) {
    AddPicture(1, "dark.jpg", kToneDark, kXpFileTypeJpegPicture, 320, 240);
    const BbContentsVector list = Contents(1);
    Run(list, 0, "dark.jpg", [&](Dlg& viewer) {
        ToneTool* tool = OpenToneCurve(viewer);
        ASSERT_NE(tool, nullptr);
        FfViewEditToneCurve& curves = *tool->GetToneCurveController();
        ToneCurveEditWnd& editor = *tool->Editor();
        // The histogram is rewritten on another thread, so each reading takes the lock briefly.
        // Holding it across the waits below could keep the recount from finishing.
        const auto bin = [&](int level) {
            XpSingleLock lock(&curves.GetLock());
            return curves.FindChannel(ToneCurveChannel::kRgb)->histogram.GetBin(level);
        };
        // The picture's level 40, and the stand-in inverts every byte: 215 after the edit.
        EXPECT_GT(bin(40), 0u);
        // An empty bin 215 before the edit is what makes a later count there proof of a recount:
        // 255 - 40 = 215.
        EXPECT_EQ(bin(215), 0u);
        const HostRect client = editor.GetClientRect();
        // The 256 levels are spread over the client width, so this is the column of level 215. In
        // a client 268 wide it is 268 * 215 / 256 = 225.
        const int probeX = client.Width() * 215 / 256;
        // A few pixels above the bottom edge, where even a low histogram bar would cover the
        // probe.
        const int probeY = client.Height() - 4;
        const int before = GreyAt(editor, probeX, probeY);
        // The spot must start nearly white, with no bar there, or the darkening awaited below
        // would prove nothing.
        EXPECT_GT(before, 240);

        DragCurve(driver_, editor, 0.5, 0.5, 0.6);
        ASSERT_TRUE(WaitIdle(viewer));
        // The bus's 20035 with 0 recounts them on its thread; the repaint comes on this one.
        ASSERT_TRUE(driver_.PumpUntil([&] { return bin(215) > 0u; }));
        // The old level must be empty as well, which shows that the counts were replaced and not
        // added to.
        EXPECT_EQ(bin(40), 0u);
        EXPECT_TRUE(
            driver_.PumpUntil([&] { return GreyAt(editor, probeX, probeY) < before - 30; }));
        Close(viewer, *tool);
    });
}

// The real plug-in beside the program.
class ToneCurveWithThePlugInTest : public viewertest::ViewerDbTest {
  protected:
    // The base fixture runs first because it sets up the program folder that the plug-in is copied
    // into. A failed copy is fatal here, so gtest does not run the test body without the plug-in.
    void SetUp() override {
        viewertest::ViewerDbTest::SetUp();
        ASSERT_TRUE(db_.App().CopyProgramFile("FxToneCurve.so"));
    }
};

TEST_F(ToneCurveWithThePlugInTest, ALiftedRgbCurveIsSavedBrighter) {
    // The fixed seed gives the same plasma on each run, and its mixed tones give a lifted middle
    // something to brighten.
    AddPicture(1, "plasma.jpg",
               "convert -seed 3 -size 400x300 plasma: ppm:- | cjpeg -quality 95 > %P",
               kXpFileTypeJpegPicture, 400, 300);
    const std::string file = OrvShellQuote(Path("plasma.jpg"));
    const auto mean = [&] {
        // The file is read anew on each call, as a mean from 0 to 1. Should the command print an
        // error instead, std::stod throws and the test fails.
        return std::stod(OrvRunForOutput("identify -format '%[fx:mean]' " + file + " 2>&1"));
    };
    const double before = mean();
    const BbContentsVector list = Contents(1);
    Run(list, 0, "plasma.jpg", [&](Dlg& viewer) {
        (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand,
                                                kCmdViewerToneCurve);
        driver_.Pump();
        auto* tool = dynamic_cast<ToneTool*>(viewer.FloatingTool());
        ASSERT_NE(tool, nullptr);
        ToneCurveEditWnd& editor = *tool->Editor();
        DragCurve(driver_, editor, 0.5, 0.5, 0.7);
        driver_.Click(*tool->GetDlgItem(HostDialogId::kOk));
        ASSERT_TRUE(driver_.PumpUntil([&] { return viewer.FloatingTool() == nullptr; }));
        // The edit is finished when its thread is idle, the viewer is no longer busy and the state
        // carries the editing flag. Saving sooner could find no edit to write.
        ASSERT_TRUE(driver_.PumpUntil([&] {
            viewer.GetController()->GetThreadForTesting().WaitIdle();
            return !viewer.IsBusy() && (viewer.GetController()->GetState() & kFfStateEditing);
        }));
        // The answer to the confirmation is prepared before the command is sent, because the modal
        // box would otherwise wait for a click that no one makes.
        driver_.WhenModal(DlgMessage::kTemplateId, [this](HostDialog& d) {
            driver_.Click(*d.GetDlgItem(HostDialogId::kYes));
        });
        (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand,
                                                kCmdViewerSaveOver);
        // A completed save shows as the editing flag going away while the viewer is not busy.
        EXPECT_TRUE(driver_.PumpUntil([&] {
            return !viewer.IsBusy() && (viewer.GetController()->GetState() & kFfStateEditing) == 0;
        }));
    });
    // The margin of 0.05 is about 13 of 255 levels, far more than compressing the JPEG again would
    // shift the mean.
    EXPECT_GT(mean(), before + 0.05);
}

}  // namespace
