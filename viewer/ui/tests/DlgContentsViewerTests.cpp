// The contents viewer dialog offscreen over pictures that ImageMagick and cjpeg make, on the
// display fake's 1920 x 1080 monitor: a saved rectangle mostly off the monitors comes back into
// the work area, a partly visible one stays; the saved show command, splitter and placement (read
// back from the user hive with the sqlite3 shell); the splitter's collapse and reopening; the
// default size inside the owner; the minimum height without the scene strip; the button states
// for each kind of content and placeholder; stepping with the keys; and the wheel with Ctrl.
#include "viewer/ui/DlgContentsViewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/AppWindowPicture.h"
#include "browser/core/BbContents.h"
#include "framework/XfRegistryKeys.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "imaging/XpFileType.h"
#include "platform/XpRegistry.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "ui/tests/UiTestSupport.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/ContentViewWindowPainter.h"
#include "viewer/ui/ContentsViewerThumbnailView.h"
#include "viewer/ui/tests/DlgContentsViewerTestSupport.h"

namespace {

using Dlg = DlgContentsViewer;

// A 640 x 480 JPEG of one colour ("#RRGGBB"), encoded by cjpeg from ImageMagick's picture.
std::string Jpeg(const std::string& colour) {
    return OrvFixtureFile("viewer-" + colour.substr(1) + ".jpg",
                          "convert -size 640x480 " + OrvShellWord("xc:" + colour) +
                              " ppm:- | cjpeg -quality 90 > %OUT%");
}

XpSharedPtr<BbContents> Content(const std::string& path, const std::string& name) {
    static const XpSharedPtr<BbContents> folder(
        XpMakeShared<BbContentsItem>(u"pictures", XpSharedPtr<BbContents>()));
    auto content = XpSharedPtr<BbContents>(
        XpMakeShared<BbContentsItem>(XpFromUtf8(name), folder, XpFromUtf8(path)));
    content->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
    content->UpdateLocation();
    return content;
}

using viewertest::Text;

class DlgContentsViewerTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        uitest::DialogTest::SetUp();
        const char* colours[] = {"#DC1E1E", "#1EB428", "#283CDC"};
        for (int k = 0; k < 3; ++k) {
            const std::string fixture = Jpeg(colours[k]);
            ASSERT_FALSE(fixture.empty());
            const std::string name = "IMG_" + std::to_string(k + 1) + ".jpg";
            const std::string path = app_.HomeFolder() + "/" + name;
            ASSERT_TRUE(OrvCopyFixture(fixture, path));
            three_.push_back(Content(path, name));
        }
        one_.push_back(three_[0]);
        // The viewer's owner, the main window's part.
        HostCreateParams params;
        params.rect = {0, 0, 1600, 1000};
        params.style = HostStyle::kOverlapped;
        ASSERT_TRUE(owner_.Create(params));
        driver_.Show(owner_);
    }
    void TearDown() override {
        owner_.Destroy();
        uitest::DialogTest::TearDown();
    }

    // Runs the viewer over the list from the index; `look` sees it once the picture is shown,
    // then it is closed as Esc closes it.
    void Run(const BbContentsVector& list, int start, const std::function<void(Dlg&)>& look) {
        viewertest::RunViewer(driver_, owner_, list, start, "IMG_", look);
    }
    static bool IsShown(Dlg& viewer) { return viewertest::IsShown(viewer, "IMG_"); }
    // Waits until the title is the one of the entry.
    bool WaitForTitle(Dlg& viewer, const std::string& title) {
        return driver_.PumpUntil(
            [&] { return Text(viewer.GetText()) == title && IsShown(viewer); });
    }
    static void WriteSettings(const std::vector<std::pair<const char16_t*, uint32_t>>& values) {
        const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(u"ContentsViewer")};
        ASSERT_TRUE(key);
        for (const auto& [name, value] : values) {
            ASSERT_EQ(key->SetDword(name, value), kXpOk);
        }
    }
    // The value's data as the sqlite3 shell prints it in hex.
    std::string HiveValue(const std::string& name) {
        std::string out =
            OrvSqliteShell(app_.UserHive(),
                           "SELECT hex(v.data) FROM value v JOIN key k ON v.key = k.id WHERE "
                           "k.folded = 'contentsviewer' AND v.folded = '" +
                               OrvFolded(name) + "';");
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
            out.pop_back();
        }
        return out;
    }
    bool Enabled(Dlg& viewer, uint32_t bar, uint32_t id) {
        const HostToolButtonState state = driver_.ToolBarButton(*viewer.ToolBar(bar), id);
        EXPECT_TRUE(state.exists) << id;
        return state.enabled;
    }

    BbContentsVector three_;
    BbContentsVector one_;
    HostWindow owner_;
};

