// The batch conversion controller.
//
// The manager thread's states: waiting on the queue semaphore; on a release it cancels and joins
// the running job (if any), clears the results' flags and the total, then ends (stop flag) or
// starts the next job thread and waits again. A job: takes the first queued record (none: it
// ends without a report), then for each content reports progress and measures or writes it,
// stopping before the next content once the cancel flag is set (a cancel request, a newer job,
// the controller's end, or a failed write). It ends with 40007 (cancelled) or 40005 100 and 40006
// (finished), and always 40008.
#include "output/FfViewFileConversion.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "browser/core/BbCore.h"
#include "browser/core/BbCreateContentsInfo.h"
#include "browser/core/BbFileIo.h"
#include "browser/core/BbResult.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "framework/XfViewProgress.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpPixmapResample.h"
#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagText.h"
#include "platform/XpFile.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpFileOperations.h"
#include "platform/XpMemoryFile.h"
#include "platform/XpPath.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSingleLock.h"

namespace {

// Turns a list of picture contents into JPEG copies for a folder or for mail, or just estimates
// their size. PrepareBatch settles a batch on the UI thread, asking the questions and filling in
// the target paths; Enqueue then hands the record to the manager thread, which runs one job thread
// at a time. The job works on its own record and posts copies of it back, from which OnNotify
// takes the results. The threads share the queue under queueLock_ and the flags stop_ and cancel_;
// the result lists are kept under resultsLock_.
constexpr const char16_t* kSettings = u"Settings";
constexpr uint16_t kTagDateTimeOriginal = 36867;
// Mail folders left by earlier runs are removed once they are this old.
constexpr time_t kStaleMailFolderSeconds = 24 * 60 * 60;
constexpr int32_t kButtonsOkCancel = kXfButtonOk | kXfButtonCancel;
constexpr int32_t kButtonsOverwrite =
    kXfButtonCancel | kXfButtonYes | kXfButtonNo | kFfAnswerYesToAll | kFfAnswerNoToAll;

// The user's folder of mail copies, "$XDG_CACHE_HOME/Kivo Corporation/SendMail" (each level made
// private when new), or empty when it cannot be had or is not the user's own real folder.
std::string MailCacheFolder() {
    // A relative path in either variable is passed over, as it would depend on the working
    // directory. With no usable XDG_CACHE_HOME and a HOME of "/home/u" the base is
    // "/home/u/.cache".
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.cache";
    }
    if (base.empty()) {
        return {};
    }
    (void)XpDirectoryCreateRecursive(XpFromUtf8(base));  // an existing folder is no failure
    const std::string maker = base + "/Kivo Corporation";
    const std::string folder = maker + "/SendMail";
    ::mkdir(maker.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    struct stat st;
    // The results of the two mkdir calls are ignored, because failing on an existing folder is
    // normal; this check decides instead. lstat does not follow a link, so a link in the folder's
    // place is refused even when it points to a folder.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return {};
    }
    return folder;
}

// The entries of a folder (without "." and ".."), sorted by name.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list. The names are gathered completely before
    // the caller acts on them, so deleting entries does not disturb the reading.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the real folders (never links) in the mail folder that were last changed more than
// a day ago.
void RemoveStaleMailFolders(const std::string& mailFolder) {
    // One time is used for the whole pass. A folder changed exactly 86400 seconds ago stays and
    // one changed 86401 seconds ago goes, which spares the recent folders of other running
    // instances.
    const time_t now = std::time(nullptr);
    for (const std::string& name : FolderEntries(mailFolder)) {
        const std::string path = mailFolder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            now - st.st_mtime > kStaleMailFolderSeconds) {
            (void)XpDirectoryDeleteTree(XpFromUtf8(path), true, nullptr);
        }
    }
}

