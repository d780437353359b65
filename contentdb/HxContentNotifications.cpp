#include "contentdb/HxContentNotifications.h"

#include <atomic>

#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"

namespace {

std::atomic<IImportProgessNotification*> g_importSink{nullptr};

void PostInternal(XpSharedPtr<XfDocument> document, int32_t id, XpSharedPtr<XfObject> payload) {
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        std::move(document), XpSharedPtr<XfObject>(), id, std::move(payload), false, true)));
}

}  // namespace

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
    if (!withResult) {
        payload = XpSharedPtr<XfObject>();
    }
    PostInternal(XpSharedPtr<XfDocument>(), id, std::move(payload));
}

void HxContentCmdPostAnalysisQuestion(HxContentCmdKind kind,
                                      const std::list<HxDBContentData>& contents) {
    if (kind == HxContentCmdKind::kFirstRegistration || contents.empty()) {
        return;
    }
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationConfirmAnalysis>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0,
        XpSharedPtr<XfObject>(XpMakeShared<XfData<std::list<HxDBContentData>>>(contents)))));
}

void HxContentTaskPostProgress(HxContentCmdKind kind, HxProgressStep step, int32_t percent,
                               const XpStringT& path) {
    if (kind == HxContentCmdKind::kFirstRegistration ||
        kind == HxContentCmdKind::kConsistencyCheck) {
        if (step == kHxProgressStart || step == kHxProgressAdvance) {
            XpSharedPtr<XfNotificationProgress> progress = XpMakeShared<XfNotificationProgress>(
                HxGetContentDocument(), XpSharedPtr<XfObject>(), kHxIdProgressPercent,
                XpSharedPtr<XfObject>());
            progress->SetPercent(step == kHxProgressStart ? 0 : percent);
            XfPostNotification(progress);
        } else if (step == kHxProgressClose) {
            PostInternal(HxGetContentDocument(), kHxIdProgressEnd, XpSharedPtr<XfObject>());
        } else if (step == kHxProgressStepDone) {
            PostInternal(HxGetContentDocument(), kHxIdProgressStepDone, XpSharedPtr<XfObject>());
        }
    } else if (kind == HxContentCmdKind::kStartupUpdate || kind == HxContentCmdKind::kAddFolders) {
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
        default:
            return;
    }
    PostInternal(XpSharedPtr<XfDocument>(), id, std::move(payload));
}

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

void SetImportProgressNotification(IImportProgessNotification* sink) {
    g_importSink.store(sink, std::memory_order_release);
}

void NotifyImportProgress(int32_t kind, const XpStringT& path) {
    IImportProgessNotification* sink = g_importSink.load(std::memory_order_acquire);
    if (sink != nullptr) {
        sink->OnImportProgress(kind, path);
    }
}
