// The viewer's trimming tool against a real X server and window manager (xvfb-run with openbox),
// over a content database whose picture cjpeg made from ImageMagick's drawing: the tool opened
// from the program menu is found by xdotool under its title, the 3:2 preset chosen, OK clicked
// by xdotool, the picture saved over its file by the viewer's Ctrl+S typed by xdotool with the
// overwrite question answered Yes; identify reads the crop's size from the saved file, and
// compare finds it within 2 % of ImageMagick's crop of the source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/ui/HostControls.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "host/uicore/HostKeepAwake.h"
#include "imaging/XpFileType.h"
#include "ui/DlgMessage.h"
#include "viewer/ui/ContentsTrimmingView.h"
#include "viewer/ui/DlgContentsTrimming.h"
#include "viewer/ui/tests/DlgContentsViewerTestSupport.h"

namespace {

const bool kTrimmingUsesWindowSystem = x11test::UseOpenbox();

// The desktop's keep-awake without a bus (the virtual server has none).
class TrimmingNoBusKeepAwake final : public IHostKeepAwake {
  public:
    uint32_t Inhibit(std::u16string_view /*reason*/) override { return 1; }
    void Release(uint32_t /*cookie*/) override {}
};

class DlgContentsTrimmingX11Test : public viewertest::ViewerDbTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kTrimmingUsesWindowSystem);
        viewertest::ViewerDbTest::SetUp();
        previousKeepAwake_ = IHostKeepAwake::Install(&keepAwake_);
    }
    void TearDown() override {
        (void)IHostKeepAwake::Install(previousKeepAwake_);
        viewertest::ViewerDbTest::TearDown();
    }
    // Pumps until the shell command prints something; what it printed.
    std::string PollFor(const std::string& command) {
        std::string out;
        (void)x11test::PollUntil([&] {
            driver_.SyncWindowSystem();
            out = x11test::Trim(x11test::Shell(command));
            return !out.empty();
        });
        return out;
    }
    // A click of xdotool at the centre of a control, once the server has the pointer there.
    void ClickOnScreen(HostWindow& control) {
        const HostRect r = control.GetWindowRect();
        const std::string x = std::to_string((r.left + r.right) / 2);
        const std::string y = std::to_string((r.top + r.bottom) / 2);
        x11test::Shell("xdotool mousemove " + x + " " + y);
        EXPECT_TRUE(x11test::PollUntil([&] {
            driver_.SyncWindowSystem();
            return x11test::Shell("xdotool getmouselocation --shell")
                       .find("X=" + x + "\nY=" + y + "\n") != std::string::npos;
        }));
        x11test::Shell("xdotool click 1");
    }

    TrimmingNoBusKeepAwake keepAwake_;
    IHostKeepAwake* previousKeepAwake_ = nullptr;
};

TEST_F(DlgContentsTrimmingX11Test, ThePresetsCropIsSavedAsThatPartOfThePicture) {
    const std::string source = db_.App().Root() + "/source.ppm";
    ASSERT_EQ(OrvRunForOutput("convert -size 800x600 gradient:'#204060'-'#e0a040' -fill '#30a030' "
                              "-draw 'circle 400,300 400,420' -fill white -draw 'rectangle "
                              "100,80 180,160' " +
                              OrvShellQuote(source) + " && echo ok"),
              "ok\n");
    AddPicture(1, "IMG_1.jpg", "cjpeg -quality 95 " + OrvShellQuote(source) + " > %P",
               kXpFileTypeJpegPicture, 800, 600);
    const BbContentsVector list = Contents(1);
    // 3:2 on 800 x 600: the whole width, 533 rows, centred.
    const XpRect expected(0, 33, 800, 566);
    Run(list, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        FfContentsViewerController& controller = *viewer.GetController();
        bool closed = false;
        driver_.WhenModal(DlgContentsTrimming::kTemplateId, [&](HostDialog& d) {
            auto& tool = static_cast<DlgContentsTrimming&>(d);
            const std::string id =
                PollFor("xdotool search --onlyvisible --name '^Trimming$' | head -1");
            EXPECT_EQ(id, std::to_string(tool.NativeId()));
            tool.GetPresetCombo()->SetCurSel(2);
            tool.GetPresetCombo()->NotifyParent(HostNotify::kSelChange);
            driver_.Pump();
            EXPECT_EQ(tool.GetView()->GetCropRect(), expected);
            ClickOnScreen(*tool.GetDlgItem(HostDialogId::kOk));
            closed = x11test::PollUntil([&] {
                driver_.SyncWindowSystem();
                // OK queued the crop: the picture is being edited (the loop ends after this).
                return (controller.GetState() & kFfStateEditing) != 0;
            });
        });
        driver_.ScriptPopup(kCmdViewerTrimming);
        HostToolBarCtrl& bar = *viewer.ToolBar(DlgContentsViewer::kIdMainBar);
        const HostToolButtonState program =
            driver_.ToolBarButton(bar, DlgContentsViewer::kBtnProgram);
        ASSERT_TRUE(program.exists);
        const HostPoint centre{(program.rect.left + program.rect.right) / 2,
                               (program.rect.top + program.rect.bottom) / 2};
        driver_.Press(bar, HostMouseButton::Left, centre);
        driver_.Release(bar, HostMouseButton::Left, centre);
        ASSERT_TRUE(driver_.PumpUntil([&] { return closed; }));
        ASSERT_TRUE(driver_.PumpUntil([&] {
            return controller.GetDrainedEvent()->WaitDrained(0) &&
                   controller.GetDisplayRect() == expected && viewertest::IsShown(viewer, "IMG_1");
        }));

        // Ctrl+S typed into the viewer; Yes to the overwrite question.
        std::string question;
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
            question = viewertest::Text(d.GetDlgItem(DlgMessage::kIdMessage)->GetText());
            driver_.Click(*d.GetDlgItem(HostDialogId::kYes));
        });
        driver_.Activate(viewer);
        ASSERT_TRUE(x11test::PollUntil([&] {
            driver_.SyncWindowSystem();
            return HostWindow::GetActiveWindow() == &viewer;
        }));
        x11test::Shell("xdotool key ctrl+s");
        ASSERT_TRUE(x11test::PollUntil([&] {
            driver_.SyncWindowSystem();
            return !question.empty() && !viewer.IsBusy() &&
                   (controller.GetState() & kFfStateEditing) == 0;
        })) << std::hex
            << controller.GetState();
        EXPECT_EQ(question.rfind("The edited picture will replace", 0), 0u) << question;
    });

    const std::string saved = OrvShellQuote(Path("IMG_1.jpg"));
    EXPECT_EQ(OrvRunTool("identify -format '%w %h' " + saved), "800 533");
    EXPECT_EQ(OrvRunTool("djpeg " + saved + " > /dev/null && echo ok"), "ok");
    const std::string crop = db_.App().Root() + "/crop.ppm";
    ASSERT_EQ(OrvRunTool("convert " + OrvShellQuote(source) + " -crop 800x533+0+33 +repage " +
                         OrvShellQuote(crop) + " && echo ok"),
              "ok");
    const std::string mae =
        OrvRunForOutput("compare -metric MAE " + saved + " " + OrvShellQuote(crop) + " null: 2>&1");
    const size_t open = mae.find('(');
    ASSERT_NE(open, std::string::npos) << mae;
    EXPECT_LT(std::atof(mae.c_str() + open + 1), 0.02) << mae;
}

}  // namespace