TEST_F(DlgContentsViewerTest, ARectangleMostlyOffTheMonitorsComesBackAPartlyVisibleOneStays) {
    Run(three_, 0, [&](Dlg& viewer) {
        // 20 of 400 columns (5 %) on the monitor: moved left into the work area.
        XpRect five(1900, 100, 2300, 500);
        viewer.FitRectToMonitor(five);
        EXPECT_EQ(five, XpRect(1520, 100, 1920, 500));
        // Below the work area as well: moved up and left.
        XpRect corner(1900, 1030, 2300, 1430);
        viewer.FitRectToMonitor(corner);
        EXPECT_EQ(corner, XpRect(1520, 640, 1920, 1040));
        // Half on the monitor: left where it is.
        XpRect half(1720, 100, 2120, 500);
        viewer.FitRectToMonitor(half);
        EXPECT_EQ(half, XpRect(1720, 100, 2120, 500));
    });
}

TEST_F(DlgContentsViewerTest, TheSavedPlacementOpensNormallyAndIsWrittenBack) {
    WriteSettings({{u"ShowCmd", 2},
                   {u"NormalPosition_Left", 120},
                   {u"NormalPosition_Top", 80},
                   {u"NormalPosition_Right", 1120},
                   {u"NormalPosition_Bottom", 880},
                   {u"SplitterPos", 0}});
    Run(three_, 0, [&](Dlg& viewer) {
        EXPECT_EQ(viewer.GetPlacement().showCommand, HostShow::Normal);
        EXPECT_EQ(viewer.GetPlacement().normalRect, (HostRect{120, 80, 1120, 880}));
        EXPECT_EQ(viewer.GetSplitterPos(), 0);
        EXPECT_TRUE(viewer.IsSplitterCollapsed());
    });
    // Little-endian DWORDs in the hive.
    EXPECT_EQ(HiveValue("ShowCmd"), "01000000");
    EXPECT_EQ(HiveValue("SplitterPos"), "00000000");
    EXPECT_EQ(HiveValue("NormalPosition_Left"), "78000000");
    EXPECT_EQ(HiveValue("NormalPosition_Right"), "60040000");
    EXPECT_EQ(HiveValue("NormalPosition_Bottom"), "70030000");
    EXPECT_EQ(HiveValue("ResizeMode"), "00000000");

    // In a window wide enough for both sides, the film strip is at most 600 wide.
    WriteSettings(
        {{u"SplitterPos", 700}, {u"NormalPosition_Left", 0}, {u"NormalPosition_Right", 1600}});
    Run(three_, 0, [&](Dlg& viewer) { EXPECT_EQ(viewer.GetSplitterPos(), 600); });
    EXPECT_EQ(HiveValue("SplitterPos"), "58020000");
}

TEST_F(DlgContentsViewerTest, TheSplitterCollapsesBelowThirtyAndReopensAtAHundred) {
    Run(three_, 0, [&](Dlg& viewer) {
        EXPECT_EQ(viewer.GetSplitterPos(), Dlg::kDefaultSplitter);
        viewer.DragSplitterForTesting(200);
        EXPECT_EQ(viewer.GetSplitterPos(), 195);
        viewer.DragSplitterForTesting(29);
        EXPECT_EQ(viewer.GetSplitterPos(), 0);
        EXPECT_TRUE(viewer.IsSplitterCollapsed());
        // Collapsed, it stays so up to x = 30 and opens at 100 past it.
        viewer.DragSplitterForTesting(30);
        EXPECT_EQ(viewer.GetSplitterPos(), 0);
        viewer.DragSplitterForTesting(31);
        EXPECT_EQ(viewer.GetSplitterPos(), 100);
        EXPECT_FALSE(viewer.IsSplitterCollapsed());
        // The film strip takes the splitter's place.
        EXPECT_EQ(viewer.GetDlgItem(Dlg::kIdFilmStrip)->GetClientRect().Width(), 100);
    });
}

