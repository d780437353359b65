// The folder registration dialog against a real X server and window manager (this program runs
// under Xvfb with openbox): xdotool types a folder into the address field and presses Return,
// which changes the location and leaves the dialog open (xdotool still finds it); the pointer
// over Back shows the hot picture, whose opaque pixels `import` reads as those of the bitmap's
// frame at 32; a drag of the splitter bar with mousedown, mousemove and mouseup stops 200 and
// 600 pixels from the left of a 1000-pixel panel (the bar's lit column found by its colour);
// and a dialog moved with `xdotool windowmove` and closed opens again at the same place, as the
// values the sqlite3 shell reads from the user hive say. Every wait polls against a deadline
// while the program pumps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "imaging/XpPixmap.h"
#include "platform/XpStringT.h"
#include "platform/tests/XpFakeMachine.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "ui/DlgRegisterViewedFolder.h"
#include "ui/DlgShellBrowser.h"
#include "ui/SfBitmapResource.h"
#include "ui/ShellCombo.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

constexpr char kCaption[] = "Register a Folder";
// The longest the typed input of a dialog may take: its looks at their deadlines (the address
// typed at most twice, Back enabled, its hot picture, the two drags of the bar).
constexpr int kInputMs = 7 * 60 * 1000;
const std::string kProgramKey = "Software/Kivo Corporation/Orvanta/Browser/1.0";

// "RRGGBB" of a pixel of the screen.
std::string ScreenPixel(int x, int y) {
    const std::string hex =
        Trim(Shell("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                   " +repage -depth 8 -format '%[hex:p{0,0}]' info:"));
    return hex.substr(0, 6);
}

// The "RRGGBB" of each pixel of a rectangle of the screen, row by row, from one grab.
std::vector<std::string> ScreenPixels(int x, int y, int width, int height) {
    const std::string text =
        Shell("import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) +
              "+" + std::to_string(x) + "+" + std::to_string(y) + " +repage -depth 8 txt:-");
    std::vector<std::string> pixels(static_cast<size_t>(width * height));
    size_t at = 0;
    while ((at = text.find('\n', at)) != std::string::npos) {
        int px = 0;
        int py = 0;
        const size_t hash = text.find('#', at);
        if (std::sscanf(text.c_str() + at + 1, "%d,%d:", &px, &py) == 2 &&
            hash != std::string::npos && px >= 0 && px < width && py >= 0 && py < height) {
            pixels[static_cast<size_t>(py * width + px)] = text.substr(hash + 1, 6);
        }
        ++at;
    }
    return pixels;
}

std::string Hex(unsigned r, unsigned g, unsigned b) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", r & 0xFF, g & 0xFF, b & 0xFF);
    return text;
}

// The client window's rectangle on the root, as xwininfo reads it.
HostRect Geometry(const std::string& id) {
    const std::string text = Shell("xwininfo -id " + id);
    const auto read = [&](const char* key) {
        int value = 0;
        const size_t at = text.find(key);
        if (at != std::string::npos) {
            std::sscanf(text.c_str() + at + std::strlen(key), "%d", &value);
        }
        return value;
    };
    const int x = read("Absolute upper-left X:");
    const int y = read("Absolute upper-left Y:");
    return {x, y, x + read("Width:"), y + read("Height:")};
}

// What the dialog's thread saw of the address field and Back at its last pump, for the input
// thread to wait on.
class UiSeen {
  public:
    void Look(DlgShellBrowser& browser) {
        const std::lock_guard<std::mutex> hold(lock_);
        typed_ = XpToUtf8(XpStringT(browser.GetCombo()->GetText()));
        backEnabled_ = browser.GetToolBar()->IsButtonEnabled(kCmdBack);
    }
    std::string Typed() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return typed_;
    }
    bool BackEnabled() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return backEnabled_;
    }

  private:
    mutable std::mutex lock_;
    std::string typed_;
    bool backEnabled_ = false;
};

class DlgShellBrowserX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        home_ = std::filesystem::weakly_canonical(app_.HomeFolder()).string();
        std::filesystem::create_directories(home_ + "/Pictures/A");
        std::filesystem::create_directories(app_.ConfigFolder());
        std::ofstream(app_.ConfigFolder() + "/user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.LinkBuiltSharedFolder());
        ASSERT_NE(app_.Create(), nullptr);
        const std::string sda = machine_.AddDisk({"sda", "8:0"});
        machine_.AddPartition(sda, "sda1", "8:1", 1);
        machine_.AddMount({"/", "8:1", "/dev/sda1", "ext4"});
    }
    void TearDown() override {
        app_.Destroy();
        HostUiTest::TearDown();
    }
    // The dialog's client window, once it shows.
    static std::string FindDialog() {
        const std::string found = Trim(Shell(std::string("timeout 60 xdotool search --sync ") +
                                             "--onlyvisible --name '^" + kCaption + "$'"));
        return found.substr(0, found.find('\n'));
    }
    static bool DialogShows() {
        return !Trim(Shell(std::string("xdotool search --onlyvisible --name '^") + kCaption + "$'"))
                    .empty();
    }
    // A rectangle of a child in the dialog's client coordinates.
    static HostRect InDialog(const HostWindow& dialog, const HostWindow& child) {
        const HostRect s = child.GetWindowRect();
        const HostPoint p = dialog.ScreenToClient({s.left, s.top});
        return {p.x, p.y, p.x + s.Width(), p.y + s.Height()};
    }
    std::string Stored(const char* name) const {
        return Trim(OrvSqliteShell(app_.UserHive(),
                                   "SELECT hex(data) FROM value WHERE key = " +
                                       OrvRegistryKeyIdSql(kProgramKey + "/RegisterFolder") +
                                       " AND name = '" + name + "'"));
    }

    XpFakeMachine machine_;
    FfTestApplication app_;
    HostTestDriver driver_;
    std::string home_;
};

