/*
 * Exercises a browser and the application's browser manager through synthetic notifications, and
 * checks what each one triggers. The fixture registers a recording browser, and the tests feed it
 * in three ways: by calling its notification entry points directly, by posting to the bus, or by
 * queueing on the core's notification sender. Results come back as recorded slot names, as posts
 * seen by a NotificationLog or PlugRecorder, or as the state of the views. The manager belongs to
 * the application, so browsers that a test registers there are removed again before it ends. The
 * later tests cross threads, so they wait for a flag or counter before checking.
 */
#include "browser/core/browsers/BbBrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbCore.h"
#include "browser/core/browsers/BbBrowserForContentsViewer.h"
#include "browser/core/browsers/BbBrowserForThumbnailList.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/core/browsers/BbFilterManagerForFilmroll.h"
#include "browser/view/BbUIView.h"
#include "browser/view/tests/BbSuiteApplicationTest.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "platform/XpManualEvent.h"

namespace {

using bbviewtest::Count;
using bbviewtest::NotificationLog;
using bbviewtest::PlugRecorder;
using bbviewtest::TestView;

// A browser that records which slot each notification reached and navigates by setting its
// location (recording the state it leaves, as the main browser does).
class RecordingBrowser : public BbBrowser {
  public:
    // The first five slots belong to kind 1 and are told apart by the codes 2 to 6, in this order.
    // The other slots are chosen by the kind alone. None of them calls the base handler, so
    // anything posted during a dispatch does not come from these bodies.
    void OnEnumBegin(const BbContentsNotification*) override { Note("begin"); }
    void OnEnumProgress(const BbContentsNotification*) override { Note("progress"); }
    void OnEnumEnd(const BbContentsNotification*) override { Note("end"); }
    void OnEnumFailed(const BbContentsNotification*) override { Note("failed"); }
    void OnEnumCancelled(const BbContentsNotification*) override { Note("cancelled"); }
    void OnProgressNotification(const BbContentsNotification*) override { Note("progress12"); }
    void OnKind2Notification(const BbContentsNotification*) override { Note("2"); }
    void OnContentsRemoved(const BbContentsNotification*) override { Note("removed"); }
    void OnKind4Notification(const BbContentsNotification*) override { Note("4"); }
    void OnContentsAdded(const BbContentsNotification*) override { Note("added"); }
    void OnLocationContentsChanged(const BbContentsNotification*) override { Note("changed"); }
    void OnImagesRotated(const BbContentsNotification*) override { Note("rotated"); }
    void OnDateTimesModified(const BbContentsNotification*) override { Note("dates"); }
    void OnContentsUpdated(const BbContentsNotification*) override { Note("updated"); }
    void OnImageRead(const BbContentsNotification*) override { Note("read"); }
    void OnKind11Notification(const BbContentsNotification*) override { Note("11"); }
    // A browser from CreateBrowser answers kBbBrowserNotSupported here. This override accepts the
    // location, so a step through the history shows up in GetLocation. It records no history
    // itself; only Go does that explicitly.
    XpResult Navigate(const XpStringT& location, bool) override {
        SetLocation(location);
        return 0;
    }
    // What the main browser does when the user opens a new location.
    void Go(const char16_t* location) {
        // Recording has to come before SetLocation, because the entry is meant to hold the
        // location being left. The view is used without a null check, so a test must call SetView
        // before Go.
        GetView()->RecordHistory(false);
        SetLocation(location);
    }
    // Swapping empties the record as it is read, so each expectation sees only the calls made
    // since the previous one.
    std::string TakeCalls() {
        std::string calls;
        calls.swap(calls_);
        return calls;
    }

  private:
    // Names are joined with one space, so a slot reached twice gives "2 2" rather than "2" and
    // fails the comparison. An unexpected second call cannot go unnoticed.
    void Note(const char* slot) { calls_ += (calls_.empty() ? "" : " ") + std::string(slot); }
    std::string calls_;
};

class BrowserTest : public bbviewtest::SuiteApplicationTest<> {
  protected:
    void SetUp() override {
        manager_ = FfGetApplication()->GetBrowserManager();
        recording_ = XfMakeSharedView<RecordingBrowser>();
        // From here on both the manager and the fixture hold the browser. TearDown withdraws the
        // registration, so the next test does not find this browser in the manager.
        manager_->AddBrowser(recording_);
    }
    void TearDown() override { manager_->RemoveBrowser(recording_.get()); }

