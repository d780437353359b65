// The pictures of the content on screen in the viewer: the decoded picture (base), the picture
// with the committed edits (edited), the result of the edit in progress (preview), the colour
// tool's reduced copy and its result, the image and display (trimming) rectangles, the red-eye
// history for undo and redo, and the short list of decoded pictures by index.
//
// Used from the UI thread, the viewer's command thread, the contents-notification sender thread
// and the printing side. Every operation takes the keeper's lock; the decode list has its own,
// taken only under the keeper's (lock order in the viewer: the command queue's lock, the
// keeper's, the decode list's). Long work (turning a copy, making an edit's first preview)
// happens outside the lock. Pictures are shared: one handed out stays valid for its holder
// after the keeper replaced it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/XpPixmap.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "viewer/FfContentsViewerDecodeDataList.h"
#include "viewer/IFfContentsViewerDateDrawer.h"

using FfRect = XpRectTemplate<int32_t>;

class FfDatePrintSettings;
class XpDateTime;

// The turns of the viewer's rotation commands.
constexpr int32_t kFfRotateCounterClockwise = 1;
constexpr int32_t kFfRotateHalfTurn = 2;
constexpr int32_t kFfRotateClockwise = 3;

// Replaces the pixmap by its turn of the kind (1 a quarter turn counter-clockwise, 2 a half
// turn, 3 a quarter turn clockwise); other kinds, an empty pixmap, or a turn that cannot be
// allocated change nothing.
void RotatePixmapInPlace(int32_t kind, std::unique_ptr<XpPixmapBase>& pixmap);

class FfContentsViewerPixmapKeeper {
  public:
    // One red-eye patch: the pixels of the rectangle that are not on screen.
    struct HistoryStep {
        XpSharedPtr<XpPixmapBase> saved;
        FfRect rect;
    };

    FfContentsViewerPixmapKeeper();
    virtual ~FfContentsViewerPixmapKeeper();
    FfContentsViewerPixmapKeeper(const FfContentsViewerPixmapKeeper&) = delete;
    FfContentsViewerPixmapKeeper& operator=(const FfContentsViewerPixmapKeeper&) = delete;

    // A new index empties every picture (ClearAll) and clears the modified flag.
    void SetIndex(int32_t index);
    void ShiftIndex(int32_t delta);
    int32_t GetIndex();

    // For another index the base; else the second working picture when `second`, else the
    // preview when present, else the working picture.
    XpSharedPtr<XpPixmapBase> GetPixmap(int32_t index, bool second);
    // Edited when present, else base.
    XpSharedPtr<XpPixmapBase> GetWorkingPixmap();
    XpSharedPtr<XpPixmapBase> GetBase();
    void SetBase(const XpSharedPtr<XpPixmapBase>& pixmap);
    // True when committed edits exist (an edited picture is held).
    bool HasEdited();
    // The preview, made a copy of the source when it is missing or has no pixel memory.
    XpSharedPtr<XpPixmapBase> GetPreviewOrClone(const XpSharedPtr<XpPixmapBase>& source);
    // The picture an edit is applied into: the preview when one is held (`shown` true), else a
    // picture of the source's size kept unshown until PublishPreview: the one an edit dropped
    // before its filter ran, else a new one made outside the lock. With `copy` the source's
    // pixels are copied into it (for a filter that writes only some of them), else they are
    // undefined. Null when it cannot be allocated.
    XpSharedPtr<XpPixmapBase> GetEditTarget(const XpSharedPtr<XpPixmapBase>& source, bool copy,
                                            bool* shown);
    // The picture of GetEditTarget, the filter applied, becomes the preview, unless the index
    // changed or the work was reset meanwhile.
    void PublishPreview(const XpSharedPtr<XpPixmapBase>& target);
    // The same for the second working picture.
    XpSharedPtr<XpPixmapBase> GetSecondWorkingOrClone(const XpSharedPtr<XpPixmapBase>& source);
    void SetReducedSource(const XpSharedPtr<XpPixmapBase>& pixmap);
    XpSharedPtr<XpPixmapBase> GetReducedSource();

