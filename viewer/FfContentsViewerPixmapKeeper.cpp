/*
 * Keeps the pictures, rectangles and red-eye history of one content index under a single lock,
 * which methods take again when they call each other on the same thread. A decoded picture comes
 * in as the base, edits build a preview over the working picture, a commit turns the preview into
 * the edited picture, and adopting makes that the new base. Slow work copies or picks a picture
 * under the lock, runs without it, then locks again and checks that the index or the work count is
 * still the same before storing. Pictures are replaced by swapping shared pointers, so a holder of
 * an old one keeps it.
 */
#include "viewer/FfContentsViewerPixmapKeeper.h"

#include <cstring>
#include <utility>

#include "imaging/XpPixmapBlit.h"
#include "imaging/XpPixmapTransform.h"
#include "platform/XpSingleLock.h"

namespace {

// Takes over the only ownership of the pixmap; a null pointer gives an empty shared pointer, which
// callers test for as a failed allocation.
XpSharedPtr<XpPixmapBase> Share(std::unique_ptr<XpPixmapBase> pixmap) {
    return XpSharedPtr<XpPixmapBase>(pixmap.release());
}

// The pixels of the rectangle in a new 24-bit pixmap; null when it cannot be had.
std::unique_ptr<XpPixmapBase> CopyOfRect(const XpPixmapBase& source, const FfRect& rect) {
    return XpPixmapCropToNew(source, rect.left, rect.top, rect.right, rect.bottom);
}

// Right and bottom are exclusive: for a picture 4000 wide, a right edge of 4000 passes and 4001
// does not. An empty rectangle counts as outside.
bool LiesInside(const FfRect& rect, const XpPixmapBase& pixmap) {
    return !rect.IsEmpty() && rect.left >= 0 && rect.top >= 0 && rect.right <= pixmap.GetWidth() &&
           rect.bottom <= pixmap.GetHeight();
}

// The byte count is compared besides the size because equal sizes can still differ in pixel
// format: 100 x 100 at 24 bits needs fewer bytes than at 32. CopyPixels relies on this match.
bool SameLayout(const XpPixmapBase& a, const XpPixmapBase& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetByteCount() == b.GetByteCount();
}

// Needs two pictures that passed SameLayout, since the length comes from the source alone.
void CopyPixels(const XpPixmapBase& source, XpPixmapBase& target) {
    std::memcpy(target.GetPixelMemory(), source.GetPixelMemory(),
                static_cast<size_t>(source.GetByteCount()));
}

}  // namespace

void RotatePixmapInPlace(int32_t kind, std::unique_ptr<XpPixmapBase>& pixmap) {
    if (!pixmap || pixmap->IsEmpty()) {
        return;
    }
    // The turn goes into a separate pixmap first, so a failed allocation leaves the caller's
    // picture as it was.
    std::unique_ptr<XpPixmapBase> turned;
    switch (kind) {
        case kFfRotateCounterClockwise:
            turned = XpPixmapRotateLeft(*pixmap);
            break;
        case kFfRotateHalfTurn:
            turned = XpPixmapRotate180(*pixmap);
            break;
        case kFfRotateClockwise:
            turned = XpPixmapRotateRight(*pixmap);
            break;
        default:
            return;
    }
    if (turned) {
        pixmap = std::move(turned);
    }
}

FfContentsViewerPixmapKeeper::FfContentsViewerPixmapKeeper() = default;

FfContentsViewerPixmapKeeper::~FfContentsViewerPixmapKeeper() = default;

// The caller must hold the lock. Committed edits win over the base; the result is empty when
// neither is held.
XpSharedPtr<XpPixmapBase> FfContentsViewerPixmapKeeper::WorkingLocked() const {
    lock_.AssertHeld();
    return edited_ ? edited_ : base_;
}

void FfContentsViewerPixmapKeeper::SetIndex(int32_t index) {
    XpSingleLock lock(&lock_);
    // Setting the same index again keeps the pictures and edits. ClearAll takes the lock a second
    // time on this thread, so the lock has to allow re-entry.
    if (index != index_) {
        index_ = index;
        ClearAll();
        modified_ = false;
    }
}