// A new private folder for this controller's mail copies; empty when none can be made.
XpStringT MakeMailFolder() {
    const std::string mailFolder = MailCacheFolder();
    if (mailFolder.empty()) {
        return {};
    }
    RemoveStaleMailFolders(mailFolder);
    // mkdtemp replaces the six X characters in this string itself, so the pattern holds the real
    // path afterwards; it must therefore be a writable buffer. The folder is created with access
    // for its owner alone.
    std::string pattern = mailFolder + "/XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return XpFromUtf8(pattern);
}

// Whether the text holds a character that no file name may hold.
bool HasInvalidNameCharacter(const XpStringT& text) {
    // The loop runs by length rather than to a terminator, so a zero character inside the text is
    // found and refused too.
    const XpStringT invalid = XpPathGetInvalidNameChars();
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetCStr()[i];
        if (c == 0) {
            return true;
        }
        for (int32_t j = 0; j < invalid.GetLength(); ++j) {
            if (invalid.GetCStr()[j] == c) {
                return true;
            }
        }
    }
    return false;
}

// A fixed name part may be empty; otherwise it must be usable as a file name.
bool IsValidNamePart(const XpStringT& text) {
    return text.IsEmpty() || XpPathIsValidFileName(text);
}

// Each forbidden character followed by one blank, for the messages.
XpStringT InvalidCharacterList() {
    const XpStringT invalid = XpPathGetInvalidNameChars();
    XpStringT list;
    for (int32_t i = 0; i < invalid.GetLength(); ++i) {
        list += XpStringT(&invalid.GetCStr()[i], 1) + XpStringT(u" ");
    }
    return list;
}

// Whether a component of the folder path after a "/" holds a forbidden character, checked from
// the last to the first.
bool FolderHasInvalidComponent(const XpStringT& folder) {
    // For "/home/a" the first slash is at 0 and the next at 5, which gives "home"; then no slash
    // follows, so the end is the length and gives "a". Two slashes in a row give an empty
    // component, which the check below passes over. Text before the first slash is not looked at.
    std::vector<XpStringT> components;
    int32_t start = folder.Find(u"/");
    while (start >= 0) {
        const int32_t next = folder.Find(u"/", start + 1);
        const int32_t end = next < 0 ? folder.GetLength() : next;
        components.push_back(folder.Mid(start + 1, end - start - 1));
        start = next;
    }
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        if (!it->IsEmpty() && HasInvalidNameCharacter(*it)) {
            return true;
        }
    }
    return false;
}

// A linear search that ignores case; PrepareBatch uses it to keep two pictures of one batch from
// getting the same target.
bool ContainsNoCase(const std::vector<XpStringT>& paths, const XpStringT& path) {
    return std::any_of(paths.begin(), paths.end(), [&path](const XpStringT& p) {
        return p.CompareNoCase(path.GetCStr()) == 0;
    });
}

// The size of the file, -1 when it cannot be opened.
int64_t FileSize(const XpStringT& path) {
    // Callers that add sizes up raise the -1 to 0, so a file that cannot be opened does not lower
    // the total.
    XpFile file(path);
    if (file.Open(kXpFileRead) != kXpOk) {
        return -1;
    }
    const int64_t size = file.GetSize();
    (void)file.Close();
    return size;
}

// A new little-endian tag set whose EXIF IFD holds only the shooting date.
XpSharedPtr<XpTiffTagManager> FreshExifTags(const XpDateTime& shot) {
    auto tags = XpMakeShared<XpTiffTagManager>();
    if (!tags->CreateEmpty()) {
        return {};
    }
    tags->SetByteOrder(kXpByteOrderLittleEndian);
    // The first IFD has to exist before the EXIF IFD can be hung below it.
    if (tags->GetRoot() != nullptr && tags->GetRoot()->GetIfdCount() == 0) {
        tags->GetRoot()->AddIfd(std::make_unique<XpTiffTagIFD>());
    }
    XpTiffTagIFD* ifd0 = tags->GetIfd(0);
    XpTiffTagIFD* exif = ifd0 != nullptr ? XpTiffEnsureSubIfd(*ifd0, kXpTiffTagExifIfd) : nullptr;
    const XpStringA text = XpTiffFormatDateTime(shot);
    // An EXIF date has the form "YYYY:MM:DD HH:MM:SS", 19 characters; the count of 20 includes the
    // terminating zero. A text of another length is not written, and the tag set is returned
    // without a date.
    if (exif != nullptr && text.GetLength() == 19) {
        (void)exif->SetAscii(kTagDateTimeOriginal, text.GetCStr(), 20);
    }
    return tags;
}

