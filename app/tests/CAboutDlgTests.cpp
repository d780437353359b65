// The About box over a machine hive written by the sqlite3 shell: the suite's programs (a
// version key, a grouping key, a hidden one, one whose file is gone) and its shared modules (a
// group, a module file, a described module), listed by their ids' numbers with the versions of
// "version.txt", of the key or of the registry value; the version text of the suite in 1001; the
// columns shown as ID, name, version with the name taking the width left over; and the box over
// the build tree's own installation, whose licence button shows every installed notice.
#include "app/CAboutDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GridListCtrl.h"
#include "app/LicenseNoticeText.h"
#include "app/TrevaneWinApp.h"
#include "framework/XfStringsManager.h"
#include "host/qtdraw/HostFont.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvShell.h"
#include "ui/DlgLicenseInfo.h"
#include "ui/HtmlCtrl.h"
#include "ui/tests/UiTestSupport.h"

namespace {

constexpr char kRoot[] = "Software\\Kivo Corporation\\Orvanta";

std::string U8(std::u16string_view text) {
    return XpToUtf8(XpStringT(text));
}

class CAboutDlgTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        uitest::DialogTest::SetUp();
        hive_ = std::make_unique<OrvMachineHive>(app_.MachineHive());
    }
    std::string Key(const std::string& relative) const {
        return std::string(kRoot) + "\\" + relative;
    }
    // A program file in a folder of its own, with "version.txt" when a version is given.
    std::string Program(const std::string& folder, const std::string& name,
                        const std::string& versionText = "") const {
        const std::string dir = app_.Root() + "/" + folder;
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/" + name) << "program";
        if (!versionText.empty()) {
            std::ofstream(dir + "/version.txt") << versionText;
        }
        return dir;
    }
    void ProgramKey(const std::string& key, const std::string& version, const std::string& dir,
                    const std::string& exe, const std::string& id) {
        hive_->String(Key(key), "CurrentVersion", version);
        const std::string versionKey = Key(key) + "\\" + version;
        hive_->String(versionKey, "InstalledLocation", dir);
        hive_->String(versionKey, "ExeName", exe);
        hive_->String(versionKey, "ModuleID", id);
    }

    std::unique_ptr<OrvMachineHive> hive_;
};

TEST_F(CAboutDlgTest, ProgramsAndModulesAreListedByTheirIdsNumbersWithTheirVersions) {
    ProgramKey("Browser", "2.1", Program("browser", "ORVBrowser", "2.1.5 build 7\r\nmore\n"),
               "ORVBrowser", "12");
    hive_->Key(Key("Tools"));  // no current version: it groups further keys
    ProgramKey("Tools\\Converter", "1.0", Program("converter", "conv"), "conv", "3");
    ProgramKey("Hidden", "1", Program("hidden", "hid"), "hid", "7");
    hive_->Dword(Key("Hidden\\1"), "IgnoreVersion", 1);
    ProgramKey("Gone", "1", app_.Root() + "/gone", "missing", "8");
    hive_->String(Key("SharedInfo\\Codecs\\Jpeg"), "ModuleID", "100");
    hive_->String(Key("SharedInfo\\Codecs\\Jpeg"), "Description", "JPEG library");
    hive_->String(Key("SharedInfo\\Codecs\\Jpeg"), "VersionNum", "6.2");
    hive_->String(Key("SharedInfo\\Thumbs"), "ModuleID", "50");
    hive_->String(Key("SharedInfo\\Thumbs"), "VersionPath",
                  Program("shared", "libthumb.so", "ignored") + "/libthumb.so");
    // The suite's folder holds its version text.
    hive_->String(kRoot, "InstalledLocation", app_.Root());
    std::ofstream(app_.Root() + "/Version.txt") << "3.4.0\n";

    CAboutDlg dialog;
    struct Seen {
        std::vector<std::string> rows;
        std::vector<int> order;
        int widths[3] = {0, 0, 0};
        int client = 0;
        std::string text;
        bool licenceEnabled = true;
        bool typesEnabled = true;
    } seen;
    driver_.WhenModal(CAboutDlg::kTemplateId, [&](HostDialog& d) {
        GridListCtrl* list = dialog.GetModuleList();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetItemCount(); ++i) {
            seen.rows.push_back(U8(list->GetItemText(i, 2)) + " " + U8(list->GetItemText(i, 0)) +
                                " " + U8(list->GetItemText(i, 1)));
        }
        seen.order = list->GetColumnOrderArray();
        for (int c = 0; c < 3; ++c) {
            seen.widths[c] = list->GetColumnWidth(c);
        }
        seen.client = list->GetRowsWidth();
        seen.text = U8(d.GetItemText(CAboutDlg::kIdVersionText));
        seen.licenceEnabled = d.GetDlgItem(CAboutDlg::kIdLicenseInfo)->IsEnabled();
        seen.typesEnabled = d.GetDlgItem(CAboutDlg::kIdPictureInfo)->IsEnabled();
        d.EndDialog(HostDialogId::kOk);
    });
    EXPECT_EQ(dialog.DoModal(), static_cast<intptr_t>(HostDialogId::kOk));
    EXPECT_EQ(seen.rows, (std::vector<std::string>{"3 conv 1.0", "12 ORVBrowser 2.1.5 build 7",
                                                   "50 libthumb ", "100 JPEG library 6.2"}));
    EXPECT_EQ(seen.order, (std::vector<int>{2, 0, 1}));
    EXPECT_NE(seen.text.find("version 3.4.0"), std::string::npos) << seen.text;
    EXPECT_TRUE(seen.licenceEnabled);
    EXPECT_TRUE(seen.typesEnabled);
    // The id and version columns fit their widest texts; the name takes what is left.
    const HostFont font = dialog.GetFont();
    EXPECT_EQ(seen.widths[2], font.TextExtent(u"100").x + 14 > font.TextExtent(u"ID").x + 20
                                  ? font.TextExtent(u"100").x + 14
                                  : font.TextExtent(u"ID").x + 20);
    EXPECT_EQ(seen.widths[1], font.TextExtent(u"2.1.5 build 7").x + 14);
    EXPECT_EQ(seen.widths[0] + seen.widths[1] + seen.widths[2], seen.client);
    // Every row has the desktop's icon of its file.
    for (const AboutModuleRow& row : dialog.GetRows()) {
        EXPECT_GE(row.imageIndex, 0) << XpToUtf8(row.name);
    }
}

