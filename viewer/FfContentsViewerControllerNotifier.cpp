/*
 * Carries the viewer controller's reports, questions and messages to the user along three routes.
 * A report becomes one notification object that is posted to the bus and then handed directly to
 * the window. A save question goes to the window alone, and its answer is read as soon as the
 * window's callback returns, so the window has to answer within that call. Messages and the
 * overwrite question are prompts on the bus, and they block the calling thread until someone
 * answers.
 */
#include "viewer/FfContentsViewerControllerNotifier.h"

#include "framework/SfSaveAsOperationInfo.h"
#include "framework/XfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"

namespace {

// The check-flag value under "CheckFlags" that remembers the silenced overwrite question.
constexpr char16_t kOverwriteCheckFlag[] = u"ContentsView_Save_Overwrite";

// Posts the prompt and waits for its answer without limit. Without an application nobody could
// answer: the prompt's default answer then.
int32_t PostAndWait(const XpSharedPtr<XfNotificationWithPrompt>& prompt) {
    if (XfGetApplication() == nullptr) {
        return prompt->GetDefaultAnswer();
    }
    // The post has to come before the wait, because the wait has no limit (-1) and only a posted
    // prompt can be answered.
    XfPostNotification(XpSharedPtr<XfNotification>(prompt));
    (void)prompt->WaitForAnswer(-1);
    return prompt->GetAnswer();
}

int32_t ShowInformation(const XpStringT& message) {
    auto prompt = XpMakeShared<XfNotificationInformation>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    prompt->SetButtons(kXfButtonOk);
    prompt->SetMessage(message);
    return PostAndWait(XpSharedPtr<XfNotificationWithPrompt>(prompt));
}

}  // namespace

FfContentsViewerControllerNotifier::FfContentsViewerControllerNotifier() = default;

FfContentsViewerControllerNotifier::~FfContentsViewerControllerNotifier() = default;

bool FfContentsViewerControllerNotifier::Notify(int32_t id, XpSharedPtr<XfObject> payload) {
    // The sender is this notifier wrapped in an XfPointer, which lets an observer tell its reports
    // from those of another sender.
    auto notification = XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)), id,
        payload, false, true));
    XfPostNotification(notification);
    // The result speaks for the window alone; the copy for the observers has been posted either
    // way.
    return SendToUI(notification);
}

bool FfContentsViewerControllerNotifier::NotifyResult(DecodeCompleteResult result) {
    return Notify(kFfNotifyDecodeComplete,
                  XpSharedPtr<XfObject>(XpMakeShared<XfData<DecodeCompleteResult>>(result)));
}

bool FfContentsViewerControllerNotifier::NotifyApplied(DecodeCompleteResult result) {
    return Notify(kFfNotifyEditApplied,
                  XpSharedPtr<XfObject>(XpMakeShared<XfData<DecodeCompleteResult>>(result)));
}

bool FfContentsViewerControllerNotifier::NotifyEditFailed(DecodeCompleteResult result) {
    // A failed edit goes out under the same id as an applied one, so receivers have to look at the
    // result value to tell them apart.
    return NotifyApplied(result);
}

bool FfContentsViewerControllerNotifier::NotifyId(int32_t id) {
    return Notify(id, XpSharedPtr<XfObject>());
}

int32_t FfContentsViewerControllerNotifier::AskSave(bool saveAs, XpSharedPtr<XfObject> payload) {
    auto question = XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        saveAs ? kFfNotifyAskSaveAs : kFfNotifyAskSave, payload, false, false));
    // Two cases end as Cancel: no window took the question, or a window took it without storing an
    // answer. AskSaveOnLeave turns that into kFfSaveDeclined, so the edit is kept.
    if (!SendToUI(question) || !question->IsAnswered()) {
        return kXfButtonCancel;
    }
    return question->GetAnswer();
}

int32_t FfContentsViewerControllerNotifier::AskSaveChoice() {
    return AskSave(false, XpSharedPtr<XfObject>());
}

int32_t FfContentsViewerControllerNotifier::AskSaveAs(XpSharedPtr<SfSaveAsOperationInfo> info) {
    // The payload is the caller's own info object, not a copy; SaveEditedAs reads the chosen name
    // and quality from it afterwards.
    return AskSave(true, XpSharedPtr<XfObject>(info));
}

int32_t FfContentsViewerControllerNotifier::AskOverwrite() {
    auto prompt = XpMakeShared<XfNotificationInformation>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    prompt->SetButtons(kXfButtonYes | kXfButtonNo);
    prompt->SetMessage(XfGetString(u"Messages/Save/0"));
    prompt->SetCheckText(XfGetString(u"Messages/NotDisplayedAgain"));
    prompt->SetCheckFlagName(kOverwriteCheckFlag);
    // SaveEdited compares this answer with kFfAnswerSave (4) and writes only on a match, so No
    // leaves the file as it is.
    return PostAndWait(XpSharedPtr<XfNotificationWithPrompt>(prompt));
}

int32_t FfContentsViewerControllerNotifier::ShowBrokenFile(const XpStringT& path) {
    return ShowInformation(XfFormatString(u"Errors/DocumentRead/BrokenFile", path));
}

int32_t FfContentsViewerControllerNotifier::ShowNotFound() {
    return ShowInformation(XfGetString(u"Errors/DocumentRead/NotFound"));
}

int32_t FfContentsViewerControllerNotifier::ShowReadOnly(const XpStringT& fileName) {
    // Unlike the information prompts, this one sets no buttons and relies on those the warning
    // brings along.
    auto prompt = XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)), 0,
        XpSharedPtr<XfObject>());
    prompt->SetMessage(XfFormatString(u"Messages/Save/CantSaveOnReadOnlyFile", fileName));
    return PostAndWait(XpSharedPtr<XfNotificationWithPrompt>(prompt));
}

int32_t FfContentsViewerControllerNotifier::ShowPoorMemory() {
    return ShowInformation(XfGetString(u"Warnings/Platform/PoorMemory"));
}
