// The editing half of the viewer controller: the edit texts of the filter tools, commit, revert,
// the red-eye history, rotation and the completion of a rotation reported by the browser core.
#include <algorithm>
#include <utility>

#include "browser/core/BbCommand.h"
#include "framework/FfApplication.h"
#include "framework/XfData.h"
#include "imaging/XpPixmapResample.h"
#include "platform/XpSingleLock.h"
#include "viewer/FfApplyFilterText.h"
#include "viewer/FfContentsViewerController.h"

namespace {

// The result codes of the editing operations.
constexpr int32_t kFfEditNotQueued = static_cast<int32_t>(0xC002);
constexpr int32_t kFfEditNoStep = static_cast<int32_t>(0xC401);

// Pictures above this many pixels are previewed by the colour tool on a reduced copy whose
// longer side has kFfQuickPreviewSide pixels.
constexpr int64_t kFfQuickPreviewPixels = 640 * 480;
constexpr int32_t kFfQuickPreviewSide = 400;

// Half the side of the patch a red-eye click saves for undo.
constexpr int32_t kFfRedEyeHalfSide = 55;

// Notifications carry their result as a shared object, so the plain code is boxed in an XfData
// before it is handed to Notify.
XpSharedPtr<XfObject> Result(DecodeCompleteResult result) {
    return XpSharedPtr<XfObject>(XpMakeShared<XfData<DecodeCompleteResult>>(result));
}

// Turns the bool of the queueing helpers into the int32_t the public edit methods return: true
// gives 0, false gives kFfEditNotQueued.
int32_t Queued(bool queued) {
    return queued ? 0 : kFfEditNotQueued;
}

}  // namespace

// The gate for text edits, trimming and date insertion. For anything but a photo it returns false
// before touching the thread, the keeper or the state, so a refused edit leaves no trace. With
// textEdit the keeper's decode list is emptied too; Trim and InsertDate pass false and keep it.
bool FfContentsViewerController::BeginEdit(bool textEdit) {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (!IsPhoto(GetCurrentFileType())) {
        return false;
    }
    thread_.RemoveStaleDecodes();
    if (textEdit) {
        keeper_.ClearDecodeList();
    }
    SetActivity(kFfStateEditing);
    return true;
}

bool FfContentsViewerController::QueueEditText(const XpStringT& text) {
    if (!BeginEdit(true)) {
        return false;
    }
    // The index cannot change before the edit is queued.
    XpSingleLock lock(ControllerLock());
    // The controller lock is taken before the queue lock, as in Rotate, Trim and InsertDate. Code
    // needing both must keep this order, or two threads can deadlock.
    XpSingleLock queue(QueueLock());
    thread_.QueueEdit(currentIndex_, text);
    return true;
}

int32_t FfContentsViewerController::AutoCorrect() {
    return Queued(QueueEditText(XpStringT(u"AUTO;")));
}

XpStringT FfContentsViewerController::MakeToneCurveText(const XpToneCurve* curves, int32_t count) {
    static constexpr const char16_t* kChannels[] = {u"R", u"G", u"B", u"RGB"};
    XpStringT text(u"TONE");
    // There are only four channel names, so further curves are ignored; a count of zero or less
    // yields just "TONE;".
    for (int32_t i = 0; i < std::min<int32_t>(count, 4); ++i) {
        const XpToneCurve& curve = curves[i];
        text.AppendFormat(u" %sCOUNT%d", kChannels[i], curve.GetPointCount());
        for (const XpToneCurve::Point& point : curve.GetControlPoints()) {
            text.AppendFormat(u" PT%lf:%lf", point.x, point.y);
        }
    }
    text += u";";
    return text;
}

XpStringT FfContentsViewerController::MakeSharpnessText(int32_t amount) {
    XpStringT text;
    text.Format(u"SHRP AMOUNT%d;", amount);
    return text;
}

XpStringT FfContentsViewerController::MakeHlsText(int32_t hue, int32_t saturation,
                                                  int32_t lightness) {
    XpStringT text;
    text.Format(u"HLS  HVAL%d SVAL%d LVAL%d;", hue, saturation, lightness);
    return text;
}

