#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbCreateContentsInfo.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "browser/core/BbResult.h"
#include "browser/core/tests/BbCoreTestSupport.h"
#include "browser/core/tests/BbTestSupport.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/tests/ContentDbTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvFixtureCache.h"

namespace {

using contentdb_test::Sqlite3;

constexpr int kJpeg = static_cast<int>(kXpFileTypeJpegPicture);  // 268435713

// The real application over a content database written by the sqlite3 shell (the shared
// fixture of testing/): contents 1 to 4
// (4 of a kind nobody reads), keyword 5 (a registered folder holding 1 and 2), keyword 6 (a
// folder whose only content is ranked below the visible ranking) and keyword 7 (no folder).
class BbDatabaseAccessorTrevaneDBTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db_.Create());
        folder_ = app_.Root() + "/Pictures";
        ASSERT_EQ(bbtest::RunTool("mkdir -p '" + folder_ + "' && " +
                                  PictureCommand(folder_ + "/c.jpg", "64x48") + " && echo ok"),
                  "ok");
        const std::string jpeg = std::to_string(kJpeg);
        Sqlite3(
            File(),
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Ranking, Width, "
            "Height, Make, Comment) VALUES "
            "(1, " +
                jpeg + ", '" + folder_ +
                "/a.jpg', 10, 0, 640, 480, 'KIVO', 'first'),"
                "(2, " +
                jpeg + ", '" + folder_ +
                "/b.jpg', 10, 3, 640, 480, '', ''),"
                "(3, " +
                jpeg + ", '" + folder_ +
                "/c.jpg', 99, -1, 0, 0, '', ''),"
                "(4, 16777216, '" +
                folder_ +
                "/d.xyz', 10, 0, 1, 1, '', '');"
                "INSERT INTO KeywordList (KeywordID, DisplayName) VALUES (5, 'Pictures'), "
                "(6, 'Hidden'), (7, 'Loose');"
                "INSERT INTO ContentKeywordRelation (ContentID, KeywordID) VALUES (1, 5), (2, 5), "
                "(3, 6);"
                "INSERT INTO RegisteredFolders (FolderPath, KeywordID) VALUES ('" +
                folder_ + "', 5), ('" + app_.Root() + "/Hidden', 6);");
        ASSERT_TRUE(db_.Open());
        core_ = db_.Core();
        accessor_ = db_.Accessor();
    }

    std::string File() const { return db_.File(); }
    // The names of the node's children after enumerating it, in order.
    std::string Children(const char16_t* location, int32_t* result) {
        return db_.Children(location, result);
    }
    static std::string PictureCommand(const std::string& path, const char* size) {
        return OrvContentDbFixture::PictureCommand(path, size);
    }
    void List(std::initializer_list<const char16_t*> locations) { db_.List(locations); }
    std::string Shell(const std::string& sql) { return db_.Shell(sql); }

    OrvContentDbFixture db_;
    FfTestApplication& app_ = db_.App();
    std::string folder_;
    BbCore* core_ = nullptr;
    BbDatabaseAccessorTrevaneDB* accessor_ = nullptr;
};

TEST_F(BbDatabaseAccessorTrevaneDBTest, EnumeratesTheLocationsAsTheDatabaseHoldsThem) {
    const std::string readable =
        Shell("SELECT ContentID FROM Content WHERE ContentType = " + std::to_string(kJpeg) +
              " ORDER BY ContentID;");
    ASSERT_EQ(readable, "1 2 3");
    int32_t result = -1;
    EXPECT_EQ(Children(u"hxdb:///AllContents/", &result), readable);
    EXPECT_EQ(result, kBbOk);
    EXPECT_EQ(Children(u"hxdb:///Calendar/", &result), readable);
    EXPECT_EQ(result, kBbOk);
    // Only the folder with a visible content is listed; it is named by its keyword.
    EXPECT_EQ(Children(u"hxdb:///Tag/", &result), "5/");
    EXPECT_EQ(result, kBbOk);
    EXPECT_EQ(Children(u"hxdb:///Tag/5/", &result),
              Shell("SELECT ContentID FROM ContentKeywordRelation WHERE KeywordID = 5 "
                    "ORDER BY ContentID;"));
    EXPECT_EQ(result, kBbOk);
    EXPECT_EQ(Children(u"hxdb:///RegisteredFolder/", &result), "");
    EXPECT_EQ(result, kBbFailed);

    XpSharedPtr<BbContents> first = core_->FindContents(u"hxdb:///Tag/5/1");
    ASSERT_TRUE(first);
    EXPECT_EQ(XpToUtf8(first->GetFilePathAt(0)), folder_ + "/a.jpg");
    EXPECT_EQ(first->GetContentId(), 1);
    EXPECT_EQ(first->GetMake(), XpStringT(u"KIVO"));
    EXPECT_EQ(first->GetComment(), XpStringT(u"first"));
    XpSharedPtr<BbContents> folder = core_->FindContents(u"hxdb:///Tag/5/");
    EXPECT_EQ(XpToUtf8(folder->GetFilePathAt(0)), folder_);
    EXPECT_EQ(XpToUtf8(folder->GetFileName()), "Pictures");

    // A second enumeration of "Tag/" keeps the folder's node.
    (void)Children(u"hxdb:///Tag/", &result);
    EXPECT_EQ(core_->FindContents(u"hxdb:///Tag/5/").get(), folder.get());
}

