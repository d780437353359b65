// The contents viewer playing real clips against a real X server and window manager (xvfb-run
// with openbox), through the build's movie plug-ins: clips made once per build tree by ffmpeg,
// the screen grabbed by ImageMagick's import and compared with ffmpeg's own frames by compare;
// the slide show's frameless monitor-sized window as xdotool and xprop see it, and the resize
// from the strip beside the size grip; the slide show moving on after a still, and its bar above
// the full-screen viewer, hiding at rest and coming back with the pointer; the desktop's
// inhibitor, held through the slide show, as dbus-monitor sees it on a bus of the test's own.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "browser/core/BbContents.h"
#include "host/ui/HostDBusKeepAwake.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/ui/testing/HostTestDesktopBus.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "host/uicore/HostKeepAwake.h"
#include "imaging/XpFileType.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "ui/tests/UiTestSupport.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/DlgContentsViewer.h"
#include "viewer/ui/DlgSlideShowController.h"

namespace {

using Dlg = DlgContentsViewer;
using x11test::PollUntil;
using x11test::Shell;

const bool kUsesWindowSystem = x11test::UseOpenbox();

constexpr double kTolerance = 0.04;  // compare's normalised mean absolute error

std::string Clip(const std::string& name, const std::string& codecs) {
    return OrvFixtureFile(name,
                          "ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi "
                          "-i sine -t 4 " +
                              codecs + " -y %OUT%");
}

XpSharedPtr<BbContents> Content(const std::string& path, XpFileType type) {
    static const XpSharedPtr<BbContents> folder(
        XpMakeShared<BbContentsItem>(u"clips", XpSharedPtr<BbContents>()));
    const std::string name = path.substr(path.rfind('/') + 1);
    auto content = XpSharedPtr<BbContents>(
        XpMakeShared<BbContentsItem>(XpFromUtf8(name), folder, XpFromUtf8(path)));
    content->SetFileTypeAt(type, 0);
    content->UpdateLocation();
    return content;
}

// compare's normalised error of two pictures; 1 when compare gives none.
double Mae(const std::string& a, const std::string& b) {
    const std::string out = OrvRunForOutput("compare -metric MAE " + OrvShellQuote(a) + " " +
                                            OrvShellQuote(b) + " null: 2>&1");
    const size_t open = out.find('(');
    return open == std::string::npos ? 1.0 : std::atof(out.c_str() + open + 1);
}

// The desktop's keep-awake without a bus: the virtual server has no session bus, whose
// automatic start would fork this threaded program (the inhibitor's test brings a bus of its own).
class NoBusKeepAwake final : public IHostKeepAwake {
  public:
    uint32_t Inhibit(std::u16string_view /*reason*/) override { return 1; }
    void Release(uint32_t /*cookie*/) override {}
};

class DlgContentsViewerX11Test : public uitest::DialogTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kUsesWindowSystem);
        ASSERT_TRUE(app_.LinkBuiltSharedFolder());
        uitest::DialogTest::SetUp();
        previousKeepAwake_ = IHostKeepAwake::Install(&keepAwake_);
    }
    void TearDown() override {
        (void)IHostKeepAwake::Install(previousKeepAwake_);
        uitest::DialogTest::TearDown();
    }

    // Runs the viewer over the clip (copied into the fixture's home); `look` sees it once it
    // plays (or, for `ready`, once that holds).
    void Run(const std::string& clip, XpFileType type, const std::function<bool(Dlg&)>& ready,
             const std::function<void(Dlg&)>& look) {
        RunList({{clip, type}}, ready, look);
    }
    void RunList(const std::vector<std::pair<std::string, XpFileType>>& files,
                 const std::function<bool(Dlg&)>& ready, const std::function<void(Dlg&)>& look) {
        BbContentsVector list;
        for (const auto& [file, type] : files) {
            const std::string path = app_.HomeFolder() + "/" + file.substr(file.rfind('/') + 1);
            ASSERT_TRUE(OrvCopyFixture(file, path));
            list.push_back(Content(path, type));
        }
        Dlg dialog(&list, 0, 0.0, false, nullptr);
        bool looked = false;
        driver_.WhenModal(Dlg::kTemplateId, [&](HostDialog& d) {
            auto& viewer = static_cast<Dlg&>(d);
            id_ = std::to_string(viewer.NativeId());
            const bool shown = PollUntil([&] {
                driver_.Pump();
                return ready(viewer);
            });
            EXPECT_TRUE(shown) << std::hex << viewer.GetController()->GetState();
            // The keys reach the viewer's table while it is the active window.
            driver_.Activate(viewer);
            EXPECT_TRUE(PollUntil([&] {
                driver_.Pump();
                return HostWindow::GetActiveWindow() == &viewer;
            }));
            if (shown) {
                look(viewer);
                looked = true;
            }
            viewer.EndDialog(HostDialogId::kCancel);
        });
        (void)dialog.DoModal();
        EXPECT_TRUE(looked);
    }
    static bool ShowsAStill(Dlg& viewer) {
        return (viewer.GetController()->GetState() & 0x110) == 0x110;
    }
    static bool Playing(Dlg& viewer) {
        return viewer.IsMovieOpen() && viewer.GetController()->GetState() == 0x220 &&
               viewer.VideoSurface()->FramesPresented() > 0;
    }
    // The painter's display rectangle in the viewer's client coordinates.
    static HostRect DisplayRect(Dlg& viewer) {
        ContentViewWindow& view = *viewer.ContentView();
        const XpRect d = view.GetPainter().GetDisplayRect();
        const HostPoint at = viewer.ScreenToClient(view.ClientToScreen(HostPoint{d.left, d.top}));
        return HostRect{at.x, at.y, at.x + d.GetWidth(), at.y + d.GetHeight()};
    }
    // The screen's pixels of a client rectangle of the viewer into a file.
    bool Shot(const HostRect& r, const std::string& file) {
        driver_.Pump();
        int status = 0;
        Shell("import -window " + id_ + " -crop " + std::to_string(r.Width()) + "x" +
                  std::to_string(r.Height()) + "+" + std::to_string(r.left) + "+" +
                  std::to_string(r.top) + " +repage " + OrvShellQuote(file),
              &status);
        return status == 0;
    }
    // Polls until a shot of the rectangle differs from the one taken first.
    bool Moves(const HostRect& r) {
        const std::string first = folder_.Path("first.png");
        const std::string next = folder_.Path("next.png");
        return Shot(r, first) &&
               PollUntil([&] { return Shot(r, next) && Mae(first, next) > 0.001; });
    }
    // Polls until two shots in a row are equal and match `reference` within the tolerance; the
    // last error against it.
    bool StillAt(const HostRect& r, const std::string& reference, double& error) {
        const std::string a = folder_.Path("a.png");
        const std::string b = folder_.Path("b.png");
        return PollUntil([&] {
            if (!Shot(r, a) || !Shot(r, b) || Mae(a, b) > 0.001) {
                return false;
            }
            error = Mae(a, reference);
            return error <= kTolerance;
        });
    }
    std::string Frame(const std::string& clip, const char* at, const HostRect& r) {
        const std::string out = folder_.Path(std::string("frame-") + at + ".png");
        Shell("ffmpeg -v error -ss " + std::string(at) + " -i " + OrvShellQuote(clip) +
              " -frames:v 1 -s " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()) +
              " -y " + OrvShellQuote(out));
        return out;
    }
    // The mean of a shot of the rectangle, 0 black to 1 white.
    double Mean(const HostRect& r) {
        const std::string shot = folder_.Path("mean.png");
        if (r.IsEmpty() || !Shot(r, shot)) {
            return 0;
        }
        return std::atof(
            Shell("convert " + OrvShellQuote(shot) + " -format '%[fx:mean]' info:").c_str());
    }

    NoBusKeepAwake keepAwake_;
    IHostKeepAwake* previousKeepAwake_ = nullptr;
    OrvTempFolder folder_{"viewer-x11"};
    std::string id_;
};

