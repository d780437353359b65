// The folder pane over folders registered and scanned as the program does it: a tree that mkdir
// and ffmpeg make, its pictures dated by exiftool, registered through the registered-folder
// service and scanned by the content-command thread, once per test program. The registered
// folders' list and tree are checked against what the sqlite3 shell finds in the database, the
// time navigator's counts against exiftool's dates, and a fold against the settings store after
// a restart of the application.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbProperty.h"
#include "browser/view/BbUICalendarCounts.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"
#include "browser/view/BbUIStyleTimeNavigator.h"
#include "browser/view/BbUIViewFolder.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxDBContentCalendarCounts.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/RegisteredFoldersManager.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "platform/XpSingleLock.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvWaitUntil.h"

namespace folderdisktest {

const std::string kProgramKey = "Software/Kivo Corporation/Orvanta/Browser/1.0";

// The pictures below the tree's folder and the dates exiftool writes into them: two registered
// roots, "Alpha/deep" holding no pictures of its own, "img2" beside "img10", "Photos" beside
// "photos", and "Beta" itself holding none.
struct Picture {
    const char* path;
    const char* taken;
};
const Picture kPictures[] = {
    {"Alpha/a1.jpg", "2007:05:14 10:20:30"},      {"Alpha/a2.jpg", "2007:05:20 08:00:00"},
    {"Alpha/img2/p.jpg", "2007:11:03 12:00:00"},  {"Alpha/img10/p.jpg", "2010:01:15 12:00:00"},
    {"Alpha/img10/q.jpg", "2010:03:15 12:00:00"}, {"Alpha/deep/leaf/p.jpg", "2015:12:10 12:00:00"},
    {"Beta/Photos/p.jpg", "2010:03:02 12:00:00"}, {"Beta/Photos/q.jpg", "2010:03:28 12:00:00"},
    {"Beta/photos/p.jpg", "2015:06:15 12:00:00"},
};

class FolderPanesFromDiskTest : public ::testing::Test {
  protected:
    // The tree, the application over an empty database, the registration and its scan.
    static void SetUpTestSuite() {
        HostDrawTesting::EnsureGuiApplication();
        db_ = std::make_unique<OrvContentDbFixture>();
        ASSERT_TRUE(db_->App().CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(db_->Create());
        // The registered roots are kept in their canonical form.
        char* real = ::realpath(db_->App().Root().c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        tree_ = std::string(real) + "/tree";
        ::free(real);
        std::string make = "mkdir -p";
        for (const char* folder :
             {"Alpha/deep/leaf", "Alpha/img2", "Alpha/img10", "Beta/Photos", "Beta/photos"}) {
            make += " " + OrvShellQuote(tree_ + "/" + folder);
        }
        for (const Picture& picture : kPictures) {
            const std::string path = tree_ + "/" + picture.path;
            make += " && " + OrvContentDbFixture::PictureCommand(path, "64x48") +
                    " && exiftool -q -overwrite_original " +
                    OrvShellQuote(std::string("-DateTimeOriginal=") + picture.taken) + " " +
                    OrvShellQuote(path);
        }
        int status = -1;
        OrvRunForOutput(make, &status);
        ASSERT_EQ(status, 0) << make;
        ASSERT_TRUE(db_->Open());

        // As the settings page registers folders: the list saved, then the change applied, which
        // the content-command thread scans; its end is notification 20059.
        std::vector<XpStringT> before;
        std::vector<XpStringT> roots{XpFromUtf8(tree_ + "/Alpha"), XpFromUtf8(tree_ + "/Beta")};
        RegisteredFoldersManager manager;
        ASSERT_TRUE(manager.SaveFolders(roots));
        ASSERT_TRUE(HxStartContentCmdThread());
        {
            bbviewtest::NotificationLog log;
            manager.ApplyChanges(before, roots);
            bool added = false;
            EXPECT_TRUE(OrvWaitUntil(
                [&] {
                    for (const bbviewtest::Seen& seen : log.Drain()) {
                        added = added || seen.id == kHxIdFoldersAdded;
                    }
                    return added;
                },
                "the scan of the registered folders", std::chrono::milliseconds(120000)));
        }
        HxStopContentCmdThread();
    }
    static void TearDownTestSuite() { db_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(db_ && db_->Core()) << "the fixture tree could not be registered";
        Configuration().SetCollapsedFolders({});
    }

    static FfConfiguration& Configuration() { return *FfGetApplication()->GetConfiguration(); }

    // The children of the location, enumerated through the core's database accessor.
    static XpSharedPtr<BbContentsVector> Enumerate(const char16_t* location) {
        int32_t result = -1;
        (void)db_->Children(location, &result);
        EXPECT_EQ(result, 0) << XpToUtf8(location);
        const XpSharedPtr<BbContents> node = db_->Core()->FindContents(location);
        return node ? XpMakeShared<BbContentsVector>(*node->GetChildren())
                    : XpMakeShared<BbContentsVector>();
    }
    // A folder pane showing the registered folders as the main-view browser fills it: the
    // keyword list under the folder group sort (0x41001 the tree).
    static XpSharedPtr<BbUIViewFolder> FolderPane(const BbSortSpec& group) {
        auto pane = XfMakeSharedView<BbUIViewFolder>(group);
        Fill(*pane, group);
        return pane;
    }
    static void Fill(BbUIViewFolder& pane, const BbSortSpec& group) {
        const XpSharedPtr<BbContentsVector> keywords = Enumerate(u"hxdb:///Tag/");
        pane.Lock();
        EXPECT_TRUE(pane.SwitchStyle(BbUIStyleType::kRegisteredFolder, false, false));
        pane.SetContents(keywords);
        pane.SetSortSpec(&group, &group);
        pane.Unlock();
    }
    static BbUIStyleRegisteredFolder& Folders(BbUIViewFolder& pane) {
        return dynamic_cast<BbUIStyleRegisteredFolder&>(
            *pane.FindStyle(BbUIStyleType::kRegisteredFolder));
    }
    static std::vector<std::string> TreeRows(BbUIViewFolder& pane) {
        pane.Lock();
        std::vector<std::string> rows = bbstyletest::TreeRows(Folders(pane).GetFolderRows());
        pane.Unlock();
        return rows;
    }

    // What the sqlite3 shell says: the folders holding contents (with a final "/").
    static std::vector<std::string> ContentFolders() {
        return OrvLines(OrvSqliteShell(db_->File(),
                                       "SELECT DISTINCT rtrim(FullPath, replace(FullPath, '/', "
                                       "'')) FROM Content ORDER BY 1;"));
    }
    // The registered folders (with a final "/") in the logical order of GNU sort's version sort.
    static std::vector<std::string> RegisteredFolders() {
        const std::string rows =
            OrvSqliteShell(db_->File(), "SELECT FolderPath || '/' FROM RegisteredFolders;");
        return OrvLines(OrvRunProgram({"env", "LC_ALL=C", "sort", "-V"}, rows).output);
    }
    // The tree those predict: each registered folder a row, indented by its depth below the
    // registered folder at the top of its branch, "*" for a folder without contents of its own.
    static std::vector<std::string> PredictedTree() {
        const std::vector<std::string> holding = ContentFolders();
        const std::vector<std::string> folders = RegisteredFolders();
        std::vector<std::string> rows;
        std::string top;
        for (const std::string& folder : folders) {
            if (top.empty() || folder.rfind(top, 0) != 0) {
                top = folder;
            }
            const size_t depth = std::count(folder.begin() + top.size(), folder.end(), '/');
            const std::string name = folder.substr(0, folder.size() - 1);
            const bool holds = std::find(holding.begin(), holding.end(), folder) != holding.end();
            rows.push_back(std::string(depth * 2, ' ') + name.substr(name.rfind('/') + 1) +
                           (holds ? "" : "*"));
        }
        return rows;
    }

    static std::unique_ptr<OrvContentDbFixture> db_;
    static std::string tree_;
};

std::unique_ptr<OrvContentDbFixture> FolderPanesFromDiskTest::db_;
std::string FolderPanesFromDiskTest::tree_;

// The tree: one row per registered folder, the dimmed level "deep" whose parent "Alpha" holds
// pictures, the root "Beta" dimmed too, "img2" before "img10", "Photos" and "photos" apart.
// The list by name: the folders holding pictures, in the order of GNU sort's version sort
// without regard to case, below the All-contents row.
TEST_F(FolderPanesFromDiskTest, TheFolderRowsAreThoseTheDatabasePredicts) {
    const std::vector<std::string> predicted = PredictedTree();
    ASSERT_EQ(predicted.size(), 8u);
    XpSharedPtr<BbUIViewFolder> pane = FolderPane(BbSortSpec{0x41001, true});
    EXPECT_EQ(TreeRows(*pane), predicted);
    pane->Lock();
    EXPECT_EQ(Folders(*pane).GetArranger()->GetArrangeType(),
              BbUIArrangeType::kRegisteredFolderTree);
    pane->Unlock();

    std::string lines;
    for (const std::string& folder : ContentFolders()) {
        const std::string path = folder.substr(0, folder.size() - 1);
        lines += path.substr(path.rfind('/') + 1) + " " + path + "\n";
    }
    const std::vector<std::string> expected =
        OrvLines(OrvRunProgram({"env", "LC_ALL=C", "sort", "-f", "-V"}, lines).output);
    ASSERT_EQ(expected.size(), 6u);
    pane = FolderPane(BbSortSpec{kBbPropertyFileName, true});
    std::vector<std::string> rows;
    pane->Lock();
    BbUIStyleRegisteredFolder& list = Folders(*pane);
    EXPECT_EQ(list.GetArranger()->GetArrangeType(), BbUIArrangeType::kRegisteredFolderList);
    EXPECT_EQ(
        XpToUtf8(
            static_cast<const BbUIObjectButton&>(*list.GetTopRow()->GetChild(0)).GetLocation()),
        "hxdb:///AllContents/");
    // The list's entries in its order, each as its button shows it.
    const XpSharedPtr<BbUIFolderListRows> entries = list.GetListRows();
    for (uint32_t i = 0; i < entries->GetRowCount(); ++i) {
        const auto& button =
            dynamic_cast<const BbUIObjectButtonRegisteredFolder&>(*list.GetListButton(i));
        rows.push_back(XpToUtf8(button.GetLabel()) + " " + XpToUtf8(button.GetPath()));
    }
    pane->Unlock();
    EXPECT_EQ(rows, expected);
}

// The navigator's rows over the calendar's contents, in ascending years and months: a year's
// and a month's as "2007 3" and "2007-05 2".
TEST_F(FolderPanesFromDiskTest, TheTimeNavigatorCountsWhatExiftoolReads) {
    std::vector<std::string> expected;
    std::map<std::string, int> years;
    {
        std::istringstream counted(
            OrvRunForOutput("exiftool -q -p '$DateTimeOriginal' -d '%Y-%m' -r " +
                            OrvShellQuote(tree_) + " | sort | uniq -c"));
        int count = 0;
        std::string month;
        while (counted >> count >> month) {
            years[month.substr(0, 4)] += count;
            expected.push_back(month + " " + std::to_string(count));
        }
    }
    ASSERT_EQ(expected.size(), 6u);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const std::string year = it->substr(0, 4);
        if (it == expected.begin() || std::prev(it)->substr(0, 4) != year) {
            it = expected.insert(it, year + " " + std::to_string(years[year]));
        }
    }

    Configuration().SetAscendingOrderYear(true);
    Configuration().SetAscendingOrderMonth(true);
    // The time navigator is the pane's style after construction; the browser hands it the
    // calendar's contents.
    auto pane = XfMakeSharedView<BbUIViewFolder>(BbSortSpec{0x41001, true});
    ASSERT_EQ(pane->GetStyleType(), BbUIStyleType::kTimeNavigator);
    pane->SetContents(Enumerate(u"hxdb:///Calendar/"));
    std::vector<std::string> rows;
    pane->Lock();
    const auto& navigator =
        dynamic_cast<BbUIStyleTimeNavigator&>(*pane->FindStyle(BbUIStyleType::kTimeNavigator));
    for (const XpSharedPtr<BbUIObject>& year : navigator.GetRootNode()->GetChildVector()) {
        const auto& node = static_cast<BbUIObjectTreeNode&>(*year);
        const auto& button = static_cast<BbUIObjectButtonYear&>(*node.GetButton());
        rows.push_back(XpToUtf8(button.GetLabel()) + " " + std::to_string(button.GetCount()));
        for (const XpSharedPtr<BbUIObject>& month : node.GetChildVector()) {
            const auto& m = static_cast<BbUIObjectButtonMonth&>(
                *static_cast<BbUIObjectTreeNode&>(*month).GetButton());
            // The month's command carries its year and month: ((year << 8) + month) << 8.
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d", m.GetCommandParam() >> 16,
                          (m.GetCommandParam() >> 8) & 0xFF);
            rows.push_back(text + std::string(" ") + std::to_string(m.GetCount()));
        }
    }
    pane->Unlock();
    EXPECT_EQ(rows, expected);
}

// The calendar's counts of its days, months and years over the calendar's contents are the
// database's own counts by day, one GROUP BY over the Content table, and those of exiftool's
// dates: "2007-05-14 1" for each day with pictures, then the months and years.
TEST_F(FolderPanesFromDiskTest, TheCalendarsCountsAreTheDatabasesCountsByDay) {
    const std::string expected =
        OrvRunForOutput("exiftool -q -p '$DateTimeOriginal' -d '%Y-%m-%d' -r " +
                        OrvShellQuote(tree_) + " | sort | uniq -c | awk '{print $2 \" \" $1}'");
    const auto rows = [](const BbUICalendarCounts& counts) {
        std::string text;
        for (const XpDateTime& day : counts.GetDays(counts.GetFirstDay(), counts.GetLastDay())) {
            char line[48];
            std::snprintf(line, sizeof line, "%04d-%02d-%02d %d|%d|%d\n", day.GetYear(),
                          day.GetMonth(), day.GetDay(),
                          counts.GetDayCount(day.GetYear(), day.GetMonth(), day.GetDay()),
                          counts.GetMonthCount(day.GetYear(), day.GetMonth()),
                          counts.GetYearCount(day.GetYear()));
            text += line;
        }
        return text;
    };
    auto command = HxDBMakeCommand<HxDBSqlCommandGetContentCountsByDay>(
        XpDateTime(1900, 1, 1, 0, 0, 0), XpDateTime(2101, 1, 1, 0, 0, 0),
        Configuration().GetVisibleContentsRanking());
    ASSERT_TRUE(FfGetApplication()->GetDataBaseManager()->ExecuteCommand(command.Get(), false));
    BbUICalendarCounts database;
    database.AddDayTypeCounts(command->GetCounts(), {});

    BbUIStyleCalendar calendar;
    calendar.BuildTree(Enumerate(u"hxdb:///Calendar/"));
    std::string shown;
    {
        XpSingleLock lock(&calendar.GetLock());
        shown = rows(calendar.GetVisibleCounts());
        EXPECT_EQ(calendar.GetVisibleCounts().GetTotal(),
                  static_cast<int32_t>(std::size(kPictures)));
    }
    EXPECT_EQ(shown, rows(database));
    // Without the months' and years' sums, the days are exiftool's.
    std::string days;
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
        days += line.substr(0, line.find('|')) + "\n";
    }
    EXPECT_EQ(days, expected);
}

