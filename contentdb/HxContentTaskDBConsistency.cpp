/*
 * Brings the database in line with the folders on disk. Run sorts folders into added, kept and
 * missing, then registers the added ones in batches, compares the contents of the kept ones and
 * removes the missing ones, asking the user first if prompting is on. The folder variant handles
 * one folder, found by its keyword, and writes record by record so that it can post an event for
 * each. Both begin with BeginRun and finish through EndRun. Database results pass through Write
 * and scanner errors through CheckReads, which record the failure that ends the run. Cancel may
 * arrive from another thread at any time.
 */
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

// Shared by all tasks of the process. When set, it is called before each added folder is read.
HxContentTaskDBConsistency::FolderHook g_folderHook;

// Bits of promptFlags_. The two "ask" bits come from SetPromptForMissing, the other three remember
// answers. With prompting on the value is 0x101; after "remove all" for files it is 0x301, and no
// further file question is asked.
constexpr int32_t kAskMissingFolder = 0x1;
constexpr int32_t kRootAnsweredRemove = 0x10;
constexpr int32_t kAskMissingFile = 0x100;
constexpr int32_t kRemoveAllFiles = 0x200;
constexpr int32_t kKeepAllFiles = 0x400;

XpSharedPtr<XfObject> KeywordAndContent(int32_t keywordId, int32_t contentId) {
    return XpSharedPtr<XfObject>(
        XpMakeShared<XfData<std::pair<int32_t, int32_t>>>(std::make_pair(keywordId, contentId)));
}

XpStringT WithSeparator(XpStringT path) {
    XpPathAddTrailingSeparator(path);
    return path;
}

// Path prefix test under the comparison rules of HxComparePaths. Both sides should end in a
// separator: without it "C:/Pic" would also match "C:/Pictures".
bool StartsWith(const XpStringT& text, const XpStringT& prefix) {
    return text.GetLength() >= prefix.GetLength() &&
           HxComparePaths(text.Left(prefix.GetLength()), prefix) == 0;
}

}  // namespace

HxContentTaskDBConsistency::HxContentTaskDBConsistency(int32_t mode, HxDataBaseManager* manager)
    : mode_(mode), scanner_(manager), db_(manager) {
    // Mode 2 works on the registered folders. Run loads the list again, because it can change
    // between construction and the run.
    if (mode_ == 2) {
        HxContentScanner::LoadRegisteredFolders(foldersToCheck_);
    }
}

// Mode 1 keeps Run from replacing the given lists with the registered folders.
HxContentTaskDBConsistency::HxContentTaskDBConsistency(
    const std::vector<XpStringT>& foldersToCheck, const std::vector<XpStringT>& foldersToDelete,
    HxDataBaseManager* manager)
    : foldersToCheck_(foldersToCheck),
      foldersToDelete_(foldersToDelete),
      mode_(1),
      scanner_(manager),
      db_(manager) {}

// Starts with no folder list, whatever the mode. The folder variant uses it with mode 0, as it
// finds its folder by keyword.
HxContentTaskDBConsistency::HxContentTaskDBConsistency(HxDataBaseManager* manager, int32_t mode)
    : mode_(mode), scanner_(manager), db_(manager) {}

HxContentTaskDBConsistency::~HxContentTaskDBConsistency() = default;

void HxContentTaskDBConsistency::SetPromptForMissing(bool prompt) {
    if (prompt) {
        // Assigned and not or-ed, so answers remembered from earlier questions are dropped here.
        promptFlags_ = kAskMissingFolder | kAskMissingFile;
    }
}

// Besides making the scanner update everything, a rebuild changes the handling of missing items:
// the Confirm methods return false at once, so nothing missing is deleted and nobody is asked.
void HxContentTaskDBConsistency::SetRebuild(bool rebuild) {
    if (rebuild) {
        rebuild_ = true;
        scanner_.SetUpdateAll();
    }
}

// The stop flag is set before the lock is taken. Ask tests the flag and publishes its question
// under the same lock, so either Ask sees the stop and does not post, or the question is visible
// here and gets its answer. Setting the flag after the lock would leave a gap in which the task
// could wait on a question nobody cancels.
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

