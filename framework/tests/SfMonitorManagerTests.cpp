// The monitor list over a fake display: the largest-monitor rectangle, primary and window
// look-ups, the visible fraction, fitting and centring as the documented steps compute them,
// the keep-awake switch over a recording keep-awake, and the remote-session test of the
// environment.
#include "framework/SfMonitorManager.h"

#include <stdlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostKeepAwake.h"

namespace {

// Writes down the inhibitions; answers cookies from 7 upwards, or 0 when told to fail.
class RecordingKeepAwake final : public IHostKeepAwake {
  public:
    uint32_t Inhibit(std::u16string_view reason) override {
        reasons.emplace_back(reason);
        return fail ? 0 : next++;
    }
    void Release(uint32_t cookie) override { released.push_back(cookie); }

    bool fail = false;
    uint32_t next = 7;
    std::vector<std::u16string> reasons;
    std::vector<uint32_t> released;
};

class MonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousDisplay_ = IHostDisplay::Install(&display_);
        previousKeepAwake_ = IHostKeepAwake::Install(&keepAwake_);
    }
    void TearDown() override {
        IHostKeepAwake::Install(previousKeepAwake_);
        IHostDisplay::Install(previousDisplay_);
    }
    // Two monitors side by side: 1280 x 1024 on the left, then the primary 1920 x 1080 whose
    // panel takes 40 pixels at the bottom.
    void TwoMonitors() {
        display_.SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, false},
                              {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}, true}});
        manager_.Refresh();
    }

    HostDisplayFake display_;
    RecordingKeepAwake keepAwake_;
    SfMonitorManager manager_;
    IHostDisplay* previousDisplay_ = nullptr;
    IHostKeepAwake* previousKeepAwake_ = nullptr;
};

TEST_F(MonitorTest, ListInTheDisplaysOrderAndTheLargestRectangle) {
    EXPECT_EQ(manager_.GetCount(), 0);
    EXPECT_EQ(manager_.GetLargestMonitorRect(), XpRect());
    // Width and height are maximised apart: the tall monitor gives the height.
    display_.SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, false},
                          {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}, true},
                          {{3200, 0, 4000, 1280}, {3200, 0, 4000, 1280}, false},
                          {{0, 0, 0, 0}, {0, 0, 0, 0}, false}});
    manager_.Refresh();
    ASSERT_EQ(manager_.GetCount(), 3);  // the monitor without a rectangle is left out
    EXPECT_EQ(manager_.GetMonitorRect(0), XpRect(0, 0, 1280, 1024));
    EXPECT_EQ(manager_.GetWorkArea(1), XpRect(1280, 0, 3200, 1040));
    EXPECT_EQ(manager_.GetPrimaryIndex(), 1);
    EXPECT_EQ(manager_.GetLargestMonitorRect(), XpRect(0, 0, 1920, 1280));
    EXPECT_EQ(manager_.GetMonitorRect(3), XpRect());
    EXPECT_EQ(manager_.GetWorkArea(-1), XpRect());

    TwoMonitors();
    EXPECT_EQ(manager_.GetLargestMonitorRect(), XpRect(0, 0, 1920, 1080));

    // No primary flag: -1, and centring changes nothing.
    display_.SetMonitors({{{0, 0, 800, 600}, {0, 0, 800, 600}, false}});
    manager_.Refresh();
    EXPECT_EQ(manager_.GetPrimaryIndex(), -1);
    XpRect rect(10, 20, 110, 220);
    manager_.CenterOnPrimary(rect);
    EXPECT_EQ(rect, XpRect(10, 20, 110, 220));

    IHostDisplay::Install(nullptr);
    manager_.Refresh();
    EXPECT_EQ(manager_.GetCount(), 0);
    EXPECT_EQ(manager_.GetLargestMonitorRect(), XpRect());
}

TEST_F(MonitorTest, TheWindowsNearestMonitor) {
    TwoMonitors();
    const HostWindowHandle window = HostWindowHandle::FromValue(0x100000001);
    display_.SetWindowRect(window, {1000, 100, 1400, 400});  // more of it on the left monitor
    EXPECT_EQ(manager_.GetIndexOfWindow(window), 0);
    display_.SetWindowRect(window, {3300, 2000, 3400, 2100});  // off screen, nearest the right
    EXPECT_EQ(manager_.GetIndexOfWindow(window), 1);
    EXPECT_EQ(manager_.GetIndexOfWindow(HostWindowHandle::FromValue(0x200000001)), -1);
    // A monitor that came after the last Refresh is not listed.
    display_.SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, false},
                          {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}, true},
                          {{3200, 0, 4480, 1024}, {3200, 0, 4480, 1024}, false}});
    display_.SetWindowRect(window, {3300, 100, 3400, 200});
    EXPECT_EQ(manager_.GetIndexOfWindow(window), -1);
}