    // Calls the browser on the test's own thread instead of going through the sender's queue, so
    // the effect can be checked as soon as this returns. The notification is a local and carries
    // no contents, and its address is valid only during the call.
    static void Dispatch(BbBrowser& browser, int32_t kind, int32_t code) {
        const BbContentsNotification n(kind, code, XpSharedPtr<BbContents>(), 0, XpStringT());
        browser.OnContentsNotification(&n);
    }
    // The log keeps documents as untyped addresses. The cast to XfDocument comes first because a
    // base subobject may lie at another address than the browser itself, and comparing the raw
    // browser pointer could then fail.
    const void* Document() const { return static_cast<const XfDocument*>(recording_.get()); }

    BbBrowserManager* manager_ = nullptr;
    XpSharedPtr<RecordingBrowser> recording_;
};

TEST_F(BrowserTest, ContentsNotificationsReachTheSlotOfTheirKind) {
    // Kinds 0 and 13 lie just outside the range that has slots. Kind 1 is dispatched here with
    // code 0, which is not an enumeration code, so it reaches no slot either.
    const struct {
        int32_t kind;
        const char* slot;
    } rows[] = {{0, ""},      {1, ""},        {2, "2"},           {3, "removed"}, {4, "4"},
                {5, "added"}, {6, "changed"}, {7, "rotated"},     {8, "dates"},   {9, "updated"},
                {10, "read"}, {11, "11"},     {12, "progress12"}, {13, ""}};
    for (const auto& row : rows) {
        Dispatch(*recording_, row.kind, 0);
        EXPECT_EQ(recording_->TakeCalls(), row.slot) << row.kind;
    }
    // A null notification must be ignored, neither dereferenced nor passed on to a slot.
    recording_->OnContentsNotification(nullptr);
    EXPECT_EQ(recording_->TakeCalls(), "");
}

TEST_F(BrowserTest, EnumerationCodesPostTheBeginAndEndOfTheBrowser) {
    NotificationLog log;
    // Codes 1 and 7 are the neighbours of the valid range 2 to 6 and must do nothing. The three
    // ways to finish, 4, 5 and 6, have different slots but post the same kBbBrowserEnumEnded, so a
    // listener sees one end for each of them. Progress posts nothing.
    const struct {
        int32_t code;
        const char* slot;
        std::vector<int32_t> posted;
    } rows[] = {
        {2, "begin", {kBbBrowserEnumBegun}},
        {3, "progress", {}},
        {4, "end", {kBbBrowserEnumEnded}},
        {5, "failed", {kBbBrowserEnumEnded}},
        {6, "cancelled", {kBbBrowserEnumEnded}},
        {1, "", {}},
        {7, "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        Dispatch(*recording_, 1, row.code);
        EXPECT_EQ(recording_->TakeCalls(), row.slot);
        const std::vector<bbviewtest::Seen> seen = log.Drain();
        EXPECT_EQ(NotificationLog::Ids(seen), row.posted);
        for (const bbviewtest::Seen& s : seen) {
            EXPECT_EQ(s.document, Document());
            // The sender is compared as the address of the BbBrowser subobject, the document above
            // as that of the XfDocument subobject. The casts are not interchangeable.
            EXPECT_EQ(s.sender, static_cast<void*>(static_cast<BbBrowser*>(recording_.get())));
        }
    }
}

TEST_F(BrowserTest, TheThumbnailListBrowserOnlyLaysOutAgainAtTheEnd) {
    NotificationLog log;
    const XpSharedPtr<BbBrowser> list = manager_->CreateBrowserForThumbnailList();
    const auto view = XfMakeSharedView<TestView>(BbUIViewKind::kThumbnailList);
    list->SetView(view);
    // Setting the contents can itself post and ask for a layout, so the log is drained and the
    // layout flag is cleared before the codes are tried.
    view->SetContents(bbstyletest::Pictures(3));
    (void)log.Drain();
    // Failed and cancelled enumerations, codes 5 and 6, leave the layout alone just as begin and
    // progress do. The flag is cleared in every round, so a request by one code cannot be mistaken
    // for that of the next.
    for (int32_t code : {2, 3, 5, 6}) {
        view->SetNeedsLayout(false);
        Dispatch(*list, 1, code);
        EXPECT_FALSE(view->NeedsLayout()) << code;
    }
    Dispatch(*list, 1, 4);
    EXPECT_TRUE(view->NeedsLayout());
    // Unlike the recording browser, this one posts neither the begin nor the end, whatever code it
    // was given above.
    EXPECT_TRUE(log.Drain().empty());
    EXPECT_EQ(list->Navigate(u"hxdb:///AllContents/", true), kBbBrowserNotSupported);
    // Creating a browser through the manager also registers it, at the end of the list, hence the
    // explicit removal.
    EXPECT_EQ(manager_->GetLastBrowser().get(), list.get());
    manager_->RemoveBrowser(list.get());
}

TEST_F(BrowserTest, BusNotificationsOfTheBrowserGoToItsWindow) {
    PlugRecorder plug(*recording_);
    const XpSharedPtr<BbBrowser> other = manager_->CreateBrowser();
    // Hands the notification straight to the recording browser, bypassing the bus, and reports
    // whether the browser marked it as handled. The document argument decides whom the
    // notification is addressed to and may be null.
    const auto deliver = [&](const XpSharedPtr<BbBrowser>& document, int32_t id) {
        auto n = XpMakeShared<XfNotificationInternal>(XpSharedPtr<XfDocument>(document),
                                                      XpSharedPtr<XfObject>(), id,
                                                      XpSharedPtr<XfObject>(), false, true);
        (void)recording_->OnNotify(XpSharedPtr<XfNotification>(n));
        return n->IsHandled();
    };
    const XpSharedPtr<BbBrowser> own = recording_;
    // These ids are taken only when the notification names this browser as its document; the same
    // id addressed to another browser must stay unhandled.
    for (int32_t id : {30005, 30006, 30008, 30010, 30012, 30015, 30016, 30019, 31001}) {
        EXPECT_TRUE(deliver(own, id)) << id;
        EXPECT_FALSE(deliver(other, id)) << id;
    }
    // 30007 is refused even with the right document, while 40001 is accepted for another browser's
    // document and for none at all.
    EXPECT_FALSE(deliver(own, 30007));
    EXPECT_TRUE(deliver(other, 40001));
    EXPECT_TRUE(deliver(XpSharedPtr<BbBrowser>(), 40001));
    // The counts follow from the calls above: 30005 was delivered twice but only the own document
    // passed, which gives 1, and 40001 passed for the other browser and for the null document,
    // which gives 2.
    EXPECT_EQ(Count(plug.Sent(), 30005), 1);
    EXPECT_EQ(Count(plug.Sent(), 40001), 2);
    manager_->RemoveBrowser(other.get());
}

TEST_F(BrowserTest, QueriesWithoutAViewGiveTheirDefaults) {
    BbContentsVector list;
    // The fixture sets no view, so these answers come from the browser alone. The defaults differ:
    // -1 for the shown contents and the style query, 0 for types and counts, 1.0 for the zoom, and
    // false where a list would have been filled.
    EXPECT_EQ(recording_->GetShownContents(list, 0, 0, nullptr), -1);
    EXPECT_EQ(recording_->QueryStyle32(0, 0), -1);
    EXPECT_EQ(recording_->GetViewType(), 0);
    EXPECT_EQ(recording_->GetArrangeType(), 0);
    EXPECT_FALSE(recording_->IsThumbnailView());
    EXPECT_FALSE(recording_->HasSelection());
    EXPECT_EQ(recording_->GetSelectionCount(), 0);
    EXPECT_FALSE(recording_->GetSelectedContents(list));
    EXPECT_FALSE(recording_->GetAllContents(list));
    EXPECT_EQ(recording_->GetZoom(), 1.0);
    EXPECT_FALSE(recording_->RestoreViewState(u"1/2"));
    // These two calls have no result to check. What matters is that they return when there is no
    // view to pass the request to.
    recording_->SetArrangeType(1);
    recording_->SelectById(u"hxdb:///AllContents/?selectedId=3");
    EXPECT_FALSE(recording_->GetActiveView());
    const XpSharedPtr<BbBrowser> plain = manager_->CreateBrowser();
    EXPECT_EQ(plain->Navigate(u"hxdb:///AllContents/", true), kBbBrowserNotSupported);
    manager_->RemoveBrowser(plain.get());
}

TEST_F(BrowserTest, TheManagerFindsOnlyWhatIsRegistered) {
    // A separate manager, independent of the application's, shows the answers for an empty list:
    // null pointers rather than a failure.
    BbBrowserManager empty;
    EXPECT_FALSE(empty.GetFirstBrowser());
    EXPECT_FALSE(empty.GetLastBrowser());
    EXPECT_FALSE(empty.GetFirstDocument());
    // The first browser is also the bus document that what concerns it is addressed to.
    EXPECT_EQ(manager_->GetFirstDocument().get(),
              static_cast<const XfDocument*>(manager_->GetFirstBrowser().get()));
    EXPECT_FALSE(manager_->FindBrowser(nullptr));
    // Made without the manager, so it exists but is not registered. Looking it up must give null,
    // and removing it, like removing null, must leave the list unchanged.
    const XpSharedPtr<BbBrowser> stranger = XfMakeSharedView<BbBrowser>();
    EXPECT_FALSE(manager_->FindBrowser(stranger.get()));
    const XpSharedPtr<BbBrowser> last = manager_->GetLastBrowser();
    manager_->RemoveBrowser(stranger.get());
    manager_->RemoveBrowser(nullptr);
    EXPECT_EQ(manager_->GetLastBrowser().get(), last.get());
    EXPECT_EQ(manager_->FindBrowser(recording_.get()).get(), recording_.get());
    const XpSharedPtr<BbBrowser> viewer = manager_->CreateBrowserForContentsViewer();
    EXPECT_NE(dynamic_cast<BbBrowserForContentsViewer*>(viewer.get()), nullptr);
    // A created browser becomes the last one, and removing it makes the previous last browser the
    // last again.
    EXPECT_EQ(manager_->GetLastBrowser().get(), viewer.get());
    manager_->RemoveBrowser(viewer.get());
    EXPECT_EQ(manager_->GetLastBrowser().get(), last.get());
}

TEST_F(BrowserTest, HistoryStepsRecordTheShownStateAndNavigateToTheEntry) {
    const auto view = XfMakeSharedView<TestView>(BbUIViewKind::kContentsPane);
    recording_->SetView(view);
    view->SetContents(bbstyletest::Pictures(4));
    recording_->SetLocation(u"A");
    // Go records A before moving to B, and the next call records B before moving to C. That leaves
    // two entries and position 2, one past the last entry, because the shown C is not recorded
    // yet.
    recording_->Go(u"B");
    recording_->Go(u"C");
    BbBrowseHistory& history = recording_->GetBrowseHistory();
    ASSERT_EQ(history.GetCount(), 2);
    EXPECT_EQ(history.GetCurrent(), 2);
    // Stepping back from past the end first records C as a third entry, since there would
    // otherwise be no way forward to it, and then moves to entry 1, which is B. The next step
    // reaches entry 0, A.
    recording_->GoBack();
    EXPECT_EQ(XpToUtf8(recording_->GetLocation()), "B");
    recording_->GoBack();
    EXPECT_EQ(XpToUtf8(recording_->GetLocation()), "A");
    recording_->GoBack();  // nothing behind A
    EXPECT_EQ(XpToUtf8(recording_->GetLocation()), "A");
    // Moves from entry 0 to entry 1. The count stays at 3, as C was already recorded at index 2 by
    // the first step back.
    recording_->GoForward();
    EXPECT_EQ(XpToUtf8(recording_->GetLocation()), "B");
    ASSERT_EQ(history.GetCount(), 3);
    EXPECT_EQ(history.GetCurrent(), 1);
    EXPECT_EQ(XpToUtf8(history.GetItem(2)->GetLocation()), "C");
    // A new location from the middle of the history cuts off what lay ahead: B is recorded at
    // index 1 and C is dropped. The entries are then A and B, and position 2 is past the end
    // again, so there is no way forward.
    recording_->Go(u"D");
    EXPECT_EQ(history.GetCount(), 2);
    EXPECT_EQ(history.GetCurrent(), 2);
    EXPECT_FALSE(history.CanGoForward());

    // A view that does not record history leaves it alone.
    const auto list = XfMakeSharedView<TestView>(BbUIViewKind::kThumbnailList);
    recording_->SetView(list);
    list->SetContents(bbstyletest::Pictures(1));
    list->RecordHistory(false);
    EXPECT_EQ(history.GetCount(), 2);
}

TEST_F(BrowserTest, ViewStatesSwitchTheStyleBeforeTheStyleReadsThem) {
    const auto view = XfMakeSharedView<TestView>(BbUIViewKind::kContentsPane, true);
    recording_->SetView(view);
    // A state with only the leading style number is refused and must not switch the style as a
    // side effect.
    EXPECT_FALSE(recording_->RestoreViewState(u"2"));
    EXPECT_EQ(view->GetStyleType(), BbUIStyleType::kThumbnail);
    EXPECT_TRUE(recording_->RestoreViewState(u"2/4/2007/5/1/0/0/0"));
    EXPECT_EQ(view->GetStyleType(), BbUIStyleType::kCalendar);
    // The new style receives the complete string, including the leading 2 that selected it, not
    // just the remainder. The cast relies on the calendar style being the view's SecondStyle.
    EXPECT_EQ(XpToUtf8(static_cast<bbviewtest::SecondStyle*>(view->GetStyle())->restored),
              "2/4/2007/5/1/0/0/0");
}

TEST_F(BrowserTest, SelectByIdAsksTheViewForTheContentsOfTheQuery) {
    NotificationLog log;
    const auto view = XfMakeSharedView<TestView>(BbUIViewKind::kContentsPane);
    recording_->SetView(view);
    view->SetContents(bbstyletest::Pictures(3));
    (void)log.Drain();
    // Without a selectedId in the query nothing is posted, not even a request with a default id.
    recording_->SelectById(u"hxdb:///AllContents/");
    EXPECT_TRUE(log.Drain().empty());
    // Zero is a real id here. It has to be posted like any other and not be mistaken for a missing
    // value.
    recording_->SelectById(u"hxdb:///AllContents/?selectedId=0");
    const std::vector<bbviewtest::Seen> seen = log.Drain();
    ASSERT_EQ(NotificationLog::Ids(seen), (std::vector<int32_t>{kBbUIViewSelectById}));
    const XpSharedPtr<XfData<int32_t>> id(seen[0].data);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->value, 0);
}

TEST_F(BrowserTest, AnActiveViewThatIsNeitherPaneLeavesTheMainView) {
    const auto main = XfMakeSharedView<TestView>(BbUIViewKind::kContentsPane);
    const auto second = XfMakeSharedView<TestView>(BbUIViewKind::kFolderPane);
    const auto foreign = XfMakeSharedView<TestView>(BbUIViewKind::kThumbnailList);
    recording_->SetView(main);
    recording_->SetSecondView(second);
    recording_->SetActiveView(second);
    EXPECT_EQ(recording_->GetActiveView().get(), second.get());
    EXPECT_TRUE(second->IsActive());
    EXPECT_FALSE(main->IsActive());
    // The foreign view is neither the main nor the second view, so it is not adopted.
    // GetActiveView falls back to the main view, yet that view is not activated: the second view
    // loses its active state and no view of this browser has it until the next call.
    recording_->SetActiveView(foreign);
    EXPECT_EQ(recording_->GetActiveView().get(), main.get());
    EXPECT_FALSE(main->IsActive());
    EXPECT_FALSE(second->IsActive());
    recording_->SetActiveViewByPointer(main.get());
    EXPECT_TRUE(main->IsActive());
}

TEST_F(BrowserTest, TheFilterAndStylePostsAreAddressedToTheirBrowsers) {
    // The contents filter addresses the first browser, so the expectations below hold only if no
    // other browser was registered before the recording one.
    ASSERT_EQ(manager_->GetFirstBrowser().get(), recording_.get());
    const XpSharedPtr<BbBrowser> roll = manager_->CreateBrowser();
    const auto view = XfMakeSharedView<TestView>(BbUIViewKind::kFilmroll);
    roll->SetView(view);
    view->SetContents(bbstyletest::Pictures(2));
    NotificationLog log;
    (void)log.Drain();
    // Gives the document of the first post with this id. Each call drains the log, so a later call
    // cannot match an older post. The log's own address stands for "not seen", because null could
    // also be the document of a post that is addressed to nobody.
    const auto documentOf = [&](int32_t id) {
        for (const bbviewtest::Seen& s : log.Drain()) {
            if (s.id == id) {
                return s.document;
            }
        }
        return static_cast<const void*>(&log);  // not seen
    };
    // The contents filter's change goes to the first browser, the film-roll filter's to its
    // target, the style's request of another arrangement to the style's browser.
    BbFilterManagerForContents contentsFilter;
    EXPECT_TRUE(contentsFilter.Apply(nullptr));
    contentsFilter.SetPendingSearchText(u"Beach");
    contentsFilter.Commit(true);
    EXPECT_EQ(documentOf(kBbUIViewContentsChanged), Document());
    BbFilterManagerForFilmroll rollFilter;
    EXPECT_TRUE(rollFilter.Apply(nullptr));
    // The target has to be set before the commit, as it decides which browser the change is
    // addressed to.
    rollFilter.SetTargetContents(roll);
    rollFilter.SetPendingMode(0x2000A);
    rollFilter.Commit(true);
    EXPECT_EQ(documentOf(kBbUIViewContentsChanged), static_cast<const XfDocument*>(roll.get()));
    EXPECT_TRUE(view->GetStyle()->RestoreViewState(u"1/2"));
    EXPECT_EQ(documentOf(kBbUIRequestArrangeType), static_cast<const XfDocument*>(roll.get()));
    manager_->RemoveBrowser(roll.get());
}

// A view that drops the test's last reference to itself while the bus delivers to it.
class SelfReleasingView : public TestView {
  public:
    SelfReleasingView(XpSharedPtr<BbUIView>* holder, std::atomic<bool>* destroyed)
        : TestView(BbUIViewKind::kThumbnailList), holder_(holder), destroyed_(destroyed) {}
    ~SelfReleasingView() override { destroyed_->store(true); }
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification->GetId() == kMarker) {
            // Resetting the holder gives up the test's only reference, so the bus must keep its
            // own for the length of the call. Otherwise the destructor would run right here, and
            // the next statement would read a member of a deleted view.
            holder_->Reset();
            // Still alive until the delivery has ended.
            inside_ = !destroyed_->load();
        }
        return 0;
    }
    static constexpr int32_t kMarker = 999004;
    // Static, so that the test can still read the result after the view is gone.
    static inline std::atomic<bool> inside_{false};

  private:
    XpSharedPtr<BbUIView>* holder_;
    std::atomic<bool>* destroyed_;
};