TEST_F(DlgShellBrowserX11Test, ReturnTypedInTheAddressKeepsTheDialogBackShowsHotAndTheBarStops) {
    const std::string folder = home_ + "/Pictures/A";
    HostRect combo, back, panel;
    // The opaque pixels of the hot Back picture (frame 32 of bitmap 314), by offset in the cell.
    std::vector<std::pair<HostPoint, std::string>> hot;
    const std::unique_ptr<XpPixmapBase> strip =
        SfLoadBitmapResource(DlgShellBrowser::kBitmapToolBar);
    ASSERT_NE(strip, nullptr);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint8_t* p = strip->GetPlane(0)->Row(y) + (32 + x) * 4;
            if (p[3] == 255) {
                hot.push_back({{x, y}, Hex(p[2], p[1], p[0])});
            }
        }
    }
    ASSERT_GT(hot.size(), 20u);
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    const auto lit = [&](int shift) {
        const int f = static_cast<int>((face >> shift) & 0xFF);
        return f + (((255 - f) * 170) >> 8);
    };
    const std::string litColumn = Hex(lit(0), lit(8), lit(16));

    bool stayedAfterReturn = false;
    bool backHot = false;
    bool stoppedAt200 = false;
    bool stoppedAt600 = false;
    std::string windowState;    // what the X server said of the dialog when a check failed
    std::string lastHotMiss;    // the last pixel of the hot picture that did not match
    std::string typedAtReturn;  // the address field's text when Return was pressed
    bool backEnabled = false;
    std::atomic<bool> inputDone{false};
    UiSeen ui;
    std::thread input;
    driver_.WhenModal(DlgRegisterViewedFolder::kTemplateId, [&](HostDialog& d) {
        auto& dialog = static_cast<DlgRegisterViewedFolder&>(d);
        // A client 1024 wide lays the panel out 1000 wide, once the window manager agreed.
        DlgShellBrowser& browser = *dialog.GetPanel();
        dialog.SetClientSize(1024, 600);
        (void)driver_.PumpUntil([&] {
            driver_.SyncWindowSystem();
            return browser.GetClientRect().Width() == 1000;
        });
        panel = InDialog(dialog, browser);
        combo = InDialog(dialog, *browser.GetCombo());
        const HostRect bar = InDialog(dialog, *browser.GetToolBar());
        const HostRect button = browser.GetToolBar()->GetRect(kCmdBack);
        back = {bar.left + button.left, bar.top + button.top, bar.left + button.right,
                bar.top + button.bottom};
        input = std::thread([&] {
            const std::string window = FindDialog();
            if (window.empty()) {
                inputDone = true;
                return;
            }
            Shell("xdotool windowactivate --sync " + window);
            // Pointer moves and pixels are taken against the window where it is at that moment
            // (the window manager may still place it after it showed).
            const auto at = [&](int x, int y) {
                return "--window " + window + " " + std::to_string(x) + " " + std::to_string(y);
            };
            // The folder typed into the address field, then Return once the field holds it: a
            // loaded server can lose or change a typed key (a shifted letter typed unshifted),
            // so a field that does not come to hold the folder is typed once again.
            for (int attempt = 0; attempt < 2; ++attempt) {
                Shell("xdotool mousemove " + at(combo.left + 20, (combo.top + combo.bottom) / 2) +
                      " click 1 key --clearmodifiers ctrl+a type --delay 5 '" + folder + "'");
                if (PollUntil([&] { return ui.Typed() == folder; })) {
                    break;
                }
            }
            typedAtReturn = ui.Typed();
            Shell("xdotool key --clearmodifiers Return");
            backEnabled = PollUntil([&] { return ui.BackEnabled(); });
            // The location changed: Back is enabled, and the pointer over it shows it hot.
            const int bx = (back.left + back.right) / 2;
            const int by = (back.top + back.bottom) / 2;
            backHot = PollUntil([&] {
                Shell("xdotool mousemove " + at(bx, by + 1) + " mousemove " + at(bx, by));
                const HostRect client = Geometry(window);
                const std::vector<std::string> cell =
                    ScreenPixels(client.left + back.left + (back.Width() - 16) / 2,
                                 client.top + back.top + (back.Height() - 16) / 2, 16, 16);
                for (size_t i = 0; i < hot.size(); i += 7) {
                    const HostPoint p = hot[i].first;
                    const std::string& seen = cell[static_cast<size_t>(p.y * 16 + p.x)];
                    if (seen != hot[i].second) {
                        lastHotMiss = std::to_string(p.x) + "," + std::to_string(p.y) + ": " +
                                      seen + " for " + hot[i].second;
                        return false;
                    }
                }
                return true;
            });
            stayedAfterReturn = DialogShows();
            if (!backHot || !stayedAfterReturn) {
                windowState =
                    Shell("xwininfo -id " + window + " | grep -E 'Map State|upper-left'") +
                    Shell("xprop -id " + window + " WM_STATE _NET_WM_STATE WM_NAME") +
                    Shell("xdotool getactivewindow getwindowname");
            }
            // The bar dragged far left, then far right.
            const int barY = (panel.top + panel.bottom) / 2 + 30;
            const auto barAt = [&](int fromLeft) {
                const HostRect client = Geometry(window);
                return ScreenPixel(client.left + panel.left + fromLeft, client.top + barY) ==
                       litColumn;
            };
            const int start = panel.left + DlgVerticalSplitter::kMinFromLeft + 5;
            Shell("xdotool mousemove " + at(start, barY) + " mousedown 1 mousemove " +
                  at(start - 100, barY) + " mousemove " + at(panel.left + 20, barY) + " mouseup 1");
            stoppedAt200 = PollUntil([&] { return barAt(200); });
            Shell("xdotool mousemove " + at(start, barY) + " mousedown 1 mousemove " +
                  at(start + 300, barY) + " mousemove " + at(panel.left + 950, barY) +
                  " mouseup 1");
            stoppedAt600 = PollUntil([&] { return barAt(600) && !barAt(200); });
            Shell("xdotool key --clearmodifiers Escape");
            inputDone = true;
        });
        // The driver's deadline for a dialog left open counts from the answer's return: the
        // answer lasts until the input is done (each look has a deadline of its own).
        (void)driver_.PumpUntil(
            [&] {
                ui.Look(browser);
                return inputDone.load();
            },
            kInputMs);
    });
    DlgRegisterViewedFolder dialog;
    const intptr_t answer = dialog.DoModal();
    if (input.joinable()) {
        input.join();
    }
    EXPECT_EQ(panel.Width(), 1000);
    EXPECT_TRUE(stayedAfterReturn) << windowState;
    EXPECT_EQ(typedAtReturn, folder);
    EXPECT_TRUE(backEnabled);
    EXPECT_TRUE(backHot) << lastHotMiss << "\n" << windowState;
    EXPECT_TRUE(stoppedAt200);
    EXPECT_TRUE(stoppedAt600);
    EXPECT_EQ(answer, HostDialogId::kCancel);
    EXPECT_EQ(Stored("SplitterPos"), OrvDwordHex(600));
}

