// The main window's browser over the real core, the content-database accessor and the real
// panes (the contents view with its calendar and grid, the folder view with its registered
// folders and time navigator), over a database the sqlite3 shell writes: three registered
// folders of pictures that ffmpeg makes, one dated with exiftool. Each case starts from a fresh
// browser; the command scheduler is paused while a case looks at what a navigation queued, and
// a contents observer registered after the browser tells when the browser has handled an end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbCommand.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "browser/core/BbProperty.h"
#include "browser/core/BbResult.h"
#include "browser/core/BbUrl.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"
#include "browser/view/BbUIViewContents.h"
#include "browser/view/BbUIViewFolder.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfStringsManager.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "platform/XpDir.h"
#include "platform/XpResult.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"

namespace mainbrowsertest {

using bbviewtest::NotificationLog;

const std::u16string kTag = u"hxdb:///Tag/";

// One finished enumeration as the core's observers see it.
struct Finished {
    int32_t code = 0;
    std::string node;     // the enumerated node's location
    std::string request;  // the full requested location of an end
    int32_t param = 0;
};

// The core's enumeration ends, failures and cancellations and its content updates. Registered
// after the browser, so the browser has handled whatever this has recorded.
class CoreRecorder : public BbContentsObserver {
  public:
    explicit CoreRecorder(BbCore* core) : core_(core) { core_->AddContentsObserver(this); }
    ~CoreRecorder() override { core_->RemoveContentsObserver(this); }
    void OnContentsNotification(const BbContentsNotification* n) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string node = n->GetContents() ? XpToUtf8(n->GetContents()->GetLocation()) : "";
        if (n->GetKind() == kMarkerKind) {
            ++markers_;
        } else if (n->GetKind() == kBbNotifyEnumeration && n->GetCode() >= kBbCodeEnd) {
            finished_.push_back({n->GetCode(), node, XpToUtf8(n->GetText()), n->GetParam()});
        } else if (n->GetKind() == kBbNotifyUpdated) {
            updates_.push_back(n->GetParam());
        }
    }
    // Waits until the worker has run everything queued and the sender has delivered what it
    // posted, also what the browser started in answer, and no enumeration finishes any more:
    // the enumerations that finished since the last call.
    std::vector<Finished> Settle() {
        std::vector<Finished> all;
        // What the browser starts while a marker is delivered runs before the next marker, so
        // two quiet rounds in a row mean rest.
        int quiet = 0;
        for (int round = 0; round < 40; ++round) {
            const int want = ++expectedMarkers_;
            // The lowest class: it runs once the queues before it are empty.
            (void)core_->GetCommandScheduler().Submit(std::make_unique<MarkerCommand>(core_),
                                                      false);
            EXPECT_TRUE(OrvWaitUntil(
                [&] {
                    std::lock_guard<std::mutex> lock(mutex_);
                    return markers_ >= want;
                },
                "the marker", std::chrono::milliseconds(30000)));
            std::lock_guard<std::mutex> lock(mutex_);
            quiet = finished_.empty() ? quiet + 1 : 0;
            if (quiet == 2) {
                return all;
            }
            all.insert(all.end(), finished_.begin(), finished_.end());
            finished_.clear();
        }
        ADD_FAILURE() << "the enumerations never came to rest";
        return all;
    }
    bool WaitForUpdate(int32_t param) {
        return OrvWaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(mutex_);
                return std::count(updates_.begin(), updates_.end(), param) > 0;
            },
            "the content update", std::chrono::milliseconds(30000));
    }

  private:
    static constexpr int32_t kMarkerKind = 99;
    class MarkerCommand : public BbCommand {
      public:
        explicit MarkerCommand(BbCore* core) : BbCommand(0x1FF), core_(core) {}
        void Execute() override {
            core_->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
                kMarkerKind, 0, XpSharedPtr<BbContents>(), 0, XpStringT()));
        }

      private:
        BbCore* core_;
    };

    BbCore* core_;
    int markers_ = 0;  // guarded by mutex_
    int expectedMarkers_ = 0;
    std::mutex mutex_;
    std::vector<Finished> finished_;
    std::vector<int32_t> updates_;
};

