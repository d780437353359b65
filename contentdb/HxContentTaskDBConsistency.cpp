#include "contentdb/HxContentTaskDBConsistency.h"

#include <algorithm>
#include <utility>

#include "contentdb/HxContentNotifications.h"
#include "framework/XfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "platform/XpDir.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

namespace {

constexpr int32_t kAskMissingFolder = 0x1;
constexpr int32_t kRootAnsweredRemove = 0x10;
constexpr int32_t kAskMissingFile = 0x100;
constexpr int32_t kRemoveAllFiles = 0x200;
constexpr int32_t kKeepAllFiles = 0x400;

XpSharedPtr<XfObject> KeywordAndContent(int32_t keywordId, int32_t contentId) {
    return XpSharedPtr<XfObject>(
        new XfData<std::pair<int32_t, int32_t>>(std::make_pair(keywordId, contentId)));
}

XpStringT WithSeparator(XpStringT path) {
    XpPathAddTrailingSeparator(path);
    return path;
}

bool StartsWithNoCase(const XpStringT& text, const XpStringT& prefix) {
    return text.GetLength() >= prefix.GetLength() &&
           HxComparePathsNoCase(text.Left(prefix.GetLength()), prefix) == 0;
}

}  // namespace

HxContentTaskDBConsistency::HxContentTaskDBConsistency(int32_t mode, HxDataBaseManager* manager)
    : mode_(mode), scanner_(manager), db_(manager) {
    if (mode_ == 2) {
        HxContentScanner::LoadRegisteredFolders(foldersToCheck_);
    }
}

HxContentTaskDBConsistency::HxContentTaskDBConsistency(
    const std::vector<XpStringT>& foldersToCheck, const std::vector<XpStringT>& foldersToDelete,
    HxDataBaseManager* manager)
    : foldersToCheck_(foldersToCheck),
      foldersToDelete_(foldersToDelete),
      mode_(1),
      scanner_(manager),
      db_(manager) {}

HxContentTaskDBConsistency::HxContentTaskDBConsistency(HxDataBaseManager* manager, int32_t mode)
    : mode_(mode), scanner_(manager), db_(manager) {}

HxContentTaskDBConsistency::~HxContentTaskDBConsistency() = default;

void HxContentTaskDBConsistency::SetPromptForMissing(bool prompt) {
    if (prompt) {
        promptFlags_ = kAskMissingFolder | kAskMissingFile;
    }
}

void HxContentTaskDBConsistency::SetRebuild(bool rebuild) {
    if (rebuild) {
        rebuild_ = true;
        scanner_.SetUpdateAll();
    }
}

bool HxContentTaskDBConsistency::Cancel() {
    stop_.store(true, std::memory_order_relaxed);
    scanner_.SetStop(true);
    // A question the task waits on is answered "keep", so that the stop is not held up by it.
    std::lock_guard<std::mutex> lock(questionLock_);
    if (question_ && !question_->IsAnswered()) {
        question_->SetAnswer(kHxAnswerKeep);
    }
    return true;
}

bool HxContentTaskDBConsistency::ResetCancel() {
    stop_.store(false, std::memory_order_relaxed);
    scanner_.SetStop(false);
    return true;
}

int32_t HxContentTaskDBConsistency::Ask(const XpStringT& message, int32_t buttons) {
    XpSharedPtr<XfNotificationWarning> question(
        new XfNotificationWarning(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                  kHxIdConsistencyQuestion, XpSharedPtr<XfObject>()));
    question->SetMessage(message);
    question->SetButtons(buttons);
    {
        std::lock_guard<std::mutex> lock(questionLock_);
        // Nobody can be asked without a bus: the rows stay.
        if (IsStopped() || XfGetNotificationManager() == nullptr) {
            return kHxAnswerKeep;
        }
        question_ = question;
    }
    XfPostNotification(question);
    const XpResult waited = question->WaitForAnswer(-1);
    {
        std::lock_guard<std::mutex> lock(questionLock_);
        question_ = XpSharedPtr<XfNotification>();
    }
    if (waited != kXpOk || IsStopped()) {
        return kHxAnswerKeep;
    }
    return question->GetAnswer();
}