TEST_F(DlgContentsViewerTest, TheDefaultSizeIsTheMinimumScaledIntoTheOwnerAndNoSceneStripExists) {
    Run(three_, 0, [&](Dlg& viewer) {
        int32_t width = 0;
        int32_t height = 0;
        XpFitSizeInside(viewer.MinWindowWidth(), viewer.MinWindowHeight(), 1440, 900, width,
                        height);
        ASSERT_GE(width, viewer.MinWindowWidth());
        const HostRect normal = viewer.GetPlacement().normalRect;
        EXPECT_EQ(normal.Width(), width);
        EXPECT_EQ(normal.Height(), height);
        // Centred over the owner again, inside it.
        EXPECT_LE(std::abs((normal.left + normal.right) / 2 - 800), 1);
        EXPECT_GE(normal.top, 0);
        EXPECT_LE(normal.bottom, 1000);
        // Without the content analyzer: no scene strip, no scene button, and its height in
        // the minimum.
        EXPECT_EQ(viewer.GetDlgItem(Dlg::kIdSceneStrip), nullptr);
        EXPECT_EQ(viewer.ToolBar(Dlg::kIdSceneBar)->CommandToIndex(Dlg::kBtnSceneStrip), -1);
        const HostSize layout = viewer.LayoutMinimumSizeForTesting();
        EXPECT_EQ(viewer.MinTrackSizeForTesting(),
                  (HostSize{layout.cx, layout.cy + Dlg::kSceneStripHeight}));
    });
}

TEST_F(DlgContentsViewerTest, TheOwnerGoesDownWithTheViewerAndComesBackWithIt) {
    const HostPlacement before = owner_.GetPlacement();
    Run(three_, 0, [&](Dlg& viewer) {
        viewer.Show(HostShow::Minimize);
        EXPECT_TRUE(driver_.PumpUntil([&] { return viewer.IsIconic() && owner_.IsIconic(); }));
        viewer.Show(HostShow::Normal);
        EXPECT_TRUE(driver_.PumpUntil([&] { return !viewer.IsIconic() && !owner_.IsIconic(); }));
        EXPECT_EQ(owner_.GetPlacement(), before);
    });
}

TEST_F(DlgContentsViewerTest, TheToolBarsTakeTheirCellsOfBitmap239) {
    // The strip's cells as ImageMagick reads them: the alpha of the middle pixel of each.
    const std::string art = std::string(ORV_TEST_SOURCE_DIR) + "/resources/ui/art/viewer-tools.png";
    Run(three_, 0, [&](Dlg& viewer) {
        const std::pair<uint32_t, int> bars[] = {{Dlg::kIdMainBar, 0},
                                                 {Dlg::kIdPlaybackBar, 448},
                                                 {Dlg::kIdSoundBar, 576},
                                                 {Dlg::kIdSceneBar, 672}};
        const int counts[] = {14, 4, 3, 3};
        for (size_t b = 0; b < std::size(bars); ++b) {
            const HostToolBarCtrl& bar = *viewer.ToolBar(bars[b].first);
            ASSERT_EQ(bar.GetImageList()->Count(), counts[b]);
            ASSERT_EQ(bar.GetDisabledImageList()->Count(), counts[b]);
            for (int i = 0; i < counts[b]; ++i) {
                const int x = bars[b].second + i * 32 + 16;
                const std::string alpha =
                    OrvRunForOutput("convert " + OrvShellWord(art) + " -crop 1x1+" +
                                    std::to_string(x) + "+16 -format '%[fx:int(255*a+0.5)]' info:");
                const uint8_t* normal = bar.GetImageList()->Image(i)->GetPlane(0)->Row(16) + 64;
                const uint8_t* faded =
                    bar.GetDisabledImageList()->Image(i)->GetPlane(0)->Row(16) + 64;
                EXPECT_EQ(std::to_string(normal[3]), alpha) << bars[b].first << " cell " << i;
                EXPECT_EQ(faded[3], normal[3] * 64 / 256) << bars[b].first << " cell " << i;
            }
        }
    });
}