TEST_F(DlgContentsViewerX11Test, AClipPlaysAtOnceEndsOnItsFirstFramePausesAndSeeks) {
    for (const auto& [clip, type] :
         {std::pair{Clip("viewer-clip.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac"),
                    kXpFileTypeMp4Avc},
          std::pair{Clip("viewer-clip.vob", "-c:v mpeg2video -c:a mp2 -f vob"),
                    kXpFileTypeMpeg2Ps}}) {
        SCOPED_TRACE(clip);
        Run(clip, type, Playing, [&](Dlg& viewer) {
            const HostRect d = DisplayRect(viewer);
            ASSERT_FALSE(d.IsEmpty());
            EXPECT_TRUE(Moves(d)) << "the picture does not move";
            // Black beside the picture, in the content view window.
            const HostRect view = [&] {
                const HostRect w = viewer.ContentView()->GetWindowRect();
                const HostPoint at = viewer.ScreenToClient(HostPoint{w.left, w.top});
                return HostRect{at.x, at.y, at.x + w.Width(), at.y + w.Height()};
            }();
            if (d.left - view.left >= 4) {
                EXPECT_LT(Mean(HostRect{view.left, d.top, d.left - 1, d.bottom}), 0.02);
            }
            if (d.top - view.top >= 4) {
                EXPECT_LT(Mean(HostRect{d.left, view.top, d.right, d.top - 1}), 0.02);
            }
            // At its end the clip goes back to its first frame and stays there.
            EXPECT_TRUE(PollUntil([&] {
                driver_.Pump();
                return viewer.GetController()->GetState() == 0x120;
            }));
            double error = 1;
            EXPECT_TRUE(StillAt(d, Frame(clip, "0", d), error)) << "error " << error;
            // F6 plays, a second F6 pauses.
            driver_.Key(viewer, HostFunctionKey(6));
            EXPECT_TRUE(Moves(d)) << "F6 does not play";
            driver_.Key(viewer, HostFunctionKey(6));
            EXPECT_TRUE(PollUntil([&] {
                driver_.Pump();
                return viewer.GetController()->GetState() == 0x120;
            }));
            // A drag of the seek slider to its middle while paused shows the frame at 2 s.
            SfSeekSliderCtrl& seek = *viewer.SeekSlider();
            const HostRect s = seek.GetClientRect();
            int middle = 0;
            while (middle < s.Width() && seek.PositionAt(middle) < Dlg::kSeekRange / 2) {
                ++middle;
            }
            driver_.Press(seek, HostMouseButton::Left, HostPoint{2, s.Height() / 2});
            driver_.Move(seek, HostPoint{middle, s.Height() / 2}, HostModifiers::kLeftButton);
            driver_.Release(seek, HostMouseButton::Left, HostPoint{middle, s.Height() / 2});
            EXPECT_TRUE(StillAt(d, Frame(clip, "2", d), error))
                << "error " << error << " at slider position " << seek.GetPos() << " of "
                << seek.GetRangeMax() << " (pressed at 2, released at " << middle << " of "
                << s.Width() << ")";
        });
    }
}

