// A test fixture with the program's application and its installed string table, for the tests of
// group titles: the titles' kept texts are forgotten before and after each case, so that each
// case looks them up in its own application's table. Used on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include "browser/core/BbContentsPropertyHelper.h"
#include "browser/core/BbUIGroupTitles.h"
#include "testing/FfTestApplication.h"

class BbViewStringsFixture : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        BbUIGroupResetTextsForTesting();
        BbContentsPropertyHelper::ClearCacheForTesting();
    }
    void TearDown() override {
        BbUIGroupResetTextsForTesting();
        BbContentsPropertyHelper::ClearCacheForTesting();
    }

    FfTestApplication app_;
};