// A row without a picture size gets the file's, in the node and, without waiting, in the row.
TEST_F(BbDatabaseAccessorTrevaneDBTest, RepairsAMissingPictureSizeFromTheFile) {
    int32_t result = -1;
    (void)Children(u"hxdb:///AllContents/", &result);
    XpSharedPtr<BbContents> repaired = core_->FindContents(u"hxdb:///AllContents/3");
    ASSERT_TRUE(repaired);
    XpPointTemplate<int32_t> size;
    ASSERT_TRUE(repaired->GetImageSize(&size));
    EXPECT_EQ(size, (XpPointTemplate<int32_t>{64, 48}));
    EXPECT_TRUE(bbcore_test::SpinUntil([&] {
        return Shell("SELECT Width, Height FROM Content WHERE ContentID = 3;") == "64|48";
    }));
}

TEST_F(BbDatabaseAccessorTrevaneDBTest, TellsWhichLocationsExistAndQueuesTheirEnumeration) {
    const struct {
        const char16_t* location;
        bool available;
    } locations[] = {
        {u"hxdb:///AllContents/", true},
        {u"hxdb:///Calendar/2008/", true},
        {u"hxdb:///Tag/5/?userRefresh=1", true},
        {u"hxdb:///Tag/6/", false},
        {u"hxdb:///Tag/9/", false},
        {u"hxdb:///", false},
        {u"hxdb:///RegisteredFolder/", false},
        {u"file:///tmp/", false},
    };
    for (const auto& l : locations) {
        EXPECT_EQ(accessor_->IsLocationAvailable(l.location), l.available) << XpToUtf8(l.location);
    }
    EXPECT_EQ(accessor_->Enumerate(u"hxdb:///Calendar/2008/", false), kBbNoSuchNode);
    EXPECT_EQ(accessor_->Enumerate(u"hxdb:///RegisteredFolder/", false), kBbNoSuchNode);
    EXPECT_EQ(accessor_->Enumerate(u"hxdb:///calendar/", false), kBbOk);
    EXPECT_EQ(accessor_->RequestCreateCommands(XpSharedPtr<BbContentsVector>(), {0x304}, false),
              kBbFailed);
}

TEST(BbDatabaseAccessorTrevaneDBKeywordTest, ParsesTheKeywordIdOfALocation) {
    const struct {
        const char16_t* location;
        int32_t id;
    } cases[] = {
        {u"hxdb:///Tag/17/", 17},
        {u"hxdb:///Tag/17", 0},
        {u"hxdb:///Tag/12ab/", 12},
        {u"hxdb:///Tag/x/", 0},
        {u"hxdb:///Tag/99999999999/", 2147483647},
        {u"hxdb:///Tag/-3/", -3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BbDatabaseAccessorTrevaneDB::ParseKeywordId(c.location), c.id)
            << XpToUtf8(c.location);
    }
}

}  // namespace