// The size a picture of w x h is written at.
void TargetSize(const ConvertParameters& record, int32_t w, int32_t h, int32_t* outW,
                int32_t* outH) {
    *outW = w;
    *outH = h;
    // The maximum size takes precedence, and the zoom ratio is then ignored. A picture that
    // already fits keeps its size, so this branch does not enlarge.
    if (record.setMaxSize) {
        if (w > record.width || h > record.height) {
            XpFitSizeInside(w, h, record.width, record.height, *outW, *outH);
        }
    } else if (record.zoomRatio != 100) {
        *outW = static_cast<int32_t>(static_cast<int64_t>(w) * record.zoomRatio / 100);
        *outH = static_cast<int32_t>(static_cast<int64_t>(h) * record.zoomRatio / 100);
    }
    *outW = std::max(*outW, 1);
    *outH = std::max(*outH, 1);
}

// Whether the browser core's result of a conversion means that the file was written: success,
// a file written over a known content, or a file written outside the registered folders.
bool IsWritten(int32_t result) {
    return result == kBbOk || result == kBbWrittenOverExisting || result == kBbLocationUnavailable;
}

}  // namespace

// The presets start from the built-in ones, and the stored values then replace those of the
// user-defined one. The manager thread is started last, when the mail folder and the presets are
// in place.
FfViewFileConversion::FfViewFileConversion(Mode mode)
    : XfView(Registration::kByMaker),
      mode_(mode),
      identity_(XpMakeShared<XfData<int32_t>>(0)),
      presets_(FfConvertParametersPresets()) {
    if (IsMailMode()) {
        temporaryFolder_ = MakeMailFolder();
    }
    (void)FfConvertParametersLoad(presets_[kConvertPresetUserDefined], Prefix());
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSettings));
    const XpStringT name = Prefix() + XpStringT(u"_currentPreset");
    if (key != nullptr && key->HasValue(name)) {
        // Read as unsigned, so a stored negative number turns into a huge one and fails the same
        // comparison; the current preset then keeps its initial value.
        const uint32_t stored = key->GetDword(name, 0);
        if (stored < static_cast<uint32_t>(kConvertPresetCount)) {
            currentPreset_ = static_cast<int32_t>(stored);
        }
    }
    manager_.reset(
        XpThread::Create(&FfViewFileConversion::FfViewFileConversionManagerThreadProc, this));
    if (manager_) {
        (void)manager_->LowerPriority();
    }
}

FfViewFileConversion::~FfViewFileConversion() {
    // The stop flag must be set before the semaphore is released, or the manager could wake, miss
    // it and start another job.
    stop_ = true;
    (void)queueSemaphore_.Unlock();
    // The manager has to be finished before the mail folder is removed, because a job still
    // running would go on writing there. Records left in the queue are not started.
    manager_.reset();
    RemoveTemporaryFolder();
    if (const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSettings)); key != nullptr) {
        (void)key->SetDword(Prefix() + XpStringT(u"_currentPreset"),
                            static_cast<uint32_t>(currentPreset_));
    }
    (void)FfConvertParametersSave(presets_[kConvertPresetUserDefined], Prefix());
}

XpStringT FfViewFileConversion::Prefix() const {
    return IsMailMode() ? kConvertPrefixSendMail : kConvertPrefixFileConversion;
}

