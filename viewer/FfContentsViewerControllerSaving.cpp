// The saving half of the viewer controller: the edited picture written over its file or as a new
// JPEG through the browser core, the question before leaving an edit, and the core's reports of
// the saves' ends.
#include <utility>

#include "browser/core/BbCore.h"
#include "framework/FfApplication.h"
#include "framework/SfSaveAsOperationInfo.h"
#include "imaging/XpFileType.h"
#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagText.h"
#include "platform/XpPath.h"
#include "platform/XpSingleLock.h"
#include "viewer/FfContentsViewerController.h"

namespace {

// The JPEG quality of a save over the file.
constexpr int32_t kFfSaveQuality = 96;
constexpr uint16_t kFfOrientationTag = 274;

// The answers of the save questions.
constexpr int32_t kFfAnswerSaveAs = 1;
constexpr int32_t kFfAnswerCancel = 2;
// SaveEdited also compares the answer of the overwrite prompt with this value, so it has to match
// the prompt's Yes button as well as the window's Save answer.
constexpr int32_t kFfAnswerSave = 4;
constexpr int32_t kFfAnswerDiscard = 8;

constexpr uint16_t kFfDateTimeOriginalTag = 36867;

// A little-endian tag tree whose IFD0 holds only the EXIF IFD with only the shooting date;
// empty when memory runs out.
XpSharedPtr<XpTiffTagManager> MakeDateOnlyTags(const XpDateTime& shot) {
    auto tags = XpSharedPtr<XpTiffTagManager>(XpMakeShared<XpTiffTagManager>());
    if (!tags->CreateEmpty()) {
        return XpSharedPtr<XpTiffTagManager>();
    }
    tags->SetByteOrder(0);
    auto exif = std::make_unique<XpTiffTagIFD>();
    const XpStringA date = XpTiffFormatDateTime(shot);
    if (!XpSucceeded(exif->SetAscii(kFfDateTimeOriginalTag, date.GetCStr(), -1))) {
        return XpSharedPtr<XpTiffTagManager>();
    }
    // The tree is built from the inside out: the EXIF IFD moves into its pointer tag, the tag into
    // IFD0, and IFD0 under the root. Each move gives up ownership, so the date must be in place
    // before exif is moved.
    auto pointer = std::make_unique<XpTiffTagDataIFD>(kXpTiffTagExifIfd);
    pointer->AddIfd(std::move(exif));
    auto ifd0 = std::make_unique<XpTiffTagIFD>();
    (void)ifd0->SetTag(std::move(pointer));
    tags->GetRoot()->AddIfd(std::move(ifd0));
    return tags;
}

// Null when there is no application; the save methods then answer kFfSaveNothing.
BbCore* Core() {
    FfApplication* application = FfGetApplication();
    return application != nullptr ? application->GetCore() : nullptr;
}

}  // namespace

XpFileType FfContentsViewerController::GetSavedFileType(XpFileType type) {
    // A JPEG type is kept as it is, and every other type is saved as kXpFileTypeJpegPicture, since
    // the output is always JPEG.
    return IsJpegFileType(type) ? type : kXpFileTypeJpegPicture;
}

XpSharedPtr<BbCreateContentsInfo> FfContentsViewerController::MakeJpegInfo(
    const XpSharedPtr<BbContents>& content, XpSharedPtr<XpTiffTagManager> tags, int32_t quality) {
    // Without tags the colour flag stays false, and the info gets 0.
    bool adobeRgb = false;
    if (tags) {
        adobeRgb = tags->GetIccDescription();
        // The pixels are upright already (a rotation of committed edits turned them): a kept
        // Orientation would turn the saved picture once more.
        if (XpTiffTagDataBase* orientation = tags->FindTag(kFfOrientationTag, true)) {
            // The write below treats the data as 16-bit values, which holds only for a SHORT tag
            // with at least one value. For example, an Orientation of 6 (turn by 90 degrees)
            // becomes 1, the TIFF value for upright. The tag tree passed in is changed itself.
            if (orientation->GetType() == XpTiffTagTypeShort::kCode &&
                orientation->GetCount() >= 1 && orientation->GetData() != nullptr) {
                static_cast<uint16_t*>(orientation->GetData())[0] = 1;
            }
        }
    }
    return XpSharedPtr<BbCreateContentsInfo>(XpMakeShared<BbCreateContentsInfoJpeg>(
        std::move(tags), static_cast<uint8_t>(adobeRgb ? 1 : 0), quality, true,
        GetSavedFileType(content->GetFileType())));
}

