// The date insert against a real X server and window manager (xvfb-run with openbox): on a grey
// 640 x 480 JPEG whose shooting date exiftool wrote, the tool stays above the viewer it is centred
// on while the stamp in yellow at the lower right is previewed, the stamp is kept with OK, then
// saved as a new file whose name xdotool types into the save-as dialog. The new file is read by
// exiftool (its shooting date), compare (the stamp only in the lower-right quarter), convert (the
// stamp's colour at the brightest point of the difference) and the sqlite3 shell (its Content row).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "host/ui/HostResourceIds.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "host/uicore/HostMessageQueue.h"
#include "viewer/ui/DlgContentsDateInsert.h"
#include "viewer/ui/DlgSaveAsImage.h"
#include "viewer/ui/tests/DlgContentsViewerTestSupport.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;

const bool kUsesWindowSystem = x11test::UseOpenbox();

const char kGreyDated[] =
    "convert -size 640x480 xc:gray50 ppm:- | cjpeg -quality 95 > %P && exiftool -q "
    "-overwrite_original -DateTimeOriginal='2024:05:02 09:30:00' %P";
// 2 May 2024 09:30:00 as the database keeps a date (days since 30 December 1899).
const char kShootingDay[] = "45414.395833333336";
constexpr uint32_t kYellow = 3;  // the palette entry (255, 255, 0)

class DlgContentsDateInsertX11Test : public viewertest::ViewerDbTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kUsesWindowSystem);
        viewertest::ViewerDbTest::SetUp();
    }
    // Pumps until `done` holds; false at the deadline.
    bool PumpUntil(const std::function<bool()>& done) {
        return PollUntil([&] {
            driver_.Pump();
            return done();
        });
    }
    static std::string Hex(uint64_t id) {
        char text[24];
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
        return text;
    }
    bool Idle(DlgContentsViewer& viewer) {
        return PumpUntil([&] {
            viewer.GetController()->GetThreadForTesting().WaitIdle();
            return !viewer.IsBusy();
        });
    }
    // compare's count of pixels that differ by more than 10 % in the crop of both pictures.
    static long DifferentPixels(const std::string& a, const std::string& b,
                                const std::string& crop) {
        // compare writes the count to its error output.
        return std::atol(OrvRunForOutput("compare -metric AE -fuzz 10% " +
                                         OrvShellQuote(a + "[" + crop + "]") + " " +
                                         OrvShellQuote(b + "[" + crop + "]") + " null: 2>&1")
                             .c_str());
    }
};

