// The information panel's controller over the real browser core, bus and content database:
// a main browser whose contents view holds three pictures and a movie (cjpeg, exiftool and
// ffmpeg made them; their rows carry the sizes stat reads), the view engine's 30017 posted on
// the bus after each selection change, and the window's requests made as the host bar makes
// them. The rows are checked against stat, exiftool and ffprobe; the settings it keeps against
// the sqlite3 shell's reading of the user hive.
#include "app/FfViewProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/AppContentsBrowser.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbCore.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIViewContents.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfStringsManager.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvStringPrinters.h"
#include "testing/OrvWaitUntil.h"

namespace {

enum : int { kTagged = 0, kPlain = 1, kOther = 2, kMovie = 3, kFileCount = 4 };

// What the controller hands its window: the ids it sent with the object their sender points
// to (the controller publishes its rows without a sender; the test's own 40013 has one).
class WindowRecorder {
  public:
    explicit WindowRecorder(XfUIPlug& plug, const void* controller)
        : plug_(plug), controller_(controller) {
        plug_.SetCallbacks(&WindowRecorder::Notify, nullptr, this);
    }
    ~WindowRecorder() { plug_.SetCallbacks(nullptr, nullptr, nullptr); }
    // Every 30017, the view engine's passed on and the controller's own.
    int UpdatesDue() {
        return Count([](const Sent& s) { return s.id == kFfNotifyPropertyUpdateDue; });
    }
    int OwnUpdatesDue() {
        return Count([this](const Sent& s) {
            return s.id == kFfNotifyPropertyUpdateDue && s.sender == controller_;
        });
    }
    int Published() {
        return Count(
            [](const Sent& s) { return s.id == kFfNotifyPropertyPublished && !s.hasSender; });
    }
    int Drained() {
        return Count(
            [](const Sent& s) { return s.id == kFfNotifyPropertyPublished && s.hasSender; });
    }

  private:
    struct Sent {
        int32_t id;
        bool hasSender;
        const void* sender;
    };
    template <typename Match>
    int Count(Match match) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count_if(sent_.begin(), sent_.end(), match));
    }
    static bool Notify(XpSharedPtr<XfNotification> notification, void* self) {
        auto* recorder = static_cast<WindowRecorder*>(self);
        const auto* pointer = dynamic_cast<const XfPointer*>(notification->GetSender().get());
        std::lock_guard<std::mutex> lock(recorder->mutex_);
        recorder->sent_.push_back(Sent{notification->GetId(),
                                       static_cast<bool>(notification->GetSender()),
                                       pointer != nullptr ? pointer->GetPointer() : nullptr});
        return false;
    }
    XfUIPlug& plug_;
    const void* controller_;
    std::mutex mutex_;
    std::vector<Sent> sent_;
};