void FfViewFileConversion::RemoveTemporaryFolder() {
    // The folder stays when keepTemporaryFolder_ is set. The test for an empty path covers file
    // mode and a mail folder that could not be made.
    if (keepTemporaryFolder_ || temporaryFolder_.IsEmpty() ||
        !XpDirectoryExists(temporaryFolder_)) {
        return;
    }
    // Entries are deleted as they are (a link is removed, never followed); a sub-folder stops
    // the loop and the tree removal takes it.
    for (const std::string& name : FolderEntries(XpToUtf8(temporaryFolder_))) {
        if (XpDeleteFileWithProgress(XpPathCombine(temporaryFolder_, XpFromUtf8(name)), false,
                                     false, nullptr) != kXpOk) {
            break;
        }
    }
    (void)XpDirectoryDeleteTree(temporaryFolder_, true, nullptr);
}

// The content list and the presets.

void FfViewFileConversion::SetContents(const std::vector<XpSharedPtr<BbContents>>& contents) {
    XP_DCHECK_ON_THREAD(uiThread_);
    contents_ = contents;
}

int32_t FfViewFileConversion::GetContentCount() const {
    XP_DCHECK_ON_THREAD(uiThread_);
    return static_cast<int32_t>(contents_.size());
}

// An index outside the list gives an empty pointer, so the caller has to test the result.
XpSharedPtr<BbContents> FfViewFileConversion::GetContent(int32_t index) const {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (index < 0 || index >= GetContentCount()) {
        return {};
    }
    return contents_[static_cast<size_t>(index)];
}

// The index is clamped: -1 gives the first preset and one too large gives the last. The reference
// points into presets_, so a later SetUserPreset changes what a reference to the user-defined
// entry shows.
const ConvertParameters& FfViewFileConversion::GetPreset(int32_t index) const {
    XP_DCHECK_ON_THREAD(uiThread_);
    return presets_[static_cast<size_t>(std::clamp(index, 0, kConvertPresetCount - 1))];
}

const ConvertParameters& FfViewFileConversion::GetCurrentPreset() const {
    return GetPreset(currentPreset_);
}

void FfViewFileConversion::SetCurrentPreset(int32_t index) {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (index >= 0 && index < kConvertPresetCount) {
        currentPreset_ = index;
    }
}

// The first matching preset wins; -1 tells the caller that the record matches none of them.
int32_t FfViewFileConversion::FindPreset(const ConvertParameters& record) const {
    XP_DCHECK_ON_THREAD(uiThread_);
    for (int32_t i = 0; i < kConvertPresetCount; ++i) {
        if (FfConvertParametersMatch(presets_[static_cast<size_t>(i)], record)) {
            return i;
        }
    }
    return -1;
}

// Storing the record also makes the user-defined preset the current one. The destructor writes
// both to the registry.
void FfViewFileConversion::SetUserPreset(const ConvertParameters& record) {
    XP_DCHECK_ON_THREAD(uiThread_);
    presets_[kConvertPresetUserDefined] = record;
    currentPreset_ = kConvertPresetUserDefined;
}

// The copy is made while the lock is still held, so the caller's list is not affected by results
// that arrive later.
std::vector<XpStringT> FfViewFileConversion::GetProducedFiles() const {
    XpSingleLock lock(&resultsLock_);
    return producedFiles_;
}

std::vector<XpStringT> FfViewFileConversion::GetSkippedSources() const {
    XpSingleLock lock(&resultsLock_);
    return skippedSources_;
}

// The batch.

int32_t FfViewFileConversion::Message(const XpStringT& text, int32_t buttons) {
    // Without buttons the text is posted and 0 returned at once. With buttons the call blocks
    // until there is an answer, and a failed wait counts as Cancel, so a question that got no
    // answer does not let the batch go on.
    auto prompt = XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(), identity_, kFfNotifyConversionMessage, XpSharedPtr<XfObject>());
    prompt->SetMessage(text);
    if (buttons != 0) {
        prompt->SetButtons(buttons);
    }
    XfPostNotification(XpSharedPtr<XfNotification>(prompt));
    if (buttons == 0) {
        return 0;
    }
    if (prompt->WaitForAnswer(-1) != kXpOk) {
        return kXfButtonCancel;
    }
    return prompt->GetAnswer();
}

