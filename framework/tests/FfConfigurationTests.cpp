// The browser's settings in the real application: defaults, the machine hive's defaults under
// the user's values, the detail list's columns and the collapsed folders, as the sqlite3 shell
// sees them in the settings store.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfObject.h"
#include "platform/XpStringT.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShellTools.h"

namespace {

const std::string kProgramKey = "Software/Kivo Corporation/Orvanta/Browser/1.0";
// The tests below seed and inspect this key directly in the hive files, past the configuration's
// own code.
const std::string kSettings = kProgramKey + "/Settings";

// The values of one key as "name|type|hex" lines, ordered by name.
std::vector<std::string> ValuesOf(const std::string& hive, const std::string& key) {
    // The hex text shows the bytes as stored, lowest first, so a number such as 0x40009 appears as
    // 09000400. Type 4 marks such four-byte numbers and type 1 UTF-16 text.
    return OrvLines(OrvSqliteShell(hive, "SELECT name, type, hex(data) FROM value WHERE key = " +
                                             OrvRegistryKeyIdSql(key) + " ORDER BY name"));
}

FfConfiguration* Configuration() {
    // Asked for anew after each Create, because the object belongs to the running application and
    // a pointer kept across Destroy would dangle.
    return FfGetApplication()->GetConfiguration();
}

TEST(FfConfiguration, WithoutStoredValuesTheDefaultsApply) {
    FfTestApplication fixture;
    ASSERT_TRUE(fixture.CopyProgramFile("Strings.xml"));
    ASSERT_NE(fixture.Create(), nullptr);
    const FfConfiguration& c = *Configuration();
    EXPECT_EQ(c.GetFirstWeekday(), 0);
    EXPECT_TRUE(c.IsAscendingOrderYear());
    EXPECT_TRUE(c.IsAscendingOrderMonth());
    EXPECT_FALSE(c.IsHideTimeSpanWithoutImages());
    EXPECT_EQ(c.GetVisibleContentsRanking(), 0);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(c.GetViewSort(), (FfSortPair{0x10001, true}));
    EXPECT_EQ(c.GetViewGroupSort(), (FfSortPair{0, true}));
    EXPECT_EQ(c.GetFolderGroupSort(), (FfSortPair{0x40009, false}));
    EXPECT_TRUE(c.IsAlignPhotoToGrid());
    EXPECT_EQ(c.GetThumbnailInfoForCalendarView(), 0x9003);
    EXPECT_EQ(c.GetThumbnailInfoForFolderView(), 0);
    EXPECT_FALSE(c.IsChangingThumbnailAutomaticallyOnMonthView());
    EXPECT_TRUE(c.IsShowBrowserController());
    EXPECT_FALSE(c.IsShowStringSearch());
    EXPECT_FALSE(c.IsEnableEditToolbars());
    EXPECT_EQ(c.GetExcludedSceneType(), 0x20005);
    std::vector<FfColumn> columns;
    c.GetColumns(&columns);
    const int32_t ids[] = {0x30001, 0x10001, 0x10002, 0x9003, 0x10003, 0x10008, 0x010F,
                           0x0110,  0x30002, 0x920A,  0x9201, 0x829D,  0x8827,  0x30003};
    // Stops the test on a different length, since the loop below indexes ids by the position in
    // columns.
    ASSERT_EQ(columns.size(), std::size(ids));
    for (size_t i = 0; i < columns.size(); ++i) {
        // Order counts as well as content: each default column must stand at its place in ids with
        // a width of 140. The streamed index names the column that differs.
        EXPECT_EQ(columns[i], (FfColumn{ids[i], 140})) << i;
    }
}

TEST(FfConfiguration, SaveWritesEveryValueWithItsTypeAndReplacesTheCollapsedFolders) {
    FfTestApplication fixture;
    ASSERT_TRUE(fixture.CopyProgramFile("Strings.xml"));
    ASSERT_NE(fixture.Create(), nullptr);
    FfConfiguration& c = *Configuration();
    // Two folders are saved first and then one, so that a Save which merely overwrote entries
    // would leave a stale FolderPath1 for the last check to find.
    c.SetCollapsedFolders({u"/photos/a", u"/photos/b"});
    ASSERT_EQ(c.Save(), 0);
    c.SetCollapsedFolders({u"/photos/b"});
    ASSERT_EQ(c.Save(), 0);

    const std::vector<std::string> settings = ValuesOf(fixture.UserHive(), kSettings);
    // The path depends on the fixture's temporary surroundings, so the expected text is taken from
    // the configuration instead of a literal.
    const std::string path = XpToUtf8(c.GetDiskCachePath());
    // Compared as a whole, so a surplus value fails as surely as a missing one. The excluded scene
    // type is absent because Save does not write it. The entries must stay sorted by name, as
    // ValuesOf returns them.
    const std::vector<std::string> expected = {
        "Configuration_alignPhotoToGrid|4|01000000",
        "Configuration_ascengingOrderMonth|4|01000000",
        "Configuration_ascengingOrderYear|4|01000000",
        "Configuration_changingThumbnailAutomaticallyOnMonthView|4|00000000",
        "Configuration_diskCachePath|1|" + OrvUtf16Hex(path),
        "Configuration_enableEditToolbars|4|00000000",
        "Configuration_firstWeekday|4|00000000",
        "Configuration_folderGroupSortKey|4|09000400",
        "Configuration_folderGroupSortOrder|4|00000000",
        "Configuration_hideTimeSpanWithoutImages|4|00000000",
        "Configuration_showBrowserController|4|01000000",
        "Configuration_showStringSearch|4|00000000",
        "Configuration_thumbnailInfoForCalendarView|4|03900000",
        "Configuration_thumbnailInfoForFolderView|4|00000000",
        "Configuration_viewGroupSortKey|4|00000000",
        "Configuration_viewGroupSortOrder|4|01000000",
        "Configuration_viewSortKey|4|01000100",
        "Configuration_viewSortOrder|4|01000000",
        "Configuration_visibleContentsRanking|4|00000000",
    };
    // The filter managers keep their own values in the same key; they are written at shut-down.
    EXPECT_EQ(settings, expected);

    // Each column takes two values, its id and then its width, so the 14 default columns fill
    // Column0 to Column27; with the count and the existence mark that makes 28 + 2 = 30.
    const std::vector<std::string> header =
        ValuesOf(fixture.UserHive(), kProgramKey + "/ViewHeader");
    ASSERT_EQ(header.size(), 30u);  // Column0..27, ColumnCount, ColumnExist
    // Digits sort before letters and ColumnCount before ColumnExist, which puts the mark last.
    EXPECT_EQ(header.back(), "ColumnExist|4|01000000");
    // The count is that of the stored items, 28, not of the 14 columns. The shell ends its output
    // line with a newline, hence the one appended to the expected text.
    EXPECT_EQ(OrvSqliteShell(fixture.UserHive(),
                             "SELECT hex(data) FROM value WHERE name = 'ColumnCount' AND key = " +
                                 OrvRegistryKeyIdSql(kProgramKey + "/ViewHeader")),
              OrvDwordHex(28) + "\n");
    // Column items are decimal texts, not numbers: 0x30001 is stored as the UTF-16 text 196609.
    EXPECT_EQ(OrvSqliteShell(fixture.UserHive(),
                             "SELECT hex(data) FROM value WHERE name = 'Column0' AND key = " +
                                 OrvRegistryKeyIdSql(kProgramKey + "/ViewHeader")),
              OrvUtf16Hex(std::to_string(0x30001)) + "\n");

    // The second Save left one folder, renumbered from 0: /photos/b was entry 1 before and is
    // entry 0 now, and nothing of /photos/a remains.
    EXPECT_EQ(ValuesOf(fixture.UserHive(), kProgramKey + "/CollapsedFolders"),
              (std::vector<std::string>{"FolderPath0|1|" + OrvUtf16Hex("/photos/b"),
                                        "FolderPathCount|4|01000000"}));
}

TEST(FfConfiguration, MachineDefaultsYieldToUserValuesAndAnEmptyColumnListStaysEmpty) {
    FfTestApplication fixture;
    ASSERT_TRUE(fixture.CopyProgramFile("Strings.xml"));
    // The machine hive is filled before Create, because the checks right after it expect the
    // values to be loaded without a call to Load. An empty output is the sign that the shell had
    // nothing to report.
    ASSERT_EQ(
        OrvSqliteShell(
            fixture.MachineHive(),
            OrvRegistrySchemaSql() + OrvRegistryMakeKeySql(kSettings) +
                OrvRegistrySetValueSql(kSettings, "Configuration_alignPhotoToGrid", 4,
                                       OrvDwordHex(0)) +
                OrvRegistrySetValueSql(kSettings, "Configuration_excludedSceneType", 4,
                                       OrvDwordHex(0x30000)) +
                OrvRegistrySetValueSql(kSettings, "Configuration_firstWeekday", 4, OrvDwordHex(1))),
        "");
    ASSERT_NE(fixture.Create(), nullptr);
    FfConfiguration& c = *Configuration();
    EXPECT_FALSE(c.IsAlignPhotoToGrid());
    EXPECT_EQ(c.GetExcludedSceneType(), 0x30000);
    EXPECT_EQ(c.GetFirstWeekday(), 1);

    // User values over the machine's, and a column list that says it exists but is empty.
    const std::string header = kProgramKey + "/ViewHeader";
    // Only the alignment gets a user value here; the first weekday is left to the machine hive, so
    // the checks after Load show that the two hives are merged value by value and not key by key.
    ASSERT_EQ(OrvSqliteShell(fixture.UserHive(),
                             OrvRegistryMakeKeySql(kSettings) + OrvRegistryMakeKeySql(header) +
                                 OrvRegistrySetValueSql(kSettings, "Configuration_alignPhotoToGrid",
                                                        4, OrvDwordHex(1)) +
                                 OrvRegistrySetValueSql(header, "ColumnExist", 4, OrvDwordHex(1)) +
                                 OrvRegistrySetValueSql(header, "ColumnCount", 4, OrvDwordHex(0))),
              "");
    // Reads the hives again within the running application, so no restart is needed to see the new
    // values.
    ASSERT_EQ(c.Load(), 0);
    EXPECT_TRUE(c.IsAlignPhotoToGrid());
    EXPECT_EQ(c.GetFirstWeekday(), 1);
    // Starts with a dummy column so that the check fails if GetColumns leaves its output
    // untouched. An existing list of length 0 must come back empty and not be replaced by the 14
    // default columns.
    std::vector<FfColumn> columns{{1, 1}};
    c.GetColumns(&columns);
    EXPECT_TRUE(columns.empty());
}

TEST(FfConfiguration, ColumnItemsAreReadAsDecimalTextsInPairs) {
    struct Case {
        const char* name;
        std::vector<std::string> items;
        std::vector<FfColumn> expected;
    };
    // In the last case parsing stops at the first character that is no digit, so " +12x" gives 12;
    // "abc" has no digits and gives 0; 99999999999 does not fit 32 bits and is held at 2147483647.
    // In the second, 272 has no width to go with it and is dropped.
    const Case cases[] = {
        {"pairs", {"36865", "200", "272", "80"}, {{36865, 200}, {272, 80}}},
        {"an odd last item is ignored", {"36865", "200", "272"}, {{36865, 200}}},
        {"leading blanks, signs and trailing text",
         {" +12x", "-7", "abc", "99999999999"},
         {{12, -7}, {0, 2147483647}}},
    };
    FfTestApplication fixture;
    ASSERT_TRUE(fixture.CopyProgramFile("Strings.xml"));
    ASSERT_NE(fixture.Create(), nullptr);
    const std::string header = kProgramKey + "/ViewHeader";
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Clears the key first so that no item of the case before survives. ColumnExist is 7 here,
        // which shows that a mark other than 1 also counts as existing.
        std::string sql =
            OrvRegistryMakeKeySql(header) +
            "DELETE FROM value WHERE key = " + OrvRegistryKeyIdSql(header) + ";" +
            OrvRegistrySetValueSql(header, "ColumnExist", 4, OrvDwordHex(7)) +
            OrvRegistrySetValueSql(header, "ColumnCount", 4,
                                   OrvDwordHex(static_cast<unsigned>(t.items.size())));
        for (size_t i = 0; i < t.items.size(); ++i) {
            sql += OrvRegistrySetValueSql(header, "Column" + std::to_string(i), 1,
                                          OrvUtf16Hex(t.items[i]));
        }
        ASSERT_EQ(OrvSqliteShell(fixture.UserHive(), sql), "");
        // One application serves all cases, so every Load must also replace the columns that the
        // previous case left in memory.
        ASSERT_EQ(Configuration()->Load(), 0);
        std::vector<FfColumn> columns;
        Configuration()->GetColumns(&columns);
        EXPECT_EQ(columns, t.expected);
    }
}