// A double as SQL reads it back unchanged.
std::string Exact(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string FileSize(const std::string& path) {
    return OrvRunTool("stat -c %s " + OrvShellQuote(path));
}

class FfViewPropertyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FfTestApplication& app = db_.App();
        ASSERT_TRUE(app.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app.CopyProgramFile("CommonStrings.xml"));
        ASSERT_TRUE(app.LinkBuiltSharedFolder());
        // The movie-frame helper beside the program, with the movie plug-in beside it, as
        // installed.
        ASSERT_TRUE(app.CopyProgramFile("ORVMPThumb"));
        ASSERT_TRUE(app.CopyProgramFile("MPffmpeg.so"));
        MakeFiles(app.Root());
        ASSERT_TRUE(db_.Create());
        std::string rows;
        const int32_t types[kFileCount] = {kXpFileTypeJpegPicture, kXpFileTypeJpegPicture,
                                           kXpFileTypeJpegPicture, kXpFileTypeMp4Avc};
        for (int i = 0; i < kFileCount; ++i) {
            rows += std::string(i == 0 ? "" : ",") + "(" + std::to_string(i + 1) + ", " +
                    std::to_string(types[i]) + ", '" + paths_[i] + "', " + FileSize(paths_[i]) +
                    ", " + Exact(XpDateTime(2024, 5, 6, 7, 8, 9).GetValue()) + ")";
        }
        (void)db_.Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date) "
            "VALUES " +
            rows + ";");
        ASSERT_TRUE(db_.OpenAllContents(kFileCount, &contents_));

        ASSERT_TRUE(browser_.Make(contents_));
    }
    void TearDown() override {
        recorder_.reset();
        panel_.Reset();
    }

    void MakeFiles(const std::string& root) {
        const std::string tagged = OrvFixtureFile(
            "panel-tagged.jpg",
            "convert -size 64x48 xc:gray ppm:- | cjpeg -quality 85 > %OUT% && exiftool -q "
            "-overwrite_original -FNumber=2.8 -ExposureTime=1/125 -FocalLength=6.3 "
            "-ExposureCompensation=-0.67 -EXIF:Flash#=25 -ExifVersion=0221 "
            "-DateTimeOriginal='2024:05:06 07:08:09' -GPSLatitude=35.6895 -GPSLatitudeRef=N "
            "-GPSLongitude=139.6917 -GPSLongitudeRef=E -GPSVersionID=2.2.0.0 -MeteringMode#=5 "
            "%OUT%");
        const std::string plain = OrvFixtureFile(
            "panel-plain.jpg", "convert -size 64x48 xc:white ppm:- | cjpeg -quality 85 > %OUT%");
        const std::string movie = OrvFixtureFile(
            "panel-movie.mp4",
            "ffmpeg -v error -f lavfi -i testsrc=size=1920x1080:rate=25 -f lavfi -i sine -ac 6 "
            "-t 5 -y %OUT%");
        ASSERT_FALSE(tagged.empty() || plain.empty() || movie.empty());
        const std::string sources[kFileCount] = {tagged, plain, tagged, movie};
        const char* names[kFileCount] = {"tagged.jpg", "plain.jpg", "other.jpg", "m.mp4"};
        for (int i = 0; i < kFileCount; ++i) {
            paths_[i] = root + "/" + names[i];
            ASSERT_TRUE(OrvCopyFixture(sources[i], paths_[i]));
        }
    }

    void MakePanel() {
        panel_ = XfMakeSharedView<FfViewProperty>();
        panel_->SetRoundHookForTesting([this] {
            ++rounds_;
            std::unique_lock<std::mutex> lock(holdMutex_);
            holdChanged_.wait(lock, [this] { return !hold_; });
        });
        recorder_ = std::make_unique<WindowRecorder>(*panel_, panel_.get());
    }

    void Select(std::initializer_list<int> indexes) { browser_.Select(indexes); }
    // The window's request, then the wait for the round it gives.
    void ReadAndWait(int published) {
        panel_->PostDeferredUpdate();
        ASSERT_TRUE(OrvWaitUntil([&] { return recorder_->Published() >= published; },
                                 "publication " + std::to_string(published)));
    }
    // Waits until the bus delivered everything posted before, and what its observers posted
    // meanwhile (the two dispatchers may deliver in another order than posted), then for a
    // 40013 of the bus (with the test as sender), which the controller passes on to its window.
    void DrainBus() {
        Bus()->WaitForDelivery();
        const int before = recorder_->Drained();
        Bus()->Post(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(), XpMakeShared<XfPointer>(this), kFfNotifyPropertyPublished,
            XpSharedPtr<XfObject>(), false, true));
        ASSERT_TRUE(OrvWaitUntil([&] { return recorder_->Drained() > before; }, "the bus"));
    }
    static XfNotificationManager* Bus() { return FfGetApplication()->GetNotificationManager(); }

    // The rows of a group by label.
    std::map<std::string, std::string> Rows(int group) {
        std::map<std::string, std::string> rows;
        panel_->Lock();
        for (const FfViewPropertyItem& item : panel_->GetGroup(group).items) {
            rows[XpToUtf8(item.name)] = XpToUtf8(item.value);
        }
        panel_->Unlock();
        return rows;
    }
    size_t RowCount(int group) {
        panel_->Lock();
        const size_t count = panel_->GetGroup(group).items.size();
        panel_->Unlock();
        return count;
    }
    static std::string Label(const char16_t* key) { return XpToUtf8(XfGetString(key)); }
    void SetHold(bool hold) {
        {
            std::lock_guard<std::mutex> lock(holdMutex_);
            hold_ = hold;
        }
        holdChanged_.notify_all();
    }

    OrvContentDbFixture db_;
    std::string paths_[kFileCount];
    XpSharedPtr<BbContentsVector> contents_;
    apptest::ContentsBrowser browser_;
    XpSharedPtr<FfViewProperty> panel_;
    std::unique_ptr<WindowRecorder> recorder_;
    std::atomic<int> rounds_{0};
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool hold_ = false;
};

