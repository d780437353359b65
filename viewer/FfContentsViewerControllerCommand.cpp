/*
 * Carries out the queued commands of the contents viewer: reading a picture, applying an edit
 * text, rotating, setting the trimming frame and stamping a date. The commands share the pixmap
 * keeper, which holds the pictures, and the notifier, which tells the window what came of them;
 * each Run returns true, so success and failure are told apart only by the notifications. A read
 * can be stopped through a callback published in a slot under the queue lock, an edit through the
 * command's own cancel flag, and a rotation's wait through the stop event. Reads check the
 * keeper's index before reporting, since the viewer may have moved on meanwhile.
 */
#include "viewer/FfContentsViewerControllerCommand.h"

#include <memory>
#include <utility>

#include "browser/core/BbCore.h"
#include "framework/FfApplication.h"
#include "framework/XfData.h"
#include "imaging/XpImageIoFactory.h"
#include "imaging/XpImageIoJpeg.h"
#include "platform/XpFileOperations.h"
#include "platform/XpMultiLock.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThreadHandle.h"
#include "viewer/FfApplyFilterText.h"
#include "viewer/FfContentsViewerControllerEvent.h"
#include "viewer/FfContentsViewerControllerNotifier.h"
#include "viewer/IFfContentsViewerRotationTarget.h"

namespace {

// The JPEG family of file types: a quick picture is shown before the full one.
bool IsJpegFamily(XpFileType type) {
    // Only the second byte decides and the low byte is free: 0x0123 gives 0x0100 and belongs to
    // the family, 0x0200 does not.
    return (type & 0xFF00u) == 0x100u;
}

// Wraps the code in a reference-counted object, the form in which Notify takes its payload.
XpSharedPtr<XfObject> ResultPayload(DecodeCompleteResult result) {
    return XpSharedPtr<XfObject>(XpMakeShared<XfData<DecodeCompleteResult>>(result));
}

}  // namespace

// The hook runs before the cancel test, so a cancel made inside it takes effect with the same
// call. The return value carries the cancel to the reader: 0 lets it go on, the error code asks it
// to stop.
int FfContentsViewerControllerImageIoCallback::OnProgress(int percent) {
    if (hook_ != nullptr && *hook_) {
        (*hook_)(index_, percent);
    }
    return IsCancelled() ? kXpErrImageCancelled : 0;
}

// The keeper and the notifier are borrowed from the controller, not owned, so they must outlive
// every queued command.
FfContentsViewerControllerCommand::FfContentsViewerControllerCommand(
    FfContentsViewerPixmapKeeper* keeper, FfContentsViewerControllerNotifier* notifier,
    FfContentsViewDecodeEvent* drained, int32_t index, int32_t type)
    : keeper_(keeper), notifier_(notifier), drained_(drained), index_(index), type_(type) {}

FfContentsViewerControllerCommand::~FfContentsViewerControllerCommand() = default;

// The answer is a snapshot: the shown index may change right after the comparison.
bool FfContentsViewerControllerCommand::IsCurrent(int32_t index) const {
    return index == keeper_->GetIndex();
}

// ---- decode ----

FfContentsViewerControllerDecodeCommand::FfContentsViewerControllerDecodeCommand(
    FfContentsViewerPixmapKeeper* keeper, FfContentsViewerControllerNotifier* notifier,
    FfContentsViewDecodeEvent* drained, int32_t index, int32_t decodeIndex, int32_t notificationId,
    XpSharedPtr<BbContents> content, FfContentsViewerControllerImageIoCallback** callbackSlot,
    XpCriticalSection* queueLock, const FfContentsViewerProgressHook* hook)
    : FfContentsViewerControllerCommand(keeper, notifier, drained, index, kFfViewerCommandDecode),
      decodeIndex_(decodeIndex),
      notificationId_(notificationId),
      content_(std::move(content)),
      callbackSlot_(callbackSlot),
      queueLock_(queueLock),
      hook_(hook) {}

FfContentsViewerControllerDecodeCommand::~FfContentsViewerControllerDecodeCommand() = default;