// Renumbers the content without touching its pictures, unlike SetIndex: index 5 shifted by -1
// becomes 4 with the same base and edits.
void FfContentsViewerPixmapKeeper::ShiftIndex(int32_t delta) {
    XpSingleLock lock(&lock_);
    index_ += delta;
}

int32_t FfContentsViewerPixmapKeeper::GetIndex() {
    XpSingleLock lock(&lock_);
    return index_;
}

XpSharedPtr<XpPixmapBase> FfContentsViewerPixmapKeeper::GetPixmap(int32_t index, bool second) {
    XpSingleLock lock(&lock_);
    if (index != index_) {
        return base_;
    }
    // There is no fallback here: the result is empty until GetSecondWorkingOrClone has made the
    // picture.
    if (second) {
        return secondWorking_;
    }
    return preview_ ? preview_ : WorkingLocked();
}

XpSharedPtr<XpPixmapBase> FfContentsViewerPixmapKeeper::GetWorkingPixmap() {
    XpSingleLock lock(&lock_);
    return WorkingLocked();
}

XpSharedPtr<XpPixmapBase> FfContentsViewerPixmapKeeper::GetBase() {
    XpSingleLock lock(&lock_);
    return base_;
}

void FfContentsViewerPixmapKeeper::SetBase(const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&lock_);
    base_ = pixmap;
}

bool FfContentsViewerPixmapKeeper::HasEdited() {
    XpSingleLock lock(&lock_);
    return static_cast<bool>(edited_);
}

XpSharedPtr<XpPixmapBase> FfContentsViewerPixmapKeeper::GetPreviewOrClone(
    const XpSharedPtr<XpPixmapBase>& source) {
    XpSingleLock lock(&lock_);
    // The copy is made under the lock, so callers on two threads get the same preview and not one
    // each. Without a source, the preview is returned as it stands.
    if ((!preview_ || preview_->IsEmpty()) && source) {
        preview_ = Share(source->Clone());
    }
    return preview_;
}

XpSharedPtr<XpPixmapBase> FfContentsViewerPixmapKeeper::GetEditTarget(
    const XpSharedPtr<XpPixmapBase>& source, bool copy, bool* shown) {
    *shown = false;
    if (!source || source->IsEmpty()) {
        return nullptr;
    }
    XpSharedPtr<XpPixmapBase> target;
    uint64_t generation = 0;
    {
        XpSingleLock lock(&lock_);
        // An existing preview is edited further as it is; the copy flag has no effect on it.
        if (preview_ && !preview_->IsEmpty()) {
            *shown = true;
            return preview_;
        }
        if (unshown_ && SameLayout(*unshown_, *source)) {
            target = unshown_;
        }
        // Remembers which state of the work the target belongs to. If the count is 7 here and a
        // reset makes it 8 before the second lock, the target is not kept as the unshown picture.
        generation = workGeneration_;
    }
    // The new picture's memory is made and filled outside the lock: 72 MB for 24 megapixels,
    // which the UI thread's next slider step must not wait for. Only the edit's thread writes
    // an unshown picture.
    if (!target) {
        target = Share(source->CreateBlank());
        if (!target || !SameLayout(*target, *source)) {
            return nullptr;
        }
    }
    if (copy) {
        CopyPixels(*source, *target);
    }
    XpSingleLock lock(&lock_);
    // After a reset the caller still gets a target to write into, but PublishPreview will not find
    // it in unshown_ and drops the result.
    if (generation == workGeneration_) {
        unshown_ = target;
    }
    return target;
}

void FfContentsViewerPixmapKeeper::PublishPreview(const XpSharedPtr<XpPixmapBase>& target) {
    XpSingleLock lock(&lock_);
    // A target that was already the preview does not match either, so publishing it changes
    // nothing.
    if (target && unshown_ == target) {
        preview_ = target;
        unshown_ = nullptr;
    }
}

XpSharedPtr<XpPixmapBase> FfContentsViewerPixmapKeeper::GetSecondWorkingOrClone(
    const XpSharedPtr<XpPixmapBase>& source) {
    XpSingleLock lock(&lock_);
    if ((!secondWorking_ || secondWorking_->IsEmpty()) && source) {
        secondWorking_ = Share(source->Clone());
    }
    return secondWorking_;
}

void FfContentsViewerPixmapKeeper::SetReducedSource(const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&lock_);
    reducedSource_ = pixmap;
}

