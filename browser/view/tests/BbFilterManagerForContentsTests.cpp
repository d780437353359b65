// The contents filter manager: the filter pass over a composite of contents objects for each
// criterion, the scenes of the meta-browse modes, when Commit and Invalidate post the change
// notification, the settings as the sqlite3 shell sees the settings store, and the lock order
// of a filter pass while other threads change rankings and comments.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/core/browsers/BbFilterManagerForFilmroll.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIView.h"
#include "browser/view/tests/BbFilterTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfNotification.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShellTools.h"

namespace {

using bbtest::Contents;
using bbtest::Hidden;
using bbtest::Make;
using bbtest::Scene;

const std::string kSettings = "Software/Kivo Corporation/Orvanta/Browser/1.0/Settings";

// A composite of contents objects, one per content.
struct Pane {
    XpSharedPtr<BbUIObjectComposite> root = Make<BbUIObjectComposite>();
    std::vector<XpSharedPtr<BbContents>> contents;

    BbUIObjectContents& Add(const XpSharedPtr<BbContents>& c) {
        XpSharedPtr<BbUIObjectContents> object = Make<BbUIObjectContents>(c);
        root->AddChild(XpSharedPtr<BbUIObject>(object));
        contents.push_back(c);
        return *object;
    }
    BbUIObjectContentsWithMetas& AddMovie(const XpSharedPtr<BbContents>& c,
                                          const std::vector<Scene>& scenes) {
        XpSharedPtr<BbUIObjectContentsWithMetas> object = bbtest::Movie(c, scenes);
        root->AddChild(XpSharedPtr<BbUIObject>(object));
        contents.push_back(c);
        return *object;
    }
    // The children's shown (1) or filtered-out (0) states, in order.
    std::string Shown() const {
        std::string states;
        for (const XpSharedPtr<BbUIObject>& child : root->GetChildVector()) {
            states += Hidden(*child) ? '0' : '1';
        }
        return states;
    }
};

// The shown (1) or filtered-out (0) state of every scene of a movie object.
std::string ScenesShown(const BbUIObjectContentsWithMetas& movie) {
    std::string states;
    for (uint32_t i = 0; i < movie.GetMetaCount(); ++i) {
        states += Hidden(*movie.GetMetaPtr(i)) ? '0' : '1';
    }
    return states;
}

XpSharedPtr<BbContents> Ranked(const char16_t* path, BbRanking ranking) {
    XpSharedPtr<BbContents> c = Contents(path);
    c->SetRanking(ranking);
    return c;
}

TEST(FilterManagerForContents, AFreshManagerShowsRankingZeroAndUpAndHidesEveryScene) {
    // Without an application the visible ranking is its default 0.
    ASSERT_EQ(FfGetApplication(), nullptr);
    BbFilterManagerForContents filter;
    EXPECT_TRUE(filter.IsDirty());
    Pane pane;
    pane.Add(Ranked(u"/p/a.jpg", -1));
    pane.Add(Ranked(u"/p/b.jpg", 0));
    pane.Add(Ranked(u"/p/c.jpg", 3));
    BbUIObjectContentsWithMetas& movie =
        pane.AddMovie(Ranked(u"/p/d.mp4", 0), {{0x1, 0.0}, {0x100000, 5.0}});
    // An object that shows no content is left as it is.
    XpSharedPtr<BbUIObjectButton> button = Make<BbUIObjectButton>();
    button->ModifyFlags(BbUIFlag::kFilteredOut, 0, 0);
    pane.root->AddChild(XpSharedPtr<BbUIObject>(button));

    EXPECT_TRUE(filter.Apply(pane.root.get()));
    EXPECT_FALSE(filter.IsDirty());
    EXPECT_EQ(pane.Shown(), "01110");
    EXPECT_EQ(ScenesShown(movie), "00");

    // A single object is judged itself; a ranking change shows on the next pass.
    pane.contents[0]->SetRanking(2);
    EXPECT_TRUE(filter.Apply(pane.root->GetChild(0).get()));
    EXPECT_FALSE(Hidden(*pane.root->GetChild(0)));
}

TEST(FilterManagerForContents, TheVisibleRankingComesFromTheConfigurationOnTheNextRebuild) {
    FfTestApplication fixture;
    FfApplication* app = fixture.Create();
    ASSERT_NE(app, nullptr);
    app->GetConfiguration()->SetVisibleContentsRanking(-2);
    BbFilterManagerForContents filter;
    Pane pane;
    pane.Add(Ranked(u"/p/a.jpg", -1));
    pane.Add(Ranked(u"/p/b.jpg", 4));
    BbUIObjectContentsWithMetas& movie = pane.AddMovie(Ranked(u"/p/c.mp4", -1), {{0x1, 0.0}});
    movie.GetMetaPtr(0)->ModifyFlags(0, BbUIFlag::kFilteredOut, 0);

    // -2 and no other criterion: no expression, the filter is cleared.
    EXPECT_FALSE(filter.Apply(pane.root.get()));
    EXPECT_EQ(pane.Shown(), "111");
    EXPECT_EQ(ScenesShown(movie), "0");

    // The setting alone rebuilds nothing; its notification makes the filter dirty.
    const auto notify = [&filter](int32_t id) {
        return filter.OnNotify(XpSharedPtr<XfNotification>(
            XpMakeShared<XfNotificationInternal>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                                 id, XpSharedPtr<XfObject>(), false, true)));
    };
    app->GetConfiguration()->SetVisibleContentsRanking(0);
    EXPECT_FALSE(filter.Apply(pane.root.get()));
    EXPECT_EQ(notify(40001), 0);
    EXPECT_FALSE(filter.IsDirty());
    EXPECT_EQ(notify(kBbVisibleRankingChanged), 0);
    EXPECT_TRUE(filter.IsDirty());
    EXPECT_TRUE(filter.Apply(pane.root.get()));
    EXPECT_EQ(pane.Shown(), "010");

