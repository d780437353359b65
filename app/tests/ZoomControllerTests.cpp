// The zoom controller on the real application's settings store and browsers: a stored ratio
// written with the sqlite3 shell starts clamped (signed, so 0xFFFFFFFF is -1), Save writes the
// truncated ratio that the shell reads back with its DWORD type, an observer that sets the zoom
// while it is told changes nothing and the one that set it is not told, and 30019 of another
// browser's view is ignored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/ZoomController.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfRegistryKeys.h"
#include "platform/XpRegistry.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"

namespace {

// Keeps every zoom it is told, in order, and can call back into the controller from inside the
// notification. GetZoomController() gives the controller between AddObserver and RemoveObserver,
// and null after removal.
class Recorder : public IZoomObserver {
  public:
    void OnZoomChanged(double zoom) override {
        seen.push_back(zoom);
        if (setWhileTold >= 0 && GetZoomController() != nullptr) {
            GetZoomController()->SetZoom(setWhileTold, nullptr, false);
        }
    }
    std::vector<double> seen;
    // Any negative value means "only record", so a plain Recorder never calls SetZoom.
    double setWhileTold = -1;
};

class ZoomControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(app_.Create(), nullptr);
        // The section of the program's key exists; its value is written by the shell.
        ASSERT_TRUE(XfRegistryKeyPtr(XfOpenRegistryKeyForWrite(u"WindowPlacement")));
    }
    // ORV_REGISTRY_DIR must be set, because a std::string cannot be built from a null pointer.
    std::string Hive() const { return std::string(std::getenv("ORV_REGISTRY_DIR")) + "/user.db"; }
    // The timeout lets the shell wait up to ten seconds for a locked database instead of failing
    // at once.
    std::string Sql(const std::string& sql) const {
        return OrvSqliteShell(Hive(), ".timeout 10000\n" + sql);
    }
    // The key's id comes from the SELECT, so without the section that SetUp opens no row would be
    // written, and no error raised. REPLACE lets one test store several values in turn.
    void Store(const std::string& littleEndianHex) {
        (void)Sql(
            "INSERT OR REPLACE INTO value(key, name, folded, type, data) SELECT id, "
            "'BrowserView_ZoomRatio', 'browserview_zoomratio', 4, X'" +
            littleEndianHex + "' FROM key WHERE folded = 'windowplacement';");
    }

    FfTestApplication app_;
};

TEST_F(ZoomControllerTest, TheStoredRatioStartsClampedAndSaveTruncates) {
    struct Case {
        const char* stored;  // little-endian DWORD
        double zoom;
    };
    // The ratio counts thousandths: 5000 means 5.0 and is held to 4.0, 100 means 0.1 and is raised
    // to 0.5. Read as unsigned, FFFFFFFF would end at the upper limit instead of the lower.
    const Case cases[] = {
        {"88130000", 4.0},  // 5000
        {"64000000", 0.5},  // 100
        {"FFFFFFFF", 0.5},  // -1
        {"DC050000", 1.5},  // 1500
    };
    for (const Case& c : cases) {
        Store(c.stored);
        ZoomController zoom;
        Recorder r;
        zoom.AddObserver(&r);
        zoom.Load();
        EXPECT_DOUBLE_EQ(zoom.GetZoom(), c.zoom) << c.stored;
        // back() on an empty vector is undefined, so the test must stop here if nothing was told.
        ASSERT_FALSE(r.seen.empty());
        EXPECT_DOUBLE_EQ(r.seen.back(), c.zoom);
        zoom.Save();
        // The recorder is destroyed before the controller, being declared later, so it is taken
        // off the list first.
        zoom.RemoveObserver(&r);
    }
    ZoomController zoom;
    zoom.Load();
    // 1.2345 gives 1234.5 thousandths; rounding up would store 1235 (D3040000) instead of 1234
    // (D2040000).
    zoom.SetZoom(1.2345, nullptr, false);
    zoom.Save();
    EXPECT_EQ(Sql("SELECT type, hex(data) FROM value WHERE folded = 'browserview_zoomratio';"),
              "4|D2040000\n");  // 1234, truncated
}

TEST_F(ZoomControllerTest, ObserversAreToldOnceAndCannotChangeTheZoomWhileTold) {
    ZoomController zoom;
    Recorder setter;
    Recorder meddler;
    // 3.0 lies within the limits, so an accepted nested call would show up unclamped.
    meddler.setWhileTold = 3.0;
    zoom.AddObserver(&setter);
    zoom.AddObserver(&meddler);
    EXPECT_EQ(setter.GetZoomController(), &zoom);
    // The value is clamped before anyone is told, so the meddler hears 0.5. Its nested call names
    // no source, so the setter would hear 3.0 if that call took effect.
    zoom.SetZoom(0.3, &setter, false);
    EXPECT_DOUBLE_EQ(zoom.GetZoom(), 0.5);
    EXPECT_TRUE(setter.seen.empty());
    EXPECT_EQ(meddler.seen, std::vector<double>{0.5});
    zoom.RemoveObserver(&meddler);
    EXPECT_EQ(meddler.GetZoomController(), nullptr);
    zoom.SetZoom(2.0, nullptr, false);
    EXPECT_EQ(setter.seen, std::vector<double>{2.0});
    EXPECT_EQ(meddler.seen.size(), 1u);
}

TEST_F(ZoomControllerTest, OnlyTheMainBrowsersZoomNotificationsCount) {
    BbBrowserManager* manager = FfGetApplication()->GetBrowserManager();
    const XpSharedPtr<BbBrowser> main = manager->CreateBrowser();
    const XpSharedPtr<BbBrowser> other = manager->CreateBrowser();
    ZoomController zoom;
    zoom.SetBrowser(main);
    EXPECT_DOUBLE_EQ(zoom.GetZoom(), 1.0);
    Recorder r;
    // Added after SetBrowser, so the recorder holds only what the notifications below cause.
    zoom.AddObserver(&r);
    auto zoomed = [](const XpSharedPtr<BbBrowser>& browser, double z) {
        return XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(browser), XpSharedPtr<XfObject>(), kBbUIViewZoomChanged,
            XpSharedPtr<XfObject>(XpMakeShared<XfData<double>>(z)), false, true));
    };
    (void)zoom.OnNotify(zoomed(other, 2.5));
    EXPECT_DOUBLE_EQ(zoom.GetZoom(), 1.0);
    EXPECT_TRUE(r.seen.empty());
    (void)zoom.OnNotify(zoomed(main, 2.5));
    EXPECT_DOUBLE_EQ(zoom.GetZoom(), 2.5);
    EXPECT_EQ(r.seen, std::vector<double>{2.5});
    (void)zoom.OnNotify(zoomed(main, 2.5));
    // Repeating the current zoom tells nobody again.
    EXPECT_EQ(r.seen.size(), 1u);
    zoom.RemoveObserver(&r);
    manager->RemoveBrowser(other.get());
    manager->RemoveBrowser(main.get());
}

}  // namespace
