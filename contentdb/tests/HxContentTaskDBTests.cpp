#include "contentdb/HxContentTaskDB.h"

#include <gtest/gtest.h>

#include "contentdb/HxDBKeywordData.h"
#include "contentdb/tests/ContentTaskTestSupport.h"
#include "platform/XpDir.h"

namespace contentdb_test {
namespace {

using TaskDBTest = DatabaseTest;

// Empty lists need no database at all: a task DB without a manager still says yes.
TEST(ContentTaskDBEmptyLists, RunNoCommand) {
    HxContentTaskDB db(nullptr);
    std::list<HxDBContentData> none;
    EXPECT_TRUE(db.AddContents(none, 1));
    EXPECT_TRUE(db.UpdateContents(none));
    EXPECT_TRUE(db.DeleteContents(none));
    EXPECT_TRUE(db.AddVideoThumbnails({}));
    EXPECT_TRUE(db.DeleteVideoThumbnailsOfContents({}));
    EXPECT_FALSE(db.DeleteContents({HxDBContentData()}));
}

TEST_F(TaskDBTest, FolderKeywordIsNamedAndDatedAfterTheFolder) {
    MakeDirs(dir_.File("Holiday"));
    const XpStringT folder = XpFromUtf8(dir_.File("Holiday"));
    HxContentTaskDB db(&manager_);
    int32_t folderId = -1;
    ASSERT_TRUE(db.AddRegisteredFolder(HxDBRegisteredFolderData(0, folder, false), &folderId));
    int32_t keywordId = -1;
    ASSERT_TRUE(db.CreateFolderKeyword(folder, &keywordId));
    EXPECT_GT(keywordId, 0);

    XpDateTime created(0.0);
    ASSERT_EQ(XpDir(folder).GetTimes(&created, nullptr, nullptr), kXpOk);
    EXPECT_EQ(Shell("SELECT DisplayName,KeywordType,ParentID FROM KeywordList;"), "Holiday|1|0\n");
    EXPECT_EQ(Shell("SELECT KeywordID FROM RegisteredFolders;"), std::to_string(keywordId) + "\n");
    char date[64];
    std::snprintf(date, sizeof date, "%.10f", created.GetValue());
    EXPECT_EQ(Shell(std::string("SELECT abs(CreateDate - ") + date + ") < 1e-6 FROM KeywordList;"),
              "1\n");

    // A folder whose times cannot be read gets no date.
    ASSERT_TRUE(db.CreateFolderKeyword(XpFromUtf8(dir_.File("gone")), &keywordId));
    EXPECT_EQ(Shell("SELECT CreateDate FROM KeywordList WHERE DisplayName='gone';"), "0.0\n");
}

TEST_F(TaskDBTest, UpdateDateOneSecondAfterTheDateIsStoredAsTheDate) {
    HxContentTaskDB db(&manager_);
    int32_t keywordId = -1;
    ASSERT_TRUE(db.CreateFolderKeyword(XpFromUtf8(dir_.Path()), &keywordId));
    std::list<HxDBContentData> contents;
    for (int seconds : {1, 2}) {
        HxDBContentData content;
        content.ContentType = 0x10000101;
        content.FullPath = XpFromUtf8(dir_.File(std::to_string(seconds) + ".jpg"));
        content.Date = XpDateTime(2008, 5, 1, 12, 0, 0);
        XpDateTime update = content.Date;
        EXPECT_TRUE(update.AddTime(0, 0, seconds));
        content.UpdateDate = update;
        contents.push_back(content);
    }
    ASSERT_TRUE(db.AddContents(contents, keywordId));
    EXPECT_EQ(Shell("SELECT CAST(round((UpdateDate - Date) * 86400) AS INTEGER) FROM Content "
                    "ORDER BY FullPath;"),
              "0\n2\n");
    EXPECT_EQ(Shell("SELECT COUNT(*) FROM ContentKeywordRelation WHERE KeywordID=" +
                    std::to_string(keywordId) + ";"),
              "2\n");
}

}  // namespace
}  // namespace contentdb_test