TEST_F(DlgContentsViewerTest, TheButtonFaceReachesTheFrameEdgesOfTheClientArea) {
    const XpColorRef ref = HostSysColors::Get(HostSysColor::ButtonFace);
    const uint32_t face = (ref & 0xFF) << 16 | (ref & 0xFF00) | (ref >> 16 & 0xFF);
    Run(three_, 0, [&](Dlg& viewer) {
        viewer.Invalidate(nullptr, true);
        viewer.UpdateNow();
        const apptest::WindowPicture picture =
            apptest::GrabWindowPicture(driver_, viewer, "viewer-frame-edges");
        ASSERT_GT(picture.width, 0);
        // What the children and the splitter cover, in client coordinates.
        std::vector<HostRect> covered;
        for (const uint32_t id : {Dlg::kIdContentView, Dlg::kIdFilmStrip, Dlg::kIdMainBar,
                                  Dlg::kIdPlaybackBar, Dlg::kIdSoundBar, Dlg::kIdSceneBar,
                                  Dlg::kIdVolume, Dlg::kIdSeek, Dlg::kIdTime, Dlg::kIdGrip}) {
            const HostWindow* child = viewer.GetDlgItem(id);
            if (child != nullptr && child->IsVisible()) {
                const HostRect r = child->GetWindowRect();
                const HostPoint at = viewer.ScreenToClient(HostPoint{r.left, r.top});
                covered.push_back({at.x, at.y, at.x + r.Width(), at.y + r.Height()});
            }
        }
        // The splitter, right of the film strip, and the two lines under the tool-bar row.
        const int splitter = viewer.GetSplitterPos();
        covered.push_back({splitter, 0, splitter + Dlg::kSplitterWidth, picture.height});
        covered.push_back({0, Dlg::kToolRowHeight - 2, picture.width, Dlg::kToolRowHeight});
        // Every pixel of the 2-pixel edges that no child covers is the face.
        int seen = 0;
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const bool edge =
                    x < 2 || y < 2 || x >= picture.width - 2 || y >= picture.height - 2;
                const bool hidden =
                    std::any_of(covered.begin(), covered.end(), [&](const HostRect& r) {
                        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    });
                if (edge && !hidden) {
                    ++seen;
                    wrong += picture.At(x, y) != face;
                }
            }
        }
        EXPECT_GT(seen, 100);
        EXPECT_EQ(wrong, 0);
    });
}