XpSharedPtr<XpPixmapBase> FfContentsViewerPixmapKeeper::GetReducedSource() {
    XpSingleLock lock(&lock_);
    return reducedSource_;
}

void FfContentsViewerPixmapKeeper::SetImageRect(const FfRect& rect) {
    XpSingleLock lock(&lock_);
    imageRect_ = rect;
    displayRect_ = rect;
    presetIndex_ = 0;
    // A square picture counts as horizontal.
    horizontal_ = rect.GetWidth() >= rect.GetHeight();
}

// The rectangle is stored unchecked; AdoptEdited tests it against the picture before cutting.
void FfContentsViewerPixmapKeeper::SetTrimming(const FfRect& rect, int32_t presetIndex,
                                               bool horizontal) {
    XpSingleLock lock(&lock_);
    displayRect_ = rect;
    presetIndex_ = presetIndex;
    horizontal_ = horizontal;
}

FfRect FfContentsViewerPixmapKeeper::GetImageRect() {
    XpSingleLock lock(&lock_);
    return imageRect_;
}

FfRect FfContentsViewerPixmapKeeper::GetDisplayRect() {
    XpSingleLock lock(&lock_);
    return displayRect_;
}

int32_t FfContentsViewerPixmapKeeper::GetPresetIndex() {
    XpSingleLock lock(&lock_);
    return presetIndex_;
}

bool FfContentsViewerPixmapKeeper::IsHorizontal() {
    XpSingleLock lock(&lock_);
    return horizontal_;
}

bool FfContentsViewerPixmapKeeper::IsModified() {
    XpSingleLock lock(&lock_);
    return modified_;
}

void FfContentsViewerPixmapKeeper::ClearAll() {
    XpSingleLock lock(&lock_);
    base_ = nullptr;
    edited_ = nullptr;
    preview_ = nullptr;
    secondWorking_ = nullptr;
    reducedSource_ = nullptr;
    unshown_ = nullptr;
    // Makes a GetEditTarget that is between its two locks discard its claim on unshown_.
    ++workGeneration_;
}

// The history goes together with the preview because its patches belong to that preview's pixels.
// The position must return to 0 with it, as Step uses it to index the history.
void FfContentsViewerPixmapKeeper::ResetWorkLocked() {
    lock_.AssertHeld();
    preview_ = nullptr;
    secondWorking_ = nullptr;
    reducedSource_ = nullptr;
    unshown_ = nullptr;
    ++workGeneration_;
    history_.clear();
    position_ = 0;
}

void FfContentsViewerPixmapKeeper::ResetWork() {
    XpSingleLock lock(&lock_);
    ResetWorkLocked();
}

void FfContentsViewerPixmapKeeper::DiscardEdited() {
    XpSingleLock lock(&lock_);
    // The working picture falls back to the base. After a commit the base is empty, so there is no
    // working picture until SetBase or StoreDecoded supplies one.
    edited_ = nullptr;
    ResetWorkLocked();
    modified_ = false;
}

void FfContentsViewerPixmapKeeper::CommitPreview() {
    XpSingleLock lock(&lock_);
    // Without a preview the committed picture is the working one, so that a second commit
    // keeps the edits of the first.
    edited_ = preview_ ? preview_ : WorkingLocked();
    // Must follow the assignment above, since it empties the preview that was just taken over.
    ResetWorkLocked();
    base_ = nullptr;
    modified_ = true;
}

void FfContentsViewerPixmapKeeper::AdoptEdited() {
    XpSingleLock lock(&lock_);
    if (edited_) {
        base_ = edited_;
    }
    // Only a display rectangle that differs from the image needs a cut. With an image of 4000 x
    // 3000 and a frame from 500,0 to 3500,3000, the base becomes 3000 x 3000 and the image
    // rectangle 0,0 to 3000,3000.
    if (base_ &&
        !(displayRect_.left == imageRect_.left && displayRect_.top == imageRect_.top &&
          displayRect_.right == imageRect_.right && displayRect_.bottom == imageRect_.bottom)) {
        // A copy, not a crop in place: a holder of the old picture keeps it whole.
        if (LiesInside(displayRect_, *base_)) {
            if (std::unique_ptr<XpPixmapBase> cut = CopyOfRect(*base_, displayRect_)) {
                base_ = Share(std::move(cut));
            }
        }
        imageRect_ = FfRect(0, 0, base_->GetWidth(), base_->GetHeight());
    }
    displayRect_ = imageRect_;
    edited_ = nullptr;
    ResetWorkLocked();
    modified_ = false;
    // Touch comes first because SetDecodeData raises std::out_of_range for an index that is not
    // held.
    if (decodeList_.Touch(index_)) {
        decodeList_.SetDecodeData(index_, base_);
    }
}