    // -1 shows the contents out of ranking too; with scenes but no other test the root is
    // constant true, so the scenes of the mode are shown.
    app->GetConfiguration()->SetVisibleContentsRanking(-1);
    filter.SetDirty(true);
    EXPECT_TRUE(filter.Apply(pane.root.get()));
    EXPECT_EQ(pane.Shown(), "111");
    app->GetConfiguration()->SetVisibleContentsRanking(-2);
    filter.SetPendingMetaBrowseEnabled(true);
    filter.Commit(false);
    EXPECT_TRUE(filter.Apply(pane.root.get()));
    EXPECT_EQ(pane.Shown(), "111");
    EXPECT_EQ(ScenesShown(movie), "1");
}

TEST(FilterManagerForContents, TheSearchTextIsLookedForInEachChosenProperty) {
    XpSharedPtr<BbContents> c = Contents(u"/p/Holiday.jpg");
    c->SetMake(u"Canon");
    c->SetModel(u"EOS 5D");
    c->SetComment(u"at the beach");
    Pane pane;
    pane.Add(c);
    const struct {
        int32_t bits;
        const char16_t* text;
        bool shown;
    } rows[] = {
        {1, u"holi", true},   {1, u"canon", false}, {2, u"CANON", true},  {2, u"5d", false},
        {4, u"5d", true},     {8, u"BEACH", true},  {8, u"canon", false}, {0xF, u"beach", true},
        {0xF, u"zzz", false}, {6, u"eos", true},    {0, u"zzz", true},    {1, u"", true},
    };
    BbFilterManagerForContents filter;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bits << " " << XpToUtf8(XpStringT(r.text)));
        filter.SetPendingSearchText(r.text);
        filter.SetPendingSearchPropertyBits(r.bits);
        filter.Commit(false);
        EXPECT_TRUE(filter.Apply(pane.root.get()));
        EXPECT_EQ(pane.Shown(), r.shown ? "1" : "0");
    }
    filter.ClearPendingSearchText();
    filter.SetPendingSearchPropertyBits(1);
    filter.Commit(false);
    EXPECT_TRUE(filter.GetSearchText().IsEmpty());
    EXPECT_EQ(filter.GetSearchPropertyBits(), 1);
}