// The click becomes a fraction of the picture's size, so the text holds at any scale: (200,150) in
// an 800 by 600 picture gives "REDE NUM1 PT0.250000:0.250000;". The caller must rule out an empty
// image first, as ReduceRedEye does, because the size is the divisor.
XpStringT FfContentsViewerController::MakeRedEyeText(const XpPointTemplate<int32_t>& point,
                                                     const FfRect& image) {
    XpStringT text;
    text.Format(u"REDE NUM1 PT%lf:%lf;", static_cast<double>(point.x) / image.GetWidth(),
                static_cast<double>(point.y) / image.GetHeight());
    return text;
}

int32_t FfContentsViewerController::SetToneCurve(const XpToneCurve* curves, int32_t count) {
    if (curves == nullptr) {
        return kFfEditNotQueued;
    }
    return Queued(QueueEditText(MakeToneCurveText(curves, count)));
}

// Fills three identical curves, so the array needs room for three. Each value slides points at
// right angles to the diagonal: x + y stays 0.4, 1.0 and 1.6 for p1, p2 and p3. With a = 100
// alone, e is 0.05 and p1 becomes (0.15, 0.25), which brightens the dark end. With d = 100 alone,
// g is 0.1, giving p1 (0.3, 0.1) and p3 (0.7, 0.9), an S shape that raises contrast.
bool FfContentsViewerController::BuildBrightnessContrastCurves(XpToneCurve* curves, int32_t a,
                                                               int32_t b, int32_t c, int32_t d) {
    if (curves == nullptr) {
        return false;
    }
    const double e = a * 0.0005;
    const double h = b * 0.00049;
    const double k = b * 0.001;
    const double m = c * 0.0005;
    const double g = d * 0.001;
    const XpToneCurve::Point p1(0.2 - e - h + g, 0.2 + e + h - g);
    const XpToneCurve::Point p2(0.5 - k, 0.5 + k);
    const XpToneCurve::Point p3(0.8 - m - h - g, 0.8 + m + h + g);
    for (int i = 0; i < 3; ++i) {
        XpToneCurve& curve = curves[i];
        curve.Reset();
        curve.SetPoint(0, XpToneCurve::Point(0.0, 0.0));
        curve.AddPoint(p1);
        curve.AddPoint(p2);
        curve.AddPoint(p3);
        curve.SetPoint(curve.GetPointCount() - 1, XpToneCurve::Point(1.0, 1.0));
    }
    return true;
}

int32_t FfContentsViewerController::SetBrightnessContrast(int32_t a, int32_t b, int32_t c,
                                                          int32_t d) {
    XpToneCurve curves[3];
    (void)BuildBrightnessContrastCurves(curves, a, b, c, d);
    // Three curves land on the R, G and B channels in MakeToneCurveText; the combined RGB curve is
    // not sent.
    return SetToneCurve(curves, 3);
}

int32_t FfContentsViewerController::SetSharpness(int32_t amount) {
    return Queued(QueueEditText(MakeSharpnessText(amount)));
}

// Filters a small copy on the caller's thread. The copy is made on the first call and kept in the
// keeper, so later calls skip the clone and the resize. The filter reads the reduced picture and
// writes into the second one, so successive settings do not pile up on each other.
bool FfContentsViewerController::MakeQuickPreview(FfContentsViewerPixmapKeeper& keeper,
                                                  FfImageFilterManager& manager,
                                                  const XpStringT& text) {
    XpSharedPtr<XpPixmapBase> reduced = keeper.GetReducedSource();
    if (!reduced) {
        const XpSharedPtr<XpPixmapBase> working = keeper.GetWorkingPixmap();
        if (!working || working->IsEmpty()) {
            return false;
        }
        // The resize works in place, so it must run on a clone or the working picture itself would
        // shrink.
        std::unique_ptr<XpPixmapBase> copy = working->Clone();
        if (!copy) {
            return false;
        }
        const int32_t width = copy->GetWidth();
        const int32_t height = copy->GetHeight();
        // The product is taken in 64 bits so that huge pictures cannot overflow it. 640 by 480 is
        // exactly the limit and stays as it is; 3000 by 2000 becomes 400 by 266. The sides are
        // multiplied before dividing, since 400 / 3000 alone would be 0 in integers.
        if (static_cast<int64_t>(width) * height > kFfQuickPreviewPixels) {
            const int32_t longer = std::max(width, height);
            if (!XpSucceeded(XpPixmapResize(*copy, width * kFfQuickPreviewSide / longer,
                                            height * kFfQuickPreviewSide / longer))) {
                return false;
            }
        }
        reduced = XpSharedPtr<XpPixmapBase>(copy.release());
        // Stored only after the resize succeeded, so a failed attempt leaves nothing cached and
        // the next call starts afresh.
        keeper.SetReducedSource(reduced);
    }
    const XpSharedPtr<XpPixmapBase> second = keeper.GetSecondWorkingOrClone(reduced);
    return second && FfApplyFilterText(manager, *reduced, second.get(), text);
}