    // Image and display rectangle = the rectangle, preset index 0, horizontal = width >= height.
    void SetImageRect(const FfRect& rect);
    // Display rectangle, preset index and orientation of the trimming frame.
    void SetTrimming(const FfRect& rect, int32_t presetIndex, bool horizontal);
    FfRect GetImageRect();
    FfRect GetDisplayRect();
    int32_t GetPresetIndex();
    bool IsHorizontal();
    bool IsModified();

    // All five pictures empty.
    void ClearAll();
    // Preview, second working and reduced source empty; the red-eye history emptied.
    void ResetWork();
    // Edited empty, ResetWork, not modified.
    void DiscardEdited();
    // Edited = the preview, else the working picture; ResetWork; base empty; modified.
    void CommitPreview();
    // After a successful save: the edited picture, cut to the display rectangle, becomes the
    // base (and the decode-list record of the index); the edits are dropped.
    void AdoptEdited();
    // Turns the pictures and rectangles of the index by the kind (see RotatePixmapInPlace); the
    // turn of a copy runs outside the lock. Another index than the keeper's changes nothing.
    void Rotate(int32_t index, int32_t kind);
    // The drawing DrawDate stamps with (none: no date is stamped).
    void SetDateDrawer(std::shared_ptr<IFfContentsViewerDateDrawer> drawer);
    // The working picture copied into a new 24-bit BGR pixmap, the date drawn into the copy
    // outside the lock, and the copy made the preview, unless the index changed meanwhile.
    // Without a drawer or a 24-bit working picture the preview stays as it is.
    void DrawDate(const FfDatePrintSettings& settings, const XpDateTime& date);

    // Saves the pixels of the rectangle (clipped to the picture) of the preview, else the
    // working picture, as a red-eye step after dropping the steps that could be redone. The
    // number of steps minus one; -1 with nothing saved when there is no picture or the
    // rectangle lies outside it.
    int32_t PushRedEyeStep(const FfRect& rect);
    // Whether a step backwards (negative), forwards (positive) can be taken; false for zero.
    bool CanStep(int32_t direction);
    // Undoes (negative) or redoes (positive) one red-eye step by swapping its saved pixels with
    // the preview's; false when no step was taken.
    bool Step(int32_t direction);
    // The steps held and the position (steps before it are applied).
    int32_t GetHistoryCount();
    int32_t GetHistoryPosition();

    // Decode list, under the keeper's lock. IsDecoded also makes the record the newest.
    bool IsDecoded(int32_t index);
    // Stores the record; for the keeper's index the pixmap becomes base too and the result is
    // true.
    bool StoreDecoded(int32_t index, const XpSharedPtr<XpPixmapBase>& pixmap);
    // The index's pixmap; empty when it is not held.
    XpSharedPtr<XpPixmapBase> GetDecoded(int32_t index);
    // Replaces the record of a held index; false when it is not held.
    bool ReplaceDecoded(int32_t index, const XpSharedPtr<XpPixmapBase>& pixmap);
    void RemoveDecoded(int32_t index);
    void ClearDecodeList();
    int32_t GetDecodedCount();

  private:
    XpSharedPtr<XpPixmapBase> WorkingLocked() const;
    void ResetWorkLocked();

    XpCriticalSection lock_;
    int32_t index_ = -1;
    XpSharedPtr<XpPixmapBase> base_;
    XpSharedPtr<XpPixmapBase> edited_;
    XpSharedPtr<XpPixmapBase> preview_;
    XpSharedPtr<XpPixmapBase> secondWorking_;
    XpSharedPtr<XpPixmapBase> reducedSource_;
    // GetEditTarget's picture not shown yet, and the count of index changes and work resets
    // it is made under.
    XpSharedPtr<XpPixmapBase> unshown_;
    uint64_t workGeneration_ = 0;
    std::vector<HistoryStep> history_;
    size_t position_ = 0;  // history steps before it are applied
    FfRect imageRect_;
    FfRect displayRect_;
    int32_t presetIndex_ = 0;
    bool horizontal_ = true;
    bool modified_ = false;
    FfContentsViewerDecodeDataList decodeList_;
    std::shared_ptr<IFfContentsViewerDateDrawer> dateDrawer_;
};