// Posts a question and blocks the task's thread until it is answered. Whatever prevents a real
// answer counts as "keep", so rows are deleted only on an explicit choice.
int32_t HxContentTaskDBConsistency::Ask(const XpStringT& message, int32_t buttons) {
    XpSharedPtr<XfNotificationWarning> question =
        XpMakeShared<XfNotificationWarning>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                            kHxIdConsistencyQuestion, XpSharedPtr<XfObject>());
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
    // Waits without holding questionLock_, since Cancel needs that lock to answer the question.
    const XpResult waited = question->WaitForAnswer(-1);
    {
        std::lock_guard<std::mutex> lock(questionLock_);
        question_ = XpSharedPtr<XfNotification>();
    }
    // A stop outranks an answer that came in at the same moment, even if that answer was "remove".
    if (waited != kXpOk || IsStopped()) {
        return kHxAnswerKeep;
    }
    return question->GetAnswer();
}

// Builds the folder name shown in a question. A path that begins with a part in angle brackets has
// that part replaced by a message text: "<ab>/x" becomes the text followed by "/x". Other paths
// are shown as they are.
XpStringT HxContentTaskDBConsistency::MissingFolderText(const XpStringT& folderPath) {
    if (folderPath.GetLength() > 0 && folderPath.GetCStr()[0] == u'<') {
        const int32_t end = folderPath.FindChar(u'>');
        XpStringT text = XfGetString(u"Messages/DataBase/NotDriveExists");
        text += folderPath.Mid(end + 1, folderPath.GetLength());
        return text;
    }
    return folderPath;
}

void HxContentTaskDBConsistency::SetFolderHookForTesting(FolderHook hook) {
    g_folderHook = std::move(hook);
}

bool HxContentTaskDBConsistency::Run() {
    if (mode_ == 2) {
        foldersToCheck_.clear();
        HxContentScanner::LoadRegisteredFolders(foldersToCheck_);
    }
    BeginRun();
    bool changed = false;
    std::list<HxDBRegisteredFolderData> added;
    std::list<HxDBRegisteredFolderData> kept;
    std::list<HxDBRegisteredFolderData> missing;

    // Deletions come first, so the comparison below already works without these rows. The path is
    // normalized because AddFolder stores folders in that form.
    for (const XpStringT& folder : foldersToDelete_) {
        if (!Write(db_.DeleteAllBelowFolder(HxNormalizeFolderPath(folder)))) {
            break;
        }
        changed = true;
    }
    // A folder that an interrupted or older registration left without a keyword of its own is
    // mended before it is compared, so that its pictures are linked and never added twice.
    if (!HasFailed() && !foldersToCheck_.empty() &&
        (steps_ & (kHxStepAddFolders | kHxStepCompareFolders)) != 0) {
        std::vector<int32_t> repaired;
        if (Write(db_.RepairFolderKeywords(&repaired)) && !repaired.empty()) {
            changed = true;
        }
    }
    // The three lists collect the results of all folders to check, so the steps below work across
    // them and not folder by folder.
    for (const XpStringT& folder : foldersToCheck_) {
        if (IsStopped()) {
            break;
        }
        scanner_.CompareFolders(folder, added, kept, missing);
        CheckReads();
    }
    // Counts only the folders of the enabled steps, so the percentage matches the work done below.
    // The return on zero also protects the division in step.
    const size_t total = ((steps_ & kHxStepAddFolders) != 0 ? added.size() : 0) +
                         ((steps_ & kHxStepCompareFolders) != 0 ? kept.size() : 0) +
                         ((steps_ & kHxStepRemoveFolders) != 0 ? missing.size() : 0);
    if (total == 0 || IsStopped()) {
        return EndRunWithProgress(changed);
    }
    HxContentTaskPostProgress(kind_, kHxProgressStart, 0, XpStringT());
    size_t item = 0;
    // Called before the work on a folder, so the percentage tells what is already finished: four
    // folders give 0, 25, 50 and 75, and EndRunWithProgress posts the 100.
    auto step = [&]() {
        HxContentTaskPostProgress(kind_, kHxProgressAdvance,
                                  static_cast<int32_t>(item * 100 / total), XpStringT());
        ++item;
        changed = true;
    };
    if ((steps_ & kHxStepAddFolders) != 0) {
        for (const HxDBRegisteredFolderData& folder : added) {
            if (IsStopped()) {
                break;
            }
            step();
            if (g_folderHook) {
                // step has already advanced item, so item - 1 is the index of this folder,
                // starting at 0. The stop is tested again because the hook may have cancelled the
                // task.
                g_folderHook(item - 1, [this] { return IsStopped(); });
                if (IsStopped()) {
                    break;
                }
            }
            // A folder that cannot be read is left for the next run (and reported); a failed
            // write ends the run at the next check.
            (void)AddFolder(folder);
        }
        // The folders read last; a failed write ends the run as above.
        (void)FlushAdditions();
        // Closes the series of interim posts from FlushAdditions, which pass false. storedAny_
        // needs a stored folder with contents, so a run that registered only empty folders posts
        // no closing message.
        if (storedAny_) {
            HxContentTaskPostFoldersStored(kind_, true);
        }
    }
    if ((steps_ & kHxStepCompareFolders) != 0) {
        for (const HxDBRegisteredFolderData& folder : kept) {
            if (IsStopped()) {
                break;
            }
            step();
            bool complete = true;
            // The folder's new dates are stored only after a complete check. Writing them after a
            // partial one would make the row look up to date while contents are still unsettled.
            if (CheckFolderContents(folder.FolderPath, folder.KeywordID, &complete) && complete &&
                !IsStopped()) {
                (void)Write(
                    db_.UpdateFolderDate(folder));  // a failure ends the run at its next check
            }
        }
    }
    // Sorting by path puts a folder ahead of those below it. ConfirmMissingFolder depends on this
    // to apply the answer for a folder to its subfolders.
    missing.sort([](const HxDBRegisteredFolderData& a, const HxDBRegisteredFolderData& b) {
        return HxComparePaths(a.FolderPath, b.FolderPath) < 0;
    });
    // A value that is no folder path, so the first missing folder is not taken for a subfolder of
    // one asked about in an earlier run.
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
    // A stopped run's end, too, comes after its reports.
    return EndRunWithProgress(changed);
}

