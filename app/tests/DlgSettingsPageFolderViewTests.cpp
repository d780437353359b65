// The settings dialog's folder-view page with the program's column chooser in its placeholder:
// the chooser shows the configured columns, a change among the checked rows marks the page
// modified (Apply enabled), and OK makes the checked rows the configuration's columns; without a
// factory the page holds no chooser and applies nothing.
#include "ui/DlgSettingsPageFolderView.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/DlgBrowserViewHeaderSettings.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "host/ui/HostListCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "testing/FfTestApplication.h"
#include "ui/DlgSettings.h"

namespace {

// Ids that name a column in the configuration and come back as a chooser row's item data, so the
// tests can tell which row they have hit.
constexpr int32_t kThumbnail = 0x30001;
constexpr int32_t kFileName = 0x10001;
constexpr int32_t kFileSize = 0x10008;

// Runs each test against a freshly created application whose configuration starts with the same
// three columns, so what one test stores does not decide what the next one expects.
class FolderViewPageTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        // The order matters: the file size stands second, so the chooser is expected to show it in
        // row 1, counted from 0.
        Config().SetColumns({{kThumbnail, 90}, {kFileSize, 70}, {kFileName, 200}});
    }
    void TearDown() override {
        // The application goes before the base class takes the UI environment down, the reverse of
        // SetUp.
        app_.Destroy();
        HostUiTest::TearDown();
    }
    static FfConfiguration& Config() { return *FfGetApplication()->GetConfiguration(); }
    // Reads the columns back from the configuration itself, not from the dialog, and drops the
    // widths, so the tests compare ids and their order only.
    static std::vector<int32_t> Columns() {
        std::vector<FfColumn> columns;
        Config().GetColumns(&columns);
        std::vector<int32_t> properties;
        for (const FfColumn& c : columns) {
            properties.push_back(c.propertyId);
        }
        return properties;
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(FolderViewPageTest, AChangeInTheChooserMarksThePageAndOkStoresTheCheckedColumns) {
    DlgSettings dialog;
    dialog.SetInitialPage(DlgSettingsPageFolderView::kTemplateId);
    dialog.SetColumnChooserFactory(&DlgBrowserViewHeaderSettings::MakeForSettings);
    // DoModal returns only when the dialog closes, so the steps inside it are registered
    // beforehand and end with the click on OK.
    driver_.WhenModal(DlgSettings::kTemplateId, [&](HostDialog& d) {
        auto& settings = static_cast<DlgSettings&>(d);
        // A cast to a reference throws if the current page is another one, while the pointer cast
        // to the chooser gives null.
        auto& page =
            dynamic_cast<DlgSettingsPageFolderView&>(*settings.GetPage(settings.GetCurrentIndex()));
        auto* chooser = dynamic_cast<DlgBrowserViewHeaderSettings*>(page.GetChooser());
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->IsVisible());
        HostListCtrl& list = *chooser->List();
        ASSERT_GE(list.GetItemCount(), 3);
        EXPECT_EQ(list.GetItemData(1), kFileSize);
        // Filling the list with its initial checks must not count as a change by the user.
        EXPECT_FALSE(page.IsModified());
        (void)list.SetCheck(1, false);  // the file size
        driver_.Pump();
        EXPECT_TRUE(page.IsModified());
        EXPECT_TRUE(d.GetDlgItem(DlgSettings::kIdApply)->IsEnabled());
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
    // Unchecking row 1 takes out the file size alone; the other two keep their order.
    EXPECT_EQ(Columns(), (std::vector<int32_t>{kThumbnail, kFileName}));
}

TEST_F(FolderViewPageTest, WithoutAFactoryThePageHoldsNoChooserAndAppliesNothing) {
    DlgSettings dialog;
    dialog.SetInitialPage(DlgSettingsPageFolderView::kTemplateId);
    driver_.WhenModal(DlgSettings::kTemplateId, [&](HostDialog& d) {
        auto& settings = static_cast<DlgSettings&>(d);
        auto& page =
            dynamic_cast<DlgSettingsPageFolderView&>(*settings.GetPage(settings.GetCurrentIndex()));
        EXPECT_EQ(page.GetChooser(), nullptr);
        // The page is marked by hand, since without a chooser nothing else would do so and OK
        // might have nothing to apply.
        page.SetModified(true);
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    EXPECT_EQ(dialog.DoModal(), HostDialogId::kOk);
    EXPECT_EQ(Columns(), (std::vector<int32_t>{kThumbnail, kFileSize, kFileName}));
}

}  // namespace