void FfContentsViewerPixmapKeeper::Rotate(int32_t index, int32_t kind) {
    std::unique_ptr<XpPixmapBase> turned;
    {
        XpSingleLock lock(&lock_);
        const XpSharedPtr<XpPixmapBase> working = WorkingLocked();
        if (index != index_ || !working) {
            return;
        }
        // Only the clone is made under the lock; the turn works on this private copy, so other
        // threads can go on using the working picture.
        turned = working->Clone();
    }
    if (!turned) {
        return;
    }
    RotatePixmapInPlace(kind, turned);
    const XpSharedPtr<XpPixmapBase> rotation = Share(std::move(turned));

    XpSingleLock lock(&lock_);
    // The viewer moved on during the turn, so the result can only go to the decode list, and only
    // if that index is still held there.
    if (index != index_) {
        (void)ReplaceDecoded(index, rotation);
        return;
    }
    // A turned edited picture stays out of the decode list, whose record holds the picture without
    // the uncommitted-to-file edits.
    if (edited_) {
        edited_ = rotation;
    } else {
        base_ = rotation;
        (void)ReplaceDecoded(index, rotation);
    }
    // Both rectangles turn within the same area, so its size is read before imageRect_ itself
    // changes.
    const int32_t areaWidth = imageRect_.right;
    const int32_t areaHeight = imageRect_.bottom;
    displayRect_.Rotate(kind, areaWidth, areaHeight);
    imageRect_.Rotate(kind, areaWidth, areaHeight);
    // A half turn keeps width and height, and so the orientation.
    if (kind == kFfRotateCounterClockwise || kind == kFfRotateClockwise) {
        horizontal_ = !horizontal_;
    }
}

void FfContentsViewerPixmapKeeper::SetDateDrawer(
    std::shared_ptr<IFfContentsViewerDateDrawer> drawer) {
    XpSingleLock lock(&lock_);
    dateDrawer_ = std::move(drawer);
}

void FfContentsViewerPixmapKeeper::DrawDate(const FfDatePrintSettings& settings,
                                            const XpDateTime& date) {
    std::shared_ptr<IFfContentsViewerDateDrawer> drawer;
    auto stamped = std::make_unique<XpPixmapBgr24>();
    int32_t index = -1;
    {
        XpSingleLock lock(&lock_);
        const XpSharedPtr<XpPixmapBase> working = WorkingLocked();
        // The copy below is for 24-bit pixels only, so other formats leave before anything is
        // changed.
        if (!dateDrawer_ || !working || working->IsEmpty() ||
            working->GetPlaneBitsPerPixel(0) != 24) {
            return;
        }
        const int32_t width = working->GetWidth();
        const int32_t height = working->GetHeight();
        if (stamped->Create(width, height) != kXpOk) {
            return;
        }
        // Copies from the working picture, not the preview, so a second call replaces the earlier
        // stamp and does not draw over it.
        XpPixmapCopyRectBGR24(*stamped, 0, 0, width, height, *working, 0, 0);
        // The shared pointer keeps the drawer alive during the unlocked drawing even if
        // SetDateDrawer replaces it meanwhile.
        drawer = dateDrawer_;
        index = index_;
    }
    drawer->DrawDate(*stamped, settings, date);

    XpSingleLock lock(&lock_);
    if (index == index_) {
        preview_ = Share(std::move(stamped));
    }
}