namespace {

// A quarter turn through the accessor turns the pixels as jpegtran does and swaps the size in
// the database; a read-only picture that the user does not confirm (nobody answers, so the
// question's default no) is left alone.
TEST_F(BbDatabaseAccessorTrevaneDBTest, RotatesPicturesAndKeepsTheDatabaseInStep) {
    for (const char* name : {"a.jpg", "b.jpg"}) {
        ASSERT_EQ(bbtest::RunTool(PictureCommand(folder_ + "/" + name, "640x480") + " && echo ok"),
                  "ok");
    }
    const std::string a = folder_ + "/a.jpg";
    const std::string b = folder_ + "/b.jpg";
    const std::string expected = app_.Root() + "/expected.jpg";
    ASSERT_EQ(bbtest::RunTool("jpegtran -rotate 90 -perfect -outfile '" + expected + "' '" + a +
                              "' && chmod 444 '" + b + "' && echo ok"),
              "ok");
    const std::string bBefore = bbtest::RunTool("md5sum < '" + b + "'");
    List({u"hxdb:///Tag/", u"hxdb:///Tag/5/"});
    XpSharedPtr<BbContents> first = core_->FindContents(u"hxdb:///Tag/5/1");
    XpSharedPtr<BbContents> second = core_->FindContents(u"hxdb:///Tag/5/2");
    ASSERT_TRUE(first && second);

    XpSharedPtr<BbContentsVector> items =
        XpMakeShared<BbContentsVector>(BbContentsVector{first, second});
    EXPECT_EQ(accessor_->RotateImages(items, 3), kBbOk);
    EXPECT_EQ(items->size(), 1u);  // the read-only picture was taken out
    EXPECT_EQ(bbtest::RunTool("djpeg -ppm '" + a + "' | md5sum"),
              bbtest::RunTool("djpeg -ppm '" + expected + "' | md5sum"));
    EXPECT_EQ(Shell("SELECT Width, Height FROM Content WHERE ContentID = 1;"), "480|640");
    EXPECT_EQ(bbtest::RunTool("md5sum < '" + b + "'"), bBefore);
    EXPECT_EQ(Shell("SELECT Width, Height FROM Content WHERE ContentID = 2;"), "640|480");
}

TEST_F(BbDatabaseAccessorTrevaneDBTest, RankingsAndCommentsReachTheDatabase) {
    List({u"hxdb:///Tag/", u"hxdb:///Tag/5/"});
    XpSharedPtr<BbContents> first = core_->FindContents(u"hxdb:///Tag/5/1");
    XpSharedPtr<BbContents> second = core_->FindContents(u"hxdb:///Tag/5/2");
    ASSERT_TRUE(first && second);

    EXPECT_EQ(accessor_->SetComment(first, u"at the lake \u00E4"), kBbOk);
    EXPECT_EQ(Shell("SELECT Comment FROM Content WHERE ContentID = 1;"), "at the lake \xC3\xA4");

    EXPECT_EQ(accessor_->ChangeRankings(first, -1), kBbOk);
    EXPECT_TRUE(core_->FindContents(u"hxdb:///Tag/5/"));  // content 2 is still visible
    EXPECT_EQ(accessor_->ChangeRankings(second, -1), kBbOk);
    EXPECT_EQ(Shell("SELECT Ranking FROM Content WHERE ContentID IN (1, 2) ORDER BY ContentID;"),
              "-1 -1");
    // The folder's last visible content went below the visible ranking: it leaves "Tag/".
    EXPECT_FALSE(core_->FindContents(u"hxdb:///Tag/5/"));
}

}  // namespace