TEST_F(BrowserTest, TheLastReferenceToAViewMayGoInsideADeliveryToIt) {
    // Declared before the holder and therefore destroyed after it: the view's destructor writes to
    // this flag and must find it alive.
    std::atomic<bool> destroyed{false};
    XpSharedPtr<BbUIView> holder;
    holder = XfMakeSharedView<SelfReleasingView>(&holder, &destroyed);
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), SelfReleasingView::kMarker,
        XpSharedPtr<XfObject>(), false, true)));
    ASSERT_TRUE(OrvWaitUntil([&] { return destroyed.load(); }, "the view's deletion"));
    EXPECT_TRUE(SelfReleasingView::inside_.load());
}

// A browser whose handler drops the last reference to itself on the sender thread.
class SelfDroppingBrowser : public BbBrowser {
  public:
    // Pointing this at the browser itself makes it its own owner, so it outlives the test's local
    // pointer until OnContentsUpdated resets it.
    XpSharedPtr<BbBrowser> self;
    std::atomic<bool>* destroyed = nullptr;
    ~SelfDroppingBrowser() override { destroyed->store(true); }
    void OnContentsUpdated(const BbContentsNotification*) override { self.Reset(); }
};

// Counts the notifications that reach it; registered after the browser, so the sender's walk
// goes on past the browser that removed itself.
class CountingObserver : public BbContentsObserver {
  public:
    void OnContentsNotification(const BbContentsNotification*) override { ++count; }
    std::atomic<int> count{0};
};

