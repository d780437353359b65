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
    EXPECT_EQ(a->GetLocation(), XpStringT(u"hxdb:///Tag/12/345"));
    EXPECT_EQ(a->GetContentId(), 345);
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

    EXPECT_EQ(b->GetFileCount(), 1);
    EXPECT_EQ(b->GetIsoSpeed(), -1);
    EXPECT_DOUBLE_EQ(b->GetFocalLength(), -1.0);
}