TEST(FilterManagerForContents, FileTypeAndGroupCriteriaKeepTheirFamiliesAndGroups) {
    Pane pane;
    const XpFileType types[] = {0x10000101, 0x10010401, 0x10030400, 0x20031102, 0x20000301};
    for (XpFileType type : types) {
        XpSharedPtr<BbContents> c = Contents(u"/p/x");
        c->SetFileTypeAt(type, 0);
        pane.Add(c);
    }
    BbFilterManagerForContents filter;
    const struct {
        XpFileType type;
        uint32_t group;
        const char* shown;
    } rows[] = {
        {0x30000000, 0, "11111"}, {0x10000000, 0, "11100"}, {0x20000000, 0, "00011"},
        {0x30000000, 4, "01100"}, {0x10000000, 1, "10000"}, {0x20000000, 4, "00000"},
        {0x30000000, 3, "00001"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.type << " " << r.group);
        filter.SetPendingFileType(r.type);
        filter.SetPendingFileTypeGroup(r.group);
        filter.Commit(false);
        EXPECT_EQ(filter.GetFileType(), r.type);
        EXPECT_EQ(filter.GetFileTypeGroup(), r.group);
        EXPECT_TRUE(filter.Apply(pane.root.get()));
        EXPECT_EQ(pane.Shown(), r.shown);
    }
    // Photos only and movies only reset the group; the resets give both families and no group.
    filter.SetPendingFileTypeGroup(4);
    filter.SetPhotosOnly(true, false);
    filter.Commit(false);
    EXPECT_EQ(filter.GetFileType(), 0x10000000u);
    EXPECT_EQ(filter.GetFileTypeGroup(), 0u);
    filter.SetMoviesOnly(false, false);
    filter.Commit(false);
    EXPECT_EQ(filter.GetFileType(), 0x30000000u);
    filter.SetPendingFileType(0x20000000);
    filter.SetPendingFileTypeGroup(2);
    filter.ResetPendingFileType();
    filter.ResetPendingFileTypeGroup();
    filter.Commit(false);
    EXPECT_EQ(filter.GetFileType(), 0x30000000u);
    EXPECT_EQ(filter.GetFileTypeGroup(), 0u);
}

TEST(FilterManagerForContents, EachMetaBrowseModeShowsItsScenes) {
    // Generated frames every 5 seconds of a 60-second movie, and scenes of other types.
    std::vector<Scene> scenes;
    for (int t = 0; t < 60; t += 5) {
        scenes.push_back({0x100000, static_cast<double>(t)});
    }
    const std::vector<Scene> others = {{0x1, 7.0},     {0x2, 8.0},     {0x8, 9.0},
                                       {0x20000, 1.0}, {0x20001, 2.0}, {0x10000, 3.0},
                                       {0x40000, 4.0}, {0x80000, 6.0}, {0x4, 11.0}};
    scenes.insert(scenes.end(), others.begin(), others.end());
    XpSharedPtr<BbContents> movie = Contents(u"/m/a.mp4");
    movie->SetDuration(60.0);
    Pane pane;
    BbUIObjectContentsWithMetas& object = pane.AddMovie(movie, scenes);
    pane.Add(Ranked(u"/p/low.jpg", -1));

    // Frames at 0 5 10 ... 55, then the other scenes in their order.
    const struct {
        bool enabled;
        int32_t mode;
        const char* shown;
    } rows[] = {
        // Whole seconds 0, 1, 9 modulo 10: the frames at 0, 10, 20, ... only.
        {true, 0x2000A,
         "101010101010"
         "000000000"},
        // Every frame passes an interval of 5.
        {true, 0x20005,
         "111111111111"
         "000000000"},
        // Division into 5 parts: frames in [0, 5), [12.5, 17.5), ..., [55, 60].
        {true, 0x40005,
         "100100100101"
         "000000000"},
        // By scene type 0xF000B: bit 0x20000 never passes, nor do the generated frames.
        {true, 0x10000,
         "000000000000"
         "111011110"},
        {true, 0,
         "000000000000"
         "000000000"},
        {true, 0x80005,
         "000000000000"
         "000000000"},
        {false, 0x2000A,
         "000000000000"
         "000000000"},
    };
    BbFilterManagerForContents filter;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.mode << " " << r.enabled);
        filter.SetPendingMetaBrowseEnabled(r.enabled);
        filter.SetPendingMetaBrowseMode(r.mode);
        filter.Commit(false);
        EXPECT_EQ(filter.IsMetaBrowseEnabled(), r.enabled);
        EXPECT_EQ(filter.GetMetaBrowseMode(), r.mode);
        EXPECT_TRUE(filter.Apply(pane.root.get()));
        EXPECT_EQ(ScenesShown(object), r.shown);
        // The root stays the ranking test: the content out of ranking is hidden in every mode.
        EXPECT_EQ(pane.Shown(), "10");
    }
    // Other scene types in mode 0x10000.
    filter.SetPendingMetaBrowseEnabled(true);
    filter.SetPendingMetaBrowseMode(0x10000);
    filter.SetPendingSceneTypes(0x4 | 0x20000);
    filter.Commit(false);
    EXPECT_EQ(filter.GetSceneTypes(), 0x20004);
    EXPECT_TRUE(filter.Apply(pane.root.get()));
    EXPECT_EQ(ScenesShown(object),
              "000000000000"
              "000000001");
    // A movie that is filtered out hides all its scenes.
    movie->SetRanking(-1);
    filter.SetDirty(true);
    EXPECT_TRUE(filter.Apply(pane.root.get()));
    EXPECT_EQ(pane.Shown(), "00");
    EXPECT_EQ(ScenesShown(object),
              "000000000000"
              "000000000");
}