TEST_F(FfViewPropertyTest, SelectionsGiveTheirCountsSizesAndRows) {
    MakePanel();
    // Nothing selected: the first request reads (pending starts set).
    ReadAndWait(1);
    EXPECT_EQ(Rows(kFfPropertyGroupGeneral),
              (std::map<std::string, std::string>{{Label(u"InformationPanel/32"), "0"},
                                                  {Label(u"InformationPanel/30"), "0 bytes"}}));

    Select({kTagged, kPlain});
    ReadAndWait(2);
    const uint64_t both =
        std::stoull(FileSize(paths_[kTagged])) + std::stoull(FileSize(paths_[kPlain]));
    EXPECT_EQ(
        Rows(kFfPropertyGroupGeneral),
        (std::map<std::string, std::string>{
            {Label(u"InformationPanel/32"), "2"},
            {Label(u"InformationPanel/30"), XpToUtf8(FfViewProperty::FormatFileSize(both))}}));
    EXPECT_EQ(RowCount(kFfPropertyGroupExif), 0u);

    Select({kTagged});
    ReadAndWait(3);
    EXPECT_EQ(RowCount(kFfPropertyGroupGeneral), 7u);
    EXPECT_EQ(RowCount(kFfPropertyGroupExif), 25u);
    std::map<std::string, std::string> general = Rows(kFfPropertyGroupGeneral);
    EXPECT_EQ(general[Label(u"InformationPanel/0")], "tagged.jpg");
    EXPECT_EQ(general[Label(u"InformationPanel/30")],
              XpToUtf8(FfViewProperty::FormatFileSize(std::stoull(FileSize(paths_[kTagged])))));
    EXPECT_EQ(
        general[Label(u"InformationPanel/33")],
        XpToUtf8(FfViewProperty::FormatImageSize(
            std::stoi(OrvRunTool("exiftool -s3 -ImageWidth " + OrvShellQuote(paths_[kTagged]))),
            std::stoi(OrvRunTool("exiftool -s3 -ImageHeight " + OrvShellQuote(paths_[kTagged]))))));
    std::map<std::string, std::string> exif = Rows(kFfPropertyGroupExif);
    EXPECT_EQ(exif[Label(u"InformationPanel/12")], "F2.8");
    EXPECT_EQ(exif[Label(u"InformationPanel/10")], "6.3 mm");
    EXPECT_EQ(exif[Label(u"InformationPanel/13")], "-0.7 EV");
    EXPECT_EQ(exif[Label(u"InformationPanel/31")], "2.21");
    EXPECT_EQ(exif[Label(u"InformationPanel/19")], Label(u"InformationPanel/Flash/Used"));
    std::map<std::string, std::string> gps = Rows(kFfPropertyGroupGps);
    EXPECT_EQ(gps.size(), 3u);
    EXPECT_EQ(gps[Label(u"GPSTag/0")], "2.2");
    EXPECT_EQ(gps[Label(u"GPSTag/2")].substr(0, 2), "N ");

    // The shown content selected again reads nothing; rotating it reads once.
    Select({kTagged});
    panel_->PostDeferredUpdate();
    DrainBus();
    EXPECT_EQ(recorder_->Published(), 3);
    db_.Core()->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
        kBbNotifyUpdated, kBbCodeDone, (*contents_)[kTagged], 0x401, XpStringT()));
    ASSERT_TRUE(OrvWaitUntil([&] { return recorder_->OwnUpdatesDue() == 1; },
                             "the controller's own 30017"));
    ReadAndWait(4);
    DrainBus();
    EXPECT_EQ(rounds_.load(), 4);
    // Another content's rotation asks for nothing.
    db_.Core()->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
        kBbNotifyUpdated, kBbCodeDone, (*contents_)[kPlain], 0x401, XpStringT()));
    panel_->PostDeferredUpdate();
    DrainBus();
    EXPECT_EQ(recorder_->OwnUpdatesDue(), 1);
    EXPECT_EQ(rounds_.load(), 4);
}