int32_t FfContentsViewerPixmapKeeper::PushRedEyeStep(const FfRect& rect) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<XpPixmapBase> source = preview_ ? preview_ : WorkingLocked();
    if (!source) {
        return -1;
    }
    FfRect clipped;
    if (!clipped.Intersect(rect, imageRect_)) {
        return -1;
    }
    std::unique_ptr<XpPixmapBase> saved = CopyOfRect(*source, clipped);
    if (!saved) {
        return -1;
    }
    // Runs only once the pixels are saved, so a failure keeps the steps that could be redone. With
    // 3 steps and position 1, the last two go, the new one is added, the position becomes 2 and
    // the result is 1.
    history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(position_), history_.end());
    history_.push_back(HistoryStep{Share(std::move(saved)), clipped});
    position_ = history_.size();
    return static_cast<int32_t>(history_.size()) - 1;
}

bool FfContentsViewerPixmapKeeper::CanStep(int32_t direction) {
    XpSingleLock lock(&lock_);
    if (history_.empty() || direction == 0) {
        return false;
    }
    // Position 0 has nothing to undo, and a position equal to the number of steps has nothing to
    // redo.
    return direction < 0 ? position_ > 0 : position_ < history_.size();
}

bool FfContentsViewerPixmapKeeper::Step(int32_t direction) {
    XpSingleLock lock(&lock_);
    if (!CanStep(direction)) {
        return false;
    }
    const XpSharedPtr<XpPixmapBase> preview = GetPreviewOrClone(WorkingLocked());
    if (!preview) {
        return false;
    }
    // Undo takes the step before the position, redo the one at it. From position 2 of 2, undo
    // swaps step 1 and moves to 1; redo then swaps the same step back and returns to 2.
    HistoryStep& step = history_[direction < 0 ? position_ - 1 : position_];
    // The pixels on screen must be copied before they are overwritten, as they become the patch
    // for the opposite direction. If the copy fails, neither picture nor position changes.
    std::unique_ptr<XpPixmapBase> shown = CopyOfRect(*preview, step.rect);
    if (!shown) {
        return false;
    }
    XpPixmapCopyRectBGR24(*preview, step.rect.left, step.rect.top, step.rect.GetWidth(),
                          step.rect.GetHeight(), *step.saved, 0, 0);
    step.saved = Share(std::move(shown));
    position_ = direction < 0 ? position_ - 1 : position_ + 1;
    return true;
}

int32_t FfContentsViewerPixmapKeeper::GetHistoryCount() {
    XpSingleLock lock(&lock_);
    return static_cast<int32_t>(history_.size());
}

int32_t FfContentsViewerPixmapKeeper::GetHistoryPosition() {
    XpSingleLock lock(&lock_);
    return static_cast<int32_t>(position_);
}

bool FfContentsViewerPixmapKeeper::IsDecoded(int32_t index) {
    XpSingleLock lock(&lock_);
    return decodeList_.Touch(index);
}

bool FfContentsViewerPixmapKeeper::StoreDecoded(int32_t index,
                                                const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&lock_);
    // The record is kept even when the index is not the current one, so a picture decoded ahead is
    // ready for later.
    decodeList_.PushBack(index, pixmap);
    if (index != index_) {
        return false;
    }
    base_ = pixmap;
    return true;
}

XpSharedPtr<XpPixmapBase> FfContentsViewerPixmapKeeper::GetDecoded(int32_t index) {
    XpSingleLock lock(&lock_);
    // A missing index is answered here, before GetDecodeData could raise std::out_of_range; the
    // hit also makes the record the newest, so the next insertion drops the other one first.
    if (!decodeList_.Touch(index)) {
        return nullptr;
    }
    return decodeList_.GetDecodeData(index).pixmap;
}

bool FfContentsViewerPixmapKeeper::ReplaceDecoded(int32_t index,
                                                  const XpSharedPtr<XpPixmapBase>& pixmap) {
    XpSingleLock lock(&lock_);
    if (!decodeList_.Touch(index)) {
        return false;
    }
    decodeList_.SetDecodeData(index, pixmap);
    return true;
}

void FfContentsViewerPixmapKeeper::RemoveDecoded(int32_t index) {
    XpSingleLock lock(&lock_);
    decodeList_.Remove(index);
}

// The base holds its own reference, so the picture on screen outlives its record.
void FfContentsViewerPixmapKeeper::ClearDecodeList() {
    XpSingleLock lock(&lock_);
    decodeList_.Clear();
}

int32_t FfContentsViewerPixmapKeeper::GetDecodedCount() {
    XpSingleLock lock(&lock_);
    return decodeList_.GetCount();
}
