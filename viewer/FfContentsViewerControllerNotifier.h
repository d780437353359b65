// The viewer controller's voice: turns its reports into notifications for the viewer window,
// whose adapter binds itself to this plug (XfUIPlug::SetCallbacks), and shows its messages and
// questions through the bus's prompts. The window's callback is called directly on the thread
// that notifies (the UI thread, the viewer's command thread, the browser core's sender thread)
// and only posts or sends messages; the posted copy reaches the bus's observers on the bus's
// threads. The prompts wait for their answer; on the UI thread the wait serves prompts. Safe
// from any thread.
#pragma once

#include <cstdint>

#include "framework/XfObject.h"
#include "framework/XfUIPlug.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "viewer/DecodeCompleteResult.h"

class SfSaveAsOperationInfo;

class FfContentsViewerControllerNotifier : public XfUIPlug {
  public:
    FfContentsViewerControllerNotifier();
    ~FfContentsViewerControllerNotifier() override;

    // Posts an internal notification of the id and payload (sender: this notifier; delivered
    // to every observer) and hands it to the window: true when the window took it.
    bool Notify(int32_t id, XpSharedPtr<XfObject> payload);
    // 20035 with the result.
    bool NotifyResult(DecodeCompleteResult result);
    // 20052 with the result: the committed pictures changed, or an edit failed.
    bool NotifyApplied(DecodeCompleteResult result);
    bool NotifyEditFailed(DecodeCompleteResult result);
    // The id with no payload.
    bool NotifyId(int32_t id);

    // Asks the window alone (nothing is posted): 20050 when saveAs, else 20049, with the
    // payload. The answer the window stored, or Cancel (2) when no window took the question.
    int32_t AskSave(bool saveAs, XpSharedPtr<XfObject> payload);
    int32_t AskSaveChoice();
    int32_t AskSaveAs(XpSharedPtr<SfSaveAsOperationInfo> info);

    // The prompts of the bus, each posted and waited for without limit; the answer's button.
    // Overwrite the file with the edits? Yes or No, with a box that silences the question.
    int32_t AskOverwrite();
    // The picture at the path cannot be read (OK).
    int32_t ShowBrokenFile(const XpStringT& path);
    // The content's file is gone (OK).
    int32_t ShowNotFound();
    // The file cannot be saved over, it is read-only (OK); the notifier is the sender.
    int32_t ShowReadOnly(const XpStringT& fileName);
    // An edit could not be applied (OK).
    int32_t ShowPoorMemory();
};
