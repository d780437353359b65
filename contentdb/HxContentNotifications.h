// What the content commands and tasks tell the rest of the program: the content document that
// their progress notifications carry, the completion notifications of the commands, the
// progress of the tasks (progress dialogs or the folder-import window's sink, by command kind),
// the per-content events of folder refreshes, the content-analysis question and plain internal
// events. Every function posts on the application's bus and returns at once; none keeps state but
// the hook of the folder-import window's sink, which calls the one registered sink. Safe from any
// thread, except the sink's registration (UI thread).
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "contentdb/HxContentCmdKind.h"
#include "contentdb/HxDBContentData.h"
#include "framework/XfObject.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// The document of the content tasks' progress; the progress dialogs of content commands follow
// it, and a dialog's cancel request (20027) with it stops the running command.
class HxContentObject : public XfDocument {};
const XpSharedPtr<XfDocument>& HxGetContentDocument();

// Notification ids of the content commands and tasks.
constexpr int32_t kHxIdCancelRequest = 20027;
constexpr int32_t kHxIdProgressStepDone = 20028;
// Completion of content commands, by kind (HxContentCmdPostNotification).
constexpr int32_t kHxIdFirstRegistrationDone = 20054;   // kind 1
constexpr int32_t kHxIdStartupUpdateDone = 20055;       // kind 2
constexpr int32_t kHxIdConsistencyCheckDone = 20056;    // kinds 3 and 10
constexpr int32_t kHxIdImportedAtOnce = 20057;          // kind 5, XfData<int32_t> result id
constexpr int32_t kHxIdImported = 20058;                // kind 6, XfData<int32_t> result id
constexpr int32_t kHxIdFoldersAdded = 20059;            // kind 7
constexpr int32_t kHxIdImporterResultImported = 20060;  // kind 9, XfData<int32_t> result id
constexpr int32_t kHxIdFoldersWillBeRemoved = 20061;
constexpr int32_t kHxIdFoldersRemoved = 20062;      // kind 8
constexpr int32_t kHxIdAnalyzerUpdateDone = 20063;  // kind 11
constexpr int32_t kHxIdContentAdded = 20064;
constexpr int32_t kHxIdContentUpdated = 20065;
constexpr int32_t kHxIdContentRemoved = 20066;
constexpr int32_t kHxIdFoldersRemovedMissing = 20069;
constexpr int32_t kHxIdAdditionsDone = 20070;
constexpr int32_t kHxIdUpdatesDone = 20071;
constexpr int32_t kHxIdRemovalsDone = 20072;
constexpr int32_t kHxIdTaskFailed = 20073;
constexpr int32_t kHxIdUnreadableFiles = 20074;
// The first registration stored folders: XfData<int32_t>, 1 once its adding has ended, else 0.
constexpr int32_t kHxIdFoldersStored = 20075;
constexpr int32_t kHxIdProgressPercent = 40009;
constexpr int32_t kHxIdProgressEnd = 40010;
constexpr int32_t kHxIdConsistencyQuestion = 40014;
constexpr int32_t kHxIdRegistrationPrompt = 40015;

// Events of HxContentTaskPostConsistencyNotification.
enum HxConsistencyEvent : int32_t {
    kHxEventContentAdded = 1,
    kHxEventContentUpdated = 2,
    kHxEventContentRemoved = 3,
    kHxEventFoldersRemoved = 6,
    kHxEventAdditionsDone = 7,
    kHxEventUpdatesDone = 8,
    kHxEventRemovalsDone = 9,
};

// The progress steps of a task (HxContentTaskPostProgress).
enum HxProgressStep : int32_t {
    kHxProgressStart = 0,       // dialog: percent 0; import sink: start
    kHxProgressAdvance = 1,     // dialog: the given percent
    kHxProgressClose = 2,       // dialog: the end
    kHxProgressStepDone = 3,    // dialog: a step done
    kHxProgressImportEnd = 4,   // import sink: end
    kHxProgressImportFile = 5,  // import sink: one file, with its path
};

// The completion notification of a command of `kind` (kHxIdFirstRegistrationDone to
// kHxIdAnalyzerUpdateDone); nothing for the kinds without one.
void HxContentCmdPostNotification(HxContentCmdKind kind, XpSharedPtr<XfObject> payload);
// The question whether to analyse the contents (nothing for the first registration or an empty
// list).
void HxContentCmdPostAnalysisQuestion(HxContentCmdKind kind,
                                      const std::list<HxDBContentData>& contents);
// A progress step of a task of `kind`: the progress dialog's percent and end (first
// registration, consistency check), or the folder-import sink's start, end and file (start-up
// update, added folders).
void HxContentTaskPostProgress(HxContentCmdKind kind, HxProgressStep step, int32_t percent,
                               const XpStringT& path);
// A per-content event; only folder refreshes and analyzer updates post it.
void HxContentTaskPostConsistencyNotification(HxContentCmdKind kind, int32_t event,
                                              XpSharedPtr<XfObject> payload);
// The first registration stored folders that a window may show already (`last`: every folder
// it will add is stored); nothing for the other kinds. Not waited on.
void HxContentTaskPostFoldersStored(HxContentCmdKind kind, bool last);
// The files and folders that a task could not read: how many, and the first few paths.
struct HxUnreadableFiles {
    static constexpr size_t kListed = 5;
    int32_t count = 0;
    std::vector<XpStringT> first;  // at most kListed, in the order they were met
};

// A task that ended because a database write failed (kHxIdTaskFailed): an error notification
// without document or sender whose message names the failure and whose data is that text
// (XfData<XpStringT>); the task posts it once and no completion. Not waited on.
void HxContentTaskPostFailure(const XpStringT& failure);
// The files and folders a task could not read (kHxIdUnreadableFiles): a warning whose message
// gives the count and the first paths and whose data is the list (XfData<HxUnreadableFiles>);
// nothing for an empty list. Not waited on.
void HxContentTaskPostUnreadable(const HxUnreadableFiles& unreadable);
// An internal notification with the id and nothing else.
void HxContentPostNotificationId(int32_t id);

// The kinds of the folder-import window's progress sink.
constexpr int32_t kHxImportProgressStart = 1;
constexpr int32_t kHxImportProgressFile = 2;  // one file, with its path
constexpr int32_t kHxImportProgressEnd = 3;

// The folder-import window's progress sink (kinds kHxImportProgress*). Its OnImportProgress
// runs on the thread of the content task, with the hook's lock held: it must neither register
// nor unregister a sink (debug builds assert it) nor wait for the UI thread, and protects its own
// state.
class IImportProgessNotification {
  public:
    virtual ~IImportProgessNotification() = default;
    virtual int32_t OnImportProgress(int32_t kind, const XpStringT& path) = 0;
};
// The one sink of the process. Registering stores the sink when none is registered (true);
// otherwise the registered one stays (false), and a null sink is never stored. Unregistering
// clears the registered sink when it is the given one (true), else changes nothing (false); it
// returns only when no call into that sink runs, so the window may be deleted right after. UI
// thread.
bool RegisterImportProgressSink(IImportProgessNotification* sink);
bool UnregisterImportProgressSink(IImportProgessNotification* sink);
// The registered sink's answer to the report, on the calling thread; 0 without a sink. Safe from
// any thread.
int32_t NotifyImportProgress(int32_t kind, const XpStringT& path);