TEST_F(FfViewPropertyTest, APictureWithoutExifHasItsGeneralRowsOnly) {
    MakePanel();
    Select({kPlain});
    ReadAndWait(1);
    EXPECT_EQ(RowCount(kFfPropertyGroupGeneral), 7u);
    EXPECT_EQ(RowCount(kFfPropertyGroupExif), 0u);
    EXPECT_EQ(RowCount(kFfPropertyGroupMovie), 0u);
    EXPECT_EQ(RowCount(kFfPropertyGroupGps), 0u);
}

TEST_F(FfViewPropertyTest, AMovieShowsTheStreamsFfprobeNames) {
    MakePanel();
    Select({kMovie});
    ReadAndWait(1);
    const std::string probe = OrvRunTool(
        "ffprobe -v error -show_entries "
        "stream=codec_name,channel_layout -of csv=p=0 " +
        OrvShellQuote(paths_[kMovie]));
    EXPECT_EQ(probe, "h264\naac,5.1");
    const std::map<std::string, std::string> movie = Rows(kFfPropertyGroupMovie);
    ASSERT_EQ(movie.size(), 5u);
    EXPECT_EQ(movie.at(Label(u"InformationPanel/40")), "0:05");
    EXPECT_EQ(movie.at(Label(u"InformationPanel/41")), "H.264");
    EXPECT_EQ(movie.at(Label(u"InformationPanel/43")), "16 : 9");
    EXPECT_EQ(movie.at(Label(u"InformationPanel/44")), "AAC");
    EXPECT_EQ(movie.at(Label(u"InformationPanel/45")), "5.1");
    EXPECT_EQ(RowCount(kFfPropertyGroupExif), 0u);
}

TEST_F(FfViewPropertyTest, AChangeDuringARoundIsReadByTheNextOne) {
    MakePanel();
    Select({kTagged});
    SetHold(true);
    panel_->PostDeferredUpdate();
    ASSERT_TRUE(OrvWaitUntil([&] { return rounds_.load() == 1; }, "the first round"));
    // The round has read the first picture; the user selects another meanwhile.
    Select({kOther});
    DrainBus();
    SetHold(false);
    ASSERT_TRUE(OrvWaitUntil([&] { return recorder_->Published() >= 1; }, "the first round"));
    EXPECT_EQ(Rows(kFfPropertyGroupGeneral)[Label(u"InformationPanel/0")], "tagged.jpg");
    // The window's request for the change comes after that publication.
    ReadAndWait(2);
    EXPECT_EQ(rounds_.load(), 2);
    EXPECT_EQ(Rows(kFfPropertyGroupGeneral)[Label(u"InformationPanel/0")], "other.jpg");
}

TEST_F(FfViewPropertyTest, ABurstOfChangesGivesOneRead) {
    MakePanel();
    ReadAndWait(1);
    // 100 changes, each told to the window, which asks once after the last (its timer restarts
    // with every 30017).
    for (int i = 0; i < 100; ++i) {
        Select({i % 2 == 0 ? kTagged : kPlain, kOther});
    }
    ReadAndWait(2);
    panel_->PostDeferredUpdate();
    DrainBus();
    EXPECT_GE(recorder_->UpdatesDue(), 100);
    EXPECT_EQ(rounds_.load(), 2);
}