// A fold goes into the configuration when the tree is rebuilt and when the pane closes, and the
// configuration into the user's settings store when the application ends: after a restart the
// rebuilt tree shows the rows folded.
TEST_F(FolderPanesFromDiskTest, AFoldSurvivesARebuildAndARestart) {
    const BbSortSpec tree{0x41001, true};
    XpSharedPtr<BbUIViewFolder> pane = FolderPane(tree);
    // A click on a row's arrow: "deep", the dimmed level below "Alpha".
    const auto click = [&](int32_t top, std::initializer_list<int32_t> below) {
        pane->Lock();
        BbUIStyleRegisteredFolder& folders = Folders(*pane);
        int32_t row = folders.GetFolderRows().ChildAt(-1, top);
        for (int32_t i : below) {
            row = folders.GetFolderRows().ChildAt(row, i);
        }
        (void)folders.OnNotification(kBbUICommandExpand, folders.GetTreeArrow(row),
                                     XpSharedPtr<XfObject>());
        pane->Unlock();
    };
    std::vector<std::string> rows = TreeRows(*pane);
    ASSERT_EQ(rows.size(), 8u);
    ASSERT_EQ(rows[1], "  deep*");
    click(0, {0});
    Fill(*pane, tree);
    rows[1] += "+";
    EXPECT_EQ(TreeRows(*pane), rows);
    // A fold just before the window closes stays too: the root "Beta".
    ASSERT_EQ(rows[5], "Beta*");
    click(1, {});
    rows[5] += "+";
    EXPECT_EQ(TreeRows(*pane), rows);

    // The window closes, then the program ends; the bus first delivers what it holds of the pane.
    pane = XpSharedPtr<BbUIViewFolder>();
    (void)bbviewtest::NotificationLog().Drain();
    db_->App().Destroy();
    std::vector<std::string> stored;
    for (const std::string& line : OrvLines(OrvSqliteShell(
             db_->App().UserHive(), "SELECT name, hex(data) FROM value WHERE key = " +
                                        OrvRegistryKeyIdSql(kProgramKey + "/CollapsedFolders") +
                                        " ORDER BY name"))) {
        const size_t bar = line.find('|');
        stored.push_back(line.substr(0, bar) + " " +
                         (line.rfind("FolderPathCount", 0) == 0
                              ? line.substr(bar + 1)
                              : OrvUtf16HexToAscii(line.substr(bar + 1))));
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"FolderPath0 " + tree_ + "/Alpha/deep/",
                                                "FolderPath1 " + tree_ + "/Beta/",
                                                "FolderPathCount " + OrvDwordHex(2)}));

    ASSERT_NE(db_->App().Create(), nullptr);
    ASSERT_TRUE(db_->Open());
    pane = FolderPane(tree);
    EXPECT_EQ(TreeRows(*pane), rows);
    pane = XpSharedPtr<BbUIViewFolder>();
    (void)bbviewtest::NotificationLog().Drain();
}

}  // namespace folderdisktest