TEST_F(DlgContentsViewerX11Test, AnAnamorphicClipTakesItsDisplayAspect) {
    const std::string clip =
        Clip("viewer-anamorphic.mp4", "-vf setsar=4/3 -c:v libx264 -pix_fmt yuv420p -c:a aac");
    const std::string dar = x11test::Trim(
        Shell("ffprobe -v error -select_streams v:0 -show_entries stream=display_aspect_ratio -of "
              "default=nw=1:nk=1 " +
              OrvShellQuote(clip)));
    const size_t colon = dar.find(':');
    ASSERT_NE(colon, std::string::npos) << dar;
    const double want = std::atof(dar.c_str()) / std::atof(dar.c_str() + colon + 1);
    Run(clip, kXpFileTypeMp4Avc, Playing, [&](Dlg& viewer) {
        const HostRect d = DisplayRect(viewer);
        ASSERT_GT(d.Height(), 0);
        EXPECT_NEAR(static_cast<double>(d.Width()) / d.Height(), want, 0.02) << dar;
    });
}

TEST_F(DlgContentsViewerX11Test, ATruncatedClipShowsTheBrokenMovieIcon) {
    const std::string whole = Clip("viewer-clip.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac");
    const std::string cut =
        OrvFixtureFile("viewer-truncated.mp4", "head -c 2000 " + OrvShellQuote(whole) + " > %OUT%");
    Run(
        cut, kXpFileTypeMp4Avc, [](Dlg& viewer) { return viewer.GetPlaceholderKind() == 4; },
        [&](Dlg& viewer) {
            EXPECT_FALSE(viewer.IsMovieOpen());
            EXPECT_FALSE(viewer.VideoSurface()->IsVisible());
        });
}

