// The controller behind the print preview dialog: it holds the pages to print (the contents the
// user selected in the browser, one page each, or the contents viewer's current picture as one
// page), knows which page the preview shows, loads that page's full picture on a loader thread
// of its own one priority step below normal so that the dialog stays responsive, answers the
// print renderer's questions about each page, asks the user to confirm printing and builds the
// print job's document name. No Qt.
//
// Threads: construction, set-up, navigation, ConfirmPrint and GetDocumentName on the UI thread;
// the page source on the UI thread and on the print thread (PreparePages at the start of a job);
// OnNotify on the bus's dispatcher threads; the decode of the preview on the loader thread;
// destruction where the last share goes (XfReleaseView). One lock guards the mode, the page list,
// the current content, the viewer picture with its rectangle, the requested path, the request
// flag and the loaded picture; pictures and contents are handed out as shared copies taken under
// it, and nothing is decoded while it is held.
#pragma once

#include <atomic>
#include <cstdint>

#include "browser/core/BbContents.h"
#include "browser/core/BbFileIo.h"
#include "framework/XfView.h"
#include "imaging/XpPixmap.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpDateTime.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"

class IFfPrintViewerLink;
class XpThread;

// The loader stored the preview picture of the current page (to the window, sender the
// controller).
constexpr int32_t kFfNotifyPrintPreviewLoaded = 40020;

// Where the pages come from.
enum FfPrintPreviewMode : int32_t {
    kFfPrintPreviewNone = 0,
    kFfPrintPreviewList = 1,           // the browser's selection, one page per content
    kFfPrintPreviewViewerPicture = 2,  // the viewer's current picture, one page
};

// The loader thread's procedure: the controller's loader loop.
uint32_t FfViewPrintPreviewThreadProc(void* controller);

class FfViewPrintPreview : public XfView {
  public:
    // Mode none, no pages; starts the loader one priority step lower. Made through
    // XfMakeSharedView, which joins the bus once it is constructed.
    FfViewPrintPreview();
    // The same with the file readers made from `services` (tests count and hold decodes).
    explicit FfViewPrintPreview(BbFileIoServices services);
    // Stops the loader (a decode under way finishes first, its result is dropped) and joins it.
    ~FfViewPrintPreview() override;
    FfViewPrintPreview(const FfViewPrintPreview&) = delete;
    FfViewPrintPreview& operator=(const FfViewPrintPreview&) = delete;

    // 20027 (a progress dialog's cancel request) and 40020 go to the window and are marked
    // handled; 20035 (the viewer's picture changed) takes the viewer's new picture first, when
    // a viewer is linked, else it is ignored, as is everything else.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;
    // Wakes the loader for one round.
    virtual void WakeLoader();

    // ---- the page source (the dialog and the print renderer) ----
    // List mode: the number of contents; otherwise 1 while a viewer picture is held, else 0.
    int32_t GetPageCount() const;
    bool IsSinglePicture() const;
    // List mode: the content's file path; otherwise (and outside the list) empty.
    XpStringT GetPagePath(int32_t index) const;
    // The content's shooting date; in viewer-picture mode that of the content made for the
    // picture; invalid in mode none and outside the list.
    XpDateTime GetPageDate(int32_t index) const;
    // List mode: the file at full size, turned upright, and with `convert` its Adobe RGB pixels
    // converted to sRGB; viewer-picture mode: the viewer picture itself, shared with the preview
    // (a caller that draws on it draws on a copy); empty otherwise or when the file cannot be
    // decoded.
    XpSharedPtr<XpPixmapBase> GetPagePixmap(int32_t index, bool convert);
    // List mode: 2 for a file whose pixels are Adobe RGB, else 1; otherwise 1.
    int32_t GetPageColorSpace(int32_t index);
    // With a viewer link (print thread, before a job): waits until the viewer is idle and makes
    // its current picture the page again, cropped to the stored rectangle. Without one nothing.
    void PreparePages();

