// The film-roll filter manager: the frames each mode shows (the interval and division windows
// from their documented formulas), that the film roll's other objects are left alone, and when
// Commit posts the change notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/core/browsers/BbFilterManagerForFilmroll.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/tests/BbFilterTestSupport.h"
#include "platform/XpDCheck.h"
#include "platform/XpSingleLock.h"
#include "testing/FfTestApplication.h"

namespace {

using bbtest::Contents;
using bbtest::Hidden;
using bbtest::Make;

// The film roll of a 60-second movie: generated frames every 5 seconds, then scenes of other
// types, then a widget that is no scene.
struct FilmRoll {
    XpSharedPtr<BbUIObjectComposite> root = Make<BbUIObjectComposite>();
    XpSharedPtr<BbUIObjectButton> widget = Make<BbUIObjectButton>();

    FilmRoll() {
        XpSharedPtr<BbContents> movie = Contents(u"/m/a.mp4");
        movie->SetDuration(60.0);
        std::vector<bbtest::Scene> scenes;
        for (int t = 0; t < 60; t += 5) {
            scenes.push_back({0x100000, static_cast<double>(t)});
        }
        for (SfSceneType type : {0x1, 0x2, 0x8, 0x20000, 0x10000, 0x40000, 0x80000, 0x4}) {
            scenes.push_back({type, 3.0});
        }
        for (const bbtest::Scene& s : scenes) {
            XpSharedPtr<BbContentsVideoThumbnail> scene = Make<BbContentsVideoThumbnail>();
            scene->SetSceneType(s.type);
            scene->SetRepresentativeTime(s.time);
            root->AddChild(XpSharedPtr<BbUIObject>(Make<BbUIObjectContentsMeta>(movie, scene)));
        }
        root->AddChild(XpSharedPtr<BbUIObject>(widget));
    }
    // The scenes' states, shown (1) or filtered out (0).
    std::string Shown() const {
        std::string states;
        for (uint32_t i = 0; i + 1 < root->GetChildCount(); ++i) {
            states += Hidden(*root->GetChild(i)) ? '0' : '1';
        }
        return states;
    }
};

TEST(FilterManagerForFilmroll, EachModeShowsItsFrames) {
    FilmRoll roll;
    BbFilterManagerForFilmroll filter;
    EXPECT_EQ(filter.GetMode(), 0x10000);
    EXPECT_EQ(filter.GetSceneTypes(), 0xF000A);
    const struct {
        int32_t mode;
        SfSceneType types;
        const char* shown;  // frames at 0, 5, ... 55, then the types of FilmRoll
    } rows[] = {
        // The initial types 0xF000A: not 0x1, never 0x20000, no generated frame.
        {0x10000, 0xF000A,
         "000000000000"
         "01101110"},
        // Whole seconds 0, 1 or 4 modulo 5: every generated frame.
        {0x20005, 0xF000A,
         "111111111111"
         "00000000"},
        {0x2000A, 0xF000A,
         "101010101010"
         "00000000"},
        // One division: an infinite step, frames within the first or last 5 seconds only.
        {0x40001, 0xF000A,
         "100000000001"
         "00000000"},
        {0x40005, 0xF000A,
         "100100100101"
         "00000000"},
        {0x10000, 0x5,
         "000000000000"
         "10000001"},
        // Mode 0: every frame is shown.
        {0, 0xF000A,
         "111111111111"
         "11111111"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.mode << " " << r.types);
        roll.widget->ModifyFlags(BbUIFlag::kFilteredOut, 0, 0);
        filter.SetPendingMode(r.mode);
        filter.SetPendingSceneTypes(r.types);
        filter.Commit(false);
        EXPECT_EQ(filter.GetMode(), r.mode);
        // The root is constant true: the pass always applies the scene expression.
        EXPECT_TRUE(filter.Apply(roll.root.get()));
        EXPECT_EQ(roll.Shown(), r.shown);
        // The widget is no scene: only clearing the filter (mode 0) touches it.
        EXPECT_EQ(Hidden(*roll.widget), r.mode != 0);
    }
    // ClearFilter, under the manager's lock, shows every child.
    {
        XpSingleLock lock(&filter.GetLock());
        filter.ClearFilter(roll.root.get());
    }
    EXPECT_EQ(roll.Shown(),
              "111111111111"
              "11111111");
    EXPECT_FALSE(Hidden(*roll.widget));
}

// The filter's steps run under the manager's lock: one called without it stops a debug build.
TEST(FilterManagerForFilmroll, AStepWithoutTheLockStopsADebugBuild) {
    if (!XP_DCHECK_IS_ON) {
        GTEST_SKIP() << "debug checks are off in this build";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FilmRoll roll;
    BbFilterManagerForFilmroll filter;
    EXPECT_DEATH(filter.ClearFilter(roll.root.get()), "XP_DCHECK failed: .*IsHeldByCurrentThread");
    EXPECT_DEATH(filter.BuildExpression(), "XP_DCHECK failed: .*IsHeldByCurrentThread");
    EXPECT_TRUE(filter.Apply(roll.root.get())) << "the pass takes the lock itself";
}

TEST(FilterManagerForFilmroll, CommitWithoutAChangeOrWithoutTheBrowserPostsNothing) {
    FfTestApplication fixture;
    ASSERT_NE(fixture.Create(), nullptr);
    bbtest::NotificationRecorder recorder;
    BbFilterManagerForFilmroll filter;
    EXPECT_TRUE(filter.Apply(nullptr));
    EXPECT_FALSE(filter.IsDirty());

    filter.Commit(true);
    EXPECT_FALSE(filter.IsDirty());
    // No film-roll browser: the mode changes, nothing is posted.
    filter.SetPendingMode(0x2000A);
    filter.Commit(true);
    EXPECT_TRUE(filter.IsDirty());
    EXPECT_EQ(filter.GetMode(), 0x2000A);
    filter.SetTargetContents(XpSharedPtr<BbBrowser>());
    filter.SetPendingSceneTypes(0x2);
    filter.Commit(true);
    EXPECT_EQ(filter.GetSceneTypes(), 0x2);
    EXPECT_EQ(recorder.Drain(), (std::vector<std::pair<int32_t, void*>>()));
}

}  // namespace