TEST_F(BrowserTest, ABrowserReleasedOnTheSenderThreadLeavesTheWalkIntact) {
    BbCore* core = FfGetApplication()->GetCore();
    std::atomic<bool> destroyed{false};
    {
        auto browser = XfMakeSharedView<SelfDroppingBrowser>();
        // The destructor writes through this pointer unconditionally, so it has to be set before
        // the browser can be released.
        browser->destroyed = &destroyed;
        browser->self = browser;
    }
    CountingObserver after;
    core->AddContentsObserver(&after);
    // The first notification makes the browser release itself in the middle of the walk over the
    // observers. The second one then walks the list without it, which would go wrong if a stale
    // entry had stayed behind.
    core->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
        kBbNotifyUpdated, kBbCodeDone, XpSharedPtr<BbContents>(), 0, XpStringT()));
    core->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
        kBbNotifyUpdated, kBbCodeDone, XpSharedPtr<BbContents>(), 0, XpStringT()));
    // A count of 2 means that the observer behind the browser was reached in both walks. By then
    // the browser must already be deleted.
    ASSERT_TRUE(OrvWaitUntil([&] { return after.count.load() == 2; }, "both deliveries"));
    EXPECT_TRUE(destroyed.load());
    // The observer is a local, so it has to be withdrawn from the core before it goes out of
    // scope.
    core->RemoveContentsObserver(&after);
}