    // ---- navigation (the dialog) ----
    XpSharedPtr<BbContents> GetCurrentContent() const;
    // List mode: the current content's position (by object; the list's size when it is not in
    // the list); otherwise 0.
    int32_t GetCurrentIndex() const;
    // A page of the list that is not the current one becomes current and its preview is
    // requested; other indexes change nothing.
    void SetCurrentPage(int32_t index);
    void SetCurrentContent(const XpSharedPtr<BbContents>& contents);
    // List mode only: drops the loaded picture, requests the current content's file and wakes the
    // loader.
    void RequestPreviewForCurrent();
    // List mode: the loaded picture (empty while loading or when it could not be decoded);
    // otherwise the viewer picture.
    XpSharedPtr<XpPixmapBase> GetPreviewPixmap() const;
    // The viewer picture when one is held; else the current content's thumbnail; else the
    // file's embedded thumbnail, which is also stored as the content's thumbnail.
    XpSharedPtr<XpPixmapBase> GetPreviewThumbnail();

    // ---- set-up (when the dialog opens) ----
    // List mode with `contents` swapped in (the argument gets the old list); the first content
    // becomes current.
    void SetContents(BbContentsVector& contents);
    // The viewer's controller, borrowed for the controller's life; null for none.
    void SetViewerLink(IFfPrintViewerLink* link);
    // Viewer-picture mode: a copy of `picture` cropped to `rectangle` (clamped to the picture)
    // becomes the page and a content made from `contents` (name, parent, file, type, shooting
    // date, ranking, position, the cropped size) with the copy as its thumbnail the current
    // content. Nothing unless both are given and the picture can be copied.
    void SetViewerPicture(const XpSharedPtr<BbContents>& contents,
                          const XpSharedPtr<XpPixmapBase>& picture, const XpRect& rectangle);

    // ---- printing ----
    // Asks "Messages/DocumentPrint/Confirm" with the page count (Yes and No, silenced by the
    // check flag "Print/Confirm") and waits for the answer without limit; the dialog prints only
    // on kXfButtonYes. Without an application the answer is kXfButtonNo.
    int32_t ConfirmPrint();
    // One page: its display file name; several: "StringFormat/NameHyphenName" of the first and
    // the last; otherwise (viewer picture, no pages) "Orvanta".
    XpStringT GetDocumentName();

    FfPrintPreviewMode GetMode() const;

    // Wakes the loader served so far (a test waits for its rounds to be done).
    uint32_t GetLoaderRoundsForTesting() const { return loaderRounds_.load(); }

  private:
    friend uint32_t FfViewPrintPreviewThreadProc(void* controller);

    enum class ViewerWait { kNone, kUntilIdle };

    uint32_t RunLoader();
    void LoadRound();
    // Under the lock: the content at `index` in list mode; empty otherwise.
    XpSharedPtr<BbContents> PageContentsLocked(int32_t index) const;
    int32_t IndexOfLocked(const BbContents* contents) const;
    // With a viewer link: SetViewerPicture with the current content, the viewer's current
    // picture (after its idle when asked) and the stored rectangle; false without a link.
    bool RetakeViewerPicture(ViewerWait wait);

    XpThreadChecker uiThread_;
    std::atomic<bool> stop_{false};
    std::atomic<uint32_t> loaderRounds_{0};
    XpThread* loader_ = nullptr;  // joined (and so deleted) by the destructor
    IFfPrintViewerLink* link_ = nullptr;

    // Declared in the reverse of the order in which the destructor frees them (after the join):
    // the readers, the current content, the viewer picture, the list, the lock, the loaded
    // picture, the requested path, the semaphore.
    XpSemaphore wakeSemaphore_{0, XpSemaphore::kNoMaximum};
    // The requested path and the request flag: the flag counts the requests, so that a decode
    // whose request was replaced (even by one of the same path) is not stored.
    XpStringT requestedPath_;
    uint32_t requestFlag_ = 0;
    uint32_t takenFlag_ = 0;  // the request the loader took last; the loader's own
    XpSharedPtr<XpPixmapBase> loadedPicture_;
    mutable XpCriticalSection lock_;
    FfPrintPreviewMode mode_ = kFfPrintPreviewNone;
    BbContentsVector contents_;
    XpSharedPtr<XpPixmapBase> viewerPicture_;
    XpRect viewerRectangle_;
    XpSharedPtr<BbContents> currentContent_;
    // The page source's readers (UI and print threads), and the loader's own, so that the
    // dialog's thumbnails never wait for a full-size decode of the preview.
    BbFileIo fileIo_;
    BbFileIo loaderFileIo_;
};