// Must run before any scanning or writing. A task object can run more than once, so failures,
// unreadable items and queued additions of the previous run are dropped here.
void HxContentTaskDBConsistency::BeginRun() {
    scanner_.SetProgressKind(kind_);
    ClearFailure();
    scanner_.ClearFailure();
    (void)scanner_.TakeUnreadable();  // what an earlier run found was reported by it
    pending_.clear();
    pendingContents_ = 0;
    storedAny_ = false;
    std::vector<XpStringT> roots;
    HxContentScanner::LoadRegisteredFolders(roots);
    // Folders to check may not be registered yet, so they are added to the registered ones before
    // the scanner gets its roots.
    roots.insert(roots.end(), foldersToCheck_.begin(), foldersToCheck_.end());
    scanner_.SetRegisteredRoots(roots);
}

// Takes over late scanner errors first, so that they still turn the run into a failed one.
// Unreadable items are posted in either case. A failed run returns false even if earlier writes of
// the same run went through.
bool HxContentTaskDBConsistency::EndRun(bool changed) {
    CheckReads();
    HxContentTaskPostUnreadable(scanner_.TakeUnreadable());
    if (HasFailed()) {
        ReportFailure();
        return false;
    }
    return changed;
}

bool HxContentTaskDBConsistency::EndRunWithProgress(bool changed) {
    // EndRun checks the reads as well, but the result is needed here before it runs, to decide
    // about the 100 percent.
    CheckReads();
    const bool failed = HasFailed();
    const bool result = EndRun(changed);
    if (!failed) {
        // A stopped run gets this too; only a failed one does not. The two messages after it are
        // posted in every case, so the progress display is closed after a failure as well.
        HxContentTaskPostProgress(kind_, kHxProgressAdvance, 100, XpStringT());
    }
    HxContentTaskPostProgress(kind_, kHxProgressClose, 0, XpStringT());
    HxContentTaskPostProgress(kind_, kHxProgressImportEnd, 0, XpStringT());
    return result;
}

// Wrap the db_ call itself in this one: GetLastFailure describes the latest failed operation, so
// no other may come in between.
bool HxContentTaskDBConsistency::Write(bool stored) {
    if (!stored) {
        Fail(db_.GetLastFailure());
    }
    return stored;
}

void HxContentTaskDBConsistency::CheckReads() {
    if (scanner_.GetFailure().IsSet()) {
        Fail(scanner_.GetFailure());
    }
}

