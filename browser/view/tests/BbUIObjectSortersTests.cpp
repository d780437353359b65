#include <gtest/gtest.h>

#include "browser/core/browsers/BbUIObjectSorter.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectSorters.h"

// The program's views sort with the browsers' sorters, as the program's application object
// installs them; every case of this program runs with them installed.
namespace {
const bool kSortersInstalled = (BbInstallUIObjectSorters(), true);
}  // namespace

TEST(BbUIObjectSortersTest, InstalledSortersAreClonedForEachComposite) {
    ASSERT_TRUE(kSortersInstalled);
    const std::unique_ptr<IBbUIObjectSorter> first = BbUIObjectSorters::MakeContentsSorter();
    const std::unique_ptr<IBbUIObjectSorter> second = BbUIObjectSorters::MakeContentsSorter();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(dynamic_cast<BbUIObjectSorter*>(first.get()), nullptr);
    EXPECT_NE(BbUIObjectSorters::MakeRegisteredFolderSorter(), nullptr);
}