TEST_F(CAboutDlgTest, AProgramWithoutAModuleIdIsListedAsUnknown) {
    ProgramKey("Viewer", "1.2", Program("viewer", "view"), "view", "");
    CAboutDlg dialog;
    std::vector<std::string> rows;
    driver_.WhenModal(CAboutDlg::kTemplateId, [&](HostDialog& d) {
        for (const AboutModuleRow& row : dialog.GetRows()) {
            rows.push_back(XpToUtf8(row.moduleId) + " " + XpToUtf8(row.name));
        }
        d.EndDialog(HostDialogId::kOk);
    });
    (void)dialog.DoModal();
    EXPECT_EQ(rows, std::vector<std::string>{XpToUtf8(XfGetString(u"Messages/Unknwon")) + " view"});
}

// The build tree's own installation, read by the sqlite3 shell: its machine hive names the suite's
// folder (the tree), the browser's version key with the program in bin/, the folder of the
// installed licence notices and the JPEG library. The About box over that hive lists the tree's
// ORVBrowser with the version of its version.txt and shows the suite's Version.txt in its first
// line, and the licence page holds the installed JPEG notice.
TEST_F(CAboutDlgTest, TheBuildTreesInstallationShowsTheBrowsersVersionAndTheJpegNotice) {
    const std::string hive = ORV_TREE_MACHINE_HIVE;
    const std::string tree = std::filesystem::path(hive).parent_path().parent_path().string();
    const std::string bin = tree + "/bin";
    // Every value by its key's path: texts (UTF-16LE with their end) and numbers as hexadecimal.
    int status = -1;
    const std::string listing = OrvSqliteShell(
        hive,
        "WITH RECURSIVE path(id, name) AS (SELECT id, name FROM key WHERE parent = 1 "
        "UNION ALL SELECT key.id, path.name || '\\' || key.name FROM key JOIN path "
        "ON key.parent = path.id) "
        "SELECT path.name, value.name, value.type, hex(value.data) FROM path "
        "JOIN value ON value.key = path.id ORDER BY path.name, value.name;",
        &status);
    ASSERT_EQ(status, 0) << listing;
    std::vector<std::string> values;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const size_t hex = line.rfind('|');
        std::u16string text;
        for (size_t at = hex + 1; at + 4 <= line.size(); at += 4) {
            text += static_cast<char16_t>(
                std::stoi(line.substr(at + 2, 2) + line.substr(at, 2), nullptr, 16));
        }
        if (!text.empty() && text.back() == u'\0') {
            text.pop_back();
        }
        values.push_back(line.substr(0, hex + 1) + U8(text));
    }
    const std::string root = kRoot;
    const std::string version = root + "\\Browser\\" + ORV_VERSION_KEY;
    EXPECT_EQ(values, (std::vector<std::string>{
                          root + "|InstalledLocation|1|" + tree,
                          root + "\\Browser|CurrentVersion|1|" + ORV_VERSION_KEY,
                          version + "|ExeName|1|ORVBrowser",
                          version + "|InstalledLocation|1|" + bin, version + "|ModuleID|1|1",
                          root + "\\Browser\\LicenseXML|Browser|1|" + bin + "/license/notices",
                          root + "\\SharedInfo\\JPEG|Description|1|JPEG library",
                          root + "\\SharedInfo\\JPEG|ModuleID|1|2",
                          root + "\\SharedInfo\\JPEG|VersionNum|1|" ORV_JPEG_VERSION}));

    ScopedEnv machine("ORV_MACHINE_REGISTRY", hive.c_str());
    CAboutDlg dialog;
    std::vector<std::string> rows;
    std::string text;
    driver_.WhenModal(CAboutDlg::kTemplateId, [&](HostDialog& d) {
        for (const AboutModuleRow& row : dialog.GetRows()) {
            rows.push_back(XpToUtf8(row.moduleId) + " " + XpToUtf8(row.name) + " " +
                           XpToUtf8(row.version));
        }
        text = U8(d.GetItemText(CAboutDlg::kIdVersionText));
        d.EndDialog(HostDialogId::kOk);
    });
    (void)dialog.DoModal();
    EXPECT_EQ(rows, (std::vector<std::string>{"1 ORVBrowser " ORV_VERSION,
                                              "2 JPEG library " ORV_JPEG_VERSION}));
    EXPECT_EQ(text.substr(0, text.find('\n')), "Orvanta Browser, version " ORV_VERSION);
    // The page's header and footer lie beside the program; the notice comes from the hive's folder.
    std::filesystem::create_directories(app_.ProgramFolder() + "/license");
    ASSERT_TRUE(app_.CopyProgramFile("license/LiHeader"));
    ASSERT_TRUE(app_.CopyProgramFile("license/LiFooter"));
    XpStringT page;
    ASSERT_TRUE(LicenseNoticeText().Build(&page));
    EXPECT_NE(XpToUtf8(page).find("<tr><td colspan=\"2\">This software is based in part on the "
                                  "work of the Independent JPEG Group.</td></tr>"),
              std::string::npos)
        << XpToUtf8(page);

    // The licence button opens the licence dialog on that page: its text holds every notice
    // text of the installed notice files, as xmllint reads them.
    const std::string noticeTexts = OrvRunTool(
        "for f in " + OrvShellQuote(bin + "/license/notices") +
        "/*.xml; do n=$(xmllint --xpath \"count(//key[.='LicenseString'])\" \"$f\"); "
        "for i in $(seq 1 \"$n\"); do xmllint --xpath \"string((//key[.='LicenseString'])[$i]"
        "/following-sibling::string[1])\" \"$f\"; echo; done; done");
    std::vector<std::string> notices;
    std::istringstream noticeLines(noticeTexts);
    for (std::string line; std::getline(noticeLines, line);) {
        if (!line.empty()) {
            notices.push_back(line);
        }
    }
    ASSERT_FALSE(notices.empty());
    CAboutDlg again;
    std::string shown;
    driver_.WhenModal(DlgLicenseInfo::kTemplateId, [&](HostDialog& d) {
        ASSERT_NE(static_cast<DlgLicenseInfo&>(d).GetView(), nullptr);
        shown = U8(static_cast<DlgLicenseInfo&>(d).GetView()->GetDocumentText());
        d.EndDialog(HostDialogId::kOk);
    });
    driver_.WhenModal(CAboutDlg::kTemplateId, [&](HostDialog& d) {
        driver_.Click(*d.GetDlgItem(CAboutDlg::kIdLicenseInfo));
        d.EndDialog(HostDialogId::kOk);
    });
    (void)again.DoModal();
    EXPECT_EQ(driver_.PendingModalAnswers(), 0u);
    for (const std::string& notice : notices) {
        EXPECT_NE(shown.find(notice), std::string::npos) << notice << "\n" << shown;
    }
}

// The About command is the application's: the last stop of the frame's command route.
TEST_F(CAboutDlgTest, TheAboutCommandOpensTheBoxFromTheApplicationsCommandTarget) {
    TrevaneWinApp program;
    HostApplication::Instance()->SetCommandTarget(&program);
    bool opened = false;
    driver_.WhenModal(CAboutDlg::kTemplateId, [&](HostDialog& d) {
        opened = true;
        d.EndDialog(HostDialogId::kOk);
    });
    EXPECT_TRUE(program.RouteCommand(kCmdAbout, HostCommandKind::Execute, nullptr));
    EXPECT_TRUE(opened);
    HostApplication::Instance()->SetCommandTarget(nullptr);
}

}  // namespace