TEST_F(BrowserTest, ABrowserRemovedFromTheManagerWhileItsHandlerHoldsIt) {
    BbCore* core = FfGetApplication()->GetCore();
    std::atomic<bool> destroyed{false};
    XpManualEvent inside(false);
    XpManualEvent removed(false);
    // The handler looks itself up, waits until the UI thread has removed it and then lets the
    // last reference go on the sender thread.
    class HoldingBrowser : public BbBrowser {
      public:
        XpManualEvent* inside = nullptr;
        XpManualEvent* removed = nullptr;
        std::atomic<bool>* destroyed = nullptr;
        ~HoldingBrowser() override { destroyed->store(true); }
        void OnContentsUpdated(const BbContentsNotification*) override {
            // This reference keeps the browser alive after the manager has dropped its own, and it
            // ends with the handler, on the sender thread.
            XpSharedPtr<BbBrowser> me = FfGetApplication()->GetBrowserManager()->FindBrowser(this);
            // Signalled only once the reference above is held; otherwise the removal could come
            // first and the lookup would find nothing.
            inside->SetSignaled(true);
            (void)removed->LockWithTimeout(20);
        }
    };
    {
        auto browser = XfMakeSharedView<HoldingBrowser>();
        browser->inside = &inside;
        browser->removed = &removed;
        browser->destroyed = &destroyed;
        // After this block the manager holds the browser and the test keeps no reference that
        // would hide a premature deletion.
        manager_->AddBrowser(browser);
    }
    CountingObserver after;
    core->AddContentsObserver(&after);
    core->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
        kBbNotifyUpdated, kBbCodeDone, XpSharedPtr<BbContents>(), 0, XpStringT()));
    ASSERT_EQ(inside.LockWithTimeout(20), kXpOk);
    // The browser was added last, so the manager can supply it. The temporary pointer ends with
    // this statement, so it does not keep the browser alive for the check that follows.
    manager_->RemoveBrowser(manager_->GetLastBrowser().get());
    EXPECT_FALSE(destroyed.load());
    removed.SetSignaled(true);
    // The delivery to the next observer and the deletion of the browser are awaited separately, so
    // the test does not depend on which is noticed first.
    ASSERT_TRUE(OrvWaitUntil([&] { return after.count.load() == 1; }, "the delivery"));
    ASSERT_TRUE(OrvWaitUntil([&] { return destroyed.load(); }, "the browser's deletion"));
    core->RemoveContentsObserver(&after);
}