namespace {

// The date taken goes into the picture's EXIF block and its row; a movie without tags and
// without side files gets a metadata document beside it, recorded as its first side file.
TEST_F(BbDatabaseAccessorTrevaneDBTest, DateChangesReachFilesAndRows) {
    const std::string a = folder_ + "/a.jpg";
    ASSERT_EQ(bbtest::RunTool(PictureCommand(a, "320x240") +
                              " && exiftool -q -overwrite_original "
                              "'-DateTimeOriginal=2001:01:01 00:00:00' '" +
                              a + "' && echo ok"),
              "ok");
    const std::string movie = folder_ + "/MOV_0007.MOV";
    ASSERT_EQ(bbtest::RunTool("touch '" + movie + "' && echo ok"), "ok");
    List({u"hxdb:///Tag/", u"hxdb:///Tag/5/"});
    XpSharedPtr<BbContents> picture = core_->FindContents(u"hxdb:///Tag/5/1");
    ASSERT_TRUE(picture);
    XpSharedPtr<BbContents> clip = accessor_->CreateContents(u"7", picture->GetParent(), false);
    clip->SetContentId(2);  // stands in for a movie row
    clip->SetFilePathAt(XpFromUtf8(movie), 0);
    clip->SetFileTypeAt(0x20031101, 0);
    const XpSharedPtr<XpPixmapBase> shown = bbtest::SmallPixmap();  // as if read before
    clip->SetThumbnail(shown);
    clip->SetThumbnailState(1);

    XpSharedPtr<BbContentsVector> items =
        XpMakeShared<BbContentsVector>(BbContentsVector{picture, clip});
    XpSharedPtr<BbDateTimeList> dates(
        new BbDateTimeList{XpDateTime(2009, 5, 17, 10, 20, 30), XpDateTime(2010, 6, 1, 8, 0, 0)});
    EXPECT_EQ(accessor_->ModifyDateTimes(items, dates, 36867), kBbOk);
    EXPECT_EQ(bbtest::RunTool("exiftool -s3 -DateTimeOriginal '" + a + "'"), "2009:05:17 10:20:30");
    EXPECT_EQ(Shell("SELECT datetime(Date + 2415018.5) FROM Content WHERE ContentID = 1;"),
              "2009-05-17 10:20:30");

    const std::string modd = folder_ + "/MOV_0007.modd";
    EXPECT_EQ(bbtest::RunTool("xmllint --noout '" + modd + "' && echo ok"), "ok");
    EXPECT_NE(bbtest::RunTool("cat '" + modd + "'").find("DateTimeOriginal"), std::string::npos);
    ASSERT_EQ(clip->GetFileCount(), 2);
    EXPECT_EQ(XpToUtf8(clip->GetFilePathAt(1)), modd);
    EXPECT_EQ(Shell("SELECT SubFilePath1, SubFileType1 FROM Content WHERE ContentID = 2;"),
              modd + "|" + std::to_string(static_cast<int32_t>(0x80000002)));
}

}  // namespace

namespace {

// Deleting both contents of folder 5 from "AllContents/": the files go to the trash, the rows
// and relations leave the database, the nodes leave the tree and so does the emptied folder.
TEST_F(BbDatabaseAccessorTrevaneDBTest, DeletingMovesFilesToTheTrashAndRemovesTheRows) {
    for (const char* name : {"a.jpg", "b.jpg"}) {
        ASSERT_EQ(bbtest::RunTool(PictureCommand(folder_ + "/" + name, "64x48") + " && echo ok"),
                  "ok");
    }
    List({u"hxdb:///Tag/", u"hxdb:///AllContents/"});
    XpSharedPtr<BbContents> first = core_->FindContents(u"hxdb:///AllContents/1");
    XpSharedPtr<BbContents> second = core_->FindContents(u"hxdb:///AllContents/2");
    ASSERT_TRUE(first && second && core_->FindContents(u"hxdb:///Tag/5/"));

    EXPECT_EQ(
        accessor_->DeleteContents(XpMakeShared<BbContentsVector>(BbContentsVector{first, second})),
        kBbOk);
    // gio reaches the trash through a session bus of its own.
    const std::string trash = bbtest::RunTool("LC_ALL=C.UTF-8 XDG_DATA_HOME='" + app_.DataFolder() +
                                              "' dbus-run-session -- gio trash --list 2>/dev/null");
    EXPECT_NE(trash.find(folder_ + "/a.jpg"), std::string::npos) << trash;
    EXPECT_NE(trash.find(folder_ + "/b.jpg"), std::string::npos) << trash;
    EXPECT_EQ(Shell("SELECT count(*) FROM Content WHERE ContentID IN (1, 2);"), "0");
    EXPECT_EQ(Shell("SELECT count(*) FROM ContentKeywordRelation WHERE ContentID IN (1, 2);"), "0");
    EXPECT_EQ(Shell("PRAGMA integrity_check;"), "ok");
    EXPECT_FALSE(core_->FindContents(u"hxdb:///AllContents/1"));
    EXPECT_FALSE(core_->FindContents(u"hxdb:///Tag/5/"));
    EXPECT_EQ(accessor_->DeleteContents(XpMakeShared<BbContentsVector>()), kBbFailed);
}

}  // namespace