TEST_F(DlgContentsViewerX11Test, F11MakesTheViewerFramelessOnTheMonitorAndEscGivesTheFrameBack) {
    const std::string clip = Clip("viewer-clip.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac");
    Run(clip, kXpFileTypeMp4Avc, Playing, [&](Dlg& viewer) {
        const std::string framed = Shell("xdotool getwindowgeometry " + id_);
        driver_.Key(viewer, HostFunctionKey(11));
        EXPECT_TRUE(PollUntil([&] {
            driver_.Pump();
            return Shell("xdotool getwindowgeometry " + id_).find("Geometry: 1920x1080") !=
                   std::string::npos;
        })) << Shell("xdotool getwindowgeometry " + id_);
        EXPECT_TRUE(PollUntil([&] {
            driver_.Pump();
            const std::string extents = Shell("xprop -id " + id_ + " _NET_FRAME_EXTENTS");
            return extents.find("= 0, 0, 0, 0") != std::string::npos;
        })) << Shell("xprop -id " + id_ + " _NET_FRAME_EXTENTS");
        driver_.Key(viewer, HostKey::Escape);
        EXPECT_TRUE(PollUntil([&] {
            driver_.Pump();
            return Shell("xdotool getwindowgeometry " + id_) == framed;
        })) << Shell("xdotool getwindowgeometry " + id_)
            << " was " << framed;
        EXPECT_TRUE(PollUntil([&] {
            driver_.Pump();
            const std::string extents = Shell("xprop -id " + id_ + " _NET_FRAME_EXTENTS");
            return extents.find('=') != std::string::npos &&
                   extents.find("= 0, 0, 0, 0") == std::string::npos;
        }));
    });
}

TEST_F(DlgContentsViewerX11Test, ADragOnTheStripBesideTheGripResizesTheWindow) {
    const std::string clip = Clip("viewer-clip.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac");
    Run(clip, kXpFileTypeMp4Avc, Playing, [&](Dlg& viewer) {
        const HostRect before = viewer.GetWindowRect();
        // One pixel inside the right edge of the client area, beside the grip.
        const HostRect client = viewer.GetClientRect();
        const HostRect grip = viewer.GetDlgItem(Dlg::kIdGrip)->GetWindowRect();
        const HostPoint at = viewer.ClientToScreen(HostPoint{client.right - 1, 0});
        const int y = (grip.top + grip.bottom) / 2;
        Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(y) +
              " mousedown 1");
        driver_.Pump();
        Shell("xdotool mousemove " + std::to_string(at.x + 60) + " " + std::to_string(y + 40));
        // The window follows the pointer once the resize has begun; then the drag goes on.
        EXPECT_TRUE(PollUntil([&] {
            driver_.Pump();
            return viewer.GetWindowRect().Width() > before.Width();
        }));
        Shell("xdotool mousemove " + std::to_string(at.x + 80) + " " + std::to_string(y + 50) +
              " mouseup 1");
        EXPECT_TRUE(PollUntil([&] {
            driver_.Pump();
            const HostRect now = viewer.GetWindowRect();
            return now.Width() >= before.Width() + 60 && now.Height() >= before.Height() + 40;
        })) << viewer.GetWindowRect().Width()
            << "x" << viewer.GetWindowRect().Height() << " was " << before.Width() << "x"
            << before.Height();
    });
}