TEST(FfConfiguration, SavedSettingsComeBackExceptTheMachineOnlySceneType) {
    std::string cacheFolder;
    FfTestApplication fixture;
    ASSERT_TRUE(fixture.CopyProgramFile("Strings.xml"));
    ASSERT_NE(fixture.Create(), nullptr);
    {
        // Every value set here differs from its default, so one that failed to be stored or read
        // would come back as the default and be noticed. The block ends the reference's life
        // before Destroy takes the configuration away.
        FfConfiguration& c = *Configuration();
        cacheFolder = fixture.Root() + "/elsewhere";
        // The folder has to exist, since a stored path to a missing one is ignored at loading, as
        // the end of this test shows. The echoed word appears only if mkdir succeeded.
        ASSERT_EQ(OrvRunForOutput("mkdir " + OrvShellQuote(cacheFolder) + " && echo ok"), "ok\n");
        c.SetDiskCachePath(XpFromUtf8(cacheFolder));
        c.SetFirstWeekday(3);
        c.SetAscendingOrderYear(false);
        c.SetAscendingOrderMonth(false);
        c.SetHideTimeSpanWithoutImages(true);
        // A negative number checks that the sign survives the four-byte stored form.
        c.SetVisibleContentsRanking(-2);
        c.SetViewSort({0x829D, false});
        c.SetViewGroupSort({0x9003, false});
        c.SetFolderGroupSort({0x41001, true});
        c.SetAlignPhotoToGrid(false);
        c.SetThumbnailInfoForCalendarView(0);
        c.SetThumbnailInfoForFolderView(0x30006);
        c.SetChangingThumbnailAutomaticallyOnMonthView(true);
        c.SetShowBrowserController(false);
        c.SetShowStringSearch(true);
        c.SetEnableEditToolbars(true);
        // Set only to be lost: the value is not saved, and with none in the machine hive the
        // default 0x20005 returns after the restart.
        c.SetExcludedSceneType(0x1);
        c.SetColumns({{0x9003, 90}, {0x10001, 300}});
        c.SetCollapsedFolders({u"/photos/2024"});
    }
    fixture.Destroy();  // saves at shut-down
    ASSERT_NE(fixture.Create(), nullptr);
    const FfConfiguration& c = *Configuration();
    EXPECT_EQ(XpToUtf8(c.GetDiskCachePath()), cacheFolder);
    EXPECT_EQ(c.GetFirstWeekday(), 3);
    EXPECT_FALSE(c.IsAscendingOrderYear());
    EXPECT_FALSE(c.IsAscendingOrderMonth());
    EXPECT_TRUE(c.IsHideTimeSpanWithoutImages());
    EXPECT_EQ(c.GetVisibleContentsRanking(), -2);
    EXPECT_EQ(c.GetViewSort(), (FfSortPair{0x829D, false}));
    EXPECT_EQ(c.GetViewGroupSort(), (FfSortPair{0x9003, false}));
    EXPECT_EQ(c.GetFolderGroupSort(), (FfSortPair{0x41001, true}));
    EXPECT_FALSE(c.IsAlignPhotoToGrid());
    EXPECT_EQ(c.GetThumbnailInfoForCalendarView(), 0);
    EXPECT_EQ(c.GetThumbnailInfoForFolderView(), 0x30006);
    EXPECT_TRUE(c.IsChangingThumbnailAutomaticallyOnMonthView());
    EXPECT_FALSE(c.IsShowBrowserController());
    EXPECT_TRUE(c.IsShowStringSearch());
    EXPECT_TRUE(c.IsEnableEditToolbars());
    EXPECT_EQ(c.GetExcludedSceneType(), 0x20005);
    std::vector<FfColumn> columns;
    c.GetColumns(&columns);
    EXPECT_EQ(columns, (std::vector<FfColumn>{{0x9003, 90}, {0x10001, 300}}));
    EXPECT_EQ(Configuration()->GetCollapsedFolders(), (std::vector<XpStringT>{u"/photos/2024"}));

    // A stored cache folder that is gone is ignored: the user's own cache folder stays.
    fixture.Destroy();
    // Removed while no application runs, so the next Create finds the stored path pointing
    // nowhere.
    ASSERT_EQ(OrvRunForOutput("rm -r " + OrvShellQuote(cacheFolder) + " && echo ok"), "ok\n");
    ASSERT_NE(fixture.Create(), nullptr);
    EXPECT_EQ(XpToUtf8(Configuration()->GetDiskCachePath()),
              fixture.CacheFolder() + "/Kivo Corporation/Orvanta");
}

