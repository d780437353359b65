// The confirmation dialogs: the analysis question answered from the stored "StartSetting"
// without a window (1 and 2) or shown (0 and 3), OK with the box storing 1 (read back from the
// user hive with the sqlite3 shell) and Cancel storing nothing; the banners centred above their
// anchors, blended onto the face colour (grabbed pixels against the bitmap's own alpha blend),
// rebuilt on a setting change and absent when the bitmap is missing; and the watcher questions'
// boxes and stored answers.
#include "ui/DlgAnalysisConfirm.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <memory>
#include <string>

#include "framework/XfRegistryKeys.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapDib.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "ui/DlgInitDBConfirm.h"
#include "ui/DlgStartWatching.h"
#include "ui/tests/UiTestSupport.h"

namespace {

class DlgConfirmationTest : public uitest::DialogTest {
  protected:
    std::string ValueSql(const std::string& section, const std::string& name) {
        return "SELECT hex(data) FROM value WHERE key = " +
               OrvRegistryKeyIdSql(uitest::kProgramKey + "/" + section) + " AND name = '" + name +
               "'";
    }
    void StoreStartSetting(uint32_t value) {
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(u"ContentAnalysis"));
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(key->SetDword(u"StartSetting", value), kXpOk);
    }
};

TEST_F(DlgConfirmationTest, TheStoredStartSettingAnswersWithoutAWindow) {
    struct Case {
        uint32_t setting;
        bool shows;
        int32_t answer;
    } const cases[] = {
        {1, false, HostDialogId::kOk},
        {2, false, HostDialogId::kCancel},
        {0, true, HostDialogId::kCancel},
        {3, true, HostDialogId::kCancel},
    };
    for (const Case& c : cases) {
        StoreStartSetting(c.setting);
        bool shown = false;
        if (c.shows) {
            driver_.WhenModal(DlgAnalysisConfirm::kTemplateId, [&](HostDialog& d) {
                shown = true;
                driver_.Click(*d.GetDlgItem(HostDialogId::kCancel));
            });
        }
        DlgAnalysisConfirm dialog;
        EXPECT_EQ(dialog.DoModal(), c.answer) << c.setting;
        EXPECT_EQ(shown, c.shows) << c.setting;
    }
}

