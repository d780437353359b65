/*
 * Copies camera pictures, byte for byte, into numbered folders of a destination volume. Changing
 * the contents or the destination recounts what would be copied. Export filters the contents
 * again, claims one file name per picture with an empty file, and passes two parallel path lists
 * to a job thread while a modal dialog runs. Percent and end travel to the dialog as bus
 * notifications. A cancel comes back through a listener view into an atomic flag that the listener
 * and the job share. Once the copy is over, files still empty are removed, and the import history
 * is written if the copy succeeded.
 */
#include "output/gui/FfDCFExporter.h"

#include <atomic>
#include <memory>
#include <utility>

#include "browser/core/BbContents.h"
#include "framework/SfDCFImportHistory.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "framework/XfView.h"
#include "framework/XfViewProgress.h"
#include "imaging/XpImageIoJpeg.h"
#include "platform/IXpFileOpProgressObserver.h"
#include "platform/XpDCFName.h"
#include "platform/XpDCFRootDir.h"
#include "platform/XpFile.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpThread.h"
#include "platform/XpVolume.h"
#include "ui/DlgProgress.h"

namespace {

using CancelFlag = std::atomic<bool>;

// Hears the progress dialog's cancel request for the exporter; the flag outlives the view,
// which the bus may delete after a delivery.
class CancelListener final : public XfView {
  public:
    explicit CancelListener(std::shared_ptr<CancelFlag> flag)
        : XfView(Registration::kByMaker), flag_(std::move(flag)) {}
    // The flag is only set here and never cleared, so a repeated request changes nothing; each run
    // of CopyPairs starts with a new flag.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification->GetId() == FfDCFExporter::kIdCancelRequest) {
            flag_->store(true);
        }
        return 0;
    }

  private:
    std::shared_ptr<CancelFlag> flag_;
};

// Reports the copy's percent over all its bytes (only when the whole percent changes) and
// answers the cancel flag.
class CopyProgress final : public IXpFileOpProgressObserver {
  public:
    using Post = void (*)(int32_t percent);
    // A total of zero becomes 1, because OnProgress divides by it.
    CopyProgress(const CancelFlag& cancel, int64_t totalBytes, Post post)
        : cancel_(cancel), totalBytes_(totalBytes > 0 ? totalBytes : 1), post_(post) {}

    // BeginFile and EndFile must bracket each file: the size moves into doneBytes_ only at
    // EndFile, so a running file counts by its own percent. A negative size counts as 0.
    void BeginFile(int64_t size) { fileBytes_ = size > 0 ? size : 0; }
    void EndFile() { doneBytes_ += fileBytes_; }

    // With 400 bytes in all, 100 of them done and a 200-byte file at 50 %, this gives 100 + 100 =
    // 200 bytes, so 50 %. The answer is true once a cancel was requested.
    bool OnProgress(double filePercent) override {
        const double bytes =
            static_cast<double>(doneBytes_) + static_cast<double>(fileBytes_) * filePercent / 100.0;
        const auto whole = static_cast<int32_t>(bytes * 100.0 / static_cast<double>(totalBytes_));
        if (whole != lastPercent_) {
            lastPercent_ = whole;
            post_(whole);
        }
        return cancel_.load();
    }

  private:
    // Only a reference: the job's lambda holds the shared pointer that keeps the flag alive as
    // long as this observer.
    const CancelFlag& cancel_;
    int64_t totalBytes_;
    int64_t doneBytes_ = 0;
    int64_t fileBytes_ = 0;
    // Starts at -1 so that the first 0 % is posted too.
    int32_t lastPercent_ = -1;
    Post post_;
};

// The ids must be the ones PostProgress and PostEnd post, since the dialog follows its single step
// by them.
constexpr XfProgressStep kCopyStep{FfDCFExporter::kIdProgress, FfDCFExporter::kIdEnd, 1.0};

}  // namespace

FfDCFExporter::FfDCFExporter() = default;
FfDCFExporter::~FfDCFExporter() = default;

// Recalculate looks at each file on disk, so this call takes longer with a longer list.
void FfDCFExporter::SetContents(std::vector<XpSharedPtr<BbContents>> contents) {
    contents_ = std::move(contents);
    Recalculate();
}

// The total depends on the cluster size of the volume, so a new destination needs a new sum even
// for the same contents.
void FfDCFExporter::SetDestination(const XpStringT& path) {
    destination_ = path;
    Recalculate();
}

bool FfDCFExporter::HasNoExifContents() const {
    return count_ == 0;
}

// For an empty list this is false while HasNoExifContents is true. A content whose file size
// cannot be read also makes it true, as Recalculate leaves it out of the count.
bool FfDCFExporter::HasNonExifContents() const {
    return static_cast<size_t>(count_) != contents_.size();
}

