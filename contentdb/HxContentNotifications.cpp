/*
 * Turns the events of content commands and tasks into notifications on the application's bus,
 * picking the id from the command kind, the event or the progress step. Functions that take a kind
 * return without posting when that kind has nothing to announce, so callers need not test it
 * first. Dialog progress carries the shared content document; the other posts have a null
 * document. Progress of the start-up update and of added folders does not use the bus:
 * NotifyImportProgress calls the registered sink directly, under the lock that registration and
 * unregistration also take.
 */
#include "contentdb/HxContentNotifications.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "platform/XpDCheck.h"

namespace {

// The folder-import window's sink. The lock is held across each call into the sink, so the UI
// thread's unregistration waits for a running report and the window is never called after it.
std::mutex g_importLock;
IImportProgessNotification* g_importSink = nullptr;  // guarded by g_importLock
// The thread inside a call into the sink, for the check that the sink does not register or
// unregister from its own call (that would wait for its own lock).
std::atomic<std::thread::id> g_importCaller{};

void PostInternal(XpSharedPtr<XfDocument> document, int32_t id, XpSharedPtr<XfObject> payload) {
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        std::move(document), XpSharedPtr<XfObject>(), id, std::move(payload), false, true)));
}

}  // namespace

// The function-local static is created by the first call, and C++ makes that creation run once
// even when threads race for it. Later calls return the same pointer, so a listener can recognise
// content progress by comparing documents.
const XpSharedPtr<XfDocument>& HxGetContentDocument() {
    static const XpSharedPtr<XfDocument> document = XpMakeShared<HxContentObject>();
    return document;
}

void HxContentCmdPostNotification(HxContentCmdKind kind, XpSharedPtr<XfObject> payload) {
    int32_t id = 0;
    bool withResult = false;  // only the import kinds carry their result id
    switch (kind) {
        case HxContentCmdKind::kFirstRegistration:
            id = kHxIdFirstRegistrationDone;
            break;
        case HxContentCmdKind::kStartupUpdate:
            id = kHxIdStartupUpdateDone;
            break;
        // Two kinds share this id, so a listener cannot tell from the id which of them ended.
        case HxContentCmdKind::kConsistencyCheck:
        case HxContentCmdKind::kUpdateFromDocument:
            id = kHxIdConsistencyCheckDone;
            break;
        case HxContentCmdKind::kImportDataAtOnce:
            id = kHxIdImportedAtOnce;
            withResult = true;
            break;
        case HxContentCmdKind::kImportData:
            id = kHxIdImported;
            withResult = true;
            break;
        case HxContentCmdKind::kAddFolders:
            id = kHxIdFoldersAdded;
            break;
        case HxContentCmdKind::kRemoveFolders:
            id = kHxIdFoldersRemoved;
            break;
        case HxContentCmdKind::kImporterResult:
            id = kHxIdImporterResultImported;
            withResult = true;
            break;
        case HxContentCmdKind::kUpdateFromAnalyzer:
            id = kHxIdAnalyzerUpdateDone;
            break;
        case HxContentCmdKind::kNone:
        case HxContentCmdKind::kFolderRefresh:
            return;
    }
    if (id == 0) {
        return;  // a value outside the enumeration
    }
    // The payload is dropped for kinds that promise no data, whatever the caller passed; a
    // listener finds a result id with the three import kinds alone.
    if (!withResult) {
        payload = XpSharedPtr<XfObject>();
    }
    PostInternal(XpSharedPtr<XfDocument>(), id, std::move(payload));
}

// The notification has id 0, so a receiver has to know it by its class. The contents travel as its
// data.
void HxContentCmdPostAnalysisQuestion(HxContentCmdKind kind,
                                      const std::list<HxDBContentData>& contents) {
    if (kind == HxContentCmdKind::kFirstRegistration || contents.empty()) {
        return;
    }
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationConfirmAnalysis>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0,
        XpSharedPtr<XfObject>(XpMakeShared<XfData<std::list<HxDBContentData>>>(contents)))));
}

// The kind selects the receiver and the step selects the message; a step that does not belong to
// the chosen receiver is ignored. A folder scan can therefore report kHxProgressImportFile for
// each file under every kind: during a consistency check the step matches no dialog branch and
// nothing is sent.
void HxContentTaskPostProgress(HxContentCmdKind kind, HxProgressStep step, int32_t percent,
                               const XpStringT& path) {
    if (kind == HxContentCmdKind::kFirstRegistration ||
        kind == HxContentCmdKind::kConsistencyCheck) {
        if (step == kHxProgressStart || step == kHxProgressAdvance) {
            XpSharedPtr<XfNotificationProgress> progress = XpMakeShared<XfNotificationProgress>(
                HxGetContentDocument(), XpSharedPtr<XfObject>(), kHxIdProgressPercent,
                XpSharedPtr<XfObject>());
            // A start step shows 0 whatever percent was passed; an advance step passes the
            // caller's number through unchanged.
            progress->SetPercent(step == kHxProgressStart ? 0 : percent);
            XfPostNotification(progress);
        } else if (step == kHxProgressClose) {
            PostInternal(HxGetContentDocument(), kHxIdProgressEnd, XpSharedPtr<XfObject>());
        } else if (step == kHxProgressStepDone) {
            PostInternal(HxGetContentDocument(), kHxIdProgressStepDone, XpSharedPtr<XfObject>());
        }
    } else if (kind == HxContentCmdKind::kStartupUpdate || kind == HxContentCmdKind::kAddFolders) {
        // These calls run the sink on the calling thread before they return, so a slow sink slows
        // the task itself.
        if (step == kHxProgressStart) {
            NotifyImportProgress(kHxImportProgressStart, XpStringT());
        } else if (step == kHxProgressImportEnd) {
            NotifyImportProgress(kHxImportProgressEnd, XpStringT());
        } else if (step == kHxProgressImportFile) {
            NotifyImportProgress(kHxImportProgressFile, path);
        }
    }
}

