// The folder pane's list entries without buttons: sorting orders the entries and the buttons made
// for some of them together, and a dropped button leaves its selection with its entry.
#include "browser/view/BbUIFolderListRows.h"

#include <gtest/gtest.h>

#include <string>

#include "browser/core/BbProperty.h"
#include "browser/core/browsers/BbUIObjectRegisteredFolderSorter.h"
#include "browser/view/BbUIObjectButton.h"

namespace {

// Entries for the folders "/f/<name>" in the order given.
void AddFolderEntries(BbUIFolderListRows& list, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const XpStringT location = XpFromUtf8(std::string("hxdb:///RegisteredFolder/") + name);
        auto node = XpMakeShared<BbContentsItem>(location, XpSharedPtr<BbContents>(),
                                                 XpFromUtf8(std::string("/f/") + name));
        list.AddRow({node, location, 0, false, false}, -1);
    }
}

std::string EntryNames(const BbUIFolderListRows& list) {
    std::string names;
    for (uint32_t i = 0; i < list.GetRowCount(); ++i) {
        names += XpToUtf8(list.GetRow(i).contents->GetFileName()) + " ";
    }
    return names;
}

TEST(FolderListRowsTest, SortingMovesTheButtonsWithTheirEntries) {
    BbUIFolderListRows list(std::make_unique<BbUIObjectRegisteredFolderSorter>());
    AddFolderEntries(list, {"c", "a10", "a9"});
    auto button = XpMakeShared<BbUIObjectButtonRegisteredFolder>();
    list.SetObject(0, button);  // the button of "c"
    const BbSortSpec byName{kBbPropertyFileName, true};
    list.SortChildren(&byName);
    EXPECT_EQ(EntryNames(list), "a9 a10 c ");
    EXPECT_EQ(list.GetObjectAt(2), button.get());
    EXPECT_EQ(list.GetObjectAt(0), nullptr);
    EXPECT_EQ(list.CountObjects(), 1);
    EXPECT_EQ(list.IndexOfLocation(XpStringT(u"HXDB:///registeredfolder/A10")), 1);
}

TEST(FolderListRowsTest, ADroppedButtonLeavesItsSelectionWithTheEntry) {
    BbUIFolderListRows list(std::make_unique<BbUIObjectRegisteredFolderSorter>());
    AddFolderEntries(list, {"a", "b"});
    list.SetObject(1, XpMakeShared<BbUIObjectButtonRegisteredFolder>());
    list.GetObjectAt(1)->SetSelected(true);
    EXPECT_FALSE(list.GetRow(1).selected);  // the button's state while it has one
    EXPECT_TRUE(list.IsRowSelected(1));
    list.DropObject(1);
    EXPECT_EQ(list.GetObjectAt(1), nullptr);
    EXPECT_TRUE(list.IsRowSelected(1));
    list.RemoveRowAt(0);
    EXPECT_EQ(list.GetRowCount(), 1u);
    EXPECT_EQ(list.GetChildCount(), 1u);
    EXPECT_TRUE(list.IsRowSelected(0));
}

}  // namespace