// Reads one folder and queues it; true means queued, not stored. The rows are written by
// FlushAdditions, which Run calls once more after the last folder.
bool HxContentTaskDBConsistency::AddFolder(const HxDBRegisteredFolderData& folder) {
    HxDBFolderAddition addition;
    if (!scanner_.ReadFolderContents(folder.FolderPath, addition.contents)) {
        return false;
    }
    // The folder has no row yet, so it goes in with id 0 and keyword -1; the real values come from
    // storing it.
    addition.folder = HxDBRegisteredFolderData(
        0, HxNormalizeFolderPath(folder.FolderPath), -1, folder.bExcept, folder.bAuxFlag,
        folder.CreateDate.GetValue(), folder.UpdateDate.GetValue());
    // Runs parallel to contents: scenes[i] belongs to contents[i]. The link is by position because
    // the contents have no ids yet.
    addition.scenes.resize(addition.contents.size());
    size_t index = 0;
    for (const HxDBContentData& content : addition.contents) {
        scanner_.ReadSceneRecords(content, addition.scenes[index++]);
    }
    // The extra one stands for the folder itself, so empty folders count towards the limit too: a
    // folder with 40 contents adds 41.
    pendingContents_ += addition.contents.size() + 1;
    pending_.push_back(std::move(addition));
    // Batches save transactions, but a first registration stores every folder at once until one
    // with contents has gone in, so the user sees something early.
    if (pending_.size() >= kBatchFolders || pendingContents_ >= kBatchContents ||
        (kind_ == HxContentCmdKind::kFirstRegistration && !storedAny_)) {
        return FlushAdditions();
    }
    return true;
}

bool HxContentTaskDBConsistency::FlushAdditions() {
    if (pending_.empty()) {
        return true;
    }
    std::vector<HxDBFolderAddition> batch;
    // Emptied before the write, so a batch that fails is not queued again by a later flush.
    batch.swap(pending_);
    pendingContents_ = 0;
    if (!Write(db_.AddFolders(batch))) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    // Every flush posts until contents have been stored; after that, posts keep a distance of at
    // least kStoredInterval.
    if (!storedAny_ || now - lastStoredPost_ >= kStoredInterval) {
        HxContentTaskPostFoldersStored(kind_, false);
        lastStoredPost_ = now;
    }
    // Must follow the test above, so that the first batch with contents is still posted at once.
    storedAny_ = storedAny_ ||
                 std::any_of(batch.begin(), batch.end(), [](const HxDBFolderAddition& addition) {
                     return !addition.contents.empty();
                 });
    // Contents are offered for analysis only after their folder is stored, and from the records
    // that AddFolders handed back.
    for (const HxDBFolderAddition& addition : batch) {
        for (const HxDBContentData& content : addition.contents) {
            if (HxContentScanner::NeedsAnalysis(content)) {
                contents_.push_back(content);
            }
        }
    }
    return true;
}

// The return value and complete answer different questions. False means that the comparison itself
// failed or was stopped. complete turns false when anything is left open, such as a failed write
// or a missing file the user wants to keep, and the caller then leaves the folder's dates alone.
bool HxContentTaskDBConsistency::CheckFolderContents(const XpStringT& folderPath, int32_t keywordId,
                                                     bool* complete) {
    *complete = true;
    std::list<HxDBContentData> added;
    std::list<HxDBContentData> changed;
    std::list<HxDBContentData> missing;
    if (!scanner_.CompareFolderContents(folderPath, added, changed, missing)) {
        CheckReads();
        *complete = false;
        return false;
    }
    // Scenes belong to content rows, so the rows are stored before the scenes are collected and
    // written.
    if (!Write(db_.AddContents(added, keywordId))) {
        *complete = false;
        return true;
    }
    std::list<HxDBVideoThumbnailData> scenes;
    for (const HxDBContentData& content : added) {
        scanner_.CollectVideoThumbnails(content, scenes);
    }
    CheckReads();
    if (!Write(db_.AddVideoThumbnails(scenes))) {
        *complete = false;
        return true;
    }
    for (const HxDBContentData& content : added) {
        if ((content.ContentType == HxContentType(kXpFileTypeMpeg2Ps) ||
             content.ContentType == HxContentType(kXpFileTypeMpeg2TsHdmv)) &&
            !HxContentScanner::HasAnalysisFile(content)) {
            contents_.push_back(content);
        }
    }
    if (!Write(db_.UpdateContents(changed))) {
        *complete = false;
        return true;
    }
    std::list<HxDBVideoThumbnailData> changedScenes;
    for (const HxDBContentData& content : changed) {
        scanner_.CollectVideoThumbnails(content, changedScenes);
    }
    // The test for changed is needed because this operation has no shortcut for an empty list.
    // Scenes may be empty, though: the contents can have lost theirs.
    if (!changed.empty() && !Write(db_.ReplaceVideoThumbnailsOfContents(changed, changedScenes))) {
        *complete = false;
        return true;
    }
    // Entries to keep are taken out of the list, so that DeleteContents gets only confirmed ones.
    // Keeping one leaves a row without a file, hence the check is not complete.
    for (auto it = missing.begin(); it != missing.end();) {
        if (!ConfirmMissingFile(it->FullPath)) {
            it = missing.erase(it);
            *complete = false;
        } else {
            ++it;
        }
    }
    if (!Write(db_.DeleteContents(missing))) {
        *complete = false;
    }
    return true;
}