void HxContentTaskPostConsistencyNotification(HxContentCmdKind kind, int32_t event,
                                              XpSharedPtr<XfObject> payload) {
    if (kind != HxContentCmdKind::kFolderRefresh && kind != HxContentCmdKind::kUpdateFromAnalyzer) {
        return;
    }
    int32_t id = 0;
    switch (event) {
        case kHxEventContentAdded:
            id = kHxIdContentAdded;
            break;
        case kHxEventContentUpdated:
            id = kHxIdContentUpdated;
            break;
        case kHxEventContentRemoved:
            id = kHxIdContentRemoved;
            break;
        case kHxEventFoldersRemoved:
            id = kHxIdFoldersRemovedMissing;
            break;
        case kHxEventAdditionsDone:
            id = kHxIdAdditionsDone;
            break;
        case kHxEventUpdatesDone:
            id = kHxIdUpdatesDone;
            break;
        case kHxEventRemovalsDone:
            id = kHxIdRemovalsDone;
            break;
        // An event number outside the list is dropped here, before a notification with id 0 could
        // be posted.
        default:
            return;
    }
    PostInternal(XpSharedPtr<XfDocument>(), id, std::move(payload));
}

void HxContentTaskPostFoldersStored(HxContentCmdKind kind, bool last) {
    if (kind != HxContentCmdKind::kFirstRegistration) {
        return;
    }
    PostInternal(XpSharedPtr<XfDocument>(), kHxIdFoldersStored,
                 XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(last ? 1 : 0)));
}

// The failure text is used twice: as the raw data of the notification and as the argument of the
// translated message.
void HxContentTaskPostFailure(const XpStringT& failure) {
    XpSharedPtr<XfNotificationError> error = XpMakeShared<XfNotificationError>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kHxIdTaskFailed,
        XpSharedPtr<XfObject>(XpMakeShared<XfData<XpStringT>>(failure)));
    error->SetMessage(XfFormatString(u"Errors/DataBase/WriteFailed", failure));
    XfPostNotification(error);
}

void HxContentTaskPostUnreadable(const HxUnreadableFiles& unreadable) {
    if (unreadable.count == 0) {
        return;
    }
    XpStringT paths;
    for (const XpStringT& path : unreadable.first) {
        paths += u"\n";
        paths += path;
    }
    // The count can exceed the listed paths. With 7 unreadable files and 5 paths kept, the message
    // gets five lines and then "..."; with 3 files it gets three lines and no dots.
    if (static_cast<size_t>(unreadable.count) > unreadable.first.size()) {
        paths += u"\n...";
    }
    XpSharedPtr<XfNotificationWarning> warning = XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kHxIdUnreadableFiles,
        XpSharedPtr<XfObject>(XpMakeShared<XfData<HxUnreadableFiles>>(unreadable)));
    warning->SetMessage(XfFormatString(u"Warnings/DataBase/Unreadable", unreadable.count, paths));
    XfPostNotification(warning);
}

void HxContentPostNotificationId(int32_t id) {
    PostInternal(XpSharedPtr<XfDocument>(), id, XpSharedPtr<XfObject>());
}

bool RegisterImportProgressSink(IImportProgessNotification* sink) {
    // The check has to come before the lock: std::mutex is not recursive, so a sink that got here
    // from its own callback would hang on the next line before any check could report it.
    XP_DCHECK(g_importCaller.load() != std::this_thread::get_id());
    std::lock_guard<std::mutex> hold(g_importLock);
    if (g_importSink != nullptr || sink == nullptr) {
        return false;
    }
    g_importSink = sink;
    return true;
}

bool UnregisterImportProgressSink(IImportProgessNotification* sink) {
    XP_DCHECK(g_importCaller.load() != std::this_thread::get_id());
    // Taking the lock waits for a report that is in progress. Once it is held, no call is inside
    // the sink, and after the pointer is cleared no later report can reach it.
    std::lock_guard<std::mutex> hold(g_importLock);
    if (sink == nullptr || g_importSink != sink) {
        return false;
    }
    g_importSink = nullptr;
    return true;
}

int32_t NotifyImportProgress(int32_t kind, const XpStringT& path) {
    std::lock_guard<std::mutex> hold(g_importLock);
    if (g_importSink == nullptr) {
        return 0;
    }
    // The thread id is set just around the call, while the lock is held, so at most one thread is
    // recorded. The default id stored afterwards belongs to no running thread, so the checks in
    // the registration functions pass again.
    g_importCaller.store(std::this_thread::get_id());
    const int32_t answer = g_importSink->OnImportProgress(kind, path);
    g_importCaller.store(std::thread::id());
    return answer;
}