XpStringT HxContentTaskDBConsistency::MissingFolderText(const XpStringT& folderPath) {
    if (folderPath.GetLength() > 0 && folderPath.GetCStr()[0] == u'<') {
        const int32_t end = folderPath.FindChar(u'>');
        XpStringT text = XfGetString(u"Messages/DataBase/NotDriveExists");
        text += folderPath.Mid(end + 1, folderPath.GetLength());
        return text;
    }
    return folderPath;
}

bool HxContentTaskDBConsistency::Run() {
    if (mode_ == 2) {
        foldersToCheck_.clear();
        HxContentScanner::LoadRegisteredFolders(foldersToCheck_);
    }
    scanner_.SetProgressKind(kind_);
    bool changed = false;
    std::list<HxDBRegisteredFolderData> added;
    std::list<HxDBRegisteredFolderData> kept;
    std::list<HxDBRegisteredFolderData> missing;

    for (const XpStringT& folder : foldersToDelete_) {
        (void)db_.DeleteAllBelowFolder(folder);
        changed = true;
    }
    for (const XpStringT& folder : foldersToCheck_) {
        scanner_.CompareFolders(folder, added, kept, missing);
        if (IsStopped()) {
            break;
        }
    }
    const size_t total = ((steps_ & kHxStepAddFolders) != 0 ? added.size() : 0) +
                         ((steps_ & kHxStepCompareFolders) != 0 ? kept.size() : 0) +
                         ((steps_ & kHxStepRemoveFolders) != 0 ? missing.size() : 0);
    auto finish = [this]() {
        HxContentTaskPostProgress(kind_, 1, 100, XpStringT());
        HxContentTaskPostProgress(kind_, 2, 0, XpStringT());
        HxContentTaskPostProgress(kind_, 4, 0, XpStringT());
    };
    if (total == 0 || IsStopped()) {
        finish();
        return changed;
    }
    HxContentTaskPostProgress(kind_, 0, 0, XpStringT());
    size_t item = 0;
    auto step = [&]() {
        HxContentTaskPostProgress(kind_, 1, static_cast<int32_t>(item * 100 / total), XpStringT());
        ++item;
        changed = true;
    };
    if ((steps_ & kHxStepAddFolders) != 0) {
        for (const HxDBRegisteredFolderData& folder : added) {
            if (IsStopped()) {
                break;
            }
            step();
            (void)AddFolder(folder);
        }
    }
    if ((steps_ & kHxStepCompareFolders) != 0) {
        for (const HxDBRegisteredFolderData& folder : kept) {
            if (IsStopped()) {
                break;
            }
            step();
            bool complete = true;
            if (CheckFolderContents(folder.FolderPath, folder.KeywordID, &complete) && complete) {
                (void)db_.UpdateFolderDate(folder);
            }
        }
    }
    missing.sort([](const HxDBRegisteredFolderData& a, const HxDBRegisteredFolderData& b) {
        return HxComparePathsNoCase(a.FolderPath, b.FolderPath) < 0;
    });
    lastMissingRoot_ = u"<>";
    if ((steps_ & kHxStepRemoveFolders) != 0) {
        for (const HxDBRegisteredFolderData& folder : missing) {
            if (IsStopped()) {
                break;
            }
            step();
            if (ConfirmMissingFolder(folder.FolderPath)) {
                DeleteFolder(folder.FolderPath);
            }
        }
    }
    if (IsStopped()) {
        HxContentTaskPostProgress(kind_, 2, 0, XpStringT());
    }
    finish();
    return changed;
}