TEST_F(DlgShellBrowserX11Test, AMovedDialogOpensAgainWhereItWasClosed) {
    HostRect first;     // the client window after the move, on the screen
    HostRect second;    // the same at the next opening
    HostRect restored;  // the normal rectangle the next opening applied
    for (int run = 0; run < 2; ++run) {
        std::thread input;
        driver_.WhenModal(DlgRegisterViewedFolder::kTemplateId, [&, run](HostDialog& d) {
            if (run == 1) {
                restored = d.GetPlacement().normalRect;
            }
            input = std::thread([&, run] {
                const std::string window = FindDialog();
                if (window.empty()) {
                    return;
                }
                if (run == 0) {
                    Shell("xdotool windowmove --sync " + window + " 300 200");
                    PollUntil([&] {
                        first = Geometry(window);
                        return first.left >= 300 && first.top >= 200;
                    });
                } else {
                    second = Geometry(window);
                }
                Shell("xdotool windowactivate --sync " + window + " key --clearmodifiers Escape");
            });
        });
        DlgRegisterViewedFolder dialog;
        EXPECT_EQ(dialog.DoModal(), HostDialogId::kCancel);
        if (input.joinable()) {
            input.join();
        }
    }
    // The values the sqlite3 shell reads are the rectangle the second opening applied.
    const auto value = [&](const char* name) {
        const std::string hex = Stored(name);
        uint32_t v = 0;
        for (int i = 3; i >= 0 && hex.size() == 8; --i) {
            v = v << 8 | static_cast<uint32_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
        }
        return static_cast<int32_t>(v);
    };
    const HostRect stored{value("NormalPosition_Left"), value("NormalPosition_Top"),
                          value("NormalPosition_Right"), value("NormalPosition_Bottom")};
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_EQ(second, first);
    EXPECT_EQ(restored, stored);
    // The stored window holds the client window openbox showed.
    EXPECT_LE(stored.left, first.left);
    EXPECT_LE(stored.top, first.top);
    EXPECT_GE(stored.right, first.right);
    EXPECT_GE(stored.bottom, first.bottom);
}

}  // namespace