// The access errors (30004) the bus delivers: their sender and message. They are questions
// (waitable), which the bus's other dispatcher delivers.
class ErrorLog : public IXfNotificationObserver {
  public:
    ErrorLog() { FfGetApplication()->GetNotificationManager()->AddObserver(this); }
    ~ErrorLog() override { FfGetApplication()->GetNotificationManager()->RemoveObserver(this); }
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        const auto error = XpDynamicPointerCast<XfNotificationError>(notification);
        if (error && error->GetId() == 30004) {
            const XpSharedPtr<XfPointer> sender(error->GetSender());
            std::lock_guard<std::mutex> lock(mutex);
            message = XpToUtf8(error->GetMessage());
            senders.push_back(sender ? sender->GetPointer() : nullptr);
        }
        return 0;
    }
    bool WaitForOne() {
        return OrvWaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return !senders.empty();
            },
            "the error", std::chrono::milliseconds(30000));
    }
    std::mutex mutex;
    std::string message;
    std::vector<void*> senders;
};

// What an action started: the enumerations that finished until all came to rest, and whether
// the accessor was asked to cancel.
struct Queued {
    std::vector<Finished> finished;
    size_t commands = 0;  // finished.size()
    bool cancelled = false;
};

class MainViewBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostDrawTesting::EnsureGuiApplication();
        ASSERT_TRUE(db_.App().CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(db_.Create());
        root_ = db_.App().Root();
        // Folders A, B and C of 3, 2 and 2 pictures; picture 1 dated by exiftool; picture 8
        // in no folder, its date outside the calendar.
        std::string make = "mkdir -p";
        for (const char* folder : {"/A", "/B", "/C", "/Loose"}) {
            make += " " + OrvShellQuote(root_ + folder);
        }
        const char* const files[] = {"A/a1", "A/a2", "A/a3", "B/b1",
                                     "B/b2", "C/c1", "C/c2", "Loose/x"};
        for (const char* file : files) {
            make += " && " + OrvContentDbFixture::PictureCommand(Picture(file), "64x48");
        }
        int status = -1;
        OrvRunForOutput(make, &status);
        ASSERT_EQ(status, 0) << make;
        const std::string dated = OrvRunForOutput(
            "exiftool -q -overwrite_original -DateTimeOriginal='2007:05:14 10:20:30' " +
                OrvShellQuote(Picture("A/a1")) + " && exiftool -s3 -d '%Y-%m-%d %H:%M:%S' " +
                "-DateTimeOriginal " + OrvShellQuote(Picture("A/a1")),
            &status);
        ASSERT_EQ(status, 0);
        taken_ = dated.substr(0, dated.find('\n'));
        ASSERT_EQ(taken_.size(), 19u) << dated;

        std::string rows;
        for (int i = 0; i < 8; ++i) {
            const std::string date =
                i == 0 ? "julianday('" + taken_ + "') - julianday('1899-12-30')"
                : i == 7
                    ? "1e9"
                    : "julianday('2010-01-0" + std::to_string(i) + "') - julianday('1899-12-30')";
            rows += std::string(rows.empty() ? "" : ",") + "(" + std::to_string(i + 1) + ", " +
                    std::to_string(kOrvJpegPicture) + ", '" + Picture(files[i]) + "', 1000, " +
                    date + ", 0, 64, 48)";
        }
        (void)db_.Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, Ranking, "
            "Width, Height) VALUES " +
            rows +
            ";"
            "INSERT INTO KeywordList (KeywordID, DisplayName, UIOrder) VALUES (5, 'A', 1), "
            "(6, 'B', 2), (7, 'C', 3);"
            "INSERT INTO ContentKeywordRelation (ContentID, KeywordID) VALUES (1, 5), (2, 5), "
            "(3, 5), (4, 6), (5, 6), (6, 7), (7, 7);"
            "INSERT INTO RegisteredFolders (FolderPath, KeywordID) VALUES ('" +
            root_ + "/A', 5), ('" + root_ + "/B', 6), ('" + root_ + "/C', 7);");
        ASSERT_TRUE(db_.Open());
        core_ = db_.Core();
        // The folder pane in the order of the folders' names: A (5), B (6), C (7).
        FfGetApplication()->GetConfiguration()->SetFolderGroupSort({kBbPropertyFileName, true});
        NewBrowser();
    }
    void TearDown() override {
        Retire();
        // Once the bus has delivered what it holds of them, the browsers and their panes go
        // here, on the thread that made them.
        (void)NotificationLog().Drain();
        retired_.clear();
    }

    std::string Picture(const std::string& name) const { return root_ + "/" + name + ".jpg"; }

    // A fresh browser over two fresh panes, made as the main window makes them.
    void NewBrowser() {
        Retire();
        BbBrowserManager* manager = FfGetApplication()->GetBrowserManager();
        const XpSharedPtr<BbBrowser> made = manager->CreateBrowserForMainView();
        retired_.push_back(made);
        browser_ = dynamic_cast<BbBrowserForMainView*>(made.get());
        ASSERT_NE(browser_, nullptr);
        contents_ = XfMakeSharedView<BbUIViewContents>(
            FfGetApplication()->GetContentsFilterManagerShared());
        folders_ = XfMakeSharedView<BbUIViewFolder>(BbSortSpec{0x40009, true});
        browser_->SetView(contents_);
        browser_->SetSecondView(folders_);
        contents_->SetCallbacks(&MainViewBrowserTest::AsTheWindow, nullptr, contents_.get());
        recorder_ = std::make_unique<CoreRecorder>(core_);
    }

    // Runs the action with the scheduler paused (so that no enumeration clears the accessor's
    // cancel mark before it is read), then lets everything it started finish.
    Queued WhilePaused(const std::function<void()>& action) {
        BbPauseBrowserCommands();
        db_.Accessor()->ClearCancelled();
        action();
        Queued queued;
        queued.cancelled = db_.Accessor()->IsCancelled();
        BbResumeBrowserCommands();
        queued.finished = recorder_->Settle();
        queued.commands = queued.finished.size();
        return queued;
    }
    // Navigates and waits for the enumerations the navigation started; those.
    std::vector<Finished> NavigateAndWait(const std::u16string& location) {
        return WhilePaused([&] { (void)browser_->Navigate(location.c_str(), true); }).finished;
    }

    // The locations of the folder pane's buttons in order.
    std::vector<std::string> FolderButtons() {
        std::vector<std::string> locations;
        folders_->Lock();
        const auto* style = dynamic_cast<const BbUIStyleRegisteredFolder*>(
            folders_->FindStyle(BbUIStyleType::kRegisteredFolder));
        if (style != nullptr && style->GetLayer4()) {
            for (const XpStringT& location : style->GetFolderLocations()) {
                locations.push_back(XpToUtf8(location));
            }
        }
        folders_->Unlock();
        return locations;
    }
    // The ContentIDs the contents pane shows, in its order.
    std::string Shown() {
        BbContentsVector shown;
        (void)contents_->GetContentsList(shown, 0, true, nullptr);
        std::vector<int32_t> ids;
        for (const XpSharedPtr<BbContents>& contents : shown) {
            ids.push_back(contents->GetContentId());
        }
        std::sort(ids.begin(), ids.end());
        std::string text;
        for (int32_t id : ids) {
            text += (text.empty() ? "" : " ") + std::to_string(id);
        }
        return text;
    }
    // What the main window does with a style's request for another arrangement.
    static bool AsTheWindow(XpSharedPtr<XfNotification> notification, void* view) {
        if (notification->GetId() == kBbUIRequestArrangeType) {
            if (const auto data =
                    XpDynamicPointerCast<XfData<BbUIUpdateArrangerData>>(notification->GetData())) {
                static_cast<BbUIView*>(view)->SetArrangeType(data->value.type, data->value.flag);
            }
            return true;
        }
        return false;
    }
    // The browser leaves the manager; the test keeps it until the end.
    void Retire() {
        recorder_.reset();
        if (browser_) {
            // It no longer hears the core either.
            browser_->Unpublish();
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser_);
            browser_ = nullptr;
        }
    }
    std::string Location() const { return XpToUtf8(browser_->GetLocation()); }
    // Unregisters a folder as the content code does: its keyword, links and folder row go.
    void Unregister(int keyword) {
        const std::string k = std::to_string(keyword);
        (void)db_.Shell("DELETE FROM ContentKeywordRelation WHERE KeywordID = " + k +
                        "; DELETE FROM RegisteredFolders WHERE KeywordID = " + k +
                        "; DELETE FROM KeywordList WHERE KeywordID = " + k + ";");
    }
    // Waits until the contents pane's calendar reports that state.
    bool CalendarShows(const std::string& viewdata) {
        std::string shown;
        const bool reached = OrvWaitUntil(
            [&] {
                BbUIStyle* calendar = contents_->FindStyle(BbUIStyleType::kCalendar);
                shown = calendar != nullptr ? XpToUtf8(calendar->SaveViewState()) : "";
                return shown == viewdata;
            },
            "the calendar's state", std::chrono::milliseconds(30000));
        EXPECT_EQ(shown, viewdata);
        return reached;
    }
    // Selects the contents of that id in the contents pane.
    void SelectInContents(int32_t id) {
        ASSERT_TRUE(contents_->SelectContentsById(id, true, false));
        ASSERT_EQ(contents_->GetSelectionCount(), 1);
    }

    OrvContentDbFixture db_;
    std::string root_;
    std::string taken_;  // picture 1's date taken as exiftool reports it
    BbCore* core_ = nullptr;
    BbBrowserForMainView* browser_ = nullptr;
    XpSharedPtr<BbUIViewContents> contents_;
    XpSharedPtr<BbUIViewFolder> folders_;
    std::unique_ptr<CoreRecorder> recorder_;
    std::vector<XpSharedPtr<BbBrowser>> retired_;
};