// Gives null for a missing file, a failed read and a cancelled one alike; callers tell them apart
// by asking the callback and testing the file again. The callback must not be null. Scale 1 asks
// for the full picture, 8 for the small quick one.
XpSharedPtr<XpPixmapBase> FfContentsViewerControllerDecodeCommand::Read(
    int scale, FfContentsViewerControllerImageIoCallback* callback) {
    const XpStringT path = content_->GetFilePath();
    if (!XpFileExists(path)) {
        return nullptr;
    }
    XpSharedPtr<XpImageIo> reader = XpImageIoCreateForType(content_->GetFileType());
    // A file type without a reader of its own is tried as a JPEG.
    if (!reader) {
        reader = XpSharedPtr<XpImageIo>(XpMakeShared<XpImageIoJpeg>());
    }
    std::unique_ptr<XpPixmapBase> pixmap =
        reader->ReadReducedPixmapFromPath(path, scale, callback, true, true);
    // Whatever the reader returned after a cancel is dropped here, so a picture cut short cannot
    // reach the keeper.
    if (callback->IsCancelled()) {
        return nullptr;
    }
    return XpSharedPtr<XpPixmapBase>(pixmap.release());
}

// Reads one picture with a callback that lives on this stack frame. The slot is set and cleared
// under the queue lock, and it must be cleared before the return, or a later cancel would write to
// a dead object. A cancel that comes after the read has finished leaves both a picture and a true
// flag; Run then still keeps the picture.
XpSharedPtr<XpPixmapBase> FfContentsViewerControllerDecodeCommand::ReadReduced(int32_t index,
                                                                               int scale,
                                                                               bool* cancelled) {
    FfContentsViewerControllerImageIoCallback callback(index, hook_);
    {
        XpSingleLock lock(queueLock_);
        *callbackSlot_ = &callback;
    }
    XpSharedPtr<XpPixmapBase> pixmap = Read(scale, &callback);
    {
        XpSingleLock lock(queueLock_);
        *callbackSlot_ = nullptr;
    }
    *cancelled = callback.IsCancelled();
    return pixmap;
}

// Reads the same file twice at once: a helper thread makes the small picture while the command
// thread reads the full one, so something is on screen early. A cancel ends the method without a
// report, even when the full read had already finished.
bool FfContentsViewerControllerDecodeCommand::RunBesideQuickRead(int32_t index) {
    // The full read's callback is the one the thread cancels; the quick read follows it.
    FfContentsViewerControllerImageIoCallback full(index, hook_);
    FfContentsViewerControllerImageIoCallback quick(index, hook_, &full);
    {
        XpSingleLock lock(queueLock_);
        *callbackSlot_ = &full;
    }
    XpSharedPtr<XpPixmapBase> small;
    const auto readQuick = [&]() -> uint32_t {
        small = Read(8, &quick);
        if (small) {
            // Kept on the content even when the viewer has moved on, so that a later decode finds
            // it through GetLargeImage and needs no second quick read.
            content_->SetLargeImage(small);
            if (IsCurrent(index)) {
                keeper_->SetBase(small);
                notifier_->Notify(kFfNotifyQuickImage, ResultPayload(kDecodeCompleteShown));
            }
        }
        return 0;
    };
    // The lambda works on this method's locals by reference, so the helper has to be joined before
    // small is tested and before the method returns.
    XpThreadHandle helper = XpThreadHandle::Start(readQuick);
    if (!helper) {
        (void)readQuick();  // no thread: one read after the other
    }
    const XpSharedPtr<XpPixmapBase> picture = Read(1, &full);
    if (helper) {
        (void)helper.Join();  // the quick picture is announced before the full one
    }
    {
        XpSingleLock lock(queueLock_);
        *callbackSlot_ = nullptr;
    }
    if (full.IsCancelled()) {
        return true;
    }
    // With a small picture present it is the full read that failed; if the file has gone since, it
    // is reported as not available, otherwise as broken. Nothing is reported for an entry no
    // longer shown.
    if (!small || !picture) {
        if (IsCurrent(index)) {
            notifier_->NotifyResult(small && !XpFileExists(content_->GetFilePath())
                                        ? kDecodeCompletePhotoNotAvailable
                                        : kDecodeCompletePhotoBroken);
        }
        return true;
    }
    // The full picture is announced only when the keeper accepts it for this index.
    if (keeper_->StoreDecoded(index, picture)) {
        notifier_->Notify(notificationId_, ResultPayload(kDecodeCompleteShown));
    }
    return true;
}

