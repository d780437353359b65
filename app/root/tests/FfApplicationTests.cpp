// The program's application object built for real in temporary folders: both stages, the
// files and settings it leaves behind as outside tools see them, and its teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbCore.h"
#include "browser/core/BbDiskCache.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "platform/XpStringT.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTestThreads.h"

namespace {

// Records the messages of the error notifications that reach the bus, and waits (bounded) for
// one of them.
class ErrorRecorder : public IXfNotificationObserver {
  public:
    // Runs on the bus's delivery while the test thread may be blocked in WaitFor, hence the lock.
    // The cast relies on the kind tested before it; other kinds pass unrecorded.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification->GetKind() == kXfKindError) {
            auto* error = static_cast<XfNotificationWithPrompt*>(notification.get());
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(XpToUtf8(error->GetMessage()));
            changed_.notify_all();
        }
        return 0;
    }
    // Returns at once if the text has already arrived, and gives false after 30 s without it.
    // Messages are never removed, so a text posted twice is satisfied by its first arrival.
    bool WaitFor(const std::string& message) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::find(messages_.begin(), messages_.end(), message) != messages_.end();
        });
    }
    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

  private:
    // Guards messages_, which keeps the order of delivery; changed_ is signalled after each new
    // entry.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> messages_;
};

// Posts an error with the text; the bus delivers in order, so once it arrived every error
// posted before it has been delivered too.
void PostError(const char16_t* message) {
    XpSharedPtr<XfNotificationError> error = XpMakeShared<XfNotificationError>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    error->SetMessage(message);
    XfPostNotification(XpSharedPtr<XfNotification>(error));
}