// Two observers both see the change notice: it is a broadcast, even when the first consumes it.
class ChangeObserver : public IXfNotificationObserver {
  public:
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification->GetId() == kFfConfigurationChanged) {
            // The notice can arrive on a dispatcher thread while the test thread sits in Wait, so
            // received_ is touched only under the mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            received_ = notification;
            // If a handled notice stopped travelling, the observer served later would wait in
            // vain; that is what makes two of them a test of the broadcast.
            notification->SetHandled(true);
            changed_.notify_all();
        }
        return 0;
    }
    XpSharedPtr<XfNotification> Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers a notice that came before the wait began as well as spurious
        // wake-ups. After 30 seconds without one, a null pointer is returned, which the test
        // reports instead of hanging.
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return bool(received_); });
        return received_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    XpSharedPtr<XfNotification> received_;
};

TEST(FfConfiguration, PostChangedBroadcastsANoticeFromTheConfiguration) {
    FfTestApplication fixture;
    ASSERT_NE(fixture.Create(), nullptr);
    ChangeObserver first;
    ChangeObserver second;
    XfNotificationManager* bus = FfGetApplication()->GetNotificationManager();
    // Both join before the post, or the notice could be delivered without them.
    bus->AddObserver(&first);
    bus->AddObserver(&second);
    Configuration()->PostChanged();
    const XpSharedPtr<XfNotification> a = first.Wait();
    const XpSharedPtr<XfNotification> b = second.Wait();
    // The observers live on the stack, so they leave the bus before the first ASSERT: a failing
    // ASSERT returns at once and would leave the bus with pointers to destroyed objects.
    bus->RemoveObserver(&second);
    bus->RemoveObserver(&first);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetKind(), kXfKindInternal);
    EXPECT_FALSE(a->IsWaitable());
    EXPECT_TRUE(a->IsBroadcast());
    // The sender travels as an object wrapping a plain address; the cast gives null for another
    // kind of sender, which the next line catches before it is used.
    auto* sender = dynamic_cast<XfPointer*>(a->GetSender().get());
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(sender->GetPointer(), Configuration());
}

}  // namespace