TEST_F(DlgContentsDateInsertX11Test, TheStampKeptWithOkIsSavedAsANewFileWithTheShootingDate) {
    AddPicture(1, "IMG_1.jpg", kGreyDated, kXpFileTypeJpegPicture, 640, 480);
    (void)db_.Shell(std::string("UPDATE Content SET Date = ") + kShootingDay + ";");
    const BbContentsVector list = Contents(1);
    const std::string source = Path("IMG_1.jpg");
    const std::string saved = Path("Stamped.jpg");
    Run(list, 0, "IMG_1.jpg", [&](DlgContentsViewer& viewer) {
        (void)HostMessageQueue::Instance().Send(viewer.Handle(), HostMsg::kCommand,
                                                kCmdViewerDateInsert);
        auto* tool = dynamic_cast<DlgContentsDateInsert*>(viewer.FloatingTool());
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(Idle(viewer));
        driver_.Click(*tool->GetDlgItem(DlgContentsDateInsert::kIdFirstColorRadio + kYellow));
        ASSERT_TRUE(Idle(viewer));
        ASSERT_EQ(tool->GetColorIndex(), static_cast<int32_t>(kYellow));
        // The stamp previewed: the tool stays above the viewer, whose title keeps the state it
        // had when the tool opened. The window manager restacks after the viewer's answer to the
        // preview, so the order is looked at until it has held for forty looks in a row.
        const std::string viewerId = Hex(viewer.NativeId());
        const std::string toolId = Hex(tool->NativeId());
        const auto toolAbove = [&] {
            driver_.Pump();
            const std::string stacking = Shell("xprop -root _NET_CLIENT_LIST_STACKING");
            const size_t viewerAt = stacking.find(viewerId);
            const size_t toolAt = stacking.find(toolId);
            return viewerAt != std::string::npos && toolAt != std::string::npos &&
                   toolAt > viewerAt;
        };
        int held = 0;
        EXPECT_TRUE(PollUntil([&] {
                        held = toolAbove() ? held + 1 : -1000;
                        return held >= 40 || held < 0;
                    }) &&
                    held >= 40)
            << Shell("xprop -root _NET_CLIENT_LIST_STACKING") << " viewer " << viewerId << " tool "
            << toolId;
        EXPECT_EQ(viewertest::Text(viewer.GetText()), "IMG_1.jpg (1/1) ");
        driver_.Click(*tool->GetDlgItem(HostDialogId::kOk));
        ASSERT_TRUE(PumpUntil([&] { return viewer.FloatingTool() == nullptr; }));
        ASSERT_TRUE(Idle(viewer));

        // Save as: the name typed by xdotool into the active dialog's name box.
        driver_.WhenModal(DlgSaveAsImage::kTemplateId, [&](HostDialog& d) {
            driver_.Activate(d);
            EXPECT_TRUE(PumpUntil([&] { return HostWindow::GetActiveWindow() == &d; }));
            HostWindow* name = d.GetDlgItem(DlgSaveAsImage::kIdName);
            ASSERT_NE(name, nullptr);
            name->SetFocus();
            driver_.Pump();
            Shell("xdotool key ctrl+a && xdotool type --delay 30 Stamped");
            EXPECT_TRUE(PumpUntil([&] { return viewertest::Text(name->GetText()) == "Stamped"; }))
                << viewertest::Text(name->GetText());
            driver_.Click(*d.GetDlgItem(DlgSaveAsImage::kIdSave));
        });
        (void)HostMessageQueue::Instance().Post(viewer.Handle(), HostMsg::kCommand,
                                                kCmdViewerSaveAs);
        EXPECT_TRUE(PumpUntil([&] { return viewer.GetController()->GetCount() == 2; }));
        ASSERT_TRUE(Idle(viewer));
    });

    ASSERT_EQ(Shell("test -f " + OrvShellQuote(saved) + " && echo yes"), "yes\n");
    const std::string date = "exiftool -s3 -DateTimeOriginal ";
    EXPECT_EQ(Shell(date + OrvShellQuote(saved)), Shell(date + OrvShellQuote(source)));
    EXPECT_EQ(Shell(date + OrvShellQuote(saved)), "2024:05:02 09:30:00\n");
    EXPECT_GT(DifferentPixels(source, saved, "320x240+320+240"), 0);
    EXPECT_EQ(DifferentPixels(source, saved, "320x240+0+0"), 0);

    // The brightest point of the difference, and the saved picture's colour there: nearer the
    // chosen yellow than any other palette entry or the grey.
    const std::string where =
        Shell("convert " + OrvShellQuote(source) + " " + OrvShellQuote(saved) +
              " -compose difference -composite -colorspace gray -blur 0x1 -depth 16 txt:- | "
              "tail -n +2 | sort -t'(' -k2 -n -r | sed -n 1p | cut -d: -f1");
    const size_t comma = where.find(',');
    ASSERT_NE(comma, std::string::npos) << where;
    const int x = std::atoi(where.c_str());
    const int y = std::atoi(where.c_str() + comma + 1);
    EXPECT_GE(x, 320);
    EXPECT_GE(y, 240);
    const std::string pixel = Shell("convert " + OrvShellQuote(saved) + " -format '%[pixel:p{" +
                                    std::to_string(x) + "," + std::to_string(y) + "}]' info:");
    const std::string rgb =
        Shell("convert " + OrvShellQuote(saved) + " -format '%[fx:int(255*p{" + std::to_string(x) +
              "," + std::to_string(y) + "}.r+.5)] %[fx:int(255*p{" + std::to_string(x) + "," +
              std::to_string(y) + "}.g+.5)] %[fx:int(255*p{" + std::to_string(x) + "," +
              std::to_string(y) + "}.b+.5)]' info:");
    int r = -1;
    int g = -1;
    int b = -1;
    ASSERT_EQ(std::sscanf(rgb.c_str(), "%d %d %d", &r, &g, &b), 3) << rgb;
    const struct {
        const char* name;
        int r, g, b;
    } candidates[] = {{"orange-red", 255, 57, 38},
                      {"blue", 0, 0, 255},
                      {"white", 255, 255, 255},
                      {"yellow", 255, 255, 0},
                      {"grey", 128, 128, 128}};
    const char* nearest = "";
    double best = 1e9;
    for (const auto& c : candidates) {
        const double d = std::hypot(std::hypot(r - c.r, g - c.g), b - c.b);
        if (d < best) {
            best = d;
            nearest = c.name;
        }
    }
    EXPECT_STREQ(nearest, "yellow") << pixel << " = " << rgb << " at " << x << "," << y;

    EXPECT_EQ(db_.Shell("SELECT count(*) FROM Content WHERE FullPath = '" + saved + "';"), "1");
}

}  // namespace