TEST_F(MonitorTest, VisibleFractionOfTheWorkAreas) {
    TwoMonitors();
    const struct {
        XpRect rect;
        double fraction;
    } cases[] = {
        {XpRect(100, 100, 300, 300), 1.0},
        {XpRect(-100, 0, 100, 100), 0.5},       // half off every monitor
        {XpRect(3100, 500, 3300, 600), 0.5},    // half past the right monitor
        {XpRect(1180, 100, 1380, 200), 1.0},    // across both work areas
        {XpRect(1280, 1000, 1380, 1080), 0.5},  // half on the right one's panel
        {XpRect(100, 100, 100, 300), 0.0},      // empty
        {XpRect(300, 300, 100, 100), 0.0},      // inverted
        {XpRect(5000, 5000, 5100, 5100), 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(manager_.GetVisibleFraction(c.rect), c.fraction)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
    // Sides whose 32-bit product overflows: 100000 x 100000 of which the left monitor's work
    // area, 1280 x 1024, is visible.
    EXPECT_DOUBLE_EQ(manager_.GetVisibleFraction(XpRect(-98720, -98976, 1280, 1024)),
                     1280.0 * 1024.0 / 1e10);
    EXPECT_TRUE(manager_.IntersectsWorkArea(XpRect(-100, 0, 1, 1)));
    EXPECT_FALSE(manager_.IntersectsWorkArea(XpRect(1280, 1040, 1380, 1080)));  // the panel
    EXPECT_FALSE(manager_.IntersectsWorkArea(XpRect(-100, 0, 0, 100)));         // touching only
}

TEST_F(MonitorTest, FittingIntoAWorkArea) {
    display_.SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
                          {{1920, 0, 3200, 1024}, {2020, 24, 3200, 1024}, false}});
    manager_.Refresh();
    const struct {
        int index;
        XpRect before, after;
    } cases[] = {
        {0, XpRect(1500, 100, 1920, 300), XpRect(1500, 100, 1920, 300)},  // touches R exactly
        {0, XpRect(1800, 100, 2000, 300), XpRect(1720, 100, 1920, 300)},  // moved left
        {0, XpRect(-50, -20, 150, 80), XpRect(0, 0, 200, 100)},           // moved right, down
        {0, XpRect(0, 0, 3000, 2000), XpRect(0, 0, 1920, 1040)},          // shrunk
        {0, XpRect(500, 500, 3500, 2500), XpRect(0, 0, 1920, 1040)},      // shrunk, moved
        {0, XpRect(100, 1000, 300, 1100), XpRect(100, 940, 300, 1040)},   // off the panel
        {1, XpRect(1900, 0, 2100, 100), XpRect(2020, 24, 2220, 124)},     // the second one
        {5, XpRect(1, 2, 3, 4), XpRect(1, 2, 3, 4)},                      // no such record
    };
    for (const auto& c : cases) {
        XpRect rect = c.before;
        manager_.FitIntoWorkArea(c.index, rect);
        EXPECT_EQ(rect, c.after) << c.before.left << "," << c.before.top << " on " << c.index;
    }
}

TEST_F(MonitorTest, CentringOnThePrimaryWorkArea) {
    TwoMonitors();  // primary work area (1280, 0, 3200, 1040)
    const struct {
        XpRect before, after;
    } cases[] = {
        // l = L + ((R - L) - w) / 2, t = T + ((B - T) - h) / 2.
        {XpRect(0, 0, 800, 600), XpRect(1280 + 560, 220, 1280 + 560 + 800, 820)},
        {XpRect(0, 0, 801, 601), XpRect(1280 + 559, 219, 1280 + 559 + 801, 820)},
        {XpRect(50, 50, 3050, 2050), XpRect(1280, 0, 3200, 1040)},  // shrunk first
    };
    for (const auto& c : cases) {
        XpRect rect = c.before;
        manager_.CenterOnPrimary(rect);
        EXPECT_EQ(rect, c.after) << c.before.right << "x" << c.before.bottom;
    }
}

TEST_F(MonitorTest, KeepAwakeHoldsOneCookieAndReleasesIt) {
    // Without PreventSleep nothing is released or changed.
    manager_.AllowSleep();
    EXPECT_TRUE(keepAwake_.reasons.empty());
    EXPECT_TRUE(keepAwake_.released.empty());

    manager_.PreventSleep();
    manager_.PreventSleep();  // held already
    ASSERT_EQ(keepAwake_.reasons.size(), 1u);
    EXPECT_FALSE(keepAwake_.reasons[0].empty());
    manager_.AllowSleep();
    manager_.AllowSleep();
    EXPECT_EQ(keepAwake_.released, std::vector<uint32_t>{7});

    // A refused inhibition leaves nothing to release.
    keepAwake_.fail = true;
    manager_.PreventSleep();
    manager_.AllowSleep();
    EXPECT_EQ(keepAwake_.released, std::vector<uint32_t>{7});

    // A cookie still held goes with the manager.
    keepAwake_.fail = false;
    {
        SfMonitorManager other;
        other.PreventSleep();
    }
    EXPECT_EQ(keepAwake_.released, (std::vector<uint32_t>{7, 8}));

    // Without a keep-awake both do nothing.
    IHostKeepAwake::Install(nullptr);
    manager_.PreventSleep();
    manager_.AllowSleep();
    EXPECT_EQ(keepAwake_.reasons.size(), 3u);
}

// Sets the variables for one scope and puts them back.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(std::vector<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value != nullptr) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(SfIsRemoteSession, TheEnvironmentTells) {
    const struct {
        const char* sshConnection;
        const char* sshClient;
        const char* display;
        bool remote;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, ":0", false},
        {nullptr, nullptr, ":1.0", false},
        {nullptr, nullptr, "unix:0", false},
        {nullptr, nullptr, "/tmp/.X11-unix/X0:0", false},
        {nullptr, nullptr, "localhost:10.0", true},  // forwarded over ssh
        {nullptr, nullptr, "terminal.example.org:0", true},
        {"192.0.2.1 50000 192.0.2.2 22", nullptr, ":0", true},
        {nullptr, "192.0.2.1 50000 22", nullptr, true},
        {"", "", ":0", false},
    };
    for (const auto& c : cases) {
        ScopedEnvironment environment({{"SSH_CONNECTION", c.sshConnection},
                                       {"SSH_CLIENT", c.sshClient},
                                       {"DISPLAY", c.display}});
        EXPECT_EQ(SfIsRemoteSession(), c.remote)
            << (c.sshConnection ? c.sshConnection : "-") << " / "
            << (c.sshClient ? c.sshClient : "-") << " / " << (c.display ? c.display : "-");
    }
}

}  // namespace