// Completes the record in place and returns 0 when it may be enqueued; another value means that
// the batch must not start. The steps run from name parts to folder to target paths to existing
// files, so the user is asked about overwriting after the rest has been accepted. Apart from
// creating a missing folder, it writes no file.
int32_t FfViewFileConversion::PrepareBatch(ConvertParameters& record) {
    XP_DCHECK_ON_THREAD(uiThread_);
    const XpStringT invalidList = InvalidCharacterList();
    record.contents = contents_;
    if (IsMailMode()) {
        record.destinationFolder = temporaryFolder_;
        (void)XpDirectoryCreateRecursive(temporaryFolder_);
    }
    // An estimate writes no files, so it leaves before the name and folder checks and without
    // target paths. RunJob does not use the paths for it either.
    if (record.estimateOnly) {
        return 0;
    }
    if (IsMailMode() && temporaryFolder_.IsEmpty()) {
        // The user's cache folder could not give a private folder for the copies.
        (void)Message(XfGetString(u"Errors/MakeFolder/CantAccess"), 0);
        return kXpErrDirCreateFailed;
    }
    if (record.preFileNameType == kConvertFileNameFixed) {
        const XpStringT trimmed = XpStringTrimLeadingSpace(record.preFileName);
        // A name made of blanks alone would become empty, which counts as valid, so it is left
        // untrimmed for the check below to judge.
        if (!trimmed.IsEmpty()) {
            record.preFileName = trimmed;
        }
        if (!IsValidNamePart(record.preFileName)) {
            (void)Message(XfFormatString(u"Errors/File/InvalidFileName", invalidList), 0);
            return kXpErrGeneral;
        }
    }
    if (record.postFileNameType == kConvertFileNameFixed && !IsValidNamePart(record.postFileName)) {
        (void)Message(XfFormatString(u"Errors/File/InvalidFileName", invalidList), 0);
        return kXpErrGeneral;
    }
    const XpStringT& folder = record.destinationFolder;
    if (!IsMailMode() && folder.IsEmpty()) {
        (void)Message(XfGetString(u"Errors/MakeFolder/InvalidName"), 0);
        return kXpErrGeneral;
    }
    if (FolderHasInvalidComponent(folder)) {
        (void)Message(XfFormatString(u"Errors/File/InvalidFolderName", invalidList), 0);
        return kXpErrGeneral;
    }
    if (!XpDirectoryExists(folder)) {
        // An answer other than OK ends the batch before a folder is made.
        if (Message(XfFormatString(u"Warnings/MakeFolder/NotExists", folder), kButtonsOkCancel) !=
            kXfButtonOk) {
            return kXpErrGeneral;
        }
        const XpResult made = XpDirectoryCreateRecursive(folder);
        if (made != kXpOk) {
            (void)Message(XfGetErrorString(made, folder), 0);
            return made;
        }
    }

    // From here on targetPaths[i] belongs to contents[i]. RunJob depends on this pairing, so the
    // two lists must grow and shrink together.
    record.targetPaths.clear();
    for (size_t i = 0; i < record.contents.size(); ++i) {
        const XpStringT source = record.contents[i]->GetFilePath();
        // Mail with originals sends the source files themselves, so no copy is named.
        if (IsMailMode() && record.original) {
            record.targetPaths.push_back(source);
            continue;
        }
        // The position passed is that of the full list, before files the user declines are
        // dropped, so dropping one does not change the names of the others.
        const XpStringT base =
            FfConvertParametersMakeFileName(record, source, static_cast<int32_t>(i));
        // If three pictures of one batch would be called "A.jpg", they become "A.jpg", "A (1).jpg"
        // and "A (2).jpg". This compares with the earlier targets of the batch; files already on
        // disk are dealt with in the loop below.
        XpStringT candidate = base;
        // Names that differ only by case are one file on a memory card.
        for (int32_t k = 1; ContainsNoCase(record.targetPaths, XpPathCombine(folder, candidate));
             ++k) {
            candidate.Format(u"%s (%d).jpg", XpPathGetTitle(base), k);
        }
        record.targetPaths.push_back(XpPathCombine(folder, candidate));
    }

    // Mail copies go to the controller's own folder, so they replace earlier ones without a
    // question.
    bool yesToAll = IsMailMode();
    bool noToAll = false;
    for (size_t i = 0; i < record.targetPaths.size();) {
        const XpStringT& target = record.targetPaths[i];
        bool keep = true;
        if (XpFileExists(target) && !yesToAll) {
            // After "no to all" the message is skipped and this preset No applies, which drops
            // each further target that exists. Targets that do not exist yet are still kept.
            int32_t answer = kXfButtonNo;
            if (!noToAll) {
                answer = Message(XfFormatString(u"Messages/Batch/OverWrite",
                                                XpPathGetFileNameOfFullPath(target)),
                                 kButtonsOverwrite);
            }
            if (answer == kXfButtonCancel) {
                return kXpErrGeneral;
            }
            yesToAll = yesToAll || answer == kFfAnswerYesToAll;
            noToAll = noToAll || answer == kFfAnswerNoToAll;
            keep = !noToAll && (yesToAll || answer == kXfButtonYes);
        }
        // The index moves on only for a kept entry, because erasing brings the next one to the
        // same position. Both lists lose the same entry to stay paired.
        if (keep) {
            ++i;
        } else {
            record.targetPaths.erase(record.targetPaths.begin() + static_cast<ptrdiff_t>(i));
            record.contents.erase(record.contents.begin() + static_cast<ptrdiff_t>(i));
        }
    }
    // Reached with an empty selection as well as when the user has declined the whole batch.
    if (record.contents.empty()) {
        (void)Message(XfGetString(u"Messages/Batch/EmptyFile"), 0);
        return kXpErrGeneral;
    }
    return 0;
}

