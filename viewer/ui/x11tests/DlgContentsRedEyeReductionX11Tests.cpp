// The viewer's red-eye tool against a real X server and window manager (Xvfb with openbox), over
// a picture of one red disc that ImageMagick and cjpeg made, corrected by the real red-eye
// plug-in: xdotool finds the tool by its title, clicks the disc's centre where the view's layout
// put it, zooms in with the keypad's plus and presses OK; the viewer's Ctrl+S saves over the file
// after the overwrite question, answered Yes with a click; ImageMagick then reads the disc's
// centre without its red, and djpeg reads the file whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "host/ui/HostResourceIds.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "host/uicore/HostMessageQueue.h"
#include "ui/DlgMessage.h"
#include "viewer/ui/ContentsRedEyeReductionView.h"
#include "viewer/ui/DlgContentsRedEyeReduction.h"
#include "viewer/ui/tests/DlgContentsViewerTestSupport.h"

namespace {

using Dlg = DlgContentsViewer;
using RedEyeTool = DlgContentsRedEyeReduction;
using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

class RedEyeX11Test : public viewertest::ViewerDbTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kUsesWindowSystem);
        viewertest::ViewerDbTest::SetUp();
        ASSERT_TRUE(db_.App().CopyProgramFile("FxRedEye.so"));
    }
    // Looks at `done` until it holds, serving the queues and the X connection in between.
    bool ServeUntil(const std::function<bool()>& done) {
        return PollUntil([&] {
            driver_.SyncWindowSystem();
            return done();
        });
    }
    void RunXdotool(const std::string& arguments) {
        int status = 0;
        Shell("xdotool " + arguments, &status);
        EXPECT_EQ(status, 0) << arguments;
    }
    // Puts the pointer on a client point of the window once the server has it there.
    void PointerTo(HostWindow& window, HostPoint point) {
        driver_.SyncWindowSystem();
        const HostPoint s = window.ClientToScreen(point);
        const std::string want = "X=" + std::to_string(s.x) + "\nY=" + std::to_string(s.y) + "\n";
        RunXdotool("mousemove " + std::to_string(s.x) + " " + std::to_string(s.y));
        EXPECT_TRUE(ServeUntil([&] {
            return Shell("xdotool getmouselocation --shell").find(want) != std::string::npos;
        }));
    }
    // The top level made the active window by the window manager.
    void ActivateWindow(HostWindow& window) {
        RunXdotool("windowactivate --sync " + std::to_string(window.NativeId()));
        EXPECT_TRUE(ServeUntil([&] { return HostWindow::GetActiveWindow() == &window; }));
    }
};

TEST_F(RedEyeX11Test, AClickOnTheDiscAndOkThenCtrlSSavesThePictureWithoutItsRed) {
    AddPicture(1, "disc.jpg",
               "convert -size 800x600 xc:gray60 -fill 'rgb(220,20,20)' "
               "-draw 'circle 400,300 412,300' ppm:- | cjpeg -quality 95 > %P",
               kXpFileTypeJpegPicture, 800, 600);
    const std::string saved = OrvShellQuote(Path("disc.jpg"));
    const BbContentsVector list = Contents(1);
    Run(list, 0, "disc.jpg", [&](Dlg& viewer) {
        bool used = false;
        driver_.WhenModal(RedEyeTool::kTemplateId, [&](HostDialog& d) {
            used = true;
            auto& tool = static_cast<RedEyeTool&>(d);
            const std::string found =
                Shell("xdotool search --sync --onlyvisible --name '^Red-Eye Reduction$'");
            EXPECT_NE(found.find(std::to_string(tool.NativeId())), std::string::npos) << found;
            ActivateWindow(tool);
            ContentsRedEyeReductionView& view = *tool.View();
            ASSERT_TRUE(ServeUntil([&] { return view.GetDisplaySize().cx > 0; }));
            // The disc's centre where the fitted view shows it.
            const double zoom = view.GetZoom();
            const HostPoint centre{view.GetMarginX() + static_cast<int>(std::lround(400.5 * zoom)),
                                   view.GetMarginY() + static_cast<int>(std::lround(300.5 * zoom))};
            PointerTo(view, centre);
            RunXdotool("click 1");
            EXPECT_TRUE(ServeUntil([&] { return viewer.GetController()->CanUndo(); }))
                << "the click marked nothing";
            RunXdotool("key KP_Add");
            EXPECT_TRUE(ServeUntil([&] { return std::fabs(view.GetZoom() - zoom * 1.5) < 1e-9; }))
                << "zoom " << view.GetZoom() << " was " << zoom;
            RunXdotool("key Return");
            EXPECT_TRUE(ServeUntil(
                [&] { return viewer.GetController()->GetKeeperForTesting().HasEdited(); }));
        });
        (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand,
                                                kCmdViewerRedEye);
        ASSERT_TRUE(used);
        // Saved over the file: the overwrite question answered with a click on Yes.
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& question) {
            // A window the server has only just mapped may miss a click: first it is active.
            ActivateWindow(question);
            HostWindow& yes = *question.GetDlgItem(HostDialogId::kYes);
            const HostRect r = yes.GetClientRect();
            PointerTo(yes, {r.Width() / 2, r.Height() / 2});
            RunXdotool("click 1");
            driver_.SyncWindowSystem();
        });
        ActivateWindow(viewer);
        RunXdotool("key ctrl+s");
        EXPECT_TRUE(ServeUntil([&] {
            return !viewer.IsBusy() && (viewer.GetController()->GetState() & kFfStateEditing) == 0;
        })) << "not saved";
    });
    int r = 0;
    int g = 0;
    int b = 0;
    // The pixel as ImageMagick names it, and its channels from 0 to 255.
    const std::string pixel =
        Trim(Shell("convert " + saved + " -format '%[pixel:p{400,300}]' info:"));
    const std::string channels =
        Shell("convert " + saved +
              " -format '%[fx:int(255*p{400,300}.r+0.5)] %[fx:int(255*p{400,300}.g+0.5)] "
              "%[fx:int(255*p{400,300}.b+0.5)]' info:");
    ASSERT_EQ(std::sscanf(channels.c_str(), "%d %d %d", &r, &g, &b), 3) << pixel;
    EXPECT_LE(r, std::max(g, b) + 20) << pixel;
    int status = -1;
    Shell("djpeg " + saved + " > /dev/null", &status);
    EXPECT_EQ(status, 0);
}

}  // namespace
