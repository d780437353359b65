// The viewer controller's notifications as the dialog receives them: the notifier hands each to
// the adapter, which posts the dialog's message with its arguments (the movie's path as the
// message's own copy), sends the two save questions and stores their answers, and leaves any
// other id alone. A question the dialog can no longer take answers Cancel, so the edits stay.
#include "viewer/ui/ContentsViewerUIAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/SfSaveAsOperationInfo.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "platform/XpStringT.h"
#include "ui/tests/UiTestSupport.h"
#include "viewer/DecodeCompleteResult.h"
#include "viewer/FfContentsViewerControllerNotifier.h"

namespace {

// A top-level window that records the adapter's messages and answers the sent ones.
class RecordingWindow : public HostWindow {
  public:
    // One received message with its path copied out, so it can be compared after the message is
    // gone. The defaulted comparison lets whole lists be checked at once, order included.
    struct Heard {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        std::string path;  // the payload's path; "-" without one
        friend bool operator==(const Heard&, const Heard&) = default;
    };

    std::vector<Heard> heard;
    // The reply to a recorded message. It reaches the adapter for sent messages; for posted ones
    // nobody waits for it.
    intptr_t answer = 0;

  protected:
    intptr_t OnMessage(HostMessage& message) override {
        if (message.id >= HostMsg::App(1) && message.id <= HostMsg::App(19)) {
            // Null when the message carries no string. Recording "-" then keeps a missing path
            // distinct from an empty one.
            const XpStringT* path = message.payload.Get<XpStringT>();
            heard.push_back(
                {message.id, message.wParam, message.lParam, path ? XpToUtf8(*path) : "-"});
            return answer;
        }
        return HostWindow::OnMessage(message);
    }
};

// Lets a failed comparison print readable messages, with the id shown as its distance from
// kAppFirst.
std::ostream& operator<<(std::ostream& out, const RecordingWindow::Heard& h) {
    return out << "App(" << (h.message - HostMsg::kAppFirst) << ", " << h.wParam << ", " << h.lParam
               << ", " << h.path << ")";
}

// The value's type is part of the payload: the adapter tells an XfData of a result from one of an
// index, which the mistyped rows of the table rely on.
XpSharedPtr<XfObject> Result(DecodeCompleteResult result) {
    return XpSharedPtr<XfObject>(XpMakeShared<XfData<DecodeCompleteResult>>(result));
}

XpSharedPtr<XfObject> Index(unsigned long index) {
    return XpSharedPtr<XfObject>(XpMakeShared<XfData<unsigned long>>(index));
}

XpSharedPtr<XfObject> Path(const char16_t* path) {
    return XpSharedPtr<XfObject>(XpMakeShared<XfData<XpStringT>>(XpStringT(path)));
}

class ContentsViewerUIAdapterTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        uitest::DialogTest::SetUp();
        HostCreateParams params;
        params.rect = {0, 0, 200, 100};
        params.style = HostStyle::kOverlapped;
        ASSERT_TRUE(window_.Create(params));
    }
    void TearDown() override {
        // The callbacks are cleared while the window they lead to still exists. In the test of the
        // gone dialog, the Destroy that follows is the second one on that window.
        adapter_.SetCallbacks(nullptr, nullptr);
        window_.Destroy();
        uitest::DialogTest::TearDown();
    }
    // Builds the notification by hand, so that a test can read its answer afterwards or give it a
    // payload that the notifier's typed calls would not accept.
    XpSharedPtr<XfNotification> Question(int32_t id, XpSharedPtr<XfObject> data) {
        return XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), id, data, false, false));
    }

    RecordingWindow window_;
    FfContentsViewerControllerNotifier notifier_;
    // Declared after the window and the notifier because it is built from references to both;
    // members are constructed in this order and destroyed in reverse.
    ContentsViewerUIAdapter adapter_{window_, notifier_};
};

constexpr uint32_t App(uint32_t n) {
    return HostMsg::App(n);
}