void FfViewFileConversion::Enqueue(const ConvertParameters& record) {
    XP_DCHECK_ON_THREAD(uiThread_);
    {
        // The block ends the lock before the semaphore is released, and the record is in the queue
        // by then, so the job started by that release finds it.
        XpSingleLock lock(&queueLock_);
        queue_.push_back(record);
    }
    (void)queueSemaphore_.Unlock();
}

// The threads.

uint32_t FfViewFileConversion::FfViewFileConversionManagerThreadProc(void* self) {
    return static_cast<FfViewFileConversion*>(self)->RunJobManager();
}

uint32_t FfViewFileConversion::RunJobManager() {
    for (;;) {
        (void)queueSemaphore_.Lock();
        // A finished job also stays in job_ until the next release. The cancel flag is set before
        // the reset so that joining does not wait for the whole batch.
        if (job_) {
            cancel_ = true;
            job_.reset();
        }
        totalSize_ = -1;
        // Cleared after the old job has ended and before the next one starts. Earlier, the old job
        // could miss its cancellation; later, the new job could lose a request meant for it.
        cancel_ = false;
        error_ = false;
        if (stop_) {
            return 0;
        }
        job_.reset(
            XpThread::Create(&FfViewFileConversion::FfViewFileConversionJobThreadProc, this));
    }
}

uint32_t FfViewFileConversion::FfViewFileConversionJobThreadProc(void* self) {
    return static_cast<FfViewFileConversion*>(self)->RunJob();
}