// A browser that applies contents notifications to its view the way the browsers do: added,
// updated and removed contents in update batches under the view lock.
class UpdatingBrowser : public BbBrowser {
  public:
    void OnContentsAdded(const BbContentsNotification* n) override {
        Apply([&](BbUIView& view) { view.AddContents(n->GetContents(), -1); });
    }
    void OnContentsUpdated(const BbContentsNotification* n) override {
        Apply([&](BbUIView& view) { view.UpdateContents(n->GetContents()); });
    }
    void OnContentsRemoved(const BbContentsNotification* n) override {
        Apply([&](BbUIView& view) { view.RemoveContents(n->GetContents()); });
    }

  private:
    template <typename Change>
    void Apply(Change change) {
        // The local pointer keeps the view alive for the whole batch, even if the browser is given
        // another view meanwhile. Without a view the notification has no effect.
        if (const XpSharedPtr<BbUIView> view = GetView()) {
            std::unique_ptr<BbUIViewUpdateRecord> update =
                view->BeginUpdate(true, BbUIUpdateFlag::kAlwaysReport);
            change(*view);
            // Ending the update takes over the record that BeginUpdate returned, so each batch is
            // closed exactly once and the change has to happen between the two calls.
            view->EndUpdate(std::move(update));
        }
    }
};