TEST(FfApplication, BothStagesMakeEveryManagerAndTheDiskCacheInTheConfiguredFolder) {
    FfTestApplication fixture;
    // Both tables are in place before Create because FfCreateApplication loads them; the first
    // also supplies the "Browser" of the program key checked below.
    ASSERT_TRUE(fixture.CopyProgramFile("Strings.xml"));
    ASSERT_TRUE(fixture.CopyProgramFile("CommonStrings.xml"));
    FfApplication* app = fixture.Create();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(FfGetApplication(), app);
    EXPECT_EQ(XfGetApplication(), app);

    EXPECT_NE(app->GetCore(), nullptr);
    EXPECT_EQ(BbGetCore(), app->GetCore());
    EXPECT_NE(app->GetDiskCache(), nullptr);
    const std::vector<const void*> managers = {
        app->GetBrowserManager(),        app->GetDataBaseManager(),
        app->GetConfiguration(),         app->GetCalendarEventManager(),
        app->GetEdgedNumber(),           app->GetBadgeManager(),
        app->GetTextManager(),           app->GetHitTestStocker(),
        app->GetImageFilterManager(),    app->GetPrinterManager(),
        app->GetContentsFilterManager(), app->GetFilmrollFilterManager(),
        app->GetImporterModuleManager(), app->GetExporterModuleManager()};
    for (const void* manager : managers) {
        EXPECT_NE(manager, nullptr);
    }
    // The program key is named by the string table's application key.
    EXPECT_EQ(XpToUtf8(app->GetRegistryAppKey()), "Browser/1.0");

    // The default cache folder is the user's own, not the shared temporary folder.
    const std::string folder = fixture.CacheFolder() + "/Kivo Corporation/Orvanta";
    EXPECT_EQ(XpToUtf8(app->GetConfiguration()->GetDiskCachePath()), folder);
    EXPECT_EQ(OrvRunForOutput("stat -c %a " + OrvShellQuote(folder)), "700\n");
    fixture.Destroy();
    EXPECT_EQ(FfGetApplication(), nullptr);

    // -A is needed because both names begin with a dot. The searches include the newline, since
    // the data file's name is also the start of the index file's name and would otherwise be found
    // there.
    const std::string listing = OrvRunForOutput("ls -A " + OrvShellQuote(folder));
    EXPECT_NE(listing.find(".Kivo_LumivaneBrowser2000_BrowserDiskCache\n"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find(".Kivo_LumivaneBrowser2000_BrowserDiskCache.idx\n"), std::string::npos)
        << listing;

    // Both files are on the reset tool's list.
    const std::string cacheList =
        OrvRegistryKeyIdSql("Software/Kivo Corporation/Orvanta/ResetKit/1.0/Cache");
    // The pattern takes the numbered entries and leaves out DeleteCount. The sort is by text,
    // which is enough for two entries; with more, a name ending in 10 would come before one ending
    // in 2.
    const std::string rows = OrvSqliteShell(
        fixture.UserHive(), "SELECT name, hex(data) FROM value WHERE key = " + cacheList +
                                " AND name GLOB 'Delete[0-9]*' ORDER BY name");
    std::vector<std::string> items;
    for (const std::string& line : OrvLines(rows)) {
        items.push_back(OrvUtf16HexToAscii(line.substr(line.find('|') + 1)));
    }
    const std::string dataFile = folder + "/.Kivo_LumivaneBrowser2000_BrowserDiskCache";
    EXPECT_EQ(items, (std::vector<std::string>{dataFile, dataFile + ".idx"})) << rows;
    // A 32-bit 2 with its lowest byte first, 02 00 00 00: RecordCacheFoldersForReset adds one
    // entry for the data file and one for the index.
    EXPECT_EQ(OrvSqliteShell(fixture.UserHive(), "SELECT hex(data) FROM value WHERE key = " +
                                                     cacheList + " AND name = 'DeleteCount'"),
              "02000000\n");
}

TEST(FfApplication, MissingTablesAndCalendarAreReportedWithFixedTexts) {
    struct Case {
        const char* name;
        const char* calendarEvents;  // null: no file
        std::vector<std::string> expected;
    };
    // The texts stand in the order in which FfCreateApplication loads the files. A missing
    // calendar file is no error, because its existence is tested first; one that exists but fails
    // to load is.
    const Case cases[] = {
        {"no calendar events", nullptr, {"Can't load Strings.xml", "Can't load CommonStrings.xml"}},
        {"malformed calendar events",
         "<plist><dict><key>Events",
         {"Can't load Strings.xml", "Can't load CommonStrings.xml",
          "Can't load CalendarEvents.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FfTestApplication fixture;
        if (c.calendarEvents != nullptr) {
            ASSERT_TRUE(fixture.WriteProgramFile("CalendarEvents.xml", c.calendarEvents));
        }
        // The recorder joins the bus when the first stage is done, before anything is loaded.
        ErrorRecorder recorder;
        // The first call comes from inside the constructor, where the application can already be
        // reached because XfSetApplication is called at its start. The recorder leaves the bus at
        // the first teardown step, before it goes out of scope.
        FfApplication::SetLifecycleTraceForTesting([&](std::string_view step) {
            if (step == "constructed") {
                FfGetApplication()->GetNotificationManager()->AddObserver(&recorder);
            } else if (step == "unregister contents filter") {
                FfGetApplication()->GetNotificationManager()->RemoveObserver(&recorder);
            }
        });
        ASSERT_NE(fixture.Create(), nullptr);
        // Posted after Create, so its arrival means that the load errors are all in. The exact
        // comparison below then also shows that no unexpected error came before it.
        PostError(u"end");
        ASSERT_TRUE(recorder.WaitFor("end"));
        std::vector<std::string> expected = c.expected;
        expected.push_back("end");
        EXPECT_EQ(recorder.Messages(), expected);
        fixture.Destroy();
        // The trace is one static shared by the whole process, and the lambda refers to this
        // round's recorder, so it must be cleared before the round ends.
        FfApplication::SetLifecycleTraceForTesting(nullptr);
    }
}

TEST(FfApplication, TeardownFollowsTheFixedOrderWithTheBusLastAndLeavesNoThread) {
    FfTestApplication fixture;
    const int threadsBefore = OrvThreadCount();
    ASSERT_NE(fixture.Create(), nullptr);
    EXPECT_GT(OrvThreadCount(), threadsBefore);

    // At each step the bus still delivers: an error posted then reaches an observer.
    ErrorRecorder recorder;
    // Load errors from Create may still arrive here; they do no harm, since WaitFor looks for one
    // given text. The recorder stays registered to hear the last step too, and it outlives the bus
    // because Destroy runs within its scope.
    FfGetApplication()->GetNotificationManager()->AddObserver(&recorder);
    std::vector<std::string> steps;
    bool busRanAtEveryStep = true;
    // Installed after Create, so "constructed" is not in the list. Each step is traced before its
    // work: a message delivered at "core" shows the bus running just before the core is stopped.
    FfApplication::SetLifecycleTraceForTesting([&](std::string_view step) {
        steps.emplace_back(step);
        const std::u16string message(step.begin(), step.end());
        PostError(message.c_str());
        // Once one wait has failed, && skips the others, so a dead bus costs one wait of 30 s and
        // not 19.
        busRanAtEveryStep = busRanAtEveryStep && recorder.WaitFor(std::string(step));
    });
    fixture.Destroy();
    FfApplication::SetLifecycleTraceForTesting(nullptr);

    // The names must match the Trace calls of ~FfApplication one for one; moving, adding or
    // renaming a step there means changing this list.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "unregister contents filter", "core", "disk cache", "exporter modules",
                         "importer modules", "film-roll filter", "contents filter", "printers",
                         "image filters", "hit-test stocker", "text manager", "badges",
                         "edged number", "calendar events", "configuration", "database",
                         "browser manager", "bus", "drain bus"}));
    EXPECT_TRUE(busRanAtEveryStep);
    EXPECT_EQ(FfGetApplication(), nullptr);
    EXPECT_EQ(BbGetCore(), nullptr);
    // Every thread is joined by then; the kernel may still be removing the last one.
    EXPECT_EQ(OrvWaitForThreadCount(threadsBefore), threadsBefore);
}