uint64_t FfDCFExporter::GetTotalSize() const {
    return totalSize_;
}

int FfDCFExporter::GetCount() const {
    return count_;
}

bool FfDCFExporter::IsExportable(const XpSharedPtr<BbContents>& content) {
    if (!content || content->GetFileType() != kFileTypeExportable || content->GetFileCount() != 1) {
        return false;
    }
    const XpStringT path = content->GetFilePath();
    const int64_t size = XpGetFileSize64(path);
    // The short way: a file that still has the recorded size and a recorded maker needs no
    // opening. Otherwise the EXIF tags are read from the file itself, which is slower but also
    // covers a record that is out of date.
    if (size > 0 && size == content->GetFileSize() && !content->GetMake().IsEmpty()) {
        return true;
    }
    XpImageIoJpeg reader;
    return static_cast<bool>(reader.ReadExifTagsFromPath(path));
}

void FfDCFExporter::Recalculate() {
    count_ = 0;
    totalSize_ = 0;
    const XpVolume volume(destination_);
    for (const XpSharedPtr<BbContents>& content : contents_) {
        if (!IsExportable(content)) {
            continue;
        }
        const int64_t size = XpGetFileSize64(content->GetFilePath());
        if (size < 0) {
            continue;
        }
        ++count_;
        // With clusters of 32768 bytes, a file of 40000 bytes adds 65536.
        totalSize_ += static_cast<uint64_t>(volume.GetAllocationSize(size));
    }
}

// Only the number changes for a DCF-named source: "PICT0042.JPG" with number 7 becomes
// "PICT0007.JPG", while "holiday.jpg" becomes "DSC00007.jpg". The format adds no dot, so the
// extension has to bring its own.
XpStringT FfDCFExporter::MakeFileName(const XpStringT& source, const XpStringT& folder,
                                      int number) {
    XpStringT title;
    XpStringT extension;
    XpPathSplit(source, nullptr, &title, &extension);
    const XpStringT prefix = XpDCFIsFileName(title) ? title.Left(4) : XpStringT(kDefaultPrefix);
    return XpPathCombine(folder, XpFormat(u"%04s%04d%s", prefix, number, extension));
}

XpResult FfDCFExporter::MakeDestinationPath(const XpStringT& source,
                                            const XpSharedPtr<XpDCFRootDir>& root,
                                            XpStringT* destination) {
    if (destination == nullptr) {
        return kXpErrFileInvalidArg;
    }
    if (!root) {
        return kXpErrDirCreateFailed;
    }
    int folderNumber = 0;
    int fileNumber = 0;
    const XpStringT suffix(kFolderSuffix);
    // The root chooses the folder and the next file number together. An empty folder means that it
    // found no place, and nothing has been created below the root by this method then.
    const XpStringT folder =
        root->GetDestinationFolder(&folderNumber, &fileNumber, true, kFolderEntryLimit, &suffix);
    if (folder.IsEmpty()) {
        return kXpErrFile;
    }
    const XpResult created = XpDirectoryCreateRecursive(folder);
    // An existing folder is the normal case from the second picture on. The output is written only
    // after this test, so a failure leaves the caller's string as it was.
    if (created != kXpOk && created != kXpErrAlreadyExists) {
        return kXpErrDirCreateFailed;
    }
    *destination = MakeFileName(source, folder, fileNumber);
    return kXpOk;
}

// Static, so that CopyProgress can hold it as a plain function pointer and call it from the job
// thread.
void FfDCFExporter::PostProgress(int32_t percent) {
    XpSharedPtr<XfNotificationProgress> n(XpMakeShared<XfNotificationProgress>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kIdProgress, XpSharedPtr<XfObject>()));
    n->SetPercent(percent);
    XfPostNotification(XpSharedPtr<XfNotification>(n));
}

void FfDCFExporter::PostEnd() {
    XfPostNotification(XpSharedPtr<XfNotification>(
        XpMakeShared<XfNotificationInternal>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                             kIdEnd, XpSharedPtr<XfObject>(), false, true)));
}

// Blocks the calling thread until the user has answered.
void FfDCFExporter::ReportError(XpResult result) {
    if (XfGetApplication() == nullptr) {
        return;  // no bus, nobody to answer
    }
    XpSharedPtr<XfNotificationError> error(XpMakeShared<XfNotificationError>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), kIdProgress, XpSharedPtr<XfObject>()));
    error->SetButtons(kXfButtonOk);
    error->SetMessage(XfGetErrorString(result));
    XfPostNotification(XpSharedPtr<XfNotification>(error));
    (void)error->WaitForAnswer(-1);
}