// Shows a quick preview first, then queues the edit for the full picture. A missing application or
// a failed preview only skips the first part.
int32_t FfContentsViewerController::SetHls(int32_t hue, int32_t saturation) {
    const XpStringT text = MakeHlsText(hue, saturation, 0);
    // BeginEdit checks this as well, but only after the preview would already have been made and
    // announced.
    if (!IsPhoto(GetCurrentFileType())) {
        return kFfEditNotQueued;
    }
    FfApplication* application = FfGetApplication();
    if (application != nullptr &&
        MakeQuickPreview(keeper_, *application->GetImageFilterManager(), text)) {
        (void)notifier_->Notify(kFfNotifyQuickPreview, Result(kDecodeCompleteShown));
    }
    return Queued(QueueEditText(text));
}

// Unlike the other filter tools, this one blocks until the command thread is idle. A return of 0
// means the edit was queued and the queue has run out, not that the filter succeeded; that is
// reported through the notifier.
int32_t FfContentsViewerController::ReduceRedEye(const XpPointTemplate<int32_t>& point) {
    const FfRect image = keeper_.GetImageRect();
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0) {
        return kFfEditNotQueued;
    }
    const XpStringT text = MakeRedEyeText(point, image);
    if (!IsPhoto(GetCurrentFileType())) {
        return kFfEditNotQueued;
    }
    // An empty rectangle at the click, grown by 55 on each side: (300,200) gives 245 to 355 across
    // and 145 to 255 down. The step is pushed before the edit is queued, so the edit cannot change
    // the pixels before they are saved.
    FfRect patch(point.x, point.y, point.x, point.y);
    patch.Inflate(kFfRedEyeHalfSide, kFfRedEyeHalfSide);
    (void)keeper_.PushRedEyeStep(patch);
    if (!QueueEditText(text)) {
        return kFfEditNotQueued;
    }
    // QueueEditText has released both locks by now. Waiting while holding them could deadlock, as
    // commands on the thread may need the queue lock.
    thread_.WaitIdle();
    return 0;
}

void FfContentsViewerController::CommitEdit() {
    XP_DCHECK_ON_THREAD(uiThread_);
    if ((GetState() & kFfStateEditing) == 0) {
        return;
    }
    // An edit still queued or running has not finished its preview, so committing without this
    // wait could miss it.
    thread_.WaitIdle();
    keeper_.CommitPreview();
    notifier_->NotifyResult(kDecodeCompleteShown);
}

void FfContentsViewerController::RevertEdit() {
    XP_DCHECK_ON_THREAD(uiThread_);
    if ((GetState() & kFfStateEditing) == 0) {
        return;
    }
    thread_.WaitIdle();
    // Follows the wait, so that no late edit can write a preview after the reset. The editing
    // state ends only when the keeper reports no modification left.
    keeper_.ResetWork();
    if (!keeper_.IsModified()) {
        SetActivity(kFfStateShowing);
    }
    notifier_->NotifyResult(kDecodeCompleteShown);
}

int32_t FfContentsViewerController::Undo() {
    return keeper_.CanStep(-1) && keeper_.Step(-1) ? 0 : kFfEditNoStep;
}

int32_t FfContentsViewerController::Redo() {
    return keeper_.CanStep(1) && keeper_.Step(1) ? 0 : kFfEditNoStep;
}