bool HxContentTaskDBConsistency::AddFolder(const HxDBRegisteredFolderData& folder) {
    std::list<HxDBContentData> contents;
    if (!scanner_.ReadFolderContents(folder.FolderPath, contents)) {
        return false;
    }
    if (!db_.AddRegisteredFolder(folder, nullptr)) {
        return false;
    }
    int32_t keywordId = -1;
    if (!db_.CreateFolderKeyword(folder.FolderPath, &keywordId)) {
        return false;
    }
    if (!contents.empty()) {
        (void)db_.AddContents(contents, keywordId);
    }
    std::list<HxDBVideoThumbnailData> scenes;
    for (const HxDBContentData& content : contents) {
        scanner_.CollectVideoThumbnails(content, scenes);
    }
    (void)db_.AddVideoThumbnails(scenes);
    for (const HxDBContentData& content : contents) {
        if (HxContentScanner::NeedsAnalysis(content)) {
            contents_.push_back(content);
        }
    }
    return true;
}

bool HxContentTaskDBConsistency::CheckFolderContents(const XpStringT& folderPath, int32_t keywordId,
                                                     bool* complete) {
    *complete = true;
    std::list<HxDBContentData> added;
    std::list<HxDBContentData> changed;
    std::list<HxDBContentData> missing;
    if (!scanner_.CompareFolderContents(folderPath, added, changed, missing)) {
        *complete = false;
        return false;
    }
    if (!db_.AddContents(added, keywordId)) {
        *complete = false;
    }
    std::list<HxDBVideoThumbnailData> scenes;
    for (const HxDBContentData& content : added) {
        scanner_.CollectVideoThumbnails(content, scenes);
    }
    (void)db_.AddVideoThumbnails(scenes);
    for (const HxDBContentData& content : added) {
        if ((content.ContentType == 0x20021101 || content.ContentType == 0x20021104) &&
            !HxContentScanner::HasAnalysisFile(content)) {
            contents_.push_back(content);
        }
    }
    if (db_.UpdateContents(changed)) {
        std::list<HxDBVideoThumbnailData> changedScenes;
        for (const HxDBContentData& content : changed) {
            scanner_.CollectVideoThumbnails(content, changedScenes);
        }
        if (!changed.empty()) {
            (void)db_.ReplaceVideoThumbnailsOfContents(changed, changedScenes);
        }
    } else {
        *complete = false;
    }
    for (auto it = missing.begin(); it != missing.end();) {
        if (!ConfirmMissingFile(it->FullPath)) {
            it = missing.erase(it);
            *complete = false;
        } else {
            ++it;
        }
    }
    if (!db_.DeleteContents(missing)) {
        *complete = false;
    }
    return true;
}

void HxContentTaskDBConsistency::DeleteFolder(const XpStringT& folderPath) {
    (void)db_.DeleteRegisteredFolder(folderPath);
}

bool HxContentTaskDBConsistency::AddVideoThumbnails(const HxDBContentData& content,
                                                    int32_t contentId) {
    std::list<HxDBVideoThumbnailData> scenes;
    if (!scanner_.BuildVideoThumbnails(content, contentId, scenes)) {
        return false;
    }
    return db_.AddVideoThumbnails(scenes);
}

bool HxContentTaskDBConsistency::UpdateVideoThumbnails(const HxDBContentData& content) {
    std::list<HxDBVideoThumbnailData> scenes;
    if (scanner_.CollectVideoThumbnails(content, scenes) && !scenes.empty()) {
        return db_.ReplaceVideoThumbnails(content.ContentID, scenes);
    }
    return db_.DeleteVideoThumbnails(content.ContentID);
}

bool HxContentTaskDBConsistency::ConfirmMissingFolder(const XpStringT& folderPath) {
    if (rebuild_) {
        return false;
    }
    if ((promptFlags_ & kAskMissingFolder) == 0) {
        return true;
    }
    if (StartsWithNoCase(WithSeparator(folderPath), WithSeparator(lastMissingRoot_))) {
        return (promptFlags_ & kRootAnsweredRemove) != 0;
    }
    lastMissingRoot_ = folderPath;
    const int32_t answer =
        Ask(XfFormatString(u"Messages/DataBase/NotContainerExists", MissingFolderText(folderPath)),
            kHxAnswerRemove | kHxAnswerKeep);
    if (answer == kHxAnswerRemove) {
        promptFlags_ |= kRootAnsweredRemove;
        HxContentScanner::RemoveRegisteredFolder(folderPath);
        return true;
    }
    // "Keep", and a question that was closed or escaped: the rows stay, and so do those of the
    // folders below it.
    promptFlags_ &= ~kRootAnsweredRemove;
    return false;
}

