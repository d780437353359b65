/*
 * Builds contents items from database rows and checks which fields are copied, which keep their
 * defaults, and that equal camera texts are shared. The items are read back from the parent they
 * were added to, in the order of the rows.
 */
#include <vector>

#include <gtest/gtest.h>

#include "browser/core/BbContents.h"
#include "browser/core/BbFillContentsFromRow.h"

TEST(BbFillContentsFromRowTest, CopiesWhatTheRowHoldsAndKeepsTheDefaultsForTheRest) {
    HxDBContentData full;
    full.ContentID = 345;
    full.ContentType = 0x101;
    full.FullPath = u"/home/u/Pics/IMG_0001.JPG";
    full.ISO = 200;
    full.FocalLength = 6.3;
    full.Ranking = 4;
    full.Comment = u"not copied";
    // Sub-file slots 2 and 5 are filled and the others left empty, to show what happens to gaps.
    full.SubFilePath2 = u"/home/u/Pics/IMG_0001.THM";
    full.SubFileType2 = 0x301;
    full.SubFilePath5 = u"/home/u/Pics/IMG_0001.WAV";
    full.SubFileType5 = 0x401;
    HxDBContentData bare;
    bare.ContentID = 345;  // the same id twice gives two items of the same name

    XpSharedPtr<BbContents> parent =
        XpMakeShared<BbContentsComposite>(u"hxdb:///Tag/12/", XpSharedPtr<BbContents>());
    BbBuildContentsItemsFromRows({full, bare}, parent);
    const XpSharedPtr<BbContentsVector> items = parent->GetChildren();
    ASSERT_EQ(items->size(), 2u);
    const XpSharedPtr<BbContents> a = (*items)[0];
    const XpSharedPtr<BbContents> b = (*items)[1];
    EXPECT_EQ(a->GetName(), XpStringT(u"345"));
    EXPECT_EQ(b->GetName(), XpStringT(u"345"));
    // The parent's name with the id appended.
    EXPECT_EQ(a->GetLocation(), XpStringT(u"hxdb:///Tag/12/345"));
    EXPECT_EQ(a->GetContentId(), 345);
    // The main file and two sub-files. Empty slots are skipped, so sub-file 5 lands at index 2.
    ASSERT_EQ(a->GetFileCount(), 3);
    EXPECT_EQ(a->GetFilePathAt(0), full.FullPath);
    EXPECT_EQ(a->GetFileTypeAt(0), static_cast<XpFileType>(0x101));
    EXPECT_EQ(a->GetFilePathAt(1), full.SubFilePath2);
    EXPECT_EQ(a->GetFileTypeAt(1), static_cast<XpFileType>(0x301));
    EXPECT_EQ(a->GetFilePathAt(2), full.SubFilePath5);
    EXPECT_EQ(a->GetIsoSpeed(), 200);
    EXPECT_DOUBLE_EQ(a->GetFocalLength(), 6.3);
    EXPECT_EQ(a->GetRanking(), 4);
    EXPECT_TRUE(a->GetComment().IsEmpty());

    // The bare row has no path, yet its main file still counts.
    EXPECT_EQ(b->GetFileCount(), 1);
    // -1 is the default for a number the row did not set.
    EXPECT_EQ(b->GetIsoSpeed(), -1);
    EXPECT_DOUBLE_EQ(b->GetFocalLength(), -1.0);
}

// Rows of one camera keep one copy of its make and model: the items' texts are equal and are
// the same characters in memory; another camera's texts are its own.
TEST(BbFillContentsFromRowTest, RowsOfOneCameraShareTheTextsOfItsMakeAndModel) {
    std::vector<HxDBContentData> rows(3);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].ContentID = static_cast<int32_t>(i + 1);
        // Texts of their own, as each row read from the database brings.
        rows[i].Make = XpStringT(u"Kivo");
        // Rows 0 and 1 are one model and row 2 is another of the same make, so all three share the
        // make but only the first two share the model.
        rows[i].Model = XpStringT(i < 2 ? u"Snapvex 100" : u"Snapvex 200");
    }
    XpSharedPtr<BbContents> parent =
        XpMakeShared<BbContentsComposite>(u"hxdb:///AllContents/", XpSharedPtr<BbContents>());
    BbBuildContentsItemsFromRows(rows, parent);
    const XpSharedPtr<BbContentsVector> items = parent->GetChildren();
    ASSERT_EQ(items->size(), 3u);
    const XpStringT make0 = (*items)[0]->GetMake();
    const XpStringT make2 = (*items)[2]->GetMake();
    EXPECT_EQ(make0, XpStringT(u"Kivo"));
    // Compares addresses, not characters: equal pointers mean one buffer, shared here even between
    // rows of different models.
    EXPECT_EQ(make0.GetCStr(), make2.GetCStr());
    const XpStringT model0 = (*items)[0]->GetModel();
    const XpStringT model1 = (*items)[1]->GetModel();
    const XpStringT model2 = (*items)[2]->GetModel();
    EXPECT_EQ(model0.GetCStr(), model1.GetCStr());
    EXPECT_EQ(model2, XpStringT(u"Snapvex 200"));
    EXPECT_NE(model0.GetCStr(), model2.GetCStr());
}