// The lists are paired by index and must have the same length. Each destination already exists as
// the empty file that Export created.
XpResult FfDCFExporter::CopyPairs(const std::vector<XpStringT>& sources,
                                  const std::vector<XpStringT>& destinations) {
    int64_t totalBytes = 0;
    for (const XpStringT& source : sources) {
        // An unreadable size is negative and counts as 0, so that it cannot shrink the total.
        totalBytes += std::max<int64_t>(XpGetFileSize64(source), 0);
    }
    auto cancel = std::make_shared<CancelFlag>(false);
    const XpSharedPtr<CancelListener> listener = XfMakeSharedView<CancelListener>(cancel);

    // The dialog's view is on the bus before the job can post its end.
    DlgProgress dialog(nullptr);
    dialog.SetTitleKey(kProgressTitleKey);
    dialog.SetSteps(&kCopyStep, 1);
    // The lists are captured by reference, which holds because Join below runs before this method
    // returns. The flag is captured as a shared pointer of its own.
    XpThread* job = XpThread::Create([&sources, &destinations, cancel, totalBytes]() -> uint32_t {
        CopyProgress progress(*cancel, totalBytes, &FfDCFExporter::PostProgress);
        XpResult result = kXpOk;
        for (size_t i = 0; i < sources.size() && result == kXpOk; ++i) {
            // Catches a cancel that came between two files; during a file the observer answers it.
            if (cancel->load()) {
                result = kXpErrCancelled;
                break;
            }
            progress.BeginFile(XpGetFileSize64(sources[i]));
            result = XpFileCopyViaTemp(sources[i], destinations[i], false, &progress);
            progress.EndFile();
        }
        // Sent after a failure or a cancel too: without the end notification the modal dialog
        // would not learn that the job is over.
        PostProgress(100);
        PostEnd();
        return static_cast<uint32_t>(result);
    });
    // No job means no end notification, so the dialog must not be started.
    if (job == nullptr) {
        return kXpErrThread;
    }
    (void)dialog.DoModal();
    // The job's result travels as the thread's exit code.
    return static_cast<XpResult>(XpThread::Join(job));
}

XpResult FfDCFExporter::Export() {
    XpResult result = kXpOk;
    const XpSharedPtr<XpDCFRootDir> root = XpDCFCreateRoots(destination_, true);
    if (!root) {
        result = kXpErrDirCreateFailed;
    } else {
        std::vector<XpStringT> sources;
        std::vector<XpStringT> destinations;
        // Kept apart from the copy's result, because a failure while claiming names may still be
        // followed by a copy of the names claimed so far.
        XpResult collected = kXpOk;
        for (const XpSharedPtr<BbContents>& content : contents_) {
            if (!IsExportable(content)) {
                continue;
            }
            const XpStringT source = content->GetFilePath();
            XpStringT destination;
            collected = MakeDestinationPath(source, root, &destination);
            if (collected == kXpOk) {
                // The placeholder claims the number, so that the next content goes past it.
                collected = XpFileCreateNew(destination);
            }
            // The failed content enters neither list, so both hold only pairs whose placeholder
            // exists.
            if (collected != kXpOk) {
                break;
            }
            sources.push_back(source);
            destinations.push_back(destination);
        }
        // Without a usable folder or a free number nothing is copied at all, and the names claimed
        // so far are given back.
        if (collected == kXpErrFile || collected == kXpErrDirCreateFailed) {
            for (const XpStringT& placeholder : destinations) {
                (void)XpFileDelete(placeholder, false);
            }
            result = collected;
        } else {
            // What was collected before another failure is still copied; the failure is
            // reported afterwards, unless the copy fails itself.
            result = sources.empty() ? kXpOk : CopyPairs(sources, destinations);
            // After a cancel or a failure the files not reached are still empty. The size tells
            // them from finished copies, which stay.
            for (const XpStringT& destination : destinations) {
                if (XpGetFileSize64(destination) == 0) {
                    (void)XpFileDelete(destination, false);
                }
            }
            if (result == kXpOk) {
                const XpStringT id = XpVolume(destination_).GetVolumeId();
                // A volume without an id has no history, and the export still succeeds.
                if (!id.IsEmpty()) {
                    SfDCFImportHistory history(id);
                    (void)history.Load();
                    for (const XpStringT& destination : destinations) {
                        history.Add(destination);
                    }
                    // A failed save becomes the result and takes precedence over an earlier
                    // failure in collected.
                    result = history.Save();
                }
                if (result == kXpOk) {
                    result = collected;
                }
            }
        }
    }
    if (result != kXpOk && result != kXpErrCancelled) {
        ReportError(result);
    }
    return result;
}