// A 640 x 480 JPEG of one colour.
std::string StillPicture(const std::string& colour) {
    return OrvFixtureFile("viewer-x11-" + colour.substr(1) + ".jpg",
                          "convert -size 640x480 " + OrvShellQuote("xc:" + colour) +
                              " ppm:- | cjpeg -quality 90 > %OUT%");
}

// The mean of one channel ("r", "g" or "b") of the screen's pixels in a rectangle, 0 to 1.
double ScreenMean(const HostRect& r, const char* channel) {
    return std::atof(Shell("import -window root -crop " + std::to_string(r.Width()) + "x" +
                           std::to_string(r.Height()) + "+" + std::to_string(r.left) + "+" +
                           std::to_string(r.top) + " +repage png:- | convert png:- -format " +
                           OrvShellQuote(std::string("%[fx:mean.") + channel + "]") + " info:")
                         .c_str());
}

TEST_F(DlgContentsViewerX11Test, TheSlideShowMovesToTheNextPictureAfterAStill) {
    RunList({{StillPicture("#ff0000"), kXpFileTypeJpegPicture},
             {StillPicture("#0000ff"), kXpFileTypeJpegPicture}},
            ShowsAStill, [&](Dlg& viewer) {
                driver_.Key(viewer, HostFunctionKey(11));
                const HostRect centre{950, 530, 970, 550};
                // The first picture on the monitor, then the next one after the still's time.
                EXPECT_TRUE(PollUntil([&] {
                    driver_.Pump();
                    return ScreenMean(centre, "r") > 0.8 && ScreenMean(centre, "b") < 0.2;
                }));
                EXPECT_TRUE(PollUntil([&] {
                    driver_.Pump();
                    return ScreenMean(centre, "b") > 0.8 && ScreenMean(centre, "r") < 0.2;
                }));
                EXPECT_GE(viewer.GetController()->GetCurrentIndex(), 1);
            });
}

// The window manager's managed windows from the bottom of its stacking order to the top.
std::vector<uint64_t> StackingOrder() {
    const std::string list = Shell("xprop -root _NET_CLIENT_LIST_STACKING");
    std::vector<uint64_t> ids;
    for (size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 2)) {
        ids.push_back(std::strtoull(list.c_str() + at, nullptr, 16));
    }
    return ids;
}

TEST_F(DlgContentsViewerX11Test, TheSlideShowBarShowsAboveTheFullScreenViewerAndHidesAtRest) {
    RunList({{StillPicture("#ff0000"), kXpFileTypeJpegPicture},
             {StillPicture("#0000ff"), kXpFileTypeJpegPicture}},
            ShowsAStill, [&](Dlg& viewer) {
                DlgSlideShowController& bar = *viewer.ContentView()->SlideShowBar();
                const auto shown = [&] {
                    driver_.Pump();
                    return bar.IsCreated() && bar.IsVisible() && !bar.IsAutoHidden() &&
                           bar.GetWindowRect().bottom == 1080;
                };
                // The screen's pixels where the bar stands against the bar's own painting.
                const std::string own = folder_.Path("bar.png");
                const std::string screen = folder_.Path("screen.png");
                const auto onScreen = [&](const HostRect& r) {
                    driver_.Pump();
                    Shell("import -window root -crop " + std::to_string(r.Width()) + "x" +
                          std::to_string(r.Height()) + "+" + std::to_string(r.left) + "+" +
                          std::to_string(r.top) + " +repage " + OrvShellQuote(screen));
                    return Mae(own, screen);
                };
                // The pointer rests in the middle of the monitor, away from the bar.
                Shell("xdotool mousemove 960 540");
                driver_.Key(viewer, HostFunctionKey(11));
                ASSERT_TRUE(PollUntil(shown));
                const HostRect r = bar.GetWindowRect();
                ASSERT_TRUE(driver_.GrabToFile(bar, own));
                double error = 1;
                ASSERT_TRUE(PollUntil([&] { return (error = onScreen(r)) <= kTolerance; }))
                    << "error " << error;
                // Stacked above the viewer: the window manager's list runs bottom to top.
                const std::vector<uint64_t> stacking = StackingOrder();
                const auto viewerAt =
                    std::find(stacking.begin(), stacking.end(), viewer.NativeId());
                const auto barAt = std::find(stacking.begin(), stacking.end(), bar.NativeId());
                const std::string ids = std::to_string(viewer.NativeId()) + " under " +
                                        std::to_string(bar.NativeId()) + " in " +
                                        Shell("xprop -root _NET_CLIENT_LIST_STACKING");
                EXPECT_NE(viewerAt, stacking.end()) << ids;
                EXPECT_NE(barAt, stacking.end()) << ids;
                EXPECT_GT(barAt, viewerAt) << ids;

                // Three rested seconds slide it out; a move of the pointer brings it back.
                EXPECT_TRUE(PollUntil([&] {
                    driver_.Pump();
                    return bar.IsAutoHidden() && !bar.IsVisible();
                }));
                EXPECT_GT(onScreen(r), 0.1);
                Shell("xdotool mousemove 1000 580");
                EXPECT_TRUE(PollUntil(shown));
                EXPECT_TRUE(PollUntil([&] { return (error = onScreen(r)) <= kTolerance; }))
                    << "error " << error;
            });
}

