#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/AddBbContents.h"
#include "contentdb/DBAccessCore.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/tests/ContentDbTestSupport.h"

using contentdb_test::CardConverter;
using contentdb_test::Sqlite3;
using contentdb_test::TempDir;

namespace {

// Keeps what the loader hands over; may fail on a chosen row.
class RecordingParent : public IHxContentsParent {
  public:
    void ReserveChildren(int32_t count) override { reserved.push_back(count); }
    HxEnumerationStep AppendContent(const HxDBContentData& content) override {
        ++calls;
        if (static_cast<int>(contents.size()) == failAt) {
            return HxEnumerationStep::kStop;  // the node refused the item
        }
        contents.push_back(content);
        return HxEnumerationStep::kGoOn;
    }
    std::vector<int32_t> reserved;
    std::vector<HxDBContentData> contents;
    int failAt = -1;
    int calls = 0;
};

class AddBbContentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HxDataBaseManager maker;
        ASSERT_TRUE(maker.Open(XpSharedPtr<IHxPathConverter>(), Path(), nullptr));
    }
    void TearDown() override {
        manager_.reset();
        HxSetPathConverter(XpSharedPtr<IHxPathConverter>());
    }

    XpStringT Path() const { return XpFromUtf8(dir_.File("hxdb.sd3")); }
    std::string File() const { return dir_.File("hxdb.sd3"); }

    // Loads every content into `parent` through the database thread; the loader's result.
    bool Load(const XpSharedPtr<RecordingParent>& parent) {
        manager_ = std::make_unique<HxDataBaseManager>();
        // The enumeration, not the open's quick check, is to meet a damaged page here.
        manager_->SetQuickCheckLimit(0);
        if (!manager_->Open(XpSharedPtr<IHxPathConverter>(XpMakeShared<CardConverter>()), Path(),
                            nullptr)) {
            ADD_FAILURE() << "the database did not open";
            return false;
        }
        command_ = HxDBMakeCommand<HxDBSqlCommandGetAllContentsEnumerator>();
        return manager_->GetAccessThread()->RunManualQuery(command_.Get(), AddBbContents(parent));
    }

    TempDir dir_;
    std::unique_ptr<HxDataBaseManager> manager_;
    HxDBCommandRef<HxDBSqlCommandGetAllContentsEnumerator> command_;
};

TEST_F(AddBbContentsTest, EveryRowReachesTheParentWithItsColumns) {
    Sqlite3(File(),
            "INSERT INTO Content VALUES (7, 268435713, '<0000ABCD00000001>/DCIM/100KIVO/A.JPG', "
            "6442450945, 39569.5, 39568.25, 39570.75, 35.5, 139.25, 4, 4000, 3000, 1, 250, 200, "
            "25, 6.3, 2.8, '<0000ABCD00000001>Make', 'Model \xC3\x84', "
            "'<0000ABCD00000001>/DCIM/100KIVO/A.THM', 268435717, NULL, 0, NULL, 0, "
            "'<0000ABCD00000001> comment', 1, 2, 12.5, '/home/u/side.modd', -2147483646, NULL, "
            "0);"
            "INSERT INTO Content (ContentID, FullPath) VALUES (8, '/home/u/Pics/b.jpg');");
    XpSharedPtr<RecordingParent> parent = XpMakeShared<RecordingParent>();
    ASSERT_TRUE(Load(parent));
    EXPECT_EQ(parent->reserved, std::vector<int32_t>{2});
    ASSERT_EQ(parent->contents.size(), 2u);

    const HxDBContentData& a = parent->contents[0];
    EXPECT_EQ(a.ContentID, 7);
    EXPECT_EQ(a.ContentType, 0x10000101);
    EXPECT_EQ(a.FullPath, XpStringT(u"/mnt/card/DCIM/100KIVO/A.JPG"));
    EXPECT_EQ(a.FileSize, 6442450945LL);
    EXPECT_EQ(a.Date.GetValue(), 39569.5);
    EXPECT_EQ(a.Date.GetYear(), 2008);  // 39569.5 is 2008-05-01 12:00
    EXPECT_EQ(a.Date.GetHour(), 12);
    EXPECT_EQ(a.CreateDate.GetValue(), 39568.25);
    EXPECT_EQ(a.UpdateDate.GetValue(), 39570.75);
    EXPECT_EQ(a.GeoPosition, XpGeoPosition(35.5, 139.25));
    EXPECT_EQ(a.Ranking, 4);
    EXPECT_EQ(a.Width, 4000);
    EXPECT_EQ(a.Height, 3000);
    EXPECT_EQ(a.ExposureTimeNumerator, 1);
    EXPECT_EQ(a.ExposureTimeDenominator, 250);
    EXPECT_EQ(a.ISO, 200);
    EXPECT_EQ(a.Flash, 25);
    EXPECT_EQ(a.FocalLength, 6.3);
    EXPECT_EQ(a.FNumber, 2.8);
    // Only paths go through the converter: texts that happen to begin like one stay as stored.
    EXPECT_EQ(a.Make, XpStringT(u"<0000ABCD00000001>Make"));
    EXPECT_EQ(a.Model, XpStringT(u"Model \u00C4"));
    EXPECT_EQ(a.Comment, XpStringT(u"<0000ABCD00000001> comment"));
    EXPECT_EQ(a.SubFilePath1, XpStringT(u"/mnt/card/DCIM/100KIVO/A.THM"));
    EXPECT_EQ(a.SubFileType1, 0x10000105);
    EXPECT_TRUE(a.SubFilePath2.IsEmpty());
    EXPECT_EQ(a.StatusFlag, 1);
    EXPECT_EQ(a.Mark, 2);
    EXPECT_EQ(a.Duration, 12.5);
    EXPECT_EQ(a.SubFilePath4, XpStringT(u"/home/u/side.modd"));
    EXPECT_EQ(static_cast<uint32_t>(a.SubFileType4), 0x80000002u);

    // A row written with the column defaults of the table.
    const HxDBContentData& b = parent->contents[1];
    EXPECT_EQ(b.ContentID, 8);
    EXPECT_EQ(b.ContentType, 0);
    EXPECT_EQ(b.FileSize, -1);
    EXPECT_EQ(b.Date.GetValue(), 0.0);
    EXPECT_EQ(b.GeoPosition, XpGeoPosition(1000.0, 1000.0));
    EXPECT_EQ(b.Duration, -1.0);
    EXPECT_TRUE(b.Make.IsEmpty());

    // The recordset was dropped before the transaction ended; the worker goes on.
    EXPECT_FALSE(command_->GetRecordset());
    EXPECT_TRUE(manager_->ExecuteCommand(nullptr, false));
}