bool HxContentTaskDBConsistency::ConfirmMissingFile(const XpStringT& contentPath) {
    if (rebuild_) {
        return false;
    }
    if ((promptFlags_ & kRemoveAllFiles) != 0) {
        return true;
    }
    if ((promptFlags_ & kKeepAllFiles) != 0) {
        return false;
    }
    if ((promptFlags_ & kAskMissingFile) == 0) {
        return true;
    }
    const int32_t answer =
        Ask(XfFormatString(u"Messages/DataBase/NotContentsExists", contentPath),
            kHxAnswerRemove | kHxAnswerKeep | kHxAnswerRemoveAll | kHxAnswerKeepAll);
    switch (answer) {
        case kHxAnswerRemove:
            return true;
        case kHxAnswerRemoveAll:
            promptFlags_ |= kRemoveAllFiles;
            return true;
        case kHxAnswerKeepAll:
            promptFlags_ |= kKeepAllFiles;
            return false;
        default:
            // "Keep", and a question that was closed or escaped.
            return false;
    }
}

// ---- the folder variant ----

HxContentTaskDBConsistencyForFolder::HxContentTaskDBConsistencyForFolder(int32_t keywordId,
                                                                         HxDataBaseManager* manager)
    : HxContentTaskDBConsistency(manager, 0), keywordId_(keywordId) {}

bool HxContentTaskDBConsistencyForFolder::Run() {
    scanner_.SetProgressKind(kind_);
    HxDBRegisteredFolderData folder(-1, XpStringT(), false);
    if (IsStopped() || !scanner_.GetRegisteredFolderByKeywordID(keywordId_, folder) ||
        IsStopped()) {
        return false;
    }
    if (XpDirectoryExists(folder.FolderPath)) {
        bool complete = true;
        const bool result = CheckFolderContents(folder.FolderPath, keywordId_, &complete);
        if (complete) {
            XpDateTime created(0.0);
            XpDateTime modified(0.0);
            if (XpDir(folder.FolderPath).GetTimes(&created, &modified, nullptr) == kXpOk) {
                folder.CreateDate = created;
                folder.UpdateDate = modified;
            }
            (void)db_.UpdateFolderDate(folder);
        }
        return result;
    }
    if (ConfirmMissingFolder(folder.FolderPath)) {
        std::vector<HxDBRegisteredFolderData> below;
        scanner_.GetRegisteredFoldersBelow(folder.FolderPath, below);
        std::vector<int32_t> ids;
        for (const HxDBRegisteredFolderData& each : below) {
            ids.push_back(each.KeywordID);
        }
        (void)db_.DeleteAllBelowFolder(folder.FolderPath);
        HxContentTaskPostConsistencyNotification(
            kind_, kHxEventFoldersRemoved,
            XpSharedPtr<XfObject>(new XfData<std::vector<int32_t>>(std::move(ids))));
    }
    return false;
}

