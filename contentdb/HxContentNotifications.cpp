#include "contentdb/HxContentNotifications.h"

#include <atomic>

#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"

namespace {

std::atomic<IImportProgessNotification*> g_importSink{nullptr};

void PostInternal(XpSharedPtr<XfDocument> document, int32_t id, XpSharedPtr<XfObject> payload) {
    XfPostNotification(XpSharedPtr<XfNotification>(new XfNotificationInternal(
        std::move(document), XpSharedPtr<XfObject>(), id, std::move(payload), false, true)));
}

}  // namespace

const XpSharedPtr<XfDocument>& HxGetContentDocument() {
    static const XpSharedPtr<XfDocument> document(new HxContentObject);
    return document;
}

void HxContentCmdPostNotification(int32_t kind, XpSharedPtr<XfObject> payload) {
    int32_t id = 0;
    switch (kind) {
        case 1:
            id = 20054;
            break;
        case 2:
            id = 20055;
            break;
        case 3:
        case 10:
            id = 20056;
            break;
        case 5:
            id = 20057;
            break;
        case 6:
            id = 20058;
            break;
        case 7:
            id = 20059;
            break;
        case 8:
            id = 20062;
            break;
        case 9:
            id = 20060;
            break;
        case 11:
            id = 20063;
            break;
        default:
            return;
    }
    // Only the import kinds carry their result id; the others post none.
    if (kind != 5 && kind != 6 && kind != 9) {
        payload = XpSharedPtr<XfObject>();
    }
    PostInternal(XpSharedPtr<XfDocument>(), id, std::move(payload));
}

void HxContentCmdPostAnalysisQuestion(int32_t kind, const std::list<HxDBContentData>& contents) {
    if (kind == 1 || contents.empty()) {
        return;
    }
    XfPostNotification(XpSharedPtr<XfNotification>(new XfNotificationConfirmAnalysis(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0,
        XpSharedPtr<XfObject>(new XfData<std::list<HxDBContentData>>(contents)))));
}

void HxContentTaskPostProgress(int32_t kind, int32_t step, int32_t percent, const XpStringT& path) {
    if (kind == 1 || kind == 3) {
        if (step == 0 || step == 1) {
            XpSharedPtr<XfNotificationProgress> progress(
                new XfNotificationProgress(HxGetContentDocument(), XpSharedPtr<XfObject>(),
                                           kHxIdProgressPercent, XpSharedPtr<XfObject>()));
            progress->SetPercent(step == 0 ? 0 : percent);
            XfPostNotification(progress);
        } else if (step == 2) {
            PostInternal(HxGetContentDocument(), kHxIdProgressEnd, XpSharedPtr<XfObject>());
        } else if (step == 3) {
            PostInternal(HxGetContentDocument(), kHxIdProgressStepDone, XpSharedPtr<XfObject>());
        }
    } else if (kind == 2 || kind == 7) {
        if (step == 0) {
            NotifyImportProgress(1, XpStringT());
        } else if (step == 4) {
            NotifyImportProgress(3, XpStringT());
        } else if (step == 5) {
            NotifyImportProgress(2, path);
        }
    }
}

void HxContentTaskPostConsistencyNotification(int32_t kind, int32_t event,
                                              XpSharedPtr<XfObject> payload) {
    if (kind != 4 && kind != 11) {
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
    XpSharedPtr<XfNotificationError> error(
        new XfNotificationError(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kHxIdTaskFailed,
                                XpSharedPtr<XfObject>(new XfData<XpStringT>(failure))));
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
    XpSharedPtr<XfNotificationWarning> warning(new XfNotificationWarning(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kHxIdUnreadableFiles,
        XpSharedPtr<XfObject>(new XfData<HxUnreadableFiles>(unreadable))));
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
