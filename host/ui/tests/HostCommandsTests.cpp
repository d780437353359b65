// Command tables and the update rule, without windows: which entry takes an id (ranges, the
// first of overlapping entries, the table a derived class extends), what Probe answers, and
// what an item shows after its update (its handler's word, else enabled only with a handler).
#include "host/ui/HostCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Base : public HostCommandTarget {
  public:
    std::vector<std::string> log;
    void OnBaseOnly() { log.push_back("base-only"); }
    void OnShared() { log.push_back("base-shared"); }

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }
    static const HostCommandMap<Base> kCommands;
};

const HostCommandMap<Base> Base::kCommands = {
    {900, 900, &Base::OnBaseOnly},
    {901, 901, &Base::OnShared},
};

class Target : public Base {
  public:
    bool thumbnails = true;
    int sortKey = 32947;

    void OnSelectAll() { log.push_back("select-all"); }
    void OnSortKey(uint32_t id) { log.push_back("sort " + std::to_string(id)); }
    void OnUpdateSortKey(HostCommandUi& ui) {
        ui.Enable(thumbnails);
        ui.SetRadio(ui.Id() == static_cast<uint32_t>(sortKey));
    }
    void OnUpdateRadioOnly(HostCommandUi& ui) { ui.SetCheck(1); }
    void OnRangeFirst(uint32_t id) { log.push_back("range " + std::to_string(id)); }
    void OnSingleInRange() { log.push_back("single"); }
    void OnShared() { log.push_back("derived-shared"); }

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }

  private:
    static const HostCommandMap<Target> kCommands;
};

// 100..110 and the single 105 overlap: the written order decides.
const HostCommandMap<Target> Target::kCommands = {
    {
        {32987, 32987, &Target::OnSelectAll},
        {32946, 32951, nullptr, &Target::OnSortKey, &Target::OnUpdateSortKey},
        {34041, 34041, nullptr, nullptr, &Target::OnUpdateRadioOnly},
        {100, 110, nullptr, &Target::OnRangeFirst},
        {105, 105, &Target::OnSingleInRange},
        {901, 901, &Target::OnShared},
    },
    &Base::kCommands};

// 34041 has an update handler only, which never executes.
TEST(HostCommandMapTest, ExecuteRunsTheFirstEntryCoveringTheId) {
    const struct {
        uint32_t id;
        const char* ran;  // null: nothing runs
    } cases[] = {
        {32987, "select-all"}, {32946, "sort 32946"}, {32951, "sort 32951"},
        {32952, nullptr},      {105, "range 105"},    {110, "range 110"},
        {34041, nullptr},      {900, "base-only"},    {901, "derived-shared"},
    };
    for (const auto& c : cases) {
        Target t;
        const bool handled = t.RouteCommand(c.id, HostCommandKind::Execute, nullptr);
        EXPECT_EQ(handled, c.ran != nullptr) << c.id;
        if (c.ran != nullptr) {
            EXPECT_EQ(t.log, std::vector<std::string>{c.ran}) << c.id;
        } else {
            EXPECT_TRUE(t.log.empty()) << c.id;
        }
    }
}

TEST(HostCommandMapTest, ProbeFindsCommandHandlersAndRunsNothing) {
    Target t;
    EXPECT_TRUE(t.RouteCommand(32948, HostCommandKind::Probe, nullptr));
    EXPECT_TRUE(t.RouteCommand(900, HostCommandKind::Probe, nullptr));
    EXPECT_FALSE(t.RouteCommand(34041, HostCommandKind::Probe, nullptr));
    EXPECT_FALSE(t.RouteCommand(1, HostCommandKind::Probe, nullptr));
    EXPECT_TRUE(t.log.empty());
}

TEST(HostCommandUiTest, AnItemShowsItsHandlersWordElseWhetherAHandlerExists) {
    const struct {
        uint32_t id;
        bool thumbnails;
        bool enabled;
        bool checkChanged;
        int check;
    } cases[] = {
        {32947, true, true, true, 1},    // update handler: enabled, the chosen key
        {32948, true, true, true, 0},    // not the chosen key
        {32947, false, false, true, 1},  // the handler disables although a handler exists
        {32987, true, true, false, 0},   // no update handler, a command handler: enabled
        {34041, true, false, true, 1},   // the handler checks but leaves enabling alone, and no
                                         // command handler exists: disabled
        {40000, true, false, false, 0},  // nothing at all: disabled
    };
    for (const auto& c : cases) {
        Target t;
        t.thumbnails = c.thumbnails;
        HostCommandUi ui(c.id);
        ui.Update(t);
        EXPECT_EQ(ui.IsEnabled(), c.enabled) << c.id;
        EXPECT_EQ(ui.CheckChanged(), c.checkChanged) << c.id;
        if (c.checkChanged) {
            EXPECT_EQ(ui.Check(), c.check) << c.id;
        }
    }
}

TEST(HostCommandUiTest, WithoutAutoDisableAnItemWithoutHandlersStaysAsItWas) {
    Target t;
    HostCommandUi ui(40000);
    EXPECT_FALSE(ui.Update(t, HostAutoDisable::No));
    EXPECT_FALSE(ui.EnableChanged());
}

// A route of two targets, the way a frame passes commands to its view first.
class Route : public HostCommandTarget {
  public:
    Route(HostCommandTarget& first, HostCommandTarget& second) : first_(first), second_(second) {}
    bool RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) override {
        return first_.RouteCommand(id, kind, ui) || second_.RouteCommand(id, kind, ui);
    }

  private:
    HostCommandTarget& first_;
    HostCommandTarget& second_;
};

TEST(HostCommandUiTest, TheFirstUpdateHandlerOnTheRouteDecides) {
    Target view;
    Target frame;
    view.thumbnails = false;
    frame.thumbnails = true;
    Route route(view, frame);
    HostCommandUi ui(32946);
    EXPECT_TRUE(ui.Update(route));
    EXPECT_FALSE(ui.IsEnabled());  // the view's handler, not the frame's
    EXPECT_TRUE(route.RouteCommand(32987, HostCommandKind::Execute, nullptr));
    EXPECT_EQ(view.log, std::vector<std::string>{"select-all"});
    EXPECT_TRUE(frame.log.empty());
}

}  // namespace