// Checks, asks and then hands the picture to the core. kFfSaveStarted says only that the core has
// the job; OnLocationContentsChanged reports how it ended.
int32_t FfContentsViewerController::SaveEdited() {
    XP_DCHECK_ON_THREAD(uiThread_);
    const XpSharedPtr<BbContents> content = GetCurrentContents();
    BbCore* core = Core();
    if (!content || core == nullptr || !keeper_.GetWorkingPixmap() ||
        (GetState() & kFfStateEditing) == 0) {
        return kFfSaveNothing;
    }
    // Tested before the overwrite question, so that nobody confirms a save that cannot take place.
    if (core->IsReadOnly(content)) {
        (void)notifier_->ShowReadOnly(XpPathGetFileName(content->GetFilePath()));
        return kFfSaveDeclined;
    }
    if (notifier_->AskOverwrite() != kFfAnswerSave) {
        return kFfSaveDeclined;
    }
    // The tags come from the file that is about to be overwritten, so they must be read before the
    // core starts to write.
    const XpSharedPtr<BbCreateContentsInfo> info =
        MakeJpegInfo(content, fileIo_.ReadTiffTags(content, 0), kFfSaveQuality);
    // Queued commands may still change the working pixmap. The pixmap and the display rectangle
    // are therefore fetched only after the queue has drained.
    thread_.WaitIdle();
    core->SavePhotoContents(content, keeper_.GetWorkingPixmap(), info, keeper_.GetDisplayRect());
    return kFfSaveStarted;
}

int32_t FfContentsViewerController::SaveEditedAs() {
    XP_DCHECK_ON_THREAD(uiThread_);
    const XpSharedPtr<BbContents> content = GetCurrentContents();
    BbCore* core = Core();
    if (!content || core == nullptr || !keeper_.GetWorkingPixmap() ||
        (GetState() & kFfStateEditing) == 0) {
        return kFfSaveNothing;
    }
    const XpStringT folder = XpPathGetDirectory(content->GetFilePath());
    // The new file goes into the folder of the original; only its name and quality are taken from
    // the answer.
    auto question = XpMakeShared<SfSaveAsOperationInfo>(
        folder, XpPathGetFileName(content->GetFilePath()), true);
    const XpSharedPtr<SfSaveAsOperationInfo> saveAs(question);
    // The window writes its choice into the shared info object. Answer 1 with an empty name still
    // counts as declined, because there would be no file name to add to the folder.
    if (notifier_->AskSaveAs(saveAs) != kFfAnswerSaveAs || saveAs->GetChosenName().IsEmpty()) {
        return kFfSaveDeclined;
    }
    const XpStringT path = XpPathCombine(folder, saveAs->GetChosenName());
    // A file without tags gets an EXIF block of its shooting date alone.
    XpSharedPtr<XpTiffTagManager> tags = fileIo_.ReadTiffTags(content, 0);
    if (!tags || !tags->HasTags()) {
        tags = MakeDateOnlyTags(content->GetOriginalDateTime());
    }
    // The quality is the one chosen in the question, not the fixed 96 of a save over the file.
    const XpSharedPtr<BbCreateContentsInfo> info =
        MakeJpegInfo(content, std::move(tags), saveAs->GetQuality());
    // As in SaveEdited, the queued commands must finish before the pixmap and its rectangle are
    // read.
    thread_.WaitIdle();
    core->CreatePhotoContents(keeper_.GetWorkingPixmap(), path, content, info,
                              keeper_.GetDisplayRect());
    return kFfSaveStarted;
}

