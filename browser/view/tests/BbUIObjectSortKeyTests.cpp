// The sort by name through precomputed keys against the pairwise logical comparison: generated
// names with digit runs of different lengths and leading zeros, case, accents, bytes that are not
// UTF-8 and repeated names, sorted by the helpers in both directions and in groups, must come out
// exactly as a stable sort by XpStrCmpLogical puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "browser/core/BbUIObjectSort.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/tests/BbFilterTestSupport.h"
#include "platform/XpPathFunctions.h"

namespace {

// Names made of a prefix, digit runs and a suffix; about one in eight repeats an earlier name
// (or differs from it only by case), so that equal keys occur.
std::vector<XpStringT> GeneratedNames(size_t count) {
    static const char* const kPrefixes[] = {"",
                                            "IMG_",
                                            "img_",
                                            "Img ",
                                            "DSC",
                                            "dsc",
                                            "caf\xC3\xA9",
                                            "cafe",
                                            "Cafe",
                                            "CAF\xC3\x89",
                                            "\xC3\xA9t\xC3\xA9",
                                            "ete",
                                            "\xE9t\xE9",
                                            "\xFF",
                                            "\xC3",
                                            "x",
                                            "X-",
                                            "a b",
                                            "\xC3\x9F",
                                            "ss",
                                            "\xE2\x80\x8B",
                                            "_",
                                            ".",
                                            "~"};
    static const char* const kSuffixes[] = {"", ".JPG", ".jpg", ".Jpg", ".mov", " (2)", "\xFE"};
    std::mt19937 random(20261217);
    auto pick = [&random](size_t n) {
        return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(random));
    };
    auto digits = [&random, &pick]() {
        std::string run;
        const size_t length = pick(7);
        for (size_t i = 0; i < length; ++i) {
            // Leading zeros come often: "007" beside "7" and "0007".
            run += pick(3) == 0 ? '0' : static_cast<char>('0' + pick(10));
        }
        return run;
    };
    std::vector<std::string> bytes;
    while (bytes.size() < count) {
        if (!bytes.empty() && pick(8) == 0) {
            std::string again = bytes[pick(bytes.size())];
            if (pick(2) == 0) {
                std::transform(again.begin(), again.end(), again.begin(), [](char c) {
                    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
                });
            }
            bytes.push_back(again);
            continue;
        }
        std::string name = kPrefixes[pick(std::size(kPrefixes))] + digits();
        if (pick(2) == 0) {
            name += kPrefixes[pick(std::size(kPrefixes))] + digits();
        }
        bytes.push_back(name + kSuffixes[pick(std::size(kSuffixes))]);
    }
    std::vector<XpStringT> names;
    for (const std::string& b : bytes) {
        names.push_back(XpFromUtf8(b));
    }
    return names;
}

// The positions of the names after a stable sort by the pairwise comparison, within groups.
std::vector<int32_t> PairwiseOrder(const std::vector<XpStringT>& names,
                                   const std::vector<int32_t>& groups, bool ascending) {
    std::vector<int32_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int32_t>(i);
    }
    auto less = [&](int32_t a, int32_t b) {
        if (groups[a] != groups[b]) {
            return groups[a] < groups[b];
        }
        return XpStrCmpLogical(names[a], names[b]) < 0;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return ascending ? less(a, b) : less(b, a); });
    return order;
}

// The objects' positions in the input, read back from the contents' paths ("/<position>").
std::vector<int32_t> Positions(const BbUIObjectVector& objects) {
    std::vector<int32_t> positions;
    for (const XpSharedPtr<BbUIObject>& object : objects) {
        const XpStringT path =
            dynamic_cast<const BbUIObjectContents&>(*object).GetContents()->GetFilePath();
        positions.push_back(std::stoi(XpToUtf8(path).substr(1)));
    }
    return positions;
}

BbUIObjectVector ObjectsFor(size_t count) {
    BbUIObjectVector objects;
    for (size_t i = 0; i < count; ++i) {
        const XpStringT path = XpFromUtf8("/" + std::to_string(i));
        objects.push_back(XpSharedPtr<BbUIObject>(
            bbtest::Make<BbUIObjectContents>(bbtest::Contents(path.GetCStr()))));
    }
    return objects;
}

TEST(UIObjectSortKey, KeysCompareAsTheNamesDo) {
    const std::vector<XpStringT> names = GeneratedNames(600);
    std::vector<std::string> keys(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(XpStrLogicalSortKey(names[i], &keys[i]));
    }
    int equal = 0;
    for (size_t a = 0; a < names.size(); ++a) {
        for (size_t b = 0; b < names.size(); ++b) {
            const int byName = XpStrCmpLogical(names[a], names[b]);
            const int byKey = keys[a].compare(keys[b]);
            ASSERT_EQ(byName < 0, byKey < 0) << XpToUtf8(names[a]) << " / " << XpToUtf8(names[b]);
            ASSERT_EQ(byName == 0, byKey == 0) << XpToUtf8(names[a]) << " / " << XpToUtf8(names[b]);
            equal += a != b && byName == 0 ? 1 : 0;
        }
    }
    // The generator made equal names, so stability below is tested too.
    EXPECT_GT(equal, 0);
    // A long name needs a key larger than the first guess.
    std::string key;
    const XpStringT longName(std::u16string(300, u'\u4E00').c_str());
    ASSERT_TRUE(XpStrLogicalSortKey(longName, &key));
    EXPECT_LT(XpStrCmpLogical(longName, XpStringT(u"\u4E01")), 0);
    std::string other;
    ASSERT_TRUE(XpStrLogicalSortKey(XpStringT(u"\u4E01"), &other));
    EXPECT_LT(key.compare(other), 0);
}

TEST(UIObjectSortKey, SortsByNameAndInGroupsKeepThePairwiseOrder) {
    const std::vector<XpStringT> names = GeneratedNames(5000);
    std::mt19937 random(7);
    std::vector<int32_t> groups(names.size());
    for (int32_t& g : groups) {
        g = static_cast<int32_t>(random() % 4);
    }
    const std::vector<int32_t> noGroups(names.size(), 0);
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        BbUIObjectVector objects = ObjectsFor(names.size());
        std::vector<BbUIObjectSorterNameRecord> records;
        for (size_t i = 0; i < names.size(); ++i) {
            records.push_back({static_cast<int32_t>(i), names[i]});
        }
        BbUIObjectSortByName(ascending, objects, records);
        EXPECT_EQ(Positions(objects), PairwiseOrder(names, noGroups, ascending));

        BbUIObjectVector grouped = ObjectsFor(names.size());
        std::vector<BbUIObjectSorterGroupRecord<XpStringT>> groupRecords;
        for (size_t i = 0; i < names.size(); ++i) {
            groupRecords.push_back({static_cast<int32_t>(i), groups[i], names[i]});
        }
        BbUIObjectSortInGroupsA(ascending, grouped, groupRecords);
        EXPECT_EQ(Positions(grouped), PairwiseOrder(names, groups, ascending));
    }
}

}  // namespace