void FfViewFileConversion::PostJobReport(int32_t id, const XpSharedPtr<XfDocument>& document,
                                         const ConvertParameters* record, int32_t percent) {
    if (id == kFfNotifyConversionProgress) {
        auto progress =
            XpMakeShared<XfNotificationProgress>(document, identity_, id, XpSharedPtr<XfObject>());
        progress->SetPercent(percent);
        XfPostNotification(XpSharedPtr<XfNotification>(progress));
        return;
    }
    XpSharedPtr<XfObject> payload;
    if (record != nullptr) {
        // The payload is a copy, so the job can go on using its record while the receiver reads
        // the report. Progress reports carry a percentage and no record.
        payload = XpMakeShared<XfData<ConvertParameters>>(*record);
    }
    XfPostNotification(XpSharedPtr<XfNotification>(
        XpMakeShared<XfNotificationInternal>(document, identity_, id, payload, false, true)));
}

uint32_t FfViewFileConversion::RunJob() {
    const XpStringA software(XpToUtf8(XfGetString(u"Strings/ApplicationName")).c_str());
    ConvertParameters record;
    {
        // The record is taken before the cancel flag is looked at. A job cancelled right at its
        // start therefore still removes its record and reports it, which keeps one job to one
        // record.
        XpSingleLock lock(&queueLock_);
        if (queue_.empty()) {
            return 0;
        }
        record = std::move(queue_.front());
        queue_.pop_front();
    }
    // Reports of an estimate are sent without a document.
    const XpSharedPtr<XfDocument> document =
        record.estimateOnly ? XpSharedPtr<XfDocument>() : GetDocument();
    if (IsMailMode() && !record.estimateOnly) {
        (void)XpDirectoryCreateRecursive(record.destinationFolder);
    }
    BbFileIo fileIo;
    BbCore* core = BbGetCore();
    int64_t total = 0;
    const size_t n = record.contents.size();
    // Three contents report 0, 33 and 66 here, and 100 follows after the loop. With no contents
    // the body does not run, so there is no division by zero.
    for (size_t i = 0; i < n && !cancel_; ++i) {
        PostJobReport(kFfNotifyConversionProgress, document, nullptr,
                      static_cast<int32_t>(100 * i / n));
        const XpSharedPtr<BbContents>& content = record.contents[i];
        const XpStringT source = content->GetFilePath();
        // Originals are not decoded or written; their sizes on disk make up the total.
        if (record.original) {
            total += std::max<int64_t>(FileSize(source), 0);
            continue;
        }
        XpSharedPtr<XpTiffTagManager> tags = fileIo.ReadTiffTagsFromPath(source);
        // The flag is tested again between the slow steps, so that a cancelled job need not finish
        // the picture it is on.
        if (cancel_) {
            break;
        }
        XpSharedPtr<XpPixmapBase> picture = fileIo.ReadFullImage(source, true);
        // A picture that cannot be decoded is noted and the batch goes on, whereas a failed write
        // further down ends it.
        if (!picture || picture->GetWidth() < 1 || picture->GetHeight() < 1) {
            record.skippedSources.push_back(source);
            continue;
        }
        if (cancel_) {
            break;
        }
        int32_t w = 0;
        int32_t h = 0;
        TargetSize(record, picture->GetWidth(), picture->GetHeight(), &w, &h);
        if (w != picture->GetWidth() || h != picture->GetHeight()) {
            if (XpPixmapResize(*picture, w, h) != kXpOk) {
                w = picture->GetWidth();  // used at its decoded size
                h = picture->GetHeight();
            }
        }
        if (cancel_) {
            break;
        }
        if (record.estimateOnly) {
            // The estimate encodes in memory with the same quality and the tags that were read,
            // and counts the resulting bytes. A picture that fails to encode adds nothing.
            XpImageIoJpeg writer(record.quality, software);
            XpMemoryFile memory;
            if (writer.SaveWithExif(*picture, tags, memory, nullptr, XpRectTemplate<int32_t>(),
                                    false, true) == kXpOk) {
                total += memory.GetSize();
            }
            continue;
        }
        // Taken from the tags as read, because the next step may replace them with a fresh set
        // that has no such description.
        const bool adobeRgb = tags && tags->GetIccDescription();
        if (!tags || !tags->HasTags()) {
            tags = FreshExifTags(content->GetOriginalDateTime());
        }
        // The second-lowest byte decides: a type of 0x0102 is kept, while 0x0201 is replaced by
        // the plain JPEG picture type.
        const XpFileType type = ((content->GetFileType() >> 8) & 0xFF) == 0x01
                                    ? content->GetFileType()
                                    : kXpFileTypeJpegPicture;
        auto info = XpMakeShared<BbCreateContentsInfoJpeg>(tags, adobeRgb ? 1 : 0, record.quality,
                                                           false, type);
        info->SetOverwriteConfirmed(true);  // PrepareBatch asked about every existing file
        info->SetSoftware(software);
        if (i >= record.targetPaths.size()) {
            record.errorCode = kBbInvalidArgument;  // a record that PrepareBatch did not fill
            cancel_ = true;
            break;
        }
        // The rectangle covers the picture at its final size, which is why w and h had to be set
        // back after a failed resize. Without a core the result is an error code like that of a
        // failed write.
        const int32_t result =
            core == nullptr ? kBbNoAccessor
                            : core->ConvertPhotoContents(picture, record.targetPaths[i], content,
                                                         XpSharedPtr<BbCreateContentsInfo>(info),
                                                         XpRectTemplate<int32_t>(0, 0, w, h));
        if (!IsWritten(result)) {
            // A failed write uses the cancel flag to end the job, so it is reported as cancelled;
            // the error code in the record tells it apart, and OnNotify derives error_ from it.
            record.errorCode = result;
            cancel_ = true;
            break;
        }
        // Read back from the written file, so the total is the real size on disk and not an
        // estimate.
        total += std::max<int64_t>(FileSize(record.targetPaths[i]), 0);
    }
    // The flag is read once more here, so a request that comes after the last picture still turns
    // the outcome into cancelled. The total goes into the record just for a finished job.
    if (cancel_) {
        PostJobReport(kFfNotifyConversionCancelled, document, &record, 0);
    } else {
        record.totalSize = total;
        PostJobReport(kFfNotifyConversionProgress, document, nullptr, 100);
        PostJobReport(kFfNotifyConversionFinished, document, &record, 0);
    }
    PostJobReport(kFfNotifyConversionEnded, document, &record, 0);
    return 0;
}