namespace {

// Scenes and film-roll frames of a movie: frames every 5 s for a movie with its side file,
// excluded scene types dropped, a missing representative time taken from the start, and
// scenes at the same time merged into the shorter one with both types.
TEST_F(BbDatabaseAccessorTrevaneDBTest, MoviesGetTheirScenesAndFilmrollFrames) {
    XpSharedPtr<BbContents> node = XpMakeShared<BbContentsComposite>(u"AllContents/", nullptr);
    XpSharedPtr<BbContents> movie = accessor_->CreateContents(u"10", node, false);
    movie->SetContentId(10);
    movie->SetFilePathAt(u"/m/MOV.MTS", 0);
    movie->AddFile(u"/m/MOV.moff", 0x80000003);
    movie->SetDuration(12.0);
    XpSharedPtr<BbContents> endless = accessor_->CreateContents(u"11", node, false);
    endless->SetContentId(11);
    endless->AddFile(u"/m/LONG.moff", 0x80000003);
    endless->SetDuration(1e9);  // a broken duration
    ASSERT_EQ(node->AppendChild(movie), 0);
    ASSERT_EQ(node->AppendChild(endless), 0);

    const std::vector<HxDBVideoThumbnailData> rows = {
        {1, 10, 0x2, 10.0, 13.0, 10.0, 0},    // beside the frame at 10 s: both stay
        {2, 10, 0x1, 1.0, 2.0, 1.5, 1},       // excluded by default
        {3, 10, 0x20000, 6.0, 7.0, -1.0, 2},  // kept, at its start
        {4, 10, 0x8, 7.5, 11.5, 7.5, 3},      // two at 7.5 s: the 2 s one stays
        {5, 10, 0x10, 7.5, 9.5, 7.5, 4},
    };
    ASSERT_EQ(accessor_->BuildVideoThumbnails(node, rows), 0);
    std::ostringstream seen;
    for (const auto& scene : *movie->GetVideoThumbnails()) {
        seen << scene->GetThumbnailId() << "@" << scene->GetRepresentativeTime() << ":" << std::hex
             << scene->GetSceneType() << std::dec << " ";
    }
    EXPECT_EQ(seen.str(), "-1@0:100000 -1@5:100000 3@6:20000 5@7.5:18 -1@10:100000 1@10:2 ");
    EXPECT_EQ(endless->GetVideoThumbnails()->size(),
              static_cast<size_t>(BbDatabaseAccessorTrevaneDB::kMaxFilmrollFrames));
}

// A changed modified date, a deleted row and a new row, as the sqlite3 shell made them.
TEST_F(BbDatabaseAccessorTrevaneDBTest, TheChildrenDifferenceFollowsTheDatabase) {
    int32_t result = -1;
    (void)Children(u"hxdb:///AllContents/", &result);
    XpSharedPtr<BbContents> node = core_->FindContents(u"hxdb:///AllContents/");
    XpSharedPtr<BbContents> kept = core_->FindContents(u"hxdb:///AllContents/1");
    auto difference = [&] {
        XpSharedPtr<BbContentsVector> added = XpMakeShared<BbContentsVector>();
        XpSharedPtr<BbContentsVector> removed = XpMakeShared<BbContentsVector>();
        XpSharedPtr<BbContentsVector> changed = XpMakeShared<BbContentsVector>();
        EXPECT_EQ(accessor_->GetChildrenDifference(node, added, removed, changed), kBbOk);
        std::string text;
        for (const auto& [what, list] : {std::pair{"+", added}, {"-", removed}, {"~", changed}}) {
            for (const auto& c : *list) {
                text += std::string(what) + XpToUtf8(c->GetName()) + " ";
            }
        }
        return text;
    };
    EXPECT_EQ(difference(), "");
    EXPECT_EQ(core_->FindContents(u"hxdb:///AllContents/1").get(), kept.get());

    Shell(
        "UPDATE Content SET UpdateDate = 40000.5 WHERE ContentID = 2;"
        "DELETE FROM Content WHERE ContentID = 3;"
        "INSERT INTO Content (ContentID, ContentType, FullPath) VALUES (9, " +
        std::to_string(kJpeg) + ", '/nowhere/i.jpg');");
    EXPECT_EQ(difference(), "+9 -3 ~2 ");
    EXPECT_FALSE(core_->FindContents(u"hxdb:///AllContents/3"));
    EXPECT_TRUE(core_->FindContents(u"hxdb:///AllContents/9"));
    EXPECT_EQ(core_->FindContents(u"hxdb:///AllContents/1").get(), kept.get());
}

}  // namespace