TEST_F(DlgContentsViewerTest, TheButtonsFollowTheStateAndThePlaceholder) {
    // Buttons 5021-5026, 5030, 5032, 5033 and the seek slider: '1' enabled, '0' disabled, 'P'
    // as the painter's zoom allows, and the seek slider shown; then whether the control bar is
    // in view. A button whose command is not handled yet is disabled whatever its rule says.
    struct Row {
        int32_t state;
        int kind;
        const char* buttons;  // 5021 5022 5023 5024 5025 5026 5030 5032 5033 seek
        bool controlBar;
    };
    const Row table[] = {
        {0x110, 0, "PP11111000", false}, {0x150, 0, "PP11111110", true},
        {0x190, 0, "0011001111", true},  {0x1A0, 0, "0011000111", true},
        {0x120, 0, "0011000111", true},  {0x220, 0, "0011000111", true},
        {0x410, 0, "PP11111000", false}, {0x110, 1, "0000000000", false},
        {0x150, 2, "0000000110", true},  {0x120, 3, "0000000111", true},
        {0x120, 4, "0000000111", true},
    };
    const uint32_t ids[] = {Dlg::kBtnZoomIn,     Dlg::kBtnZoomOut,     Dlg::kBtnFit,
                            Dlg::kBtnActualSize, Dlg::kBtnRotateRight, Dlg::kBtnRotateLeft,
                            Dlg::kBtnPrint,      Dlg::kBtnPlay,        Dlg::kBtnStop};
    // Whether no button of the four bars is enabled without its command handled.
    const auto noIdleButton = [](Dlg& viewer) {
        std::string idle;
        for (const uint32_t id :
             {Dlg::kIdMainBar, Dlg::kIdPlaybackBar, Dlg::kIdSoundBar, Dlg::kIdSceneBar}) {
            const HostToolBarCtrl& bar = *viewer.ToolBar(id);
            for (int i = 0; i < bar.GetButtonCount(); ++i) {
                HostToolButton button;
                if (bar.GetButton(i, button) && button.command != 0 &&
                    (button.state & HostToolState::kEnabled) != 0 &&
                    !Dlg::IsHandled(button.command)) {
                    idle += std::to_string(button.command) + " ";
                }
            }
        }
        return idle;
    };
    Run(three_, 0, [&](Dlg& viewer) {
        EXPECT_EQ(noIdleButton(viewer), "");
        ContentViewWindowPainter& painter = viewer.ContentView()->GetPainter();
        for (const Row& row : table) {
            viewer.SetStateForTesting(row.state);
            viewer.SetPlaceholderKindForTesting(row.kind);
            viewer.UpdateUiState();
            std::string got;
            std::string want;
            for (size_t i = 0; i < std::size(ids); ++i) {
                const uint32_t bar =
                    ids[i] >= Dlg::kBtnPlay ? Dlg::kIdPlaybackBar : Dlg::kIdMainBar;
                const bool enabled = Enabled(viewer, bar, ids[i]);
                const char rule = Dlg::IsHandled(ids[i]) ? row.buttons[i] : '0';
                const bool painterSays =
                    ids[i] == Dlg::kBtnZoomIn ? !painter.IsAtMaxZoom() : !painter.IsAtMinZoom();
                got += rule == 'P' && enabled == painterSays ? 'P' : (enabled ? '1' : '0');
                want += rule;
            }
            const HostWindow& seek = *viewer.GetDlgItem(Dlg::kIdSeek);
            got += seek.IsVisible() ? '1' : '0';
            want += row.buttons[std::size(ids)];
            EXPECT_EQ(got, want) << std::hex << row.state << " kind " << row.kind;
            // Over a placeholder the slider shows disabled.
            EXPECT_EQ(seek.IsEnabled(),
                      seek.IsVisible() && Dlg::IsHandled(Dlg::kIdSeek) && row.kind == 0);
            EXPECT_EQ(viewer.IsControlBarShown(), row.controlBar)
                << std::hex << row.state << " kind " << row.kind;
            // The program menu of an editable picture; none for a placeholder.
            EXPECT_EQ(Enabled(viewer, Dlg::kIdMainBar, Dlg::kBtnProgram),
                      Dlg::IsHandled(Dlg::kBtnProgram) && row.kind == 0 &&
                          FfContentsViewerController::IsEditableFileType(kXpFileTypeJpegPicture))
                << std::hex << row.state << " kind " << row.kind;
            const bool edited = (row.state & kFfStateEditing) != 0;
            EXPECT_EQ(Enabled(viewer, Dlg::kIdMainBar, Dlg::kBtnRevert),
                      edited && Dlg::IsHandled(Dlg::kBtnRevert));
            EXPECT_EQ(Enabled(viewer, Dlg::kIdMainBar, Dlg::kBtnSave),
                      edited && Dlg::IsHandled(Dlg::kBtnSave));
            EXPECT_EQ(noIdleButton(viewer), "") << std::hex << row.state << " kind " << row.kind;
            EXPECT_EQ(Text(viewer.GetText()),
                      std::string("IMG_1.jpg (1/3) ") + (edited ? "[edited]" : ""));
        }
        viewer.SetStateForTesting(-1);
        viewer.SetPlaceholderKindForTesting(0);
        EXPECT_TRUE(Enabled(viewer, Dlg::kIdMainBar, Dlg::kBtnPrevious));
        EXPECT_TRUE(Enabled(viewer, Dlg::kIdMainBar, Dlg::kBtnNext));
    });
    Run(one_, 0, [&](Dlg& viewer) {
        EXPECT_EQ(Text(viewer.GetText()), "IMG_1.jpg (1/1) ");
        EXPECT_FALSE(Enabled(viewer, Dlg::kIdMainBar, Dlg::kBtnPrevious));
        EXPECT_FALSE(Enabled(viewer, Dlg::kIdMainBar, Dlg::kBtnNext));
        EXPECT_EQ(Enabled(viewer, Dlg::kIdMainBar, Dlg::kBtnFullScreen),
                  Dlg::IsHandled(Dlg::kBtnFullScreen));
        EXPECT_EQ(noIdleButton(viewer), "");
    });
}