TEST_F(ContentsViewerUIAdapterTest, EachNotificationPostsItsMessageWithItsArguments) {
    struct Row {
        int32_t id;
        XpSharedPtr<XfObject> payload;
        RecordingWindow::Heard expected;
    };
    const XpSharedPtr<XfObject> none;
    // The result travels as its number in wParam, such as 2 for a broken photo. An applied edit
    // shares App(6) with a finished decode and differs by lParam 1; both kinds of failed save
    // share App(16).
    const std::vector<Row> table = {
        {kFfNotifyDecodeComplete, Result(kDecodeCompleteShown), {App(6), 0, 0, "-"}},
        {kFfNotifyDecodeComplete, Result(kDecodeCompletePhotoBroken), {App(6), 2, 0, "-"}},
        {kFfNotifyQuickImage, Result(kDecodeCompletePhotoNotAvailable), {App(7), 1, 0, "-"}},
        {kFfNotifyQuickPreview, Result(kDecodeCompleteShown), {App(18), 0, 0, "-"}},
        {kFfNotifyBurstDecoded, Result(kDecodeCompleteNoImage), {App(9), 4, 0, "-"}},
        {kFfNotifyUnsent, none, {App(10), 0, 0, "-"}},
        {kFfNotifyOpenMovie, Path(u"/pictures/MOV_1.mp4"), {App(2), 0, 0, "/pictures/MOV_1.mp4"}},
        {kFfNotifyPlayMovie, none, {App(3), 0, 0, "-"}},
        {kFfNotifyStopMovie, none, {App(4), 0, 0, "-"}},
        {kFfNotifyCloseMovie, none, {App(5), 0, 0, "-"}},
        {kFfNotifyRotated, Result(kDecodeCompleteRotationFailed), {App(17), 5, 0, "-"}},
        {kFfNotifySaved, none, {App(14), 0, 0, "-"}},
        {kFfNotifySaveFailed, none, {App(16), 0, 0, "-"}},
        {kFfNotifySavedAsInserted, Index(4), {App(15), 4, 0, "-"}},
        {kFfNotifySaveAsFailed, none, {App(16), 0, 0, "-"}},
        {kFfNotifyEditApplied, Result(kDecodeCompletePhotoBroken), {App(6), 2, 1, "-"}},
        {kFfNotifyClipInserted, Index(7), {App(19), 7, 0, "-"}},
        // Mistyped payloads carry 0, and no path.
        {kFfNotifyDecodeComplete, Index(3), {App(6), 0, 0, "-"}},
        {kFfNotifySavedAsInserted, Result(kDecodeCompleteNoImage), {App(15), 0, 0, "-"}},
        {kFfNotifyOpenMovie, Index(1), {App(2), 0, 0, "-"}},
    };
    std::vector<RecordingWindow::Heard> expected;
    for (const Row& row : table) {
        // True means that the id was recognised, which holds for the mistyped payloads too.
        EXPECT_TRUE(notifier_.Notify(row.id, row.payload)) << row.id;
        expected.push_back(row.expected);
    }
    // The messages are posted, so the window hears them during this pump. Comparing the full lists
    // afterwards also checks that they arrive in the order of the notifications.
    driver_.Pump();
    EXPECT_EQ(window_.heard, expected);
}

TEST_F(ContentsViewerUIAdapterTest, AnUnknownIdIsNotConsumedAndPostsNothing) {
    EXPECT_FALSE(notifier_.Notify(20051, XpSharedPtr<XfObject>()));
    EXPECT_FALSE(notifier_.Notify(30016, XpSharedPtr<XfObject>()));
    // Pumped before looking, since a message posted by mistake would otherwise still be waiting
    // and the empty list would prove nothing.
    driver_.Pump();
    EXPECT_TRUE(window_.heard.empty());
}

TEST_F(ContentsViewerUIAdapterTest, TheSaveQuestionsAreSentAndTheirResultIsTheAnswer) {
    // Must be set before the question, because the window replies within the call. There is no
    // pump in this test: a posted question could not return 8.
    window_.answer = 8;
    EXPECT_EQ(notifier_.AskSaveChoice(), 8);
    const auto info =
        XpMakeShared<SfSaveAsOperationInfo>(u"/pictures", u"/pictures/IMG_1.jpg", false);
    window_.answer = 1;
    EXPECT_EQ(notifier_.AskSaveAs(XpSharedPtr<SfSaveAsOperationInfo>(info)), 1);
    ASSERT_EQ(window_.heard.size(), 2u);
    EXPECT_EQ(window_.heard[0], (RecordingWindow::Heard{App(12), 0, 0, "-"}));
    EXPECT_EQ(window_.heard[1].message, App(13));
    // The message carries the address of the caller's own object, not of a copy. The shared
    // pointer held here keeps it alive for the comparison.
    EXPECT_EQ(window_.heard[1].wParam, reinterpret_cast<uintptr_t>(info.get()));
    // A mistyped save-as payload sends a null operation info.
    const XpSharedPtr<XfNotification> odd = Question(kFfNotifyAskSaveAs, Index(2));
    // Handed to the adapter directly, as AskSaveAs takes an operation info and could not carry an
    // index. The question still counts as handled.
    EXPECT_TRUE(adapter_.OnControllerNotify(odd));
    EXPECT_EQ(window_.heard.back().wParam, 0u);
}

TEST_F(ContentsViewerUIAdapterTest, AQuestionToAGoneDialogAnswersCancelAndAPathPostedToItIsFreed) {
    // The adapter keeps its reference to the window object, which outlives the destroyed host
    // window, so the calls below still have a valid target that takes no messages.
    window_.Destroy();
    const XpSharedPtr<XfNotification> question = Question(kFfNotifyAskSave, {});
    EXPECT_TRUE(adapter_.OnControllerNotify(question));
    // Checked apart from the value: the notification must have been given an answer, not merely
    // hold a default that reads like one.
    ASSERT_TRUE(question->IsAnswered());
    EXPECT_EQ(question->GetAnswer(), kXfButtonCancel);
    // The copy of the path is dropped with the refused post (the leak checker sees it freed).
    EXPECT_TRUE(notifier_.Notify(kFfNotifyOpenMovie, Path(u"/pictures/MOV_1.mp4")));
    // The path's notification was reported as handled although its post was refused; the pump
    // shows that nothing was left in the queue.
    driver_.Pump();
    EXPECT_TRUE(window_.heard.empty());
}

}  // namespace