TEST_F(MainViewBrowserTest, TheFirstNavigationToAKeywordFillsBothPanes) {
    const std::vector<Finished> ends = NavigateAndWait(u"hxdb:///Tag/5/");
    std::vector<std::string> requests;
    for (const Finished& end : ends) {
        EXPECT_EQ(end.code, kBbCodeEnd) << end.node;
        requests.push_back(end.request);
    }
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests, (std::vector<std::string>{"hxdb:///Tag/5/?viewId=ContentsView",
                                                  "hxdb:///Tag/?viewId=FolderView"}));
    EXPECT_EQ(Location(), "hxdb:///Tag/5/");

    // The contents pane shows the grid with the keyword's contents, as the shell counts them.
    EXPECT_EQ(contents_->GetStyleType(), BbUIStyleType::kThumbnail);
    const std::string linked =
        db_.Shell("SELECT ContentID FROM ContentKeywordRelation WHERE KeywordID = 5 ORDER BY 1;");
    EXPECT_EQ(Shown(), linked);
    // The folder pane lists the registered folders and selects the one shown.
    EXPECT_EQ(folders_->GetStyleType(), BbUIStyleType::kRegisteredFolder);
    std::vector<std::string> expected;
    for (const char* id : {"5", "6", "7"}) {
        expected.push_back(XpToUtf8(kTag.c_str()) + id + "/");
    }
    std::vector<std::string> buttons = FolderButtons();
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                 [](const std::string& b) { return b.rfind("hxdb:///Tag/", 0); }),
                  buttons.end());
    EXPECT_EQ(buttons, expected);
    BbContentsVector selected;
    folders_->Lock();
    BbUIObjectVector objects;
    (void)folders_->GetCheckedContents(objects);
    folders_->Unlock();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(XpToUtf8(dynamic_cast<BbUIObjectButton*>(objects[0].get())->GetLocation()),
              "hxdb:///Tag/5/");
}