// Returns 0 when no edit is open, otherwise what became of the edit. Answer 4 runs SaveEdited,
// which asks its own overwrite question, so even a chosen save can come back as kFfSaveDeclined.
// Answer 8 drops the edits and gives kFfSaveDiscarded.
int32_t FfContentsViewerController::AskSaveOnLeave() {
    XP_DCHECK_ON_THREAD(uiThread_);
    if ((GetState() & kFfStateEditing) == 0) {
        return 0;
    }
    switch (notifier_->AskSaveChoice()) {
        case kFfAnswerSaveAs:
            return SaveEditedAs();
        case kFfAnswerSave:
            return SaveEdited();
        case kFfAnswerDiscard:
            (void)DiscardEdits();
            return kFfSaveDiscarded;
        case kFfAnswerCancel:
            return kFfSaveDeclined;
        default:
            return 0;
    }
}

void FfContentsViewerController::FinishEdit(bool saved, bool quiet) {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (!saved) {
        (void)DiscardEdits();
        return;
    }
    // While the media part state is set, the activity is left alone; otherwise the viewer goes
    // back to showing.
    if ((GetState() & kFfStateMediaPart) == 0) {
        SetActivity(kFfStateShowing);
    }
    // NotifyResult calls the window directly, so the edited picture has to be adopted before the
    // window hears of it.
    keeper_.AdoptEdited();
    if (!quiet) {
        (void)notifier_->NotifyResult(kDecodeCompleteShown);
    }
}

void FfContentsViewerController::OnLocationContentsChanged(
    const BbContentsNotification* notification) {
    // Only the end and the failure are handled, and other codes pass without effect. A failure
    // touches neither the keeper nor the activity, so the edit stays open.
    if (notification->GetCode() == kBbCodeEnd) {
        // The picture is reported as shown only if an edited one was still held; the saved
        // notification goes out in both cases.
        if (keeper_.HasEdited()) {
            keeper_.AdoptEdited();
            (void)notifier_->NotifyResult(kDecodeCompleteShown);
        }
        SetActivity(kFfStateShowing);
        (void)notifier_->NotifyId(kFfNotifySaved);
    } else if (notification->GetCode() == kBbCodeFailed) {
        (void)notifier_->NotifyId(kFfNotifySaveFailed);
    }
}

void FfContentsViewerController::OnContentsSaved(const BbContentsNotification* notification) {
    if (notification->GetCode() == kBbCodeFailed) {
        (void)notifier_->NotifyId(kFfNotifySaveAsFailed);
        return;
    }
    const XpSharedPtr<BbContents> copy = notification->GetContents();
    // Progress codes, a missing copy and files that are not JPEG end here, with the edit not
    // adopted and nothing inserted.
    if (notification->GetCode() != kBbCodeEnd || !copy || !IsJpegFileType(copy->GetFileType())) {
        return;
    }
    if (keeper_.HasEdited()) {
        keeper_.AdoptEdited();
    }
    UiRunner runner;
    {
        XpSingleLock lock(ControllerLock());
        if (closed_ || !uiRunner_) {
            return;  // without a window nothing is inserted off the UI thread
        }
        // The runner is copied under the lock and called after its release, so that whatever it
        // runs cannot meet a held controller lock.
        runner = uiRunner_;
    }
    // The insertion may run after the controller is gone. The lambda therefore holds only a weak
    // pointer, and a failed lock() skips the call. The local copy keeps the lambda from capturing
    // this.
    std::weak_ptr<FfContentsViewerController*> alive = alive_;
    runner([alive, copy] {
        if (const std::shared_ptr<FfContentsViewerController*> self = alive.lock()) {
            (*self)->InsertSavedCopy(copy);
        }
    });
}