// Uses decodeIndex_, the entry to read, which is passed separately from the command's own index.
// An entry already decoded is skipped without a notification.
bool FfContentsViewerControllerDecodeCommand::Run() {
    const int32_t i = decodeIndex_;
    if (!content_ || keeper_->IsDecoded(i)) {
        return true;
    }
    bool cancelled = false;
    if (IsJpegFamily(content_->GetFileType())) {
        // A quick picture left by an earlier read is shown at once, and only the full read below
        // remains; without one both reads run side by side.
        if (XpSharedPtr<XpPixmapBase> large = content_->GetLargeImage()) {
            if (IsCurrent(i)) {
                keeper_->SetBase(large);
                notifier_->Notify(kFfNotifyQuickImage, ResultPayload(kDecodeCompleteShown));
            }
        } else {
            return RunBesideQuickRead(i);
        }
    }
    // Tested apart from the read, because Read gives null for a missing file as well as for a
    // broken one and the window is told which it was.
    if (!XpFileExists(content_->GetFilePath())) {
        if (IsCurrent(i)) {
            notifier_->NotifyResult(kDecodeCompletePhotoNotAvailable);
        }
        return true;
    }
    XpSharedPtr<XpPixmapBase> full = ReadReduced(i, 1, &cancelled);
    if (full) {
        if (keeper_->StoreDecoded(i, full)) {
            notifier_->Notify(notificationId_, ResultPayload(kDecodeCompleteShown));
        }
    } else if (!cancelled && IsCurrent(i)) {
        // A cancelled read is not a broken photo, so it stays silent.
        notifier_->NotifyResult(kDecodeCompletePhotoBroken);
    }
    return true;
}

// ---- edit ----

FfContentsViewerControllerEditCommand::FfContentsViewerControllerEditCommand(
    FfContentsViewerPixmapKeeper* keeper, FfContentsViewerControllerNotifier* notifier,
    FfContentsViewDecodeEvent* drained, int32_t index, const XpStringT& text)
    : FfContentsViewerControllerCommand(keeper, notifier, drained, index, kFfViewerCommandEdit),
      text_(text) {}

FfContentsViewerControllerEditCommand::~FfContentsViewerControllerEditCommand() = default;

// Returns a copy made under the lock, so the caller's text cannot change while it is in use.
XpStringT FfContentsViewerControllerEditCommand::GetText() {
    std::lock_guard<std::mutex> lock(textLock_);
    return text_;
}

// Replaces the text of a waiting edit. Once Run has taken its copy, a new text no longer affects
// that run.
void FfContentsViewerControllerEditCommand::SetText(const XpStringT& text) {
    std::lock_guard<std::mutex> lock(textLock_);
    text_ = text;
}

// Filters the working picture into the preview the keeper supplies. The source itself is only
// read, so each edit starts from the working picture and not from the last preview. A missing
// source or target counts as a failed edit and takes the poor-memory branch.
bool FfContentsViewerControllerEditCommand::Run() {
    const XpStringT text = GetText();
    const bool writesEveryPixel = FfFilterTextWritesEveryPixel(text);
    const XpSharedPtr<XpPixmapBase> source = keeper_->GetWorkingPixmap();
    bool shown = false;
    const XpSharedPtr<XpPixmapBase> preview =
        source ? keeper_->GetEditTarget(source, !writesEveryPixel, &shown)
               : XpSharedPtr<XpPixmapBase>();
    // An edit queued meanwhile (while the first preview's memory was made) replaces this one, as
    // it replaces a waiting one; a filter that writes only some pixels still runs, since the
    // preview keeps what it wrote.
    if (preview && writesEveryPixel && IsCancelled()) {
        return true;
    }
    const bool applied = preview && FfApplyFilterText(*source, preview.get(), text);
    // A target not yet on display is published only after the filter has succeeded, so a failed
    // edit does not put a fresh, unfinished preview on screen.
    if (applied && !shown) {
        keeper_->PublishPreview(preview);
    }
    // The pixels are written by now, but the report is left to the edit that replaced this one.
    if (IsCancelled()) {
        return true;
    }
    if (applied) {
        notifier_->NotifyResult(kDecodeCompleteShown);
    } else {
        (void)notifier_->ShowPoorMemory();
        notifier_->NotifyEditFailed(kDecodeCompleteShown);
    }
    return true;
}

// ---- rotate ----

FfContentsViewerControllerRotateCommand::FfContentsViewerControllerRotateCommand(
    FfContentsViewerPixmapKeeper* keeper, FfContentsViewerControllerNotifier* notifier,
    FfContentsViewDecodeEvent* drained, int32_t index, int32_t kind,
    IFfContentsViewerRotationTarget* target, FfContentsViewerControllerEvent* stop, int waitSeconds)
    : FfContentsViewerControllerCommand(keeper, notifier, drained, index, kFfViewerCommandRotate),
      kind_(kind),
      target_(target),
      stop_(stop),
      waitSeconds_(waitSeconds) {}