namespace {

// Records the contents notifications as "kind location[,list...]" up to a closing kind 99.
class LocationRecorder : public BbContentsObserver {
  public:
    void OnContentsNotification(const BbContentsNotification* n) override {
        std::string text = std::to_string(n->GetKind()) + " " +
                           (n->GetContents() ? XpToUtf8(n->GetContents()->GetLocation()) : "-");
        if (n->GetContentsList()) {
            for (const auto& c : *n->GetContentsList()) {
                text += "," + XpToUtf8(c->GetName());
            }
        }
        seen.Change([&](std::vector<std::string>& v) { v.push_back(text); });
    }
    bbcore_test::Watched<std::vector<std::string>> seen;
};

XpSharedPtr<XfNotification> Change(int32_t id, int32_t keyword, int32_t content) {
    return XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        nullptr, nullptr, id,
        XpSharedPtr<XfObject>(XpMakeShared<XfData<std::pair<int32_t, int32_t>>>(
            std::pair<int32_t, int32_t>{keyword, content})),
        false, true));
}

XpSharedPtr<XfNotification> Plain(int32_t id, XpSharedPtr<XfObject> data = {}) {
    return XpSharedPtr<XfNotification>(
        XpMakeShared<XfNotificationInternal>(nullptr, nullptr, id, data, false, true));
}

// Per-content changes become one re-read of their folder per ten notifications and one at the
// end of the list, folders in keyword order and only those in the tree; removed folders are
// reported under "Tag/".
TEST_F(BbDatabaseAccessorTrevaneDBTest, DatabaseChangesBecomeFolderRefreshesInBatches) {
    int32_t result = -1;
    (void)Children(u"hxdb:///Tag/", &result);
    BbContentsTree& tree = core_->GetContentsTree();
    for (const char16_t* name : {u"1/", u"3/"}) {
        ASSERT_EQ(tree.InsertAt(name, u"hxdb:///Tag/"), 0);
    }
    LocationRecorder recorder;
    core_->AddContentsObserver(&recorder);
    auto collected = [&] {
        core_->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
            99, 1, XpSharedPtr<BbContents>(), 0, XpStringT()));
        EXPECT_TRUE(recorder.seen.WaitFor(
            [](const std::vector<std::string>& v) { return !v.empty() && v.back() == "99 -"; }));
        std::vector<std::string> seen = recorder.seen.Get();
        recorder.seen.Change([](std::vector<std::string>& v) { v.clear(); });
        seen.pop_back();
        return seen;
    };

    for (int i = 0; i < 12; ++i) {
        (void)accessor_->OnNotify(Change(20064, 5, 100 + i));
    }
    EXPECT_EQ(collected(), (std::vector<std::string>{"6 hxdb:///Tag/5/"}));
    (void)accessor_->OnNotify(Change(20064, 5, 200));  // the third since the batch
    (void)accessor_->OnNotify(Plain(20070));
    EXPECT_EQ(collected(), (std::vector<std::string>{"6 hxdb:///Tag/5/"}));

    for (int keyword : {3, 1, 2, 5}) {
        (void)accessor_->OnNotify(Change(20066, keyword, 1));
    }
    (void)accessor_->OnNotify(Plain(20057));
    (void)accessor_->OnNotify(Plain(20072));
    EXPECT_EQ(collected(), (std::vector<std::string>{"6 hxdb:///Tag/1/", "6 hxdb:///Tag/3/",
                                                     "6 hxdb:///Tag/5/"}));

    (void)accessor_->OnNotify(
        Plain(20069, XpSharedPtr<XfObject>(
                         XpMakeShared<XfData<std::vector<int32_t>>>(std::vector<int32_t>{9}))));
    (void)accessor_->OnNotify(Plain(
        20069, XpSharedPtr<XfObject>(
                   XpMakeShared<XfData<std::vector<int32_t>>>(std::vector<int32_t>{9, 5, 3}))));
    (void)accessor_->OnNotify(Plain(20055));
    EXPECT_EQ(collected(), (std::vector<std::string>{"3 hxdb:///Tag/,5/,3/", "6 hxdb:///Tag/"}));
    core_->RemoveContentsObserver(&recorder);
}

}  // namespace