// A document whose destruction looks at the application, as a released folder pane does when it
// saves its folded folders.
class ApplicationProbeDocument : public XfDocument {
  public:
    explicit ApplicationProbeDocument(int* sawApplication) : sawApplication_(sawApplication) {}
    // While the body of ~FfApplication runs, the object is still an FfApplication and the cast
    // succeeds, giving 1. Once the destruction of the base part has begun, the cast yields null,
    // giving 0.
    ~ApplicationProbeDocument() override {
        *sawApplication_ = dynamic_cast<FfApplication*>(XfGetApplication()) != nullptr ? 1 : 0;
    }

  private:
    int* sawApplication_;
};

// A notification still on the bus when the application goes holds the last reference to its
// document; the document is released while the application is still whole, every time.
TEST(FfApplication, WhatTheBusStillHoldsIsReleasedWhileTheApplicationIsWhole) {
    // Whether the document is released in normal delivery or in the destructor's final drain
    // depends on timing, so a single pass would prove little.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        FfTestApplication fixture;
        ASSERT_NE(fixture.Create(), nullptr);
        int sawApplication = -1;  // -1: not released yet
        FfApplication::SetLifecycleTraceForTesting([&](std::string_view step) {
            // At this step the application is about to leave the bus. The local references end
            // with the callback, so from then on the bus alone keeps the notification and its
            // document.
            if (step == "bus") {
                XpSharedPtr<XfNotificationError> error = XpMakeShared<XfNotificationError>(
                    XpSharedPtr<XfDocument>(
                        XpMakeShared<ApplicationProbeDocument>(&sawApplication)),
                    XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
                error->SetMessage(u"last");
                XfPostNotification(XpSharedPtr<XfNotification>(error));
            }
        });
        fixture.Destroy();
        FfApplication::SetLifecycleTraceForTesting(nullptr);
        // 1 means released in time; 0 would mean released when just the base part was left, and -1
        // that the document was not released by the end of Destroy.
        EXPECT_EQ(sawApplication, 1);
    }
}

