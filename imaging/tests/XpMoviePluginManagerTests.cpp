/*
 * Drives the movie plug-in manager against folders of fake plug-in libraries, one folder per
 * scenario, and checks which plug-in answers. Each fake reports its own number through the reader
 * or wrapper it returns, so a test can tell who opened the movie. The tests cover an absent
 * folder, order by merit, claimed file types and the passing on of errors.
 */
#include "imaging/XpMoviePluginManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "imaging/XpFileType.h"

namespace {

// ORV_TEST_PLUGIN_DIR has to be a string literal supplied by the build. The folder need not exist,
// which the none-such case relies on.
XpStringT PluginFolder(const char* name) {
    return XpFromUtf8(std::string(ORV_TEST_PLUGIN_DIR) + "/" + name);
}

// The id the fake plug-in that opened the movie reports.
int32_t OpenedBy(XpMoviePluginManager& manager, int32_t fileType) {
    MoviePropertyReader* reader = nullptr;
    // The reader is touched only after a successful open; -1 stands for any failure and differs
    // from the numbers expected of the fakes.
    if (manager.OpenPropertyReader(u"/any/movie.mp4", fileType, &reader) != kXpMovieOpenOk) {
        return -1;
    }
    return reader->GetStreamCount();
}

TEST(XpMoviePluginManagerTest, EmptyOrMissingFolderHasNoPlugins) {
    for (const XpStringT& folder : {PluginFolder("none-such"), XpStringT(u"")}) {
        XpMoviePluginManager manager(folder);
        MoviePropertyReader* reader = nullptr;
        EXPECT_EQ(manager.OpenPropertyReader(u"/x.mp4", kXpFileTypeMp4, &reader),
                  kXpMovieOpenNotHandled);
        MovieReaderWrapper* wrapper = nullptr;
        EXPECT_EQ(manager.OpenAnalyzer(u"/x.mp4", kXpFileTypeMp4, 0, &wrapper),
                  kXpMovieOpenNotHandled);
        EXPECT_FALSE(manager.IsSupportedByAny(kXpFileTypeMp4));
        EXPECT_FALSE(manager.IsAnalyzableByAny(kXpFileTypeMp4));
        EXPECT_EQ(manager.GetPluginCount(), 0);
    }
}

TEST(XpMoviePluginManagerTest, HigherMeritIsAskedFirstAndIncompleteLibrariesAreLeftOut) {
    XpMoviePluginManager manager(PluginFolder("order"));
    EXPECT_EQ(OpenedBy(manager, kXpFileTypeUnknown), 2);  // MPb, merit 20, over MPa
    EXPECT_EQ(manager.GetPluginCount(), 2);               // MPbroken has no merit
}

TEST(XpMoviePluginManagerTest, EqualMeritsKeepTheListingOrder) {
    XpMoviePluginManager manager(PluginFolder("equal"));
    EXPECT_EQ(OpenedBy(manager, kXpFileTypeMp4), 3);
}

TEST(XpMoviePluginManagerTest, ClaimedTypeIsTriedFirstThenEveryPluginAsGeneric) {
    XpMoviePluginManager manager(PluginFolder("types"));
    EXPECT_TRUE(manager.IsSupportedByAny(kXpFileTypeMp4));
    EXPECT_FALSE(manager.IsSupportedByAny(kXpFileTypeAvi));
    // MPg claims MP4 and wins over the higher merit; an unclaimed type goes by merit.
    EXPECT_EQ(OpenedBy(manager, kXpFileTypeMp4), 7);
    // The path handed over by OpenedBy ends in .mp4, yet the AVI type is what counts. No plug-in
    // claims it, so the open goes past MPg.
    EXPECT_EQ(OpenedBy(manager, kXpFileTypeAvi), 8);
    MovieReaderWrapper* wrapper = nullptr;
    ASSERT_EQ(manager.OpenAnalyzer(u"/x.mp4", kXpFileTypeMp4, 0, &wrapper), kXpMovieOpenOk);
    EXPECT_EQ(wrapper->GetInterfaceVersion(), 7);
}

TEST(XpMoviePluginManagerTest, FailureOtherThanNotHandledIsReported) {
    XpMoviePluginManager manager(PluginFolder("errors"));
    MoviePropertyReader* reader = nullptr;
    // A plug-in's own error code has to reach the caller instead of turning into
    // kXpMovieOpenNotHandled.
    EXPECT_EQ(manager.OpenPropertyReader(u"/x.avi", kXpFileTypeAvi, &reader),
              kXpMovieOpenUnsupported);
}

}  // namespace