namespace {

// The user's refresh of a folder checks it against the disk on the content-command thread;
// the picture found there that the database lacks comes back as a re-read of the folder.
TEST_F(BbDatabaseAccessorTrevaneDBTest, ARefreshOfAFolderChecksItAgainstTheDisk) {
    ASSERT_TRUE(HxStartContentCmdThread());
    int32_t result = -1;
    (void)Children(u"hxdb:///Tag/", &result);
    LocationRecorder recorder;
    core_->AddContentsObserver(&recorder);
    EXPECT_EQ(accessor_->Enumerate(u"hxdb:///Tag/5/?userRefresh=1", false), kBbOk);
    EXPECT_TRUE(recorder.seen.WaitFor([](const std::vector<std::string>& v) {
        return std::find(v.begin(), v.end(), "6 hxdb:///Tag/5/") != v.end();
    }));
    core_->RemoveContentsObserver(&recorder);
    HxStopContentCmdThread();
}

}  // namespace

namespace {

// An edited picture replaces its JPEG file (nothing temporary left beside it) and its row takes
// the new size; a file that is no JPEG is not written.
TEST_F(BbDatabaseAccessorTrevaneDBTest, SavingAnEditedPictureReplacesTheFileAndTheRow) {
    const std::string a = folder_ + "/a.jpg";
    ASSERT_EQ(bbtest::RunTool(PictureCommand(a, "640x480") + " && echo ok"), "ok");
    int32_t result = -1;
    (void)Children(u"hxdb:///AllContents/", &result);
    XpSharedPtr<BbContents> first = core_->FindContents(u"hxdb:///AllContents/1");
    ASSERT_TRUE(first);
    XpSharedPtr<XpPixmapBase> edited = XpMakeShared<XpPixmapBgr24NoHandle>();
    ASSERT_EQ(edited->Create(320, 240), kXpOk);
    std::fill(edited->GetPixelMemory(), edited->GetPixelMemory() + edited->GetByteCount(), 128);
    XpSharedPtr<BbCreateContentsInfo> info = XpMakeShared<BbCreateContentsInfoJpeg>(
        XpSharedPtr<XpTiffTagManager>(), 0, 90, false, kJpeg);

    EXPECT_EQ(accessor_->SavePhotoContents(first, edited, info, {}), kBbOk);
    EXPECT_EQ(bbtest::RunTool("djpeg -pnm '" + a + "' | head -c 20 | sed -n 2p"), "320 240");
    EXPECT_EQ(Shell("SELECT Width, Height FROM Content WHERE ContentID = 1;"), "320|240");
    EXPECT_EQ(bbtest::RunTool("ls -A '" + folder_ + "'"), "a.jpg\nc.jpg");

    first->SetFileTypeAt(0x10000201, 0);
    const std::string before = bbtest::RunTool("md5sum < '" + a + "'");
    EXPECT_EQ(accessor_->SavePhotoContents(first, edited, info, {}), kBbNotJpeg);
    EXPECT_EQ(bbtest::RunTool("md5sum < '" + a + "'"), before);
}

}  // namespace