TEST_F(DlgContentsViewerX11Test, TheSlideShowHoldsTheDesktopsInhibitorUntilItEnds) {
    HostTestDesktopBus desktop;
    ASSERT_TRUE(desktop.IsServing());
    ASSERT_TRUE(desktop.Watch());
    HostDBusKeepAwake keepAwake(desktop.Address(), desktop.Address());
    IHostKeepAwake* const noBus = IHostKeepAwake::Install(&keepAwake);
    const std::string inhibit = "interface=org.freedesktop.ScreenSaver; member=Inhibit";
    const std::string sleep = "interface=org.freedesktop.login1.Manager; member=Inhibit";
    const std::string unInhibit = "interface=org.freedesktop.ScreenSaver; member=UnInhibit";
    const auto seen = [&](const std::string& call) {
        return desktop.Seen().find(call) != std::string::npos;
    };
    RunList({{StillPicture("#ff0000"), kXpFileTypeJpegPicture},
             {StillPicture("#0000ff"), kXpFileTypeJpegPicture}},
            ShowsAStill, [&](Dlg& viewer) {
                // A still outside a slide show keeps nothing awake.
                EXPECT_TRUE(desktop.Calls().empty());
                driver_.Key(viewer, HostFunctionKey(11));
                EXPECT_TRUE(PollUntil([&] {
                    driver_.Pump();
                    return seen(inhibit) && seen(sleep);
                })) << desktop.Seen();
                EXPECT_FALSE(seen(unInhibit));
                // logind's inhibitor is held: its pipe has neither data nor an end.
                pollfd lock{desktop.LockReadEnd(), POLLIN, 0};
                EXPECT_EQ(::poll(&lock, 1, 0), 0);
                driver_.Key(viewer, HostKey::Escape);
                EXPECT_TRUE(PollUntil([&] {
                    driver_.Pump();
                    return seen(unInhibit);
                })) << desktop.Seen();
                EXPECT_EQ(::poll(&lock, 1, 5000), 1) << "logind's inhibitor is still held";
            });
    (void)IHostKeepAwake::Install(noBus);
    // One of each crossed the bus, the screen saver's cookie handed back.
    const std::string all = desktop.Seen();
    for (const std::string& call : {inhibit, sleep, unInhibit}) {
        const size_t first = all.find(call);
        ASSERT_NE(first, std::string::npos) << call;
        EXPECT_EQ(all.find(call, first + 1), std::string::npos) << all;
    }
    EXPECT_NE(
        all.find("uint32 " + std::to_string(HostTestDesktopBus::kCookie), all.find(unInhibit)),
        std::string::npos)
        << all;
}

}  // namespace