TEST(FilterManagerForContents, CommitAndInvalidatePostOnlyWhatChanged) {
    FfTestApplication fixture;
    ASSERT_NE(fixture.Create(), nullptr);
    bbtest::NotificationRecorder recorder;
    BbFilterManagerForContents filter;
    using Posts = std::vector<std::pair<int32_t, void*>>;
    const Posts changed = {{kBbUIViewContentsChanged, &filter}};
    EXPECT_TRUE(filter.Apply(nullptr));  // builds: no longer dirty

    filter.SetPendingSearchText(u"Beach");
    filter.Commit(true);
    EXPECT_EQ(recorder.Drain(), changed);
    EXPECT_TRUE(filter.IsDirty());

    // Only the case differs: not dirty, nothing posted, the committed text takes the new case.
    EXPECT_TRUE(filter.Apply(nullptr));
    filter.SetPendingSearchText(u"BEACH");
    filter.Commit(true);
    EXPECT_FALSE(filter.IsDirty());
    EXPECT_EQ(XpToUtf8(filter.GetSearchText()), "BEACH");
    EXPECT_EQ(recorder.Drain(), Posts());

    // Without notify a change is committed quietly.
    filter.SetPendingSearchPropertyBits(3);
    filter.Commit(false);
    EXPECT_TRUE(filter.IsDirty());
    EXPECT_EQ(recorder.Drain(), Posts());
    EXPECT_TRUE(filter.Apply(nullptr));

    // Toggling twice goes to photos only and back, posting each time.
    filter.TogglePhotosOnly(true);
    EXPECT_EQ(filter.GetFileType(), 0x10000000u);
    EXPECT_EQ(recorder.Drain(), changed);
    EXPECT_TRUE(filter.Apply(nullptr));
    filter.TogglePhotosOnly(true);
    EXPECT_EQ(filter.GetFileType(), 0x30000000u);
    EXPECT_EQ(recorder.Drain(), changed);
    EXPECT_TRUE(filter.Apply(nullptr));
    filter.ToggleMoviesOnly(false);
    EXPECT_EQ(filter.GetFileType(), 0x30000000u);  // pending only
    filter.Commit(true);
    EXPECT_EQ(filter.GetFileType(), 0x20000000u);
    EXPECT_EQ(recorder.Drain(), changed);
    EXPECT_TRUE(filter.Apply(nullptr));

    filter.Invalidate(false);
    EXPECT_TRUE(filter.IsDirty());
    EXPECT_EQ(recorder.Drain(), Posts());
    EXPECT_TRUE(filter.Apply(nullptr));
    filter.Invalidate(true);
    EXPECT_TRUE(filter.IsDirty());
    EXPECT_EQ(recorder.Drain(), changed);
}