void HxContentTaskDBConsistency::DeleteFolder(const XpStringT& folderPath) {
    (void)Write(
        db_.DeleteRegisteredFolder(folderPath));  // a failure ends the run at its next check
}

// False does not have to mean a database failure: the scenes may just not have been built.
// CheckReads records a real scanner error, and callers tell the cases apart with HasFailed.
bool HxContentTaskDBConsistency::AddVideoThumbnails(const HxDBContentData& content,
                                                    int32_t contentId) {
    std::list<HxDBVideoThumbnailData> scenes;
    if (!scanner_.BuildVideoThumbnails(content, contentId, scenes)) {
        CheckReads();
        return false;
    }
    return Write(db_.AddVideoThumbnails(scenes));
}

bool HxContentTaskDBConsistency::UpdateVideoThumbnails(const HxDBContentData& content) {
    std::list<HxDBVideoThumbnailData> scenes;
    if (scanner_.CollectVideoThumbnails(content, scenes) && !scenes.empty()) {
        return Write(db_.ReplaceVideoThumbnails(content.ContentID, scenes));
    }
    CheckReads();
    // Reached when there are no scenes or they could not be collected. The old rows are deleted
    // only if no failure is recorded, so a read error does not wipe existing scenes; CheckReads
    // has to come first for that.
    return !HasFailed() && Write(db_.DeleteVideoThumbnails(content.ContentID));
}

// Asks once for a missing folder and reuses the answer for those below it. After "remove" for
// "C:/A", the folder "C:/A/B" is removed without a question, while "C:/AB" gets its own.
bool HxContentTaskDBConsistency::ConfirmMissingFolder(const XpStringT& folderPath) {
    if (rebuild_) {
        return false;
    }
    if ((promptFlags_ & kAskMissingFolder) == 0) {
        return true;
    }
    if (StartsWith(WithSeparator(folderPath), WithSeparator(lastMissingRoot_))) {
        return (promptFlags_ & kRootAnsweredRemove) != 0;
    }
    lastMissingRoot_ = folderPath;
    const int32_t answer =
        Ask(XfFormatString(u"Messages/DataBase/NotContainerExists", MissingFolderText(folderPath)),
            kHxAnswerRemove | kHxAnswerKeep);
    if (answer == kHxAnswerRemove) {
        promptFlags_ |= kRootAnsweredRemove;
        // Only an explicit answer takes the folder off the registered list; the return without
        // prompting leaves that list untouched.
        HxContentScanner::RemoveRegisteredFolder(folderPath);
        return true;
    }
    // "Keep", and a question that was closed or escaped: the rows stay, and so do those of the
    // folders below it.
    promptFlags_ &= ~kRootAnsweredRemove;
    return false;
}

// The order of the tests matters: a rebuild outranks remembered answers, and these outrank asking.
// Without prompting a missing file is removed. An "all" answer holds for later folders too, and
// BeginRun does not reset it.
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