// The reports.

int32_t FfViewFileConversion::OnNotify(XpSharedPtr<XfNotification> notification) {
    const int32_t id = notification->GetId();
    // A cancel request is accepted before the sender is compared, as it does not come from the
    // job. It sets the flag and returns; the job notices it at its next test.
    if (id == kXfIdCancelRequest) {
        cancel_ = true;
        return 0;
    }
    // Several controllers may receive the same notifications; the identity object made in the
    // constructor picks out the reports of this one.
    if (id < kFfNotifyConversionProgress || id > kFfNotifyConversionCancelled ||
        notification->GetSender().get() != identity_.get()) {
        return 0;
    }
    // Progress reports have no record and skip this block, so they leave the results as they were.
    if (auto data = XpSharedPtr<XfData<ConvertParameters>>(notification->GetData())) {
        const ConvertParameters& record = data->value;
        totalSize_ = record.totalSize;
        error_ = record.errorCode != 0;
        // An estimate updates the total and the error flag but leaves the lists of the last real
        // batch alone.
        if (!record.estimateOnly) {
            std::vector<XpStringT> produced;
            for (const XpStringT& target : record.targetPaths) {
                if (XpFileExists(target)) {
                    produced.push_back(target);
                }
            }
            // Taken after the file checks, so that a caller asking for the lists does not wait for
            // the disk.
            XpSingleLock lock(&resultsLock_);
            producedFiles_ = std::move(produced);
            skippedSources_ = record.skippedSources;
        }
    }
    (void)SendToUI(notification);
    return notification->SetHandled(true);
}