bool FfContentsViewerController::CanUndo() {
    return keeper_.CanStep(-1);
}

bool FfContentsViewerController::CanRedo() {
    return keeper_.CanStep(1);
}

// Returns once the command is queued; the outcome arrives later as notifications. The command
// holds this controller as its plain rotation target pointer, so the controller must outlive it.
int32_t FfContentsViewerController::Rotate(bool counterClockwise) {
    XP_DCHECK_ON_THREAD(uiThread_);
    XpSingleLock lock(ControllerLock());
    XpSingleLock queue(QueueLock());
    thread_.QueueRotate(currentIndex_,
                        counterClockwise ? kFfRotateCounterClockwise : kFfRotateClockwise, this);
    return 0;
}

int32_t FfContentsViewerController::Trim(const FfRect& rect, int32_t presetIndex, bool horizontal) {
    if (!BeginEdit(false)) {
        return kFfEditNotQueued;
    }
    XpSingleLock lock(ControllerLock());
    XpSingleLock queue(QueueLock());
    thread_.QueueTrimming(currentIndex_, rect, presetIndex, horizontal);
    return 0;
}

int32_t FfContentsViewerController::InsertDate(const FfDatePrintSettings& settings,
                                               const XpDateTime& date) {
    if (!BeginEdit(false)) {
        return kFfEditNotQueued;
    }
    XpSingleLock lock(ControllerLock());
    XpSingleLock queue(QueueLock());
    thread_.QueueDateInsert(currentIndex_, settings, date);
    return 0;
}

void FfContentsViewerController::SetDateDrawer(
    std::shared_ptr<IFfContentsViewerDateDrawer> drawer) {
    keeper_.SetDateDrawer(std::move(drawer));
}

// The shown state is restored even without edits, except while the media part bit is set. The
// content is loaded again only if edits were there to drop, and after they are dropped.
int32_t FfContentsViewerController::DiscardEdits() {
    XP_DCHECK_ON_THREAD(uiThread_);
    if ((GetState() & kFfStateMediaPart) == 0) {
        SetActivity(kFfStateShowing);
    }
    keeper_.SetImageRect(keeper_.GetImageRect());
    if (keeper_.HasEdited()) {
        keeper_.DiscardEdited();
        (void)ShowContent(GetCurrentIndex(), true, false, false);
    }
    return 0;
}

// Begin clears the confirmation, OnContentsUpdated may set it, and the closing code reads it. End,
// failed and cancelled are treated alike: the flag alone decides between shown and rotation
// failed, so even a normal end without a confirming update counts as failed.
void FfContentsViewerController::OnImagesRotated(const BbContentsNotification* notification) {
    switch (notification->GetCode()) {
        case kBbCodeBegin:
            rotationConfirmed_.store(false);
            break;
        case kBbCodeEnd:
        case kBbCodeFailed:
        case kBbCodeCancelled: {
            const bool confirmed = rotationConfirmed_.load();
            // The result is latched before the event is set, so a waiter that wakes finds it in
            // place, and a following Begin, which clears only the running flag, cannot wipe it.
            rotationConfirmedAtEnd_.store(confirmed);
            rotationEvent_.Set();
            notifier_->Notify(kFfNotifyRotated, Result(confirmed ? kDecodeCompleteShown
                                                                 : kDecodeCompleteRotationFailed));
            break;
        }
        default:
            break;
    }
}

void FfContentsViewerController::OnContentsUpdated(const BbContentsNotification* notification) {
    if (notification->GetParam() != kBbCmdRotateImages) {
        return;
    }
    XpSharedPtr<BbContents> content;
    {
        // The lock covers only the lookup. The shared pointer keeps the content alive afterwards,
        // and the notifier is called without the lock held.
        XpSingleLock lock(ControllerLock());
        content = ContentAt(currentIndex_);
    }
    if (!content) {
        return;
    }
    // In this state the confirmation is left unset, so the closing notification will report the
    // rotation as failed as well.
    if (content->GetThumbnailState() == -2) {
        notifier_->NotifyResult(kDecodeCompletePhotoNotAvailable);
    } else {
        rotationConfirmed_.store(true);
    }
}