bool HxContentTaskDBConsistencyForFolder::CheckFolderContents(const XpStringT& folderPath,
                                                              int32_t keywordId, bool* complete) {
    *complete = true;
    if (IsStopped()) {
        *complete = false;
        return false;
    }
    std::list<HxDBContentData> disk;
    std::vector<HxDBContentData> rows;
    if (!scanner_.ReadFolderContents(folderPath, disk) ||
        !scanner_.GetFolderContentsFromDB(folderPath, rows)) {
        *complete = false;
        return false;
    }
    auto byPath = [](const HxDBContentData& a, const HxDBContentData& b) {
        return HxComparePathsNoCase(a.FullPath, b.FullPath) < 0;
    };
    disk.sort(byPath);
    std::stable_sort(rows.begin(), rows.end(), byPath);
    std::list<HxDBContentData> added;
    std::list<HxDBContentData> changed;
    std::list<HxDBContentData> missing;
    auto d = disk.begin();
    auto r = rows.begin();
    while (d != disk.end() || r != rows.end()) {
        if (IsStopped()) {
            *complete = false;
            return true;
        }
        const int order = d == disk.end()   ? 1
                          : r == rows.end() ? -1
                                            : HxComparePathsNoCase(d->FullPath, r->FullPath);
        if (order == 0) {
            HxContentScanner::AlignUpdateDate(*d);
            if (!HxContentScanner::IsUnchanged(*d, *r) || HxContentScanner::HasMetadataFile(*d)) {
                d->ContentID = r->ContentID;
                d->Ranking = r->Ranking;
                d->Comment = r->Comment;
                scanner_.ApplyMetadataFile(*d, XpStringT());
                changed.push_back(*d);
            }
            ++d;
            ++r;
        } else if (order < 0) {
            added.push_back(*d++);
        } else {
            missing.push_back(*r++);
        }
    }

    bool anyAdded = false;
    for (HxDBContentData& record : added) {
        if (IsStopped()) {
            *complete = false;
            return true;
        }
        int32_t contentId = -1;
        if (db_.AddContentWithKeyword(record, keywordId, &contentId) && contentId != -1) {
            (void)AddVideoThumbnails(record, contentId);
            HxContentTaskPostConsistencyNotification(kind_, kHxEventContentAdded,
                                                     KeywordAndContent(keywordId, contentId));
            anyAdded = true;
        }
        if (HxContentScanner::NeedsAnalysis(record)) {
            contents_.push_back(record);
        }
    }
    if (anyAdded) {
        HxContentTaskPostConsistencyNotification(kind_, kHxEventAdditionsDone,
                                                 XpSharedPtr<XfObject>());
    }
    bool anyUpdated = false;
    for (HxDBContentData& record : changed) {
        if (IsStopped()) {
            *complete = false;
            return true;
        }
        if (db_.UpdateContent(record)) {
            (void)UpdateVideoThumbnails(record);
            HxContentTaskPostConsistencyNotification(
                kind_, kHxEventContentUpdated, KeywordAndContent(keywordId, record.ContentID));
            anyUpdated = true;
        }
    }
    if (anyUpdated) {
        HxContentTaskPostConsistencyNotification(kind_, kHxEventUpdatesDone,
                                                 XpSharedPtr<XfObject>());
    }
    bool anyRemoved = false;
    for (const HxDBContentData& row : missing) {
        if (IsStopped()) {
            *complete = false;
            return true;
        }
        if (!ConfirmMissingFile(row.FullPath)) {
            *complete = false;
            continue;
        }
        if (db_.DeleteContent(row)) {
            HxContentTaskPostConsistencyNotification(kind_, kHxEventContentRemoved,
                                                     KeywordAndContent(keywordId, row.ContentID));
            anyRemoved = true;
        }
    }
    if (anyRemoved) {
        HxContentTaskPostConsistencyNotification(kind_, kHxEventRemovalsDone,
                                                 XpSharedPtr<XfObject>());
    }
    return true;
}

bool HxContentTaskDBConsistencyForFolder::ConfirmMissingFolder(const XpStringT& folderPath) {
    if (rebuild_) {
        return false;
    }
    if ((promptFlags_ & kAskMissingFolder) == 0) {
        return true;
    }
    const int32_t answer =
        Ask(XfFormatString(u"Messages/DataBase/NotContainerExists", MissingFolderText(folderPath)),
            kHxAnswerRemove | kHxAnswerKeep);
    if (answer == kHxAnswerRemove) {
        HxContentScanner::RemoveRegisteredFolder(folderPath);
        return true;
    }
    return false;
}