FfContentsViewerControllerRotateCommand::~FfContentsViewerControllerRotateCommand() = default;

// With committed edits the file is left alone and only the keeper's pictures turn. Otherwise the
// core rotates the file first, and this thread blocks until the end is signalled, the stop event
// is set or waitSeconds_ runs out; commands behind it wait as long. The stop event must be valid
// on that path.
bool FfContentsViewerControllerRotateCommand::Run() {
    if (!keeper_->HasEdited()) {
        if (target_ == nullptr) {
            return true;
        }
        // Cleared before the core is asked, since its answer comes on another thread and could
        // otherwise be wiped out after it arrived.
        target_->SetRotationConfirmed(false);
        FfContentsViewerControllerEvent& rotated = target_->GetRotationEvent();
        // A signal left from an earlier rotation must not stand for this one.
        rotated.Reset();
        if (XpSharedPtr<BbContents> content = target_->GetCurrentContents()) {
            FfApplication* application = FfGetApplication();
            if (application != nullptr && application->GetCore() != nullptr) {
                auto contents = XpMakeShared<BbContentsVector>();
                contents->push_back(content);
                application->GetCore()->RotateImages(contents, kind_);
            }
        }
        // The end of the core's rotation, the thread's stop, or the time-out; only the first
        // with the controller's confirmation lets the pictures turn.
        XpSemaphore wake(0, XpSemaphore::kNoMaximum);
        XpMultiLockOne waited(false, &rotated.GetEvent(), &stop_->GetEvent(), &wake, waitSeconds_);
        // The index follows the order of the events above: 0 is the rotation's end, 1 the stop,
        // and a negative value the time-out.
        const int32_t woken = waited.GetIndex();
        rotated.Reset();
        if (woken < 0) {
            // The core never reported the rotation's end: the window hears of a failed
            // rotation, and the pictures stay as they are.
            notifier_->Notify(kFfNotifyRotated, ResultPayload(kDecodeCompleteRotationFailed));
            return true;
        }
        // A stop or an unconfirmed rotation ends silently with the pictures unturned, so they do
        // not differ from a file that was not rotated.
        if (woken != 0 || !target_->IsRotationConfirmed()) {
            return true;
        }
    }
    keeper_->Rotate(GetIndex(), kind_);
    notifier_->NotifyApplied(kDecodeCompleteShown);
    return true;
}

// ---- trimming ----

FfContentsViewerControllerTrimmingCommand::FfContentsViewerControllerTrimmingCommand(
    FfContentsViewerPixmapKeeper* keeper, FfContentsViewerControllerNotifier* notifier,
    FfContentsViewDecodeEvent* drained, int32_t index, const FfRect& rect, int32_t presetIndex,
    bool horizontal)
    : FfContentsViewerControllerCommand(keeper, notifier, drained, index, kFfViewerCommandTrimming),
      rect_(rect),
      presetIndex_(presetIndex),
      horizontal_(horizontal) {}

FfContentsViewerControllerTrimmingCommand::~FfContentsViewerControllerTrimmingCommand() = default;

// Only hands the frame to the keeper and reports at once; there is no failure branch.
bool FfContentsViewerControllerTrimmingCommand::Run() {
    keeper_->SetTrimming(rect_, presetIndex_, horizontal_);
    notifier_->NotifyResult(kDecodeCompleteShown);
    return true;
}

// The settings are cloned and the date copied because the command runs later on the command
// thread, when the caller's objects may have changed or gone.
FfContentsViewerControllerDateInsertCommand::FfContentsViewerControllerDateInsertCommand(
    FfContentsViewerPixmapKeeper* keeper, FfContentsViewerControllerNotifier* notifier,
    FfContentsViewDecodeEvent* drained, int32_t index, const FfDatePrintSettings& settings,
    const XpDateTime& date)
    : FfContentsViewerControllerCommand(keeper, notifier, drained, index,
                                        kFfViewerCommandDateInsert),
      settings_(settings.Clone()),
      date_(date) {}

FfContentsViewerControllerDateInsertCommand::~FfContentsViewerControllerDateInsertCommand() =
    default;

// The report is sent whatever the drawing did, so the window gets its answer even when the preview
// stayed as it was.
bool FfContentsViewerControllerDateInsertCommand::Run() {
    keeper_->DrawDate(settings_, date_);
    notifier_->NotifyApplied(kDecodeCompleteShown);
    return true;
}