TEST_F(FfViewPropertyTest, TheDateOfShootingChangesOnlyToAnotherSecond) {
    MakePanel();
    Select({kTagged});
    ReadAndWait(1);
    EXPECT_FALSE(panel_->ModifyDateTime(kSfTagDateTimeOriginal, XpDateTime(2024, 5, 6, 7, 8, 9)));
    EXPECT_FALSE(panel_->IsImmediateUpdate());
    EXPECT_FALSE(panel_->ModifyDateTime(kSfTagMake, XpDateTime(2020, 1, 2, 3, 4, 5)));
    EXPECT_TRUE(panel_->ModifyDateTime(kSfTagDateTimeOriginal, XpDateTime(2020, 1, 2, 3, 4, 5)));
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(paths_[kTagged])),
              "2020:01:02 03:04:05");
    // The core reports the change (0x402): the window is told and the next update is at once.
    ASSERT_TRUE(
        OrvWaitUntil([&] { return recorder_->OwnUpdatesDue() == 1; }, "the date change's 30017"));
    EXPECT_FALSE(panel_->IsImmediateUpdate());
    ReadAndWait(2);
    panel_->Lock();
    const FfViewPropertyItem date = panel_->GetGroup(kFfPropertyGroupGeneral).items.at(5);
    panel_->Unlock();
    EXPECT_TRUE(date.editable);
    EXPECT_EQ(date.tag, kSfTagDateTimeOriginal);
    EXPECT_EQ(date.value, XpDateTime(2020, 1, 2, 3, 4, 5).FormatDateTime(0, 2, false));
    // Until the core's report comes, the next update is immediate (here it never comes).
    panel_->UnregisterContentsObserver();
    EXPECT_TRUE(panel_->ModifyDateTime(kSfTagDateTimeOriginal, XpDateTime(2021, 1, 2, 3, 4, 5)));
    EXPECT_TRUE(panel_->IsImmediateUpdate());
    EXPECT_EQ(OrvRunTool("exiftool -s3 -DateTimeOriginal " + OrvShellQuote(paths_[kTagged])),
              "2021:01:02 03:04:05");
}

TEST_F(FfViewPropertyTest, GroupsAndTheirSettings) {
    MakePanel();
    EXPECT_EQ(panel_->GetGroupCount(), 4);
    const int hints[] = {7, 25, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(panel_->GetGroupRowHint(i), hints[i]) << i;
    }
    EXPECT_EQ(panel_->GetGroup(0).name, XfGetString(u"Strings/PropertyWindow/GroupName/General"));
    EXPECT_TRUE(panel_->GetGroup(9).name.IsEmpty());
    EXPECT_TRUE(panel_->GetGroup(-1).expanded);
    EXPECT_TRUE(panel_->IsGroupExpanded(kFfPropertyGroupMovie));
    panel_->SetGroupExpanded(kFfPropertyGroupMovie, false);
    panel_->SetGroupExpanded(7, false);
    EXPECT_FALSE(panel_->IsGroupExpanded(kFfPropertyGroupMovie));
    EXPECT_FALSE(panel_->IsGroupExpanded(7));
    recorder_.reset();
    panel_.Reset();
    // The last share may be a delivery under way on a dispatcher, which ends the panel (and
    // stores its groups) right after it.
    const std::string expected =
        "Property_Exif_Expand=01000000\nProperty_GPS_Expand=01000000\n"
        "Property_General_Expand=01000000\nProperty_Movie_Expand=00000000\n";
    std::string stored;
    EXPECT_TRUE(OrvWaitUntil(
        [&] {
            stored = OrvSqliteShell(db_.App().UserHive(),
                                    "SELECT name || '=' || hex(data) FROM value WHERE name LIKE "
                                    "'Property%' ORDER BY name;");
            return stored == expected;
        },
        "the groups stored"))
        << stored;
    // A new panel reads them back.
    MakePanel();
    EXPECT_FALSE(panel_->IsGroupExpanded(kFfPropertyGroupMovie));
    EXPECT_TRUE(panel_->IsGroupExpanded(kFfPropertyGroupGps));
}

// Selection changes, the window's requests and its reads of the rows from two threads, with
// the bus's dispatchers and the reader running (the race check runs it under ThreadSanitizer).
TEST_F(FfViewPropertyTest, AThousandSelectionChangesWithTheWindowReading) {
    MakePanel();
    std::atomic<bool> done{false};
    std::thread window([&] {
        while (!done.load()) {
            (void)Rows(kFfPropertyGroupGeneral);
            (void)panel_->IsGroupExpanded(kFfPropertyGroupExif);
            (void)panel_->IsImmediateUpdate();
        }
    });
    const std::initializer_list<int> selections[] = {{kTagged}, {kPlain, kOther}, {}, {kOther}};
    for (int i = 0; i < 1000; ++i) {
        Select(selections[i % 4]);
        panel_->PostDeferredUpdate();
    }
    done.store(true);
    window.join();
    // The last selection is {kOther}: once everything is delivered, one more request shows it.
    DrainBus();
    panel_->PostDeferredUpdate();
    ASSERT_TRUE(OrvWaitUntil(
        [&] { return Rows(kFfPropertyGroupGeneral)[Label(u"InformationPanel/0")] == "other.jpg"; },
        "the last selection's rows"));
}

}  // namespace