TEST(FilterManagerForContents, SettingsAreDwordsOfTheSettingsKey) {
    FfTestApplication fixture;
    // The string table names the program's key.
    ASSERT_TRUE(fixture.CopyProgramFile("Strings.xml"));
    // A hive made by the sqlite3 shell alone, with the mode of an interval of 10 seconds.
    ASSERT_EQ(
        OrvSqliteShell(
            fixture.UserHive(),
            OrvRegistrySchemaSql() + OrvRegistryMakeKeySql(kSettings) +
                OrvRegistrySetValueSql(kSettings, "Configuration_metaBrowseMode", 4, "0A000200") +
                OrvRegistrySetValueSql(kSettings, "Configuration_filmrollMetaBrowseMode", 4,
                                       "05000400")),
        "");
    ASSERT_NE(fixture.Create(), nullptr);
    BbFilterManagerForContents filter;
    BbFilterManagerForFilmroll filmroll;
    EXPECT_EQ(filter.LoadSettings(), 0);
    EXPECT_EQ(filmroll.LoadSettings(), 0);
    EXPECT_EQ(filter.GetMetaBrowseMode(), 0x2000A);
    EXPECT_EQ(filter.GetSearchPropertyBits(), 1);  // absent: kept
    EXPECT_EQ(filmroll.GetMode(), 0x40005);
    // The pending criteria were loaded too: committing them changes nothing.
    filter.SetDirty(false);
    filter.Commit(false);
    EXPECT_FALSE(filter.IsDirty());
    filmroll.SetDirty(false);
    filmroll.Commit(false);
    EXPECT_FALSE(filmroll.IsDirty());

    filter.SetPendingSearchPropertyBits(0xB);
    filter.SetPendingMetaBrowseEnabled(true);
    filter.SetPendingMetaBrowseMode(0x40014);
    filter.Commit(false);
    filmroll.SetPendingMode(0x2012C);
    filmroll.SetPendingSceneTypes(0x2);
    filmroll.Commit(false);
    EXPECT_EQ(filter.SaveSettings(), 0);
    EXPECT_EQ(filmroll.SaveSettings(), 0);
    EXPECT_EQ(
        OrvSqliteShell(fixture.UserHive(), "SELECT name, type, hex(data) FROM value WHERE key = " +
                                               OrvRegistryKeyIdSql(kSettings) + " ORDER BY name"),
        "Configuration_enableMetaBrowseMode|4|01000000\n"
        "Configuration_filmrollMetaBrowseMode|4|2C010200\n"
        "Configuration_metaBrowseMode|4|14000400\n"
        "Configuration_searchPropertyType|4|0B000000\n");
}

TEST(FilterManagerForContents, AFilterPassRunsWhileOtherThreadsChangeRankingsAndComments) {
    BbFilterManagerForContents filter;
    filter.SetPendingSearchText(u"keep");
    filter.SetPendingSearchPropertyBits(8);
    filter.Commit(false);
    Pane pane;
    for (int i = 0; i < 64; ++i) {
        XpSharedPtr<BbContents> c = Contents(u"/p/x.jpg");
        c->SetComment(u"keep");
        pane.Add(c);
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&pane, &stop, w] {
            for (int round = 0; !stop.load() && round < 20000; ++round) {
                BbContents& c = *pane.contents[static_cast<size_t>((round * 7 + w) % 64)];
                c.SetRanking(round % 3 - 1);
                c.SetComment(round % 2 == 0 ? u"drop" : u"keep it");
            }
        });
    }
    for (int pass = 0; pass < 200; ++pass) {
        filter.SetDirty(pass % 10 == 0);
        EXPECT_TRUE(filter.Apply(pane.root.get()));
    }
    stop = true;
    for (std::thread& writer : writers) {
        writer.join();
    }
    // Once the writers are done a pass judges every content by its last values.
    for (size_t i = 0; i < pane.contents.size(); ++i) {
        pane.contents[i]->SetRanking(static_cast<BbRanking>(i % 2));
        pane.contents[i]->SetComment(i % 3 == 0 ? u"drop" : u"keep");
    }
    EXPECT_TRUE(filter.Apply(pane.root.get()));
    const std::string shown = pane.Shown();
    for (size_t i = 0; i < pane.contents.size(); ++i) {
        EXPECT_EQ(shown[i], i % 3 == 0 ? '0' : '1') << i;
    }
}

}  // namespace