TEST(FfApplication, WithoutAnApplicationKeyTheProgramKeyIsNamedAfterTheProgramFile) {
    struct Case {
        const char* name;
        const char* strings;  // null: no string table
    };
    // Both cases make FfCreateApplication fall back to the title of the program file, to which it
    // adds "/1.0". The expected name is that of this test program and changes with it.
    const Case cases[] = {
        {"no string table", nullptr},
        {"an empty key",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>Strings</key><dict><key>ApplicationKey</key><string></string></dict>"
         "</dict></plist>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FfTestApplication fixture;
        if (c.strings != nullptr) {
            ASSERT_TRUE(fixture.WriteProgramFile("Strings.xml", c.strings));
        }
        FfApplication* app = fixture.Create();
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(XpToUtf8(app->GetRegistryAppKey()), "approot_tests/1.0");
        EXPECT_NE(app->GetRegistry(), nullptr);
        // Terminate saves the configuration, so the values are counted after the teardown. 19 is
        // the full count below Settings: one more saved setting changes it.
        fixture.Destroy();
        // The settings were saved below that key.
        EXPECT_EQ(OrvSqliteShell(fixture.UserHive(),
                                 "SELECT count(*) FROM value WHERE key = " +
                                     OrvRegistryKeyIdSql("Software/Kivo Corporation/Orvanta/"
                                                         "approot_tests/1.0/Settings")),
                  "19\n");
    }
}

TEST(FfApplication, TheCacheMovesOnlyIntoAnExistingFolderAndIsRecordedAgain) {
    FfTestApplication fixture;
    ASSERT_TRUE(fixture.CopyProgramFile("Strings.xml"));
    FfApplication* app = fixture.Create();
    ASSERT_NE(app, nullptr);
    const XpStringT before = app->GetConfiguration()->GetDiskCachePath();
    const std::string cacheList =
        OrvRegistryKeyIdSql("Software/Kivo Corporation/Orvanta/ResetKit/1.0/Cache");
    auto deleteCount = [&] {
        return OrvSqliteShell(fixture.UserHive(), "SELECT hex(data) FROM value WHERE key = " +
                                                      cacheList + " AND name = 'DeleteCount'");
    };

    const XpStringT missing = XpFromUtf8(fixture.Root() + "/no-such-folder");
    // The move fails, and SetDiskCacheFolder returns the error before touching the configuration
    // or the reset list: the path stays and the count remains 2.
    EXPECT_NE(app->SetDiskCacheFolder(missing), kXpOk);
    EXPECT_EQ(app->GetConfiguration()->GetDiskCachePath(), before);
    EXPECT_EQ(deleteCount(), OrvDwordHex(2) + "\n");

    const std::string target = fixture.Root() + "/moved";
    ASSERT_EQ(OrvRunForOutput("mkdir " + OrvShellQuote(target) + " && echo ok"), "ok\n");
    // A successful move stores the new path and records both files again. The old entries stay on
    // the list, so the count goes from 2 to 4.
    EXPECT_EQ(app->SetDiskCacheFolder(XpFromUtf8(target)), kXpOk);
    EXPECT_EQ(XpToUtf8(app->GetConfiguration()->GetDiskCachePath()), target);
    EXPECT_EQ(deleteCount(), OrvDwordHex(4) + "\n");
    fixture.Destroy();
    const std::string listing = OrvRunForOutput("ls -A " + OrvShellQuote(target));
    EXPECT_EQ(listing,
              ".Kivo_LumivaneBrowser2000_BrowserDiskCache\n"
              ".Kivo_LumivaneBrowser2000_BrowserDiskCache.idx\n");
}

TEST(FfApplication, FilterSettingsDependOnTheContentAnalyzer) {
    const std::string settings = "Software/Kivo Corporation/Orvanta/Browser/1.0/Settings";
    struct Case {
        const char* name;
        bool installed;
        bool metaBrowseAfterStart;
        const char* savedFilmrollMode;  // what the shut-down left, "" when nothing was written
    };
    // "0A000200" is 0x0002000A with its lowest byte first, the film-roll mode seeded below. With
    // the analyzer it is loaded and saved again; without it, Terminate skips SaveSettings of both
    // filter managers.
    const Case cases[] = {
        {"without the analyzer", false, false, ""},
        {"with the analyzer", true, true, "0A000200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FfTestApplication fixture;
        ASSERT_TRUE(fixture.CopyProgramFile("Strings.xml"));
        std::string machine = OrvRegistrySchemaSql();
        // The presence of this key in the machine hive, without any value, is what makes the
        // analyzer count as installed.
        if (c.installed) {
            machine += OrvRegistryMakeKeySql("Software/Kivo Corporation/Orvanta/ContentAnalyzer");
        }
        ASSERT_EQ(OrvSqliteShell(fixture.MachineHive(), machine), "");
        // Seeded before Create, because CreateCore loads the filter settings. Both cases start
        // with meta browse stored as 1, so a false after the start comes from CreateCore switching
        // it off and not from the stored value.
        ASSERT_EQ(OrvSqliteShell(
                      fixture.UserHive(),
                      OrvRegistrySchemaSql() + OrvRegistryMakeKeySql(settings) +
                          OrvRegistrySetValueSql(settings, "Configuration_enableMetaBrowseMode", 4,
                                                 OrvDwordHex(1)) +
                          OrvRegistrySetValueSql(settings, "Configuration_filmrollMetaBrowseMode",
                                                 4, OrvDwordHex(0x2000A))),
                  "");
        FfApplication* app = fixture.Create();
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->IsContentAnalyzerInstalled(), c.installed);
        EXPECT_EQ(app->GetContentsFilterManager()->IsMetaBrowseEnabled(), c.metaBrowseAfterStart);
        // Forget the stored values, so that only the shut-down can bring them back.
        ASSERT_EQ(OrvSqliteShell(fixture.UserHive(),
                                 "DELETE FROM value WHERE name LIKE 'Configuration_%MetaBrowse%'"),
                  "");
        fixture.Destroy();
        const std::string saved = OrvSqliteShell(
            fixture.UserHive(),
            "SELECT hex(data) FROM value WHERE key = " + OrvRegistryKeyIdSql(settings) +
                " AND name = 'Configuration_filmrollMetaBrowseMode'");
        // An empty expected mode means that no row may come back; otherwise the shell ends the row
        // with a newline.
        EXPECT_EQ(saved, *c.savedFilmrollMode ? std::string(c.savedFilmrollMode) + "\n" : "");
    }
}

}  // namespace
