// A fixture for starts of the main frame over a library whose rows the sqlite3 shell writes in one
// statement (no file of them exists): picture i in folder F<i / 100> (or another count a folder),
// 1600 x 1200, the dates a fixed part of a day apart; the location a former start left; ticks on
// virtual time until the pane shows what a test waits for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "app/BaseView.h"
#include "app/BrowserView.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostClock.h"
#include "platform/XpRegistry.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"

class ShellLibraryTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }
    std::string Folder() const { return app_.DataFolder() + "/Kivo Corporation/Orvanta"; }
    std::string File() const { return Folder() + "/hxdb.sd3"; }

    // The program's schema, then `rows` rows, `rowsPerDay` of them a day, `rowsPerFolder` of
    // them a folder.
    void MakeShellLibrary(int rows, int rowsPerDay, int rowsPerFolder = 100) const {
        int status = -1;
        (void)OrvRunForOutput("mkdir -p " + OrvShellQuote(Folder()), &status);
        ASSERT_EQ(status, 0);
        {
            HxDataBaseManager maker;
            ASSERT_TRUE(maker.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(File()), nullptr));
        }
        (void)OrvSqliteShell(
            File(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(rows) +
                ") INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, "
                "Ranking, Width, Height) SELECT i, 268435713, printf('/library/Pictures/F%05d/"
                "IMG_%07d.JPG', i / " +
                std::to_string(rowsPerFolder) + ", i), 1000000, 45000.0 + i / " +
                std::to_string(rowsPerDay) + ".0, 0, 1600, 1200 FROM n;",
            &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(OrvSqliteShell(File(), "SELECT count(*) FROM Content;"),
                  std::to_string(rows) + "\n");
    }

    // The location a former start left.
    static void SaveLocation(const XpStringT& location) {
        const XfRegistryKeyPtr key{XfOpenRegistryKeyForWrite(u"WindowPlacement")};
        ASSERT_TRUE(key);
        ASSERT_EQ(key->SetString(u"BrowserView_CTP", location), 0);
    }

    // Ticks on virtual time until `done` holds with the pane's frames drawn and painted; the
    // rows are read and laid out meanwhile, in real time.
    ::testing::AssertionResult TickUntil(BrowserView& pane, const std::function<bool()>& done,
                                         const char* what) {
        HostManualClock& clock = HostUiTestEnvironment::Clock();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        while (std::chrono::steady_clock::now() < deadline) {
            (void)clock.WaitForSleepers(1, 100);
            driver_.AdvanceTime(BaseView::kTickMs);
            driver_.Pump();
            if (!pane.View().IsRedrawPending() && done()) {
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "never " << what;
    }

    // The status bar's walk: the rows shown and those selected.
    static std::pair<int64_t, int64_t> ShownAndSelected(BbUIView& engine) {
        std::pair<int64_t, int64_t> counts{0, 0};
        engine.VisitShownContents([&counts](const XpSharedPtr<BbContents>&, bool selected) {
            ++counts.first;
            counts.second += selected ? 1 : 0;
        });
        return counts;
    }

    // Whether the screen shows the cell of the grid's last row. The view's lock is taken.
    static bool LastGridRowShown(BbUIView& engine) {
        engine.Lock();
        bool shown = false;
        BbUIStyle* style = engine.GetStyle();
        BbContentsVector rows;
        if (style != nullptr) {
            (void)style->GetContentsList(rows, 0, false, nullptr);
        }
        if (!rows.empty()) {
            const XpRect& v = style->GetViewRect();
            const XpRect screen(0, 0, v.GetWidth(), v.GetHeight());
            if (const XpSharedPtr<BbUIObjectComposite> layer3 = style->GetLayer3()) {
                for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
                    const BbUIObjectContents* cell = child ? child->AsContents() : nullptr;
                    XpRect inside;
                    if (cell != nullptr && cell->GetContentsPointer() == rows.back().get() &&
                        inside.Intersect(child->GetRect(), screen)) {
                        shown = true;
                    }
                }
            }
        }
        engine.Unlock();
        return shown;
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};