namespace {

TEST_F(BbDatabaseAccessorTrevaneDBTest, CreatingAPictureAddsItsRowAndNode) {
    const std::string a = folder_ + "/a.jpg";
    ASSERT_EQ(bbtest::RunTool(PictureCommand(a, "320x240") + " && mkdir '" + app_.Root() +
                              "/Elsewhere' && echo ok"),
              "ok");
    int32_t result = -1;
    (void)Children(u"hxdb:///AllContents/", &result);
    XpSharedPtr<BbContents> source = core_->FindContents(u"hxdb:///AllContents/1");
    ASSERT_TRUE(source);
    XpSharedPtr<XpPixmapBase> edited = XpMakeShared<XpPixmapBgr24NoHandle>();
    ASSERT_EQ(edited->Create(160, 120), kXpOk);
    std::fill(edited->GetPixelMemory(), edited->GetPixelMemory() + edited->GetByteCount(), 90);
    XpSharedPtr<BbCreateContentsInfo> info = XpMakeShared<BbCreateContentsInfoJpeg>(
        XpSharedPtr<XpTiffTagManager>(), 0, 85, false, kJpeg);

    XpSharedPtr<BbContents> created;
    const std::string fresh = folder_ + "/a_edited.jpg";
    ASSERT_EQ(accessor_->CreatePhotoContents(created, edited, XpFromUtf8(fresh), source, info, {}),
              kBbOk);
    ASSERT_TRUE(created);
    const std::string id = Shell("SELECT ContentID FROM Content WHERE FullPath = '" + fresh + "';");
    EXPECT_EQ(XpToUtf8(created->GetName()), id);
    EXPECT_EQ(Shell("SELECT KeywordID FROM ContentKeywordRelation WHERE ContentID = " + id + ";"),
              "5");
    EXPECT_TRUE(core_->FindContents(XpFromUtf8("hxdb:///AllContents/" + id)));
    EXPECT_EQ(bbtest::RunTool("djpeg -pnm '" + fresh + "' | head -c 20 | sed -n 2p"), "160 120");

    // Over another file of that name without the user's word: refused, the file untouched.
    const std::string c = folder_ + "/c.jpg";
    const std::string before = bbtest::RunTool("md5sum < '" + c + "'");
    XpSharedPtr<BbContents> none;
    EXPECT_EQ(accessor_->CreatePhotoContents(none, edited, XpFromUtf8(c), source, info, {}),
              kBbFileNotWritable);
    EXPECT_EQ(bbtest::RunTool("md5sum < '" + c + "'"), before);
    // Over its own file: a save, answered as written over an existing content.
    EXPECT_EQ(accessor_->CreatePhotoContents(none, edited, XpFromUtf8(a), source, info, {}),
              kBbWrittenOverExisting);
    // Outside every registered folder: written, but without a row.
    const std::string outside = app_.Root() + "/Elsewhere/x.jpg";
    EXPECT_EQ(accessor_->CreatePhotoContents(none, edited, XpFromUtf8(outside), source, info, {}),
              kBbLocationUnavailable);
    EXPECT_EQ(Shell("SELECT count(*) FROM Content WHERE FullPath = '" + outside + "';"), "0");
}

}  // namespace

namespace {

// Side files are copied beside a new file under its title; a name that is taken is neither
// overwritten nor attached to the new content.
TEST_F(BbDatabaseAccessorTrevaneDBTest, ANewPictureGetsCopiesOfTheSideFilesThatCouldBeMade) {
    const std::string a = folder_ + "/a.jpg";
    ASSERT_EQ(bbtest::RunTool(PictureCommand(a, "320x240") + " && echo thm > '" + folder_ +
                              "/a.THM' && echo wav > '" + folder_ + "/a.WAV' && echo mine > '" +
                              folder_ + "/n.WAV' && echo ok"),
              "ok");
    int32_t result = -1;
    (void)Children(u"hxdb:///AllContents/", &result);
    XpSharedPtr<BbContents> source = core_->FindContents(u"hxdb:///AllContents/1");
    ASSERT_TRUE(source);
    source->AddFile(XpFromUtf8(folder_ + "/a.THM"), 0x10000105);
    source->AddFile(XpFromUtf8(folder_ + "/a.WAV"), 0x40000001);
    XpSharedPtr<XpPixmapBase> edited = XpMakeShared<XpPixmapBgr24NoHandle>();
    ASSERT_EQ(edited->Create(64, 48), kXpOk);
    std::fill(edited->GetPixelMemory(), edited->GetPixelMemory() + edited->GetByteCount(), 50);
    XpSharedPtr<BbCreateContentsInfo> info =
        XpMakeShared<BbCreateContentsInfoJpeg>(XpSharedPtr<XpTiffTagManager>(), 0, 85, true, kJpeg);

    XpSharedPtr<BbContents> created;
    ASSERT_EQ(accessor_->CreatePhotoContents(created, edited, XpFromUtf8(folder_ + "/n.jpg"),
                                             source, info, {}),
              kBbOk);
    ASSERT_EQ(created->GetFileCount(), 2);
    EXPECT_EQ(XpToUtf8(created->GetFilePathAt(1)), folder_ + "/n.THM");
    EXPECT_EQ(bbtest::RunTool("cat '" + folder_ + "/n.THM' '" + folder_ + "/n.WAV'"), "thm\nmine");
}

}  // namespace