// Checks the one folder of keywordId_. It ends through EndRun and not EndRunWithProgress, so it
// posts no progress of its own; listeners follow the events for single records.
bool HxContentTaskDBConsistencyForFolder::Run() {
    BeginRun();
    HxDBRegisteredFolderData folder(-1, XpStringT(), false);
    if (IsStopped() || !scanner_.GetRegisteredFolderByKeywordID(keywordId_, folder) ||
        IsStopped()) {
        return EndRun(false);
    }
    if (XpDirectoryExists(folder.FolderPath)) {
        bool complete = true;
        const bool result = CheckFolderContents(folder.FolderPath, keywordId_, &complete);
        if (complete && !IsStopped()) {
            XpDateTime created(0.0);
            XpDateTime modified(0.0);
            // The record still holds the dates from the database, so the current ones are read
            // from disk. If that fails, the old dates are written back.
            if (XpDir(folder.FolderPath).GetTimes(&created, &modified, nullptr) == kXpOk) {
                folder.CreateDate = created;
                folder.UpdateDate = modified;
            }
            (void)Write(db_.UpdateFolderDate(folder));  // a failure ends the run at its next check
        }
        return EndRun(result);
    }
    if (ConfirmMissingFolder(folder.FolderPath)) {
        // The keyword ids are collected before the delete, because afterwards the rows that hold
        // them are gone. They travel with the event so that listeners can drop these folders.
        std::vector<HxDBRegisteredFolderData> below;
        scanner_.GetRegisteredFoldersBelow(folder.FolderPath, below);
        std::vector<int32_t> ids;
        for (const HxDBRegisteredFolderData& each : below) {
            ids.push_back(each.KeywordID);
        }
        if (Write(db_.DeleteAllBelowFolder(folder.FolderPath))) {
            HxContentTaskPostConsistencyNotification(
                kind_, kHxEventFoldersRemoved,
                XpSharedPtr<XfObject>(XpMakeShared<XfData<std::vector<int32_t>>>(std::move(ids))));
        }
    }
    return EndRun(false);
}

// Sorts the disk records and the database rows by path and walks both at once. Disk a, b, d
// against rows b, c, d gives a as added, c as missing, and b and d as pairs to compare. The writes
// follow in three passes, each with an event per record and a closing event.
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
        CheckReads();
        *complete = false;
        return false;
    }
    auto byPath = [](const HxDBContentData& a, const HxDBContentData& b) {
        return HxComparePaths(a.FullPath, b.FullPath) < 0;
    };
    // Both sides need the same order as the comparison in the loop, otherwise a pair would be
    // split into one added and one missing record.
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
        // A side that has run out makes the other one count: 1 sends the remaining rows to
        // missing, -1 the remaining disk records to added.
        const int order = d == disk.end()   ? 1
                          : r == rows.end() ? -1
                                            : HxComparePaths(d->FullPath, r->FullPath);
        if (order == 0) {
            // Stored dates were aligned when they were written. Without the same step here, a
            // difference of one second would show up as a change at every check.
            HxContentScanner::AlignUpdateDate(*d);
            // A record with a metadata file is always treated as changed, even if the rest matches
            // its row.
            if (!HxContentScanner::IsUnchanged(*d, *r) || HxContentScanner::HasMetadataFile(*d)) {
                // Id, ranking and comment come from the row, since the update needs the id and
                // would otherwise overwrite the other two. The metadata file is applied
                // afterwards, so its values win.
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
        if (!Write(db_.AddContentWithKeyword(record, keywordId, &contentId))) {
            *complete = false;
            break;
        }
        if (contentId != -1) {
            // Missing scenes alone do not hold the content back; only a recorded failure ends the
            // loop.
            if (!AddVideoThumbnails(record, contentId) && HasFailed()) {
                *complete = false;
                break;
            }
            // Posted after the row and its scenes are written, so that a listener that reads them
            // finds them.
            HxContentTaskPostConsistencyNotification(kind_, kHxEventContentAdded,
                                                     KeywordAndContent(keywordId, contentId));
            anyAdded = true;
        }
        if (HxContentScanner::NeedsAnalysis(record)) {
            contents_.push_back(record);
        }
    }
    // A failed write breaks out to this point, so records already announced still get their
    // closing event. A stop returns earlier and posts none.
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
        // The scenes are touched only if the row was updated, and the event needs both.
        if (!Write(db_.UpdateContent(record)) || !UpdateVideoThumbnails(record)) {
            *complete = false;
            break;
        }
        HxContentTaskPostConsistencyNotification(kind_, kHxEventContentUpdated,
                                                 KeywordAndContent(keywordId, record.ContentID));
        anyUpdated = true;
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
            // A kept row does not end the pass; the remaining missing files still get their turn.
            continue;
        }
        if (!Write(db_.DeleteContent(row))) {
            *complete = false;
            break;
        }
        HxContentTaskPostConsistencyNotification(kind_, kHxEventContentRemoved,
                                                 KeywordAndContent(keywordId, row.ContentID));
        anyRemoved = true;
    }
    if (anyRemoved) {
        HxContentTaskPostConsistencyNotification(kind_, kHxEventRemovalsDone,
                                                 XpSharedPtr<XfObject>());
    }
    return true;
}

// This task deals with a single folder, so the answer is not remembered for subfolders and the
// root bookkeeping of the base class is left out.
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