// Each row from a fresh browser: the locations visited first (each waited for), then the
// navigations made at once, before any enumeration ran: the enumerations they started, whether
// they cancelled, the location afterwards.
TEST_F(MainViewBrowserTest, WhatANavigationStartsAndCancels) {
    struct Row {
        const char* name;
        std::vector<std::u16string> before;
        std::vector<std::u16string> to;
        bool record;
        std::vector<std::string> started;
        bool cancelled;
        std::string location;
    };
    const Row rows[] = {
        {"the same location in other letters",
         {u"hxdb:///Tag/5/"},
         {u"HXDB:///tag/5/"},
         true,
         {},
         false,
         "hxdb:///Tag/5/"},
        {"from the loading keyword list into a keyword",
         {},
         {u"hxdb:///Tag/", u"hxdb:///Tag/5/"},
         true,
         {"hxdb:///Tag/5/?viewId=ContentsView", "hxdb:///Tag/?viewId=FolderView"},
         false,
         "hxdb:///Tag/5/"},
        {"from a keyword to the calendar",
         {u"hxdb:///Tag/5/"},
         {u"hxdb:///Calendar/"},
         true,
         {"hxdb:///Calendar/"},
         true,
         "hxdb:///Calendar/"},
        {"the first navigation to a keyword",
         {},
         {u"hxdb:///Tag/5/"},
         true,
         {"hxdb:///Tag/5/?viewId=ContentsView", "hxdb:///Tag/?viewId=FolderView"},
         false,
         "hxdb:///Tag/5/"},
        {"all contents after a keyword",
         {u"hxdb:///Tag/5/"},
         {u"hxdb:///AllContents/"},
         true,
         {"hxdb:///AllContents/?viewId=ContentsView"},
         true,
         "hxdb:///AllContents/"},
        // The fallback inside the navigation records its folder; the unknown one is not
        // recorded over it.
        {"an unknown keyword, from a folder",
         {u"hxdb:///Tag/5/"},
         {u"hxdb:///Tag/99/"},
         true,
         {"hxdb:///Tag/6/?viewId=ContentsView"},
         true,
         "hxdb:///Tag/6/"},
        {"another folder location",
         {},
         {u"hxdb:///RegisteredFolder/"},
         true,
         {},
         false,
         "hxdb:///RegisteredFolder/"},
        {"a file location", {}, {u"file:///tmp/"}, true, {}, false, "file:///tmp/"},
        {"a file location not recorded",
         {u"hxdb:///Tag/5/"},
         {u"file:///tmp/"},
         false,
         {},
         true,
         "hxdb:///Tag/5/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NewBrowser();
        for (const std::u16string& location : row.before) {
            (void)NavigateAndWait(location);
        }
        const Queued queued = WhilePaused([&] {
            for (const std::u16string& location : row.to) {
                (void)browser_->Navigate(location.c_str(), row.record);
            }
        });
        std::vector<std::string> started;
        for (const Finished& finished : queued.finished) {
            EXPECT_EQ(finished.code, kBbCodeEnd) << finished.node;
            started.push_back(finished.request);
        }
        std::sort(started.begin(), started.end());
        EXPECT_EQ(started, row.started);
        EXPECT_EQ(queued.cancelled, row.cancelled);
        EXPECT_EQ(Location(), row.location);
    }
}

TEST_F(MainViewBrowserTest, TheLoadedCalendarIsShownAgainWithItsStateAndNoEnumeration) {
    (void)NavigateAndWait(u"hxdb:///Calendar/");
    EXPECT_TRUE(browser_->IsCalendarLoadedForTesting());
    EXPECT_EQ(contents_->GetStyleType(), BbUIStyleType::kCalendar);
    EXPECT_EQ(folders_->GetStyleType(), BbUIStyleType::kTimeNavigator);
    (void)NavigateAndWait(u"hxdb:///Tag/5/");
    ASSERT_EQ(contents_->GetStyleType(), BbUIStyleType::kThumbnail);
    ASSERT_EQ(folders_->GetStyleType(), BbUIStyleType::kRegisteredFolder);
    EXPECT_FALSE(browser_->IsCalendarView());

    const Queued queued = WhilePaused(
        [&] { (void)browser_->Navigate(u"hxdb:///Calendar/?viewdata=2/4/2007/5/1/0/0/0", true); });
    EXPECT_EQ(queued.commands, 0u);
    EXPECT_TRUE(queued.cancelled);  // what the keyword still loaded
    EXPECT_EQ(folders_->GetStyleType(), BbUIStyleType::kTimeNavigator);
    EXPECT_EQ(contents_->GetStyleType(), BbUIStyleType::kCalendar);
    EXPECT_TRUE(browser_->IsCalendarView());
    // The calendar takes the restored mode through the view, by the bus.
    EXPECT_TRUE(CalendarShows("2/4/2007/5/1/0/0/0"));
    // The calendar kept its contents while the grid was shown.
    EXPECT_EQ(Shown(), db_.Shell("SELECT ContentID FROM Content ORDER BY 1;"));
}

// An enumeration end whose "viewId" is none of the three fills only the folder pane, and that
// only with the keyword list.
TEST_F(MainViewBrowserTest, AnUnknownViewIdFillsOnlyTheKeywordList) {
    const struct {
        const char16_t* request;
        bool contents;
        bool folders;
    } rows[] = {
        {u"hxdb:///Tag/6/?viewId=Elsewhere", false, false},
        {u"hxdb:///Tag/?viewId=Elsewhere", false, true},
        {u"hxdb:///Tag/6/?viewId=AllViews", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(XpToUtf8(row.request));
        NewBrowser();
        const Queued queued = WhilePaused([&] { ASSERT_EQ(core_->Enumerate(row.request), 0); });
        ASSERT_EQ(queued.commands, 1u);
        EXPECT_EQ(Shown(), row.contents ? "4 5" : "");
        EXPECT_EQ(FolderButtons().size() > 1, row.folders);
    }
}

// The folder shown is unregistered: the browser moves to the folder that followed it in the
// folder pane's order, or, for the last one, to the one before it.
TEST_F(MainViewBrowserTest, AnUnregisteredFolderGivesWayToItsNeighbour) {
    const struct {
        const char16_t* shown;
        int unregistered;
        const char* then;
        const char* contents;
    } rows[] = {
        {u"hxdb:///Tag/6/", 6, "hxdb:///Tag/7/", "6 7"},
        {u"hxdb:///Tag/7/", 7, "hxdb:///Tag/5/", "1 2 3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(XpToUtf8(row.shown));
        NewBrowser();
        (void)NavigateAndWait(row.shown);
        Unregister(row.unregistered);
        // The keyword list is loaded again; its end moves the browser, whose navigation loads
        // the neighbour.
        const Queued queued = WhilePaused([&] { browser_->RefreshFolderView(); });
        ASSERT_EQ(queued.commands, 2u);
        EXPECT_EQ(queued.finished[0].request, "hxdb:///Tag/?viewId=FolderView");
        EXPECT_EQ(queued.finished[1].request, std::string(row.then) + "?viewId=ContentsView");
        EXPECT_EQ(Location(), row.then);
        EXPECT_EQ(Shown(), row.contents);
    }
    // The C folder (7) was unregistered in the second row; A (5) and C remain of the three.
}

// The folder shown follows the database: the core's comparison of its node with the rows
// removes and adds contents in the contents pane; a folder left empty leaves the folder pane, and
// the browser moves to the folder after it.
TEST_F(MainViewBrowserTest, TheFolderShownFollowsTheDatabase) {
    (void)NavigateAndWait(u"hxdb:///Tag/5/");
    ASSERT_EQ(Shown(), "1 2 3");
    (void)db_.Shell(
        "DELETE FROM ContentKeywordRelation WHERE ContentID = 3; "
        "INSERT INTO ContentKeywordRelation (ContentID, KeywordID) VALUES (8, 5);");
    Queued queued =
        WhilePaused([&] { ASSERT_EQ(core_->CheckChildrenDifference(u"hxdb:///Tag/5/"), 0); });
    EXPECT_EQ(queued.commands, 0u);
    EXPECT_EQ(Shown(), db_.Shell("SELECT ContentID FROM ContentKeywordRelation WHERE KeywordID = 5 "
                                 "ORDER BY 1;"));
    EXPECT_FALSE(browser_->IsCalendarLoadedForTesting());

    (void)db_.Shell("DELETE FROM ContentKeywordRelation WHERE KeywordID = 5;");
    queued = WhilePaused([&] { ASSERT_EQ(core_->CheckChildrenDifference(u"hxdb:///Tag/5/"), 0); });
    ASSERT_EQ(queued.commands, 1u);
    EXPECT_EQ(queued.finished[0].request, "hxdb:///Tag/6/?viewId=ContentsView");
    EXPECT_EQ(Location(), "hxdb:///Tag/6/");
    EXPECT_EQ(Shown(), "4 5");
    const std::vector<std::string> buttons = FolderButtons();
    EXPECT_EQ(std::count(buttons.begin(), buttons.end(), "hxdb:///Tag/5/"), 0);
    EXPECT_EQ(std::count(buttons.begin(), buttons.end(), "hxdb:///Tag/6/"), 1);
}

TEST_F(MainViewBrowserTest, ARankingChangeMakesTheCalendarLoadAgain) {
    for (int32_t ranking : {3, -1}) {
        SCOPED_TRACE(ranking);
        NewBrowser();
        (void)NavigateAndWait(u"hxdb:///Calendar/");
        ASSERT_TRUE(browser_->IsCalendarLoadedForTesting());
        auto changed = XpMakeShared<BbContentsVector>();
        changed->push_back(core_->FindContents(u"hxdb:///Calendar/2"));
        ASSERT_TRUE(changed->front());
        core_->ChangeRankings(changed, ranking);
        ASSERT_TRUE(recorder_->WaitForUpdate(kBbCmdChangeRankings));
        EXPECT_FALSE(browser_->IsCalendarLoadedForTesting());
        EXPECT_EQ(db_.Shell("SELECT Ranking FROM Content WHERE ContentID = 2;"),
                  std::to_string(ranking));
        // Shown again, the calendar is enumerated again.
        (void)NavigateAndWait(u"hxdb:///Tag/5/");
        const Queued queued =
            WhilePaused([&] { (void)browser_->Navigate(u"hxdb:///Calendar/", true); });
        EXPECT_EQ(queued.commands, 1u);
    }
}

TEST_F(MainViewBrowserTest, ShowInCalendarGoesToThePicturesDay) {
    (void)NavigateAndWait(u"hxdb:///Tag/5/");
    SelectInContents(1);
    const Queued queued = WhilePaused([&] { browser_->ShowInCalendar(); });
    // The day text from exiftool's date: 2007-05-14 10:20:30 -> 2/5/2007/5/14/10/20/30.
    const int year = std::stoi(taken_.substr(0, 4));
    const int month = std::stoi(taken_.substr(5, 2));
    const int day = std::stoi(taken_.substr(8, 2));
    const int hour = std::stoi(taken_.substr(11, 2));
    const int minute = std::stoi(taken_.substr(14, 2));
    const int second = std::stoi(taken_.substr(17, 2));
    const std::string viewdata = "2/5/" + std::to_string(year) + "/" + std::to_string(month) + "/" +
                                 std::to_string(day) + "/" + std::to_string(hour) + "/" +
                                 std::to_string(minute) + "/" + std::to_string(second);
    ASSERT_EQ(queued.commands, 1u);
    EXPECT_EQ(queued.finished[0].request,
              "hxdb:///Calendar/?viewdata=" + viewdata + "&selectedId=1");
    EXPECT_EQ(contents_->GetStyleType(), BbUIStyleType::kCalendar);
    EXPECT_TRUE(CalendarShows(viewdata));
    // The calendar's day becomes the location (the contents pane's answer to the calendar).
    EXPECT_TRUE(OrvWaitUntil(
        [&] { return Location().rfind("hxdb:///Calendar/?viewdata=2/5/2007/5/14/", 0) == 0; },
        "the day as the location", std::chrono::milliseconds(30000)))
        << Location();

    // From the calendar, back to the picture's registered folder, as the shell links it.
    // What the calendar's new arrangement still posts is delivered before the picture is
    // selected in it (a rearrangement would drop the selection).
    for (int drain = 0; drain < 3; ++drain) {
        (void)NotificationLog().Drain();
    }
    SelectInContents(1);
    (void)WhilePaused([&] { browser_->ShowInTag(); });
    EXPECT_EQ(Location(),
              "hxdb:///Tag/" +
                  db_.Shell("SELECT KeywordID FROM ContentKeywordRelation WHERE ContentID = 1;") +
                  "/?selectedId=1");
    EXPECT_EQ(Shown(), "1 2 3");
}

TEST_F(MainViewBrowserTest, ShowInCalendarAndShowInTagLeaveAloneWhatTheyCannotShow) {
    const struct {
        const char* name;
        const char16_t* at;
        int32_t selected;
        bool calendar;  // ShowInCalendar, else ShowInTag
    } rows[] = {
        {"a picture without a valid date", u"hxdb:///AllContents/", 8, true},
        {"while the calendar is shown", u"hxdb:///Calendar/", 1, true},
        {"a picture in no folder", u"hxdb:///Calendar/", 8, false},
        {"while the grid is shown", u"hxdb:///AllContents/", 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NewBrowser();
        (void)NavigateAndWait(row.at);
        SelectInContents(row.selected);
        const std::string before = Location();
        const Queued queued = WhilePaused([&] {
            if (row.calendar) {
                browser_->ShowInCalendar();
            } else {
                browser_->ShowInTag();
            }
        });
        EXPECT_EQ(queued.commands, 0u);
        EXPECT_EQ(Location(), before);
    }
}

// The failures of an enumeration as the core reports them: an inaccessible folder is told to the
// user, a missing node falls back to a folder that exists, anything else changes nothing.
TEST_F(MainViewBrowserTest, AFailedEnumerationIsReportedOrFallsBack) {
    const struct {
        int32_t reason;
        bool reported;
        const char* then;
    } rows[] = {
        {kXpErrAccessDenied, true, "hxdb:///Tag/6/"},
        {kBbNoSuchNode, false, "hxdb:///Tag/7/"},
        {kBbFailed, false, "hxdb:///Tag/6/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        NewBrowser();
        (void)NavigateAndWait(u"hxdb:///Tag/6/");
        NotificationLog log;
        ErrorLog errors;
        const Queued queued = WhilePaused([&] {
            core_->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
                kBbNotifyEnumeration, kBbCodeFailed, core_->FindContents(u"hxdb:///Tag/6/"),
                row.reason, XpStringT()));
        });
        // The failure, and the enumeration of the folder fallen back to.
        EXPECT_EQ(queued.commands, row.reason == kBbNoSuchNode ? 2u : 1u);
        EXPECT_EQ(Location(), row.then);
        if (row.reported) {
            ASSERT_TRUE(errors.WaitForOne());
        } else {
            (void)log.Drain();
        }
        std::lock_guard<std::mutex> lock(errors.mutex);
        if (row.reported) {
            // The program's text, not the key it is looked up by.
            EXPECT_EQ(errors.message, XpToUtf8(XfGetString(u"Errors/MakeFolder/CantAccess")));
            EXPECT_NE(errors.message, "Errors/MakeFolder/CantAccess");
        }
        EXPECT_EQ(errors.senders, row.reported
                                      ? std::vector<void*>{static_cast<BbBrowser*>(browser_)}
                                      : std::vector<void*>{});
    }
}

// A registered folder that cannot be read: the error the platform gives for it is told to the
// user with the program's text. Root reads any folder, so the case cannot be made as root.
TEST_F(MainViewBrowserTest, AFolderThatCannotBeReadShowsTheAccessError) {
    const std::string folder = root_ + "/B";
    ASSERT_EQ(chmod(folder.c_str(), 0), 0);
    XpDir dir(XpFromUtf8(folder));
    const XpResult result = dir.FindFirst(0, u"*");
    (void)chmod(folder.c_str(), 0755);
    if (result == kXpOk) {
        GTEST_SKIP() << "the folder stays readable (running as root)";
    }
    ASSERT_EQ(result, kXpErrAccessDenied);
    (void)NavigateAndWait(u"hxdb:///Tag/6/");

    ErrorLog prompts;
    (void)WhilePaused([&] {
        core_->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
            kBbNotifyEnumeration, kBbCodeFailed, core_->FindContents(u"hxdb:///Tag/6/"), result,
            XpStringT()));
    });
    ASSERT_TRUE(prompts.WaitForOne());
    std::lock_guard<std::mutex> lock(prompts.mutex);
    EXPECT_EQ(prompts.message, XpToUtf8(XfGetString(u"Errors/MakeFolder/CantAccess")));
    EXPECT_NE(prompts.message, "Errors/MakeFolder/CantAccess");
    EXPECT_EQ(Location(), "hxdb:///Tag/6/");
}

TEST_F(MainViewBrowserTest, TheCalendarCommandsArePostedOnlyWhileTheCalendarIsShown) {
    for (const char16_t* at : {u"hxdb:///Calendar/", u"hxdb:///Tag/5/"}) {
        SCOPED_TRACE(XpToUtf8(at));
        NewBrowser();
        (void)NavigateAndWait(at);
        NotificationLog log;
        browser_->PostCalendarCommand31003();
        browser_->PostCalendarCommand31004();
        browser_->PostCalendarCommand31006();
        browser_->PostCalendarCommand31007();
        std::vector<int32_t> posted;
        for (const bbviewtest::Seen& seen : log.Drain()) {
            if (seen.id > 31000 && seen.id < 31010 &&
                seen.document == static_cast<const XfDocument*>(browser_)) {
                posted.push_back(seen.id);
            }
        }
        const std::vector<int32_t> expected = at[8] == u'C'
                                                  ? std::vector<int32_t>{31003, 31004, 31006, 31007}
                                                  : std::vector<int32_t>{};
        EXPECT_EQ(posted, expected);
    }
}

// The accessor asks the first browser to show a folder it has just registered (30013).
TEST_F(MainViewBrowserTest, TheAccessorsRequestShowsTheFolder) {
    (void)NavigateAndWait(u"hxdb:///Tag/5/");
    const Queued queued = WhilePaused([&] {
        (void)browser_->OnNotify(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(FfGetApplication()->GetBrowserManager()->FindBrowser(browser_)),
            XpSharedPtr<XfObject>(), kBbIdShowImportedFolder,
            XpSharedPtr<XfObject>(XpMakeShared<XfData<XpStringT>>(XpStringT(u"hxdb:///Tag/7/"))),
            false, true)));
    });
    // The keyword list for the folder pane and the folder for both.
    EXPECT_EQ(queued.commands, 2u);
    EXPECT_EQ(Location(), "hxdb:///Tag/7/");
    EXPECT_EQ(Shown(), "6 7");
    EXPECT_TRUE(browser_->GetBrowseHistory().CanGoBack());
}

}  // namespace mainbrowsertest