// The threads that reach a browser and its view at once: ticks and input on this thread, contents
// notifications on the sender thread, bus notifications on both dispatchers, and browsers made
// and released on another thread. Meant for the ThreadSanitizer tree; elsewhere it checks that
// everything is delivered and nothing is left behind.
TEST_F(BrowserTest, TicksNotificationsAndLifetimesRunTogether) {
    constexpr int kRounds = 150;
    BbCore* core = FfGetApplication()->GetCore();
    const auto browser = XfMakeSharedView<UpdatingBrowser>();
    manager_->AddBrowser(browser);
    const auto view = XfMakeSharedView<TestView>(BbUIViewKind::kContentsPane);
    browser->SetView(view);
    ASSERT_EQ(view->CreateScreen(530, 500), kXpOk);
    const XpSharedPtr<BbContentsVector> pictures = bbstyletest::Pictures(30);
    view->SetContents(pictures);
    const XpRect client(0, 0, 530, 500);
    XpRect extent;
    XpRect scroll;
    view->Arrange(client, client, extent, scroll, nullptr);

    std::thread contents([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Each round adds a new picture, updates one of the original 30 and removes the new
            // one again, which makes 450 notifications in 150 rounds. The final count of 30
            // depends on each removal being handled after its addition.
            const XpSharedPtr<BbContents> added =
                bbstyletest::Picture("added" + std::to_string(i) + ".jpg", 640, 480);
            for (int32_t kind : {kBbNotifyAdded, kBbNotifyUpdated, kBbNotifyRemoved}) {
                core->GetNotificationSender().Post(std::make_unique<BbContentsNotification>(
                    kind, kBbCodeDone, kind == kBbNotifyUpdated ? (*pictures)[i % 30] : added, 0,
                    XpStringT()));
            }
        }
    });
    std::thread bus([&] {
        const XpSharedPtr<XfDocument> document(browser);
        for (int i = 0; i < kRounds; ++i) {
            // The waitable flag is set in even rounds and clear in odd ones, so both kinds of bus
            // notification meet the ticks and the contents changes.
            for (int32_t id : {kBbUIViewContentsChanged, kBbUIViewConfigurationChanged, 30005}) {
                XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
                    document, XpSharedPtr<XfObject>(), id, XpSharedPtr<XfObject>(),
                    /*waitable=*/i % 2 == 0, true)));
            }
        }
    });
    // Creates and removes 50 browsers, each with its own view, so the manager's list changes while
    // the other threads are delivering.
    std::thread lifetimes([&] {
        for (int i = 0; i < kRounds / 3; ++i) {
            const XpSharedPtr<BbBrowser> other = manager_->CreateBrowserForThumbnailList();
            other->SetView(XfMakeSharedView<TestView>(BbUIViewKind::kThumbnailList));
            other->GetView()->SetContents(pictures);
            manager_->RemoveBrowser(other.get());
        }
    });
    for (int i = 0; i < 4 * kRounds; ++i) {
        view->OnTick(client);
        view->SetRedrawPending(false);
        uint32_t flags = i % 3 == 0 ? BbUIInputFlag::kCtrl : 0;
        // The x positions cycle through 70, 198, 326 and 454. Even with the move of 9 they stay
        // inside the client width of 530, so the input always lands in the view.
        const XpPoint point(70 + 128 * (i % 4), 60);
        (void)view->OnLButtonDown(flags, point);
        (void)view->OnMouseMove(flags, XpPoint(point.x + 9, point.y));
        (void)view->OnLButtonUp(flags, point);
        (void)view->OnKeyDown(flags, BbUIKey::kRight);
        BbContentsVector selection;
        (void)browser->GetSelectedContents(selection);
    }
    // The threads use the test's locals by reference, so they must have ended before those go
    // away. Only after the joins can an empty sender queue mean that no more contents
    // notifications will be posted by this test.
    contents.join();
    bus.join();
    lifetimes.join();
    ASSERT_TRUE(
        OrvWaitUntil([&] { return core->GetNotificationSender().GetQueuedCountForTesting() == 0; },
                     "the contents notifications"));
    NotificationLog log;
    (void)log.Drain();
    // Every added contents was removed again: the 30 pictures are what is left.
    EXPECT_EQ(view->CountContents(0, true), 30);
    manager_->RemoveBrowser(browser.get());
}

}  // namespace