TEST_F(DlgConfirmationTest, OkWithTheBoxStoresOneAndCancelStoresNothing) {
    // Cancel with the box ticked: nothing stored, the next call asks again.
    driver_.WhenModal(DlgAnalysisConfirm::kTemplateId, [&](HostDialog& d) {
        driver_.Click(*d.GetDlgItem(DlgAnalysisConfirm::kIdDoNotAsk));
        driver_.Click(*d.GetDlgItem(HostDialogId::kCancel));
    });
    DlgAnalysisConfirm first;
    EXPECT_EQ(first.DoModal(), HostDialogId::kCancel);
    EXPECT_EQ(OrvSqliteShell(app_.UserHive(), ValueSql("ContentAnalysis", "StartSetting")), "");

    driver_.WhenModal(DlgAnalysisConfirm::kTemplateId, [&](HostDialog& d) {
        driver_.Click(*d.GetDlgItem(DlgAnalysisConfirm::kIdDoNotAsk));
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    DlgAnalysisConfirm second;
    EXPECT_EQ(second.DoModal(), HostDialogId::kOk);
    EXPECT_EQ(OrvSqliteShell(app_.UserHive(), ValueSql("ContentAnalysis", "StartSetting")),
              "01000000\n");
    DlgAnalysisConfirm third;  // answered without a window
    EXPECT_EQ(third.DoModal(), HostDialogId::kOk);
}

// The banner's picture as the dialog should show it: the bitmap blended by its alpha onto the
// face colour with the rounding of the blend, d + ((a * (s - d)) >> 8).
QColor Blended(const XpPixmapBase& bitmap, int x, int y, XpColorRef face) {
    const uint8_t* p = bitmap.GetPlane(0)->Row(y) + 4 * x;
    const int d[3] = {static_cast<int>((face >> 16) & 0xFF), static_cast<int>((face >> 8) & 0xFF),
                      static_cast<int>(face & 0xFF)};
    int out[3];
    for (int i = 0; i < 3; ++i) {
        out[i] = p[3] == 0 ? d[i] : p[3] == 255 ? p[i] : d[i] + ((p[3] * (p[i] - d[i])) >> 8);
    }
    return QColor(out[2], out[1], out[0]);
}

TEST_F(DlgConfirmationTest, TheBannerIsCentredAboveItsAnchorOnTheFaceColour) {
    const std::string folder = HostUiTestEnvironment::App().Resources().Folder();
    const std::unique_ptr<XpPixmapBase> bitmap =
        XpPixmapLoadFromResource(XpFromUtf8(folder), u"275");
    ASSERT_NE(bitmap, nullptr);
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    driver_.WhenModal(DlgInitDBConfirm::kTemplateId, [&](HostDialog& d) {
        auto& dialog = static_cast<DlgInitDBConfirm&>(d);
        ASSERT_TRUE(dialog.HasBanner());
        const HostRect r = dialog.BannerRect();
        const int w = bitmap->GetWidth();
        const int h = bitmap->GetHeight();
        // Template 242: 420 wide, the text 1083 at y 84.
        EXPECT_EQ(r, (HostRect{(420 - w) / 2, (84 - h) / 2, (420 - w) / 2 + w, (84 - h) / 2 + h}));
        const QImage image = driver_.Grab(d);
        int compared = 0;
        for (int y = 0; y < h; y += 7) {
            for (int x = 0; x < w; x += 11) {
                EXPECT_EQ(image.pixelColor(r.left + x, r.top + y), Blended(*bitmap, x, y, face))
                    << x << "," << y;
                ++compared;
            }
        }
        EXPECT_GT(compared, 100);

        // Another face colour: the banner is made again on a setting change.
        HostSysColors::Pin(HostSysColor::ButtonFace, 0x00204060);
        d.BroadcastSettingChange();
        driver_.Pump();
        const QImage again = driver_.Grab(d);
        EXPECT_EQ(again.pixelColor(r.left, r.top), Blended(*bitmap, 0, 0, 0x00204060));
        d.EndDialog(HostDialogId::kOk);
    });
    DlgInitDBConfirm dialog;
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
}

TEST_F(DlgConfirmationTest, AMissingBitmapLeavesTheDialogWithoutBanner) {
    // A resource folder whose banner bitmap is no picture.
    const std::string original = HostUiTestEnvironment::App().Resources().Folder();
    const std::string copy = app_.Root() + "/ui-without-bitmaps";
    ASSERT_EQ(
        OrvRunForOutput("cp -r " + OrvShellQuote(original) + " " + OrvShellQuote(copy) +
                        " && : > " + OrvShellQuote(copy + "/bitmaps/330.bmp") + " && echo ok"),
        "ok\n");
    ASSERT_TRUE(HostUiTestEnvironment::App().OpenResources(copy));
    driver_.WhenModal(DlgAnalysisConfirm::kTemplateId, [&](HostDialog& d) {
        EXPECT_FALSE(static_cast<DlgAnalysisConfirm&>(d).HasBanner());
        d.EndDialog(HostDialogId::kCancel);
    });
    DlgAnalysisConfirm dialog;
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kCancel);
    ASSERT_TRUE(HostUiTestEnvironment::App().OpenResources(original));
}

TEST_F(DlgConfirmationTest, TheWatcherQuestionsExchangeTheirBoxes) {
    for (bool start : {true, false}) {
        driver_.WhenModal(start ? DlgStartWatching::kTemplateId : DlgStopWatching::kTemplateId,
                          [&](HostDialog& d) {
                              auto& first = dynamic_cast<HostButton&>(
                                  *d.GetDlgItem(DlgWatchingConfirm::kIdStartWithSystem));
                              auto& second = dynamic_cast<HostButton&>(
                                  *d.GetDlgItem(DlgWatchingConfirm::kIdDoNotAsk));
                              EXPECT_EQ(first.GetCheck(), 1);
                              EXPECT_EQ(second.GetCheck(), 0);
                              driver_.Click(first);
                              driver_.Click(second);
                              EXPECT_EQ(first.GetCheck(), 0);
                              EXPECT_EQ(second.GetCheck(), 1);
                              driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
                          });
        std::unique_ptr<DlgWatchingConfirm> dialog;
        if (start) {
            dialog = std::make_unique<DlgStartWatching>();
        } else {
            dialog = std::make_unique<DlgStopWatching>();
        }
        dialog->SetStartWithSystem(1);  // the watcher said it is registered
        EXPECT_EQ(dialog->DoModal(), HostDialogId::kOk);
        EXPECT_EQ(dialog->GetStartWithSystem(), 0);
        EXPECT_EQ(dialog->GetDoNotAsk(), 1);
    }
    EXPECT_FALSE(DlgStartWatching::IsSkipped());
    DlgStartWatching::SetSkipped(true);
    EXPECT_TRUE(DlgStartWatching::IsSkipped());
    EXPECT_FALSE(DlgStopWatching::IsSkipped());
    EXPECT_EQ(OrvSqliteShell(app_.UserHive(),
                             ValueSql("VolumeWatcher", "StartWatchingWithoutConfirmation")),
              "01000000\n");
}

}  // namespace