TEST_F(DlgContentsViewerTest, TheKeysAndTheFilmStripStepThroughTheListAndTheTipsNameTheButtons) {
    Run(three_, 1, [&](Dlg& viewer) {
        EXPECT_EQ(Text(viewer.GetText()), "IMG_2.jpg (2/3) ");
        const std::pair<HostKey, const char*> steps[] = {
            {HostKey::Right, "IMG_3.jpg (3/3) "},
            {HostKey::Down, "IMG_1.jpg (1/3) "},
            {HostKey::Left, "IMG_3.jpg (3/3) "},
            {HostKey::Up, "IMG_2.jpg (2/3) "},
        };
        for (const auto& [key, title] : steps) {
            driver_.Key(viewer, key);
            EXPECT_TRUE(WaitForTitle(viewer, title)) << Text(viewer.GetText());
        }
        // A pick in the film strip opens that entry.
        ContentsViewerThumbnailView& strip = *viewer.FilmStrip();
        const HostPoint first{strip.GetClientRect().Width() / 2, 40};
        driver_.Press(strip, HostMouseButton::Left, first);
        driver_.Release(strip, HostMouseButton::Left, first);
        EXPECT_TRUE(WaitForTitle(viewer, "IMG_1.jpg (1/3) ")) << Text(viewer.GetText());
        EXPECT_EQ(Text(viewer.ToolTipText(Dlg::kBtnPrevious)), "Previous");
        EXPECT_EQ(Text(viewer.ToolTipText(Dlg::kBtnMute)), "Mute");
        EXPECT_EQ(Text(viewer.ToolTipText(5061)), "");
    });
}

TEST_F(DlgContentsViewerTest, CtrlAndTheWheelZoomsCtrlShiftAndTheWheelScrolls) {
    Run(three_, 0, [&](Dlg& viewer) {
        ContentViewWindow& view = *viewer.ContentView();
        const HostRect client = view.GetClientRect();
        const HostPoint centre{client.Width() / 2, client.Height() / 2};
        // The state says shown once the decode is queued; the wheel zooms the picture itself.
        ASSERT_TRUE(driver_.PumpUntil([&] {
            return !viewer.GetController()->GetDrainedEvent()->GetEvent().IsNotSignaled() &&
                   dynamic_cast<ContentViewWindowPainterStill*>(&view.GetPainter()) != nullptr;
        }));
        const double before = view.GetPainter().GetZoom();
        driver_.Wheel(view, centre, 1, HostModifiers::kControl);
        driver_.Wheel(view, centre, 1, HostModifiers::kControl);
        driver_.Wheel(view, centre, 1, HostModifiers::kControl);
        const double zoomed = view.GetPainter().GetZoom();
        EXPECT_GT(zoomed, before);
        EXPECT_TRUE(Enabled(viewer, Dlg::kIdMainBar, Dlg::kBtnZoomOut));
        // The picture is larger than the view now: Ctrl+Shift scrolls it and keeps the zoom.
        const int top = view.GetVertScrollPos();
        const int left = view.GetHorzScrollPos();
        driver_.Wheel(view, centre, -1, HostModifiers::kControl | HostModifiers::kShift);
        EXPECT_EQ(view.GetPainter().GetZoom(), zoomed);
        EXPECT_TRUE(view.GetVertScrollPos() != top || view.GetHorzScrollPos() != left);
        driver_.Wheel(view, centre, -1, HostModifiers::kControl);
        EXPECT_LT(view.GetPainter().GetZoom(), zoomed);
    });
}

}  // namespace
