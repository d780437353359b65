/*
 * Checks the five side-file slots of a content record: how they fill, when they refuse a file, and
 * how clearing makes them usable again.
 */
#include <gtest/gtest.h>

#include "contentdb/HxDBContentData.h"

namespace {

TEST(HxDBContentDataTest, SideFilesFillTheFirstFreeSlotAndStopAtFive) {
    HxDBContentData content;
    content.SubFilePath2 = XpStringT(u"/p/taken.thm");
    const char16_t* const paths[] = {u"/p/a.thm", u"/p/a.modd", u"/p/a.moff", u"/p/a.mofb"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(content.AddSubFile(XpStringT(paths[i]), 100 + i));
    }
    EXPECT_FALSE(content.AddSubFile(XpStringT(u"/p/sixth"), 200));
    // Slot 2 was taken, so the four went to 1, 3, 4 and 5.
    EXPECT_EQ(content.SubFilePath1, XpStringT(u"/p/a.thm"));
    EXPECT_EQ(content.SubFileType1, 100);
    EXPECT_EQ(content.SubFilePath2, XpStringT(u"/p/taken.thm"));
    // Slot 2 got its path by plain assignment, so its type is still the default. The slot was
    // passed over all the same: its path, not its type, marks it as taken.
    EXPECT_EQ(content.SubFileType2, kHxFileTypeUnknown);
    EXPECT_EQ(content.SubFilePath3, XpStringT(u"/p/a.modd"));
    EXPECT_EQ(content.SubFilePath4, XpStringT(u"/p/a.moff"));
    EXPECT_EQ(content.SubFilePath5, XpStringT(u"/p/a.mofb"));
    // The fourth path was added with type 100 + 3, so path and type moved on to slot 5 together.
    EXPECT_EQ(content.SubFileType5, 103);

    content.ClearSubFiles();
    for (const XpStringT* path :
         {&content.SubFilePath1, &content.SubFilePath2, &content.SubFilePath3,
          &content.SubFilePath4, &content.SubFilePath5}) {
        EXPECT_TRUE(path->IsEmpty());
    }
    for (int32_t type : {content.SubFileType1, content.SubFileType2, content.SubFileType3,
                         content.SubFileType4, content.SubFileType5}) {
        EXPECT_EQ(type, 0x01000000);
    }
    // After clearing, the search starts again at slot 1.
    EXPECT_TRUE(content.AddSubFile(XpStringT(u"/p/b.thm"), 7));
    EXPECT_EQ(content.SubFilePath1, XpStringT(u"/p/b.thm"));
}

}  // namespace
