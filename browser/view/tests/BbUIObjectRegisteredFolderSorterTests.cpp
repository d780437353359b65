// The registered-folder sorter: its three sort keys and the refusal of the others, grouping by
// the month or year of the folders' dates with the order inside the groups, and the single
// group of any other group key, which replaces the previous grouping; the same orders over the
// folders' contents nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbProperty.h"
#include "browser/core/browsers/BbUIObjectRegisteredFolderSorter.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectGroup.h"
#include "browser/view/tests/BbFilterTestSupport.h"
#include "browser/view/tests/BbViewStringsFixture.h"
#include "platform/XpDateTime.h"

namespace {

using bbtest::Groups;
using FolderSorterTest = BbViewStringsFixture;

// Folders a to d: their titles and dates.
struct FolderKeys {
    const char16_t* label;
    XpDateTime update;
    XpDateTime create;
};
// The two dates order the folders differently, c, d, a, b by update and a, d, c, b by creation, so
// a sorter that reads the wrong one is noticed. Folder c has no update date, which covers the
// unknown group.
const FolderKeys kSortedFolders[] = {
    {u"Trip 10", XpDateTime(2009, 3, 5, 0, 0, 0), XpDateTime(2001, 1, 1, 0, 0, 0)},
    {u"Trip 9", XpDateTime(2009, 3, 20, 0, 0, 0), XpDateTime(2005, 6, 1, 0, 0, 0)},
    {u"album", XpDateTime(), XpDateTime(2001, 8, 1, 0, 0, 0)},
    {u"Zoo", XpDateTime(2008, 12, 1, 0, 0, 0), XpDateTime(2001, 1, 2, 0, 0, 0)},
};

BbUIObjectVector Folders() {
    BbUIObjectVector objects;
    char letter = 'a';
    for (const FolderKeys& f : kSortedFolders) {
        XpSharedPtr<BbUIObjectButtonRegisteredFolder> folder =
            XpMakeShared<BbUIObjectButtonRegisteredFolder>();
        folder->SetLabel(f.label);
        folder->SetUpdateDate(f.update);
        folder->SetCreateDate(f.create);
        // The letter at the end of the path identifies the folder after sorting; Letters reads it
        // back.
        folder->SetPath(XpFromUtf8(std::string("/f/") + letter++));
        objects.push_back(XpSharedPtr<BbUIObject>(folder));
    }
    return objects;
}

// The same folders as contents nodes, at "/f/<letter>/<title>", as a list without buttons
// orders them.
std::vector<XpSharedPtr<BbContents>> FolderContents() {
    std::vector<XpSharedPtr<BbContents>> nodes;
    char letter = 'a';
    for (const FolderKeys& f : kSortedFolders) {
        // The nodes are given no label, so the title has to come from the last path component. The
        // letter becomes a parent folder here, and ContentsOrder names folders by their index
        // instead.
        const XpStringT path = XpFromUtf8(std::string("/f/") + letter++ + "/") + f.label;
        auto node = XpMakeShared<BbContentsItem>(XpStringT(u"hxdb:///RegisteredFolder/"),
                                                 XpSharedPtr<BbContents>(), path);
        node->SetModifiedDateTime(f.update);
        node->SetCreatedDateTime(f.create);
        nodes.push_back(node);
    }
    return nodes;
}

// The letters of the folders in the order OrderContents gives, and its groups.
std::string ContentsOrder(const BbSortSpec& sort, const BbSortSpec* group,
                          std::vector<std::string>* groupTexts = nullptr) {
    // This vector owns the nodes and must outlive the raw pointers collected from it below.
    const std::vector<XpSharedPtr<BbContents>> nodes = FolderContents();
    std::vector<BbContents*> contents;
    for (const XpSharedPtr<BbContents>& node : nodes) {
        contents.push_back(node.get());
    }
    BbUIObjectVector groups;
    std::vector<int32_t> order;
    // The call also has to succeed for keys that Sort refuses, because the sort test passes those
    // through here as well and expects the original order back.
    EXPECT_TRUE(
        BbUIObjectRegisteredFolderSorter().OrderContents(contents, sort, group, groups, order));
    if (groupTexts != nullptr) {
        *groupTexts = Groups(groups);
    }
    std::string letters;
    // The order holds indexes into the contents, which were made in the order a to d, so 2, 1, 0,
    // 3 reads "cbad".
    for (int32_t index : order) {
        letters += static_cast<char>('a' + index);
    }
    return letters;
}

// Relies on the one-letter path endings set in Folders; an object of another type throws
// std::bad_cast.
std::string Letters(const BbUIObjectVector& objects) {
    std::string letters;
    for (const XpSharedPtr<BbUIObject>& object : objects) {
        letters +=
            XpToUtf8(dynamic_cast<const BbUIObjectButtonRegisteredFolder&>(*object).GetPath())
                .back();
    }
    return letters;
}

TEST(UIObjectRegisteredFolderSorter, SortsByTitleOrEitherDateAndRefusesOtherKeys) {
    BbUIObjectRegisteredFolderSorter sorter;
    // Zero means sorted. A refused key returns its difference from 0x10004, here -2 and 196613,
    // and leaves the objects as they were. The missing update date of folder c counts as the
    // earliest, so it comes first when ascending. Titles compare without regard to case, which
    // puts "album" before "Trip 9", and by the value of their digits, which puts 9 before 10.
    const struct {
        int32_t key;
        bool ascending;
        int32_t result;
        const char* order;
    } rows[] = {
        {kBbPropertyFileName, true, 0, "cbad"},  // "album", "Trip 9", "Trip 10", "Zoo"
        {kBbPropertyFileName, false, 0, "dabc"},
        {kBbPropertyModifiedDateTime, true, 0, "cdab"},
        {kBbPropertyCreatedDateTime, false, 0, "bcda"},
        {kBbPropertyFileType, true, 0x10002 - 0x10004, "abcd"},
        {kBbGroupKeyModifiedMonth, true, 0x40009 - 0x10004, "abcd"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.key << " " << r.ascending);
        BbUIObjectVector objects = Folders();
        EXPECT_EQ(sorter.Sort(objects, {r.key, r.ascending}), r.result);
        EXPECT_EQ(Letters(objects), r.order);
        EXPECT_EQ(ContentsOrder({r.key, r.ascending}, nullptr), r.order);
    }
    // The clone must have the sorter's own type. The temporary that owns it lives until the end of
    // this statement, so the raw pointer is valid for the cast.
    EXPECT_NE(dynamic_cast<BbUIObjectRegisteredFolderSorter*>(sorter.Clone().get()), nullptr);
}

TEST_F(FolderSorterTest, GroupsByTheMonthOrYearOfADate) {
    // The expected month titles go through the same formatting call as dates elsewhere, so the
    // rows below do not depend on how a month is spelled. The first day stands for its whole
    // month.
    const std::string march = XpToUtf8(XpDateTime(2009, 3, 1, 0, 0, 0).FormatDate(2));
    const std::string december = XpToUtf8(XpDateTime(2008, 12, 1, 0, 0, 0).FormatDate(2));
    const std::string august = XpToUtf8(XpDateTime(2001, 8, 1, 0, 0, 0).FormatDate(2));
    const std::string january = XpToUtf8(XpDateTime(2001, 1, 1, 0, 0, 0).FormatDate(2));
    const std::string june = XpToUtf8(XpDateTime(2005, 6, 1, 0, 0, 0).FormatDate(2));
    // A group reads as title:first+count, so ":2+1" is one folder starting at index 2. Keys
    // 0x40008 and 0x40009 group by year and month of the update date, 0x4000A and 0x4000B by year
    // and month of the creation date. In the first row March 2009 holds b (the 20th) and a (the
    // 5th), newest first, then come d and finally c without a date: "badc". The group's direction
    // is independent of the sort's: the fourth row puts 2005 before 2001, yet orders a, d, c
    // inside 2001 by ascending creation date.
    const struct {
        BbSortSpec sort;
        BbSortSpec group;
        std::vector<std::string> groups;
        const char* order;
    } rows[] = {
        // The folder pane's default: the update month, newest first, inside by update date.
        {{0x40009, false},
         {0x40009, false},
         {march + ":0+2", december + ":2+1", "Unknown:3+1"},
         "badc"},
        {{kBbPropertyFileName, true},
         {0x40009, true},
         {"Unknown:0+1", december + ":1+1", march + ":2+2"},
         "cdba"},
        {{0x4000A, true},
         {0x4000B, true},
         {january + ":0+2", august + ":2+1", june + ":3+1"},
         "adcb"},
        {{0x4000B, true}, {0x4000A, false}, {"2005:0+1", "2001:1+3"}, "badc"},
        {{0x40008, true}, {0x40008, true}, {"Unknown:0+1", "2008:1+1", "2009:2+2"}, "cdab"},
        // Another sort key keeps the folders' order inside each group.
        {{kBbPropertyFileType, true}, {0x4000A, true}, {"2001:0+3", "2005:3+1"}, "acdb"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.sort.key << " " << r.group.key);
        BbUIObjectVector objects = Folders();
        BbUIObjectVector groups;
        // Reorders the objects in place so that each group's members are adjacent, which the first
        // indexes and counts depend on.
        BbUIObjectRegisteredFolderSorter().Group(objects, r.sort, groups, r.group);
        EXPECT_EQ(Groups(groups), r.groups);
        EXPECT_EQ(Letters(objects), r.order);
        std::vector<std::string> contentsGroups;
        // The contents nodes must give the same order and groups without any buttons being made.
        EXPECT_EQ(ContentsOrder(r.sort, &r.group, &contentsGroups), r.order);
        EXPECT_EQ(contentsGroups, r.groups);
    }
}

TEST(UIObjectRegisteredFolderSorter, OtherGroupKeysReplaceTheGroupsByOneOfEveryFolder) {
    BbUIObjectVector objects = Folders();
    // Two groups from an earlier grouping, to show that they are replaced and not added to.
    BbUIObjectVector groups = {XpSharedPtr<BbUIObject>(XpMakeShared<BbUIObjectGroup>()),
                               XpSharedPtr<BbUIObject>(XpMakeShared<BbUIObjectGroup>())};
    BbUIObjectRegisteredFolderSorter().Group(objects, {kBbPropertyFileName, true}, groups,
                                             {0x41001, true});
    // The single group has an empty title, starts at index 0 and counts all four folders. The sort
    // by title still applies inside it.
    EXPECT_EQ(Groups(groups), (std::vector<std::string>{":0+4"}));
    EXPECT_EQ(Letters(objects), "cbad");
}

}  // namespace
