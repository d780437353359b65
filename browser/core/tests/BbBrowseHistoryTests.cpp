#include "browser/core/BbBrowseHistory.h"

#include <gtest/gtest.h>

#include <string>

#include "browser/core/BbContents.h"

namespace {

XpSharedPtr<BbBrowseHistoryItem> HistoryItem(const char16_t* location) {
    return XpMakeShared<BbBrowseHistoryItem>(XpStringT(location), BbContentsVector());
}

// The locations of the list, "-" for an empty entry.
std::string Locations(const BbBrowseHistory& history) {
    std::string text;
    for (int32_t i = 0; i < history.GetCount(); ++i) {
        const XpSharedPtr<BbBrowseHistoryItem> item = history.GetItem(i);
        text += (text.empty() ? "" : " ") + (item ? XpToUtf8(item->GetLocation()) : "-");
    }
    return text;
}

TEST(BbBrowseHistory, ANewHistoryGoesNowhere) {
    BbBrowseHistory history;
    EXPECT_FALSE(history.CanGoBack());
    EXPECT_FALSE(history.CanGoForward());
    EXPECT_FALSE(history.GetBackItem());
    EXPECT_FALSE(history.GetForwardItem());
    history.MoveBack();
    history.MoveForward();
    EXPECT_EQ(history.GetCurrent(), 0);
}

TEST(BbBrowseHistory, ReplacingBeyondTheListGrowsItWithEmptyEntries) {
    BbBrowseHistory history;
    history.AddItem(HistoryItem(u"A"), false);
    EXPECT_EQ(Locations(history), "A");
    history.SetCurrentForTesting(3);
    history.AddItem(HistoryItem(u"D"), false);
    EXPECT_EQ(Locations(history), "A - - D");
    EXPECT_EQ(history.GetCurrent(), 3);
    // Stepping back onto an empty entry moves the position; there is nothing to go to.
    EXPECT_TRUE(history.CanGoBack());
    EXPECT_FALSE(history.GetBackItem());
    history.MoveBack();
    EXPECT_EQ(history.GetCurrent(), 2);
}

// The user goes from A to B to C, back, back, forward, then to D: each navigation records the
// state it leaves as a new entry, each step records it in place.
TEST(BbBrowseHistory, BackBackForwardThenANewLocationCutsTheForwardEntries) {
    BbBrowseHistory history;
    history.AddItem(HistoryItem(u"A"), true);  // leaving A for B
    history.AddItem(HistoryItem(u"B"), true);  // leaving B for C
    EXPECT_EQ(Locations(history), "A B");
    EXPECT_EQ(history.GetCurrent(), 2);
    const struct {
        bool back;
        const char16_t* shown;  // recorded in place before the step
        const char* expected;
        int32_t current;
        const char* goesTo;
    } steps[] = {
        {true, u"C", "A B C", 1, "B"},
        {true, u"B", "A B C", 0, "A"},
        {false, u"A", "A B C", 1, "B"},
    };
    for (const auto& step : steps) {
        const XpSharedPtr<BbBrowseHistoryItem> target =
            step.back ? history.GetBackItem() : history.GetForwardItem();
        history.AddItem(HistoryItem(step.shown), false);
        step.back ? history.MoveBack() : history.MoveForward();
        EXPECT_EQ(Locations(history), step.expected);
        EXPECT_EQ(history.GetCurrent(), step.current);
        ASSERT_TRUE(target);
        EXPECT_EQ(XpToUtf8(target->GetLocation()), step.goesTo);
    }
    history.AddItem(HistoryItem(u"B"), true);  // leaving B for D
    EXPECT_EQ(Locations(history), "A B");
    EXPECT_EQ(history.GetCurrent(), 2);
    EXPECT_FALSE(history.CanGoForward());
}

TEST(BbBrowseHistory, AnItemKeepsTheIdsOfTheSelectionInOrder) {
    BbContentsVector selected;
    for (int32_t id : {7, 3, 0}) {
        auto contents = XpMakeShared<BbContentsItem>(XpStringT(u"hxdb:///AllContents/x"),
                                                     XpSharedPtr<BbContents>(), XpStringT(u"/x"));
        contents->SetContentId(id);
        selected.push_back(contents);
    }
    const BbBrowseHistoryItem item(u"hxdb:///AllContents/", selected);
    EXPECT_EQ(item.GetSelectedIds(), (std::vector<int32_t>{7, 3, 0}));
}

}  // namespace