TEST_F(AddBbContentsTest, AnEmptyTableGivesNoRowsAndSucceeds) {
    XpSharedPtr<RecordingParent> parent = XpMakeShared<RecordingParent>();
    EXPECT_TRUE(Load(parent));
    EXPECT_TRUE(parent->reserved.empty());
    EXPECT_TRUE(parent->contents.empty());
}

// A parent that stops the enumeration gets no further row, and the load reports it incomplete.
TEST_F(AddBbContentsTest, AParentThatStopsMakesTheLoadFail) {
    Sqlite3(File(), "INSERT INTO Content (ContentID) VALUES (1), (2), (3);");
    XpSharedPtr<RecordingParent> parent = XpMakeShared<RecordingParent>();
    parent->failAt = 1;
    EXPECT_FALSE(Load(parent));
    EXPECT_EQ(parent->contents.size(), 1u);
    EXPECT_EQ(parent->calls, 2);
    EXPECT_FALSE(command_->GetRecordset());
    EXPECT_TRUE(manager_->ExecuteCommand(nullptr, false));
}

// A damaged page in the middle of the table: the enumeration stops with an error, and the load
// says so instead of showing part of the collection as all of it; the file is marked damaged.
TEST_F(AddBbContentsTest, ADamagedFileMakesTheLoadFail) {
    Sqlite3(File(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO Content (ContentID, FullPath, Comment) SELECT i, '/home/u/p/' || i || "
            "'.jpg', hex(randomblob(40)) FROM n;");
    const std::string pages =
        Sqlite3(File(),
                "SELECT pageno FROM dbstat WHERE name='Content' AND pagetype='leaf' ORDER BY "
                "pageno;");
    std::vector<int> leaves;
    for (size_t at = 0; at < pages.size();) {
        const size_t end = pages.find('\n', at);
        leaves.push_back(std::stoi(pages.substr(at, end - at)));
        at = end + 1;
    }
    ASSERT_GT(leaves.size(), 10u);
    const int pageSize = std::stoi(Sqlite3(File(), "PRAGMA page_size;"));
    std::string bytes = contentdb_test::ReadFileBytes(File());
    const size_t damaged = static_cast<size_t>(leaves[leaves.size() / 2] - 1) * pageSize;
    for (size_t i = 0; i < static_cast<size_t>(pageSize); ++i) {
        bytes[damaged + i] = static_cast<char>(0xA5);
    }
    contentdb_test::WriteFileBytes(File(), bytes);

    XpSharedPtr<RecordingParent> parent = XpMakeShared<RecordingParent>();
    EXPECT_FALSE(Load(parent));
    // Marked for the next open, which asks about it once.
    struct stat mark {};
    EXPECT_EQ(::stat((File() + "-damaged").c_str(), &mark), 0);

    // The sink itself, over the command run directly on a connection.
    DBAccessCore core(Path());
    ASSERT_TRUE(core.Open());
    auto command = HxDBMakeCommand<HxDBSqlCommandGetAllContentsEnumerator>();
    ASSERT_TRUE(core.RunCommand(command.Get()));
    XpSharedPtr<RecordingParent> direct = XpMakeShared<RecordingParent>();
    EXPECT_FALSE(AddBbContents(direct)(*command));
    EXPECT_GT(direct->contents.size(), 0u);
    EXPECT_LT(direct->contents.size(), 3000u);
    EXPECT_FALSE(command->GetRecordset());
}

}  // namespace
