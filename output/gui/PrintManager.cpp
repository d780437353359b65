/*
 * Prints the pages of a preview view and draws that preview. PrintWithProgress runs Print on a
 * thread of its own behind a modal dialog; Print then either hands over JPEG files page by page or
 * draws all pages into one bitmap job. Both ways collect failed pages, test the atomic cancel flag
 * between steps, and finish with an outcome followed by the end notification. Preview and print
 * share the fill or fit rule of DrawImage. The cached page geometry must match the printer's
 * current orientation before anything is placed on a page.
 */
#include "output/gui/PrintManager.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "framework/XfView.h"
#include "framework/XfViewProgress.h"
#include "host/print/IHostPrintJob.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/uicore/HostUiWait.h"
#include "imaging/XpIccTransform.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapDraw.h"
#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagManager.h"
#include "output/DatePrintDrawer.h"
#include "output/FfViewPrintPreview.h"
#include "output/XpPrinter.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpSpecialFolder.h"
#include "platform/XpThread.h"
#include "ui/DlgProgress.h"

namespace {

// The preview's colours (0x00BBGGRR).
constexpr XpColorRef kPaperColor = 0x00FFFFFF;
constexpr XpColorRef kPaperEdgeColor = 0x00575757;       // RGB 87, 87, 87
constexpr XpColorRef kPrintableFrameColor = 0x00C8C8C8;  // RGB 200, 200, 200
constexpr XpColorRef kBackgroundColor = 0x00C6C6C6;      // RGB 198, 198, 198
constexpr XpColorRef kBackgroundEdgeColor = 0x0098A3A6;  // RGB 166, 163, 152
constexpr int32_t kPreviewInset = 8;
constexpr const char* kJpegMimeType = "image/jpeg";
constexpr uint16_t kTagOrientation = 274;

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundHalfUp(double value) {
    return static_cast<int32_t>(std::floor(value + 0.5));
}

XpStringT FileNameOf(const XpStringT& path) {
    return XpPathGetFileName(path);
}

}  // namespace

// The return value says nothing about success; the outcome is posted as notifications.
uint32_t PrintManagerThreadProc(void* manager) {
    if (manager != nullptr) {
        static_cast<PrintManager*>(manager)->Print();
    }
    return 0;
}

PrintManager::PrintManager() = default;

PrintManager::~PrintManager() = default;

void PrintManager::SetPageSource(FfViewPrintPreview* source) {
    source_ = source;
}

void PrintManager::SetPrinter(XpPrinter* printer) {
    printer_ = printer;
}

void PrintManager::SetDocumentName(const XpStringT& name) {
    documentName_ = name;
}

// PageRect and the preview work from these cached values, so this has to run again after each
// change of the orientation. Without a printer the old values stay.
void PrintManager::UpdatePageGeometry() {
    if (printer_ == nullptr) {
        return;
    }
    printer_->GetPhysicalPageSize(physicalWidth_, physicalHeight_);
    printer_->GetPrintableRect(printable_);
}

void PrintManager::SetFillPage(bool fill) {
    fill_ = fill;
}

void PrintManager::SetDatePrint(bool on) {
    datePrint_ = on;
}

bool PrintManager::GetDatePrint() const {
    return datePrint_;
}

FfDatePrintSettings& PrintManager::GetDatePrintSettings() {
    return datePrintSettings_;
}

void PrintManager::SetDatePrintSettings(const FfDatePrintSettings& settings) {
    datePrintSettings_ = settings;
}

// Only sets a flag that the print thread tests between its steps. Print clears it when it ends and
// not when it starts, so a request that arrives before the thread gets going still counts.
void PrintManager::RequestCancel() {
    cancel_.store(true);
}

void PrintManager::PrintWithProgress(XfView& pageSource) {
    if (printer_ == nullptr) {
        return;
    }
    // A new document shared by the page source and the dialog: the print thread posts its
    // notifications with the view's document, which ties them to this dialog.
    XpSharedPtr<XfDocument> document(XpMakeShared<XfDocument>());
    pageSource.SetDocument(document);
    static constexpr XfProgressStep kStep{kFfNotifyPrintProgress, kFfNotifyPrintEnd, 1.0};
    auto dialog = std::make_unique<DlgProgress>(nullptr);
    dialog->SetTitleKey(kProgressTitleKey);
    dialog->SetDocument(document);
    dialog->SetSteps(&kStep, 1);
    dialog->SetCycleCount(1);
    // Set before the thread starts, because PostProgress and PostInternal drop their message while
    // there is no view.
    progressView_.store(&pageSource);
    std::atomic<bool> finished{false};
    // finished is a local captured by reference, which holds because the thread is joined before
    // this method returns. It is set before the waiters are woken, so that they find it true.
    XpThread* thread = XpThread::Create([this, &finished] {
        const uint32_t result = PrintManagerThreadProc(this);
        finished.store(true);
        HostUiWait::WakeWaiters();
        return result;
    });
    // Without a thread no end notification would come, so the dialog is not shown.
    if (thread == nullptr) {
        progressView_.store(nullptr);
        ReportJobFailed();
        return;
    }
    (void)dialog->DoModal();
    progressView_.store(nullptr);
    // The print thread may still wait for the UI thread (a viewer's picture): its sends are
    // served until it is through.
    HostUiWait::JoinServingSends([&finished] { return finished.load(); },
                                 [thread] { (void)XpThread::Join(thread); });
    // The dialog is destroyed only after the print thread has been joined.
    dialog.reset();
}

void PrintManager::Print() {
    if (printer_ != nullptr && printer_->GetDevMode() != nullptr) {
        // Both settings are read once per job, so all its pages follow the same way.
        exifPrint_ = printer_->GetExifPrint();
        systemIcm_ = printer_->IsSystemIcm();
        UpdatePageGeometry();
        if (exifPrint_) {
            PrintJpegPages();
        } else {
            PrintBitmapPages();
        }
    }
    cancel_.store(false);
}

// The transforms were made for the printer's profile of an earlier job, so they are dropped. The
// tried flags must be cleared with them, or CreateColorSpace would answer null for the whole new
// job.
void PrintManager::ResetJob() {
    failedPages_.clear();
    for (int i = 0; i < 3; ++i) {
        transforms_[i].reset();
        transformTried_[i] = false;
    }
}

// A page without a file of its own is listed under the document's name.
void PrintManager::NoteFailedPage(int32_t index) {
    const XpStringT path = source_ != nullptr ? source_->GetPagePath(index) : XpStringT();
    failedPages_.push_back(path.IsEmpty() ? documentName_ : FileNameOf(path));
}

// The origin is the corner of the printable area, not of the sheet: a printable area from (100,
// 100) to (4900, 6900) gives (0, 0, 4800, 6800).
XpRect PrintManager::PageRect() const {
    return XpRect(0, 0, printable_.GetWidth(), printable_.GetHeight());
}

// Puts one page into a job that is already open. The caller decides whether a failed page ends the
// job or is only noted.
PrintPageResult PrintManager::DrawBitmapJobPage(IHostPrintJob& job, int32_t index, bool convert,
                                                int32_t colorSpace) {
    // A single picture of the viewer may have no file, so only the other sources are checked for
    // one.
    if (!source_->IsSinglePicture() && !XpFileExists(source_->GetPagePath(index))) {
        return kPrintPageFailed;
    }
    const XpDateTime date = source_->GetPageDate(index);
    const XpSharedPtr<XpPixmapBase> pixmap = source_->GetPagePixmap(index, convert);
    // Fetching the picture can take long, so the cancel is tested again. A missing picture after a
    // cancel counts as cancelled, not as failed.
    if (!pixmap || cancel_.load()) {
        return cancel_.load() ? kPrintPageCancelled : kPrintPageFailed;
    }
    // What could fail is known before the page starts, so that no empty page is left behind.
    if (systemIcm_ && CreateColorSpace(colorSpace) == nullptr) {
        return kPrintPageFailed;
    }
    HostCanvas* canvas = job.StartPage();
    if (canvas == nullptr) {
        return kPrintPageFailed;
    }
    const PrintPageResult result = DrawPage(*canvas, pixmap, date, colorSpace);
    // The page is closed even if drawing failed or was cancelled; a failed close only replaces a
    // result that was good so far.
    if (!job.EndPage() && result == kPrintPageDone) {
        return kPrintPageFailed;
    }
    return result;
}

// All pages go into one print job. A failed page is noted and the others go on; the job is aborted
// only on a cancel or when no page succeeded.
void PrintManager::PrintBitmapPages() {
    ResetJob();
    const int32_t count = source_ != nullptr ? source_->GetPageCount() : 0;
    if (source_ != nullptr) {
        source_->PreparePages();
    }
    std::unique_ptr<IHostPrintJob> job;
    if (!cancel_.load() && count > 0) {
        job = printer_->BeginJob(documentName_);
    }
    if (job) {
        for (int32_t i = 0; i < count && !cancel_.load(); ++i) {
            // Three pages give 0, 33 and 66; PostOutcome adds the 100.
            PostProgress(i * 100 / count);
            // With system colour management the pixels stay in their own colour space and DrawPage
            // converts them for the printer. Otherwise the source is asked for converted pixels,
            // which count as sRGB.
            const int32_t colorSpace =
                systemIcm_ ? source_->GetPageColorSpace(i) : kPrintColorSpaceSrgb;
            if (DrawBitmapJobPage(*job, i, !systemIcm_, colorSpace) == kPrintPageFailed) {
                NoteFailedPage(i);
            }
        }
    }
    const bool cancelled = cancel_.load();
    // Also true for zero pages, so an empty source ends as a failed job. With two of three pages
    // failed it is false, and the job is finished with the one page.
    const bool allFailed = static_cast<int32_t>(failedPages_.size()) >= count;
    bool failed = !job || allFailed;
    if (job) {
        if (cancelled || allFailed) {
            job->AbortDoc();
        } else if (!job->EndDoc()) {
            failed = true;
        }
    }
    // The outcome goes out before the end, while the dialog is still waiting.
    PostOutcome(cancelled, failed);
    PostInternal(kFfNotifyPrintEnd);
}

// Each page becomes a print job of its own, since a file is handed over as a whole document. The
// printer's orientation changes from page to page and is put back at the end.
void PrintManager::PrintJpegPages() {
    ResetJob();
    const int32_t count = source_ != nullptr ? source_->GetPageCount() : 0;
    if (source_ != nullptr) {
        source_->PreparePages();
    }
    const int orientation = printer_->GetOrientation();
    for (int32_t i = 0; i < count && !cancel_.load(); ++i) {
        PostProgress(i * 100 / count);
        XpStringT path = source_->GetPagePath(i);
        bool temporary = false;
        // A picture without a file is written to a temporary JPEG first. Each way out of this
        // iteration that has such a file must delete it.
        if (path.IsEmpty()) {
            const XpSharedPtr<XpPixmapBase> pixmap = source_->GetPagePixmap(i, false);
            if (pixmap) {
                path = WriteTempJpeg(XpStringT(), *pixmap);
                temporary = !path.IsEmpty();
            }
        }
        if (path.IsEmpty() || !XpFileExists(path)) {
            NoteFailedPage(i);
            continue;
        }
        const bool exifPrintable = printer_->CanExifPrintFile(path);
        XpPointTemplate<int32_t> size;
        if (exifPrintable && !cancel_.load()) {
            XpImageIoJpeg reader(kTempJpegQuality, kSoftware);
            if (reader.GetStoredImageSizeFromPath(path, &size) != kXpOk || size.x == 0 ||
                size.y == 0) {
                NoteFailedPage(i);
                if (temporary) {
                    (void)XpFileDelete(path, false);
                }
                continue;
            }
            // Follows the pixels as stored, before any turn by the Orientation tag: 3000 x 2000
            // prints landscape, 2000 x 3000 and a square portrait. The geometry is then read
            // again, because PageRect still describes the previous orientation.
            printer_->SetOrientation(size.y < size.x ? kHostPrintLandscape : kHostPrintPortrait);
            UpdatePageGeometry();
        }
        PrintPageResult result = kPrintPageFailed;
        if (!cancel_.load()) {
            const XpStringT name = temporary ? documentName_ : FileNameOf(path);
            if (exifPrintable) {
                result = PrintJpegPageJob(path, name, size, i);
            }
            // A page that cannot go out as a JPEG gets a second try as a bitmap. The printer's
            // EXIF mode is off only for that job, so the next page starts with the JPEG way again.
            // Only if both fail is the page noted.
            if (result == kPrintPageFailed && !cancel_.load()) {
                printer_->SetExifPrint(false);
                result = PrintBitmapPageJob(name, i);
                printer_->SetExifPrint(true);
            }
        }
        if (result == kPrintPageFailed) {
            NoteFailedPage(i);
        }
        if (temporary) {
            (void)XpFileDelete(path, false);
        }
    }
    PostOutcome(cancel_.load(), count == 0 || static_cast<int32_t>(failedPages_.size()) >= count);
    // Restored before the end is posted, with the geometry after it, so that the preview matches
    // the printer again.
    printer_->SetOrientation(orientation);
    UpdatePageGeometry();
    PostInternal(kFfNotifyPrintEnd);
}

PrintPageResult PrintManager::PrintJpegPageJob(const XpStringT& path, const XpStringT& documentName,
                                               const XpPointTemplate<int32_t>& storedSize,
                                               int32_t index) {
    if (cancel_.load()) {
        return kPrintPageCancelled;
    }
    if (!XpFileExists(path)) {
        return kPrintPageFailed;
    }
    const XpDateTime date = source_ != nullptr ? source_->GetPageDate(index) : XpDateTime();
    // Without a date stamp the null canvas tells DrawJpegPage to submit the file itself, and no
    // job is opened here.
    if (!datePrint_) {
        const PrintPageResult result =
            DrawJpegPage(JpegPageTarget{nullptr, documentName}, path, storedSize, date);
        return cancel_.load() ? kPrintPageCancelled : result;
    }
    // A stamp cannot be drawn over a document handed on unchanged: the stored picture and its
    // stamp are drawn on a page of a job of their own.
    std::unique_ptr<IHostPrintJob> job = printer_->BeginJob(documentName);
    if (!job) {
        return kPrintPageFailed;
    }
    PrintPageResult result = kPrintPageFailed;
    if (HostCanvas* canvas = job->StartPage()) {
        result = DrawJpegPage(JpegPageTarget{canvas, documentName}, path, storedSize, date);
        // A page that failed or was cancelled is not closed, because the whole job is aborted
        // below.
        if (result == kPrintPageDone && !cancel_.load() && !job->EndPage()) {
            result = kPrintPageFailed;
        }
    }
    if (cancel_.load() || result != kPrintPageDone) {
        job->AbortDoc();
        return cancel_.load() ? kPrintPageCancelled : kPrintPageFailed;
    }
    return job->EndDoc() ? kPrintPageDone : kPrintPageFailed;
}

// Converted pixels are asked for even with system colour management, and DrawPage is told sRGB to
// match them.
PrintPageResult PrintManager::PrintBitmapPageJob(const XpStringT& documentName, int32_t index) {
    std::unique_ptr<IHostPrintJob> job = printer_->BeginJob(documentName);
    if (!job) {
        return kPrintPageFailed;
    }
    const PrintPageResult result = DrawBitmapJobPage(*job, index, true, kPrintColorSpaceSrgb);
    if (cancel_.load() || result != kPrintPageDone) {
        job->AbortDoc();
        return cancel_.load() ? kPrintPageCancelled : result;
    }
    return job->EndDoc() ? kPrintPageDone : kPrintPageFailed;
}

// Turns the picture by a quarter if its long side lies across the page's: 4000 x 3000 on a
// portrait page goes clockwise, 3000 x 4000 on a landscape page counterclockwise. The colours are
// converted before the drawing, and the stamp comes last so that it lies on top.
PrintPageResult PrintManager::DrawPage(HostCanvas& canvas, const XpSharedPtr<XpPixmapBase>& pixmap,
                                       const XpDateTime& date, int32_t colorSpace) {
    if (!pixmap || printer_ == nullptr) {
        return kPrintPageFailed;
    }
    const XpRect page = PageRect();
    const bool pageLandscape = page.GetWidth() > page.GetHeight();
    const bool pictureLandscape = pixmap->GetWidth() > pixmap->GetHeight();
    // A square picture suits either page and is never turned.
    const bool pictureSquare = pixmap->GetWidth() == pixmap->GetHeight();
    canvas.IntersectClip(page);
    if (cancel_.load()) {
        return kPrintPageCancelled;
    }
    // The turn is the drawing's own (one stretch of the untouched pixels, turned on the way).
    int32_t rotation = kDatePrintRotationNone;
    if (pageLandscape && !pictureLandscape && !pictureSquare) {
        rotation = kDatePrintRotationCounterClockwise;
    } else if (!pageLandscape && pictureLandscape) {
        rotation = kDatePrintRotationClockwise;
    }
    XpSharedPtr<XpPixmapBase> picture = pixmap;
    if (systemIcm_) {
        const XpIccTransform* transform = CreateColorSpace(colorSpace);
        if (transform == nullptr) {
            return kPrintPageFailed;
        }
        // The viewer's picture is shared with the preview: it is converted in a copy.
        if (source_ == nullptr || source_->IsSinglePicture()) {
            picture = XpSharedPtr<XpPixmapBase>(pixmap->Clone().release());
        }
        // Apply changes the pixels in place, and the null test covers a clone that could not be
        // made.
        if (!picture || !transform->Apply(*picture)) {
            return kPrintPageFailed;
        }
    }
    const XpRect occupied = DrawImage(canvas, page, picture, true, rotation);
    if (datePrint_) {
        DatePrintDrawer drawer(datePrintSettings_);
        // The stamp takes the same turn as the picture, so both read upright from the same side.
        drawer.SetRotation(rotation);
        (void)drawer.Draw(canvas, occupied, page, date);
    }
    return cancel_.load() ? kPrintPageCancelled : kPrintPageDone;
}

// Serves both JPEG ways. With a canvas it draws the decoded picture and the stamp; without one the
// computed rectangle only decides how the submitted file is scaled.
PrintPageResult PrintManager::DrawJpegPage(const JpegPageTarget& target, const XpStringT& path,
                                           const XpPointTemplate<int32_t>& storedSize,
                                           const XpDateTime& date) {
    const XpRect page = PageRect();
    if (target.canvas != nullptr) {
        target.canvas->IntersectClip(page);
    }
    const XpRect whole(0, 0, storedSize.x, storedSize.y);
    XpRect placed = whole;
    if (fill_) {
        placed.FitOutside(page);
    } else {
        placed.FitInside(page);
    }
    if (cancel_.load()) {
        return kPrintPageCancelled;
    }
    if (!StretchJpeg(target, path, placed, whole)) {
        return kPrintPageFailed;
    }
    if (datePrint_ && target.canvas != nullptr) {
        // The stored picture is not turned upright: the stamp is, so that it stands in the
        // corner of the picture as it is seen.
        DatePrintDrawer drawer(datePrintSettings_);
        drawer.SetRotation(GetJpegDateRotation(path));
        // With fill_ the picture reaches beyond the page, so the stamp is placed in the part that
        // is really printed.
        XpRect text;
        (void)text.Intersect(placed, page);
        (void)drawer.Draw(*target.canvas, text, page, date);
    }
    return cancel_.load() ? kPrintPageCancelled : kPrintPageDone;
}

bool PrintManager::StretchJpeg(const JpegPageTarget& target, const XpStringT& path,
                               const XpRect& to, const XpRect& from) {
    if (path.IsEmpty() || printer_ == nullptr) {
        return false;
    }
    if (target.canvas == nullptr) {
        // The queue's document formats answer for the driver's check of the JPEG data; the
        // printer scales the file itself, so the destination only says fill or fit.
        if (!printer_->SupportsDocumentFormat(kJpegMimeType) || !XpFileExists(path)) {
            return false;
        }
        const XpRect page = PageRect();
        // FitInside never exceeds the page, so a larger side means fill. A 3000 x 2000 picture
        // filling a 4800 x 6800 page is placed 10200 wide and counts as covering.
        const bool covers = to.GetWidth() > page.GetWidth() || to.GetHeight() > page.GetHeight();
        return printer_->SubmitFile(path, kJpegMimeType, target.documentName,
                                    covers ? HostPrintScaling::kFill : HostPrintScaling::kFit);
    }
    XpImageIoJpeg reader(kTempJpegQuality, kSoftware);
    const std::unique_ptr<XpPixmapBase> stored =
        reader.ReadReducedPixmapFromPath(path, 1, nullptr, true, false);
    if (!stored) {
        return false;
    }
    XpRect source;
    // The source is limited to the pixels that were really decoded, in case they are fewer than
    // the size read earlier. No overlap means nothing to draw.
    if (!source.Intersect(from, XpRect(0, 0, stored->GetWidth(), stored->GetHeight()))) {
        return false;
    }
    target.canvas->StretchPixmap(to, *stored, source, true, kDatePrintRotationNone);
    return true;
}

// Turns the stamp the way the stored picture lies. Orientation 6 asks a viewer for a clockwise
// quarter turn, so the picture on paper lies counterclockwise and the stamp follows it. The
// mirrored values 4, 5 and 7 share the turn of their unmirrored neighbours, and 2 is treated like
// 1.
int32_t PrintManager::GetJpegDateRotation(const XpStringT& path) {
    XpImageIoJpeg reader(kTempJpegQuality, kSoftware);
    const XpSharedPtr<XpTiffTagManager> tags = reader.ReadExifTagsFromPath(path);
    const XpTiffTagDataBase* tag = tags ? tags->FindTag(kTagOrientation, true) : nullptr;
    if (tag == nullptr || tag->GetCount() == 0) {
        return kDatePrintRotationNone;
    }
    // The tag is read as text; anything that is not a number gives 0 and so no rotation.
    switch (std::atoi(XpToUtf8(tag->FormatValue(0)).c_str())) {
        case 3:
        case 4:
            return kDatePrintRotationHalf;
        case 5:
        case 6:
            return kDatePrintRotationCounterClockwise;
        case 7:
        case 8:
            return kDatePrintRotationClockwise;
        default:
            return kDatePrintRotationNone;
    }
}

// Places the picture in the target and returns the area it takes up there, which the callers use
// for the stamp and the preview's clip. Without a picture the area is empty.
XpRect PrintManager::DrawImage(HostCanvas& canvas, const XpRect& target,
                               const XpSharedPtr<XpPixmapBase>& pixmap, bool printing,
                               int32_t quarterTurns) {
    if (!pixmap) {
        return XpRect();
    }
    const XpRect whole(0, 0, pixmap->GetWidth(), pixmap->GetHeight());
    // An odd number of quarter turns swaps the sides for the placing only; the source rectangle
    // stays that of the unturned pixels.
    const bool turned = printing && (quarterTurns & 1) != 0;
    XpRect placed = turned ? XpRect(0, 0, whole.GetHeight(), whole.GetWidth()) : whole;
    // For a 300 x 300 picture in a 600 x 400 target, filling gives 600 x 600 and fitting 400 x
    // 400.
    if (fill_) {
        placed.FitOutside(target);
    } else {
        placed.FitInside(target);
    }
    if (printing) {
        canvas.IntersectClip(target);
        StretchPixmap(canvas, placed, whole, *pixmap, quarterTurns);
        canvas.RemoveClip();
    } else if (!placed.IsEmpty()) {
        // The preview draws only the part of the picture inside the target, so that the window's
        // clip (its update region, which the later exclusions narrow) stays as it was.
        XpRect visible;
        (void)visible.Intersect(placed, target);
        // Maps a distance in the placed picture back to source pixels. If 300 rows are placed from
        // -100 to 500 and 0 to 400 is visible, the source rows are 100 * 300 / 600 = 50 to 500 *
        // 300 / 600 = 250. The product is taken in 64 bits, as two lengths of 50000 already exceed
        // 32.
        const auto scale = [](int32_t offset, int32_t source, int32_t placedLength) {
            return static_cast<int32_t>(static_cast<int64_t>(offset) * source / placedLength);
        };
        const XpRect from(
            scale(visible.left - placed.left, whole.GetWidth(), placed.GetWidth()),
            scale(visible.top - placed.top, whole.GetHeight(), placed.GetHeight()),
            scale(visible.right - placed.left, whole.GetWidth(), placed.GetWidth()),
            scale(visible.bottom - placed.top, whole.GetHeight(), placed.GetHeight()));
        // The division rounds down, so a very small picture can leave no source pixels; nothing is
        // drawn then.
        if (!visible.IsEmpty() && !from.IsEmpty()) {
            DrawReducedPreview(canvas, visible, pixmap, from);
        }
    }
    // When filling, the picture covers the whole target and the part outside is cut off, so the
    // target is the area in use.
    return fill_ ? target : placed;
}

void PrintManager::DrawReducedPreview(HostCanvas& canvas, const XpRect& to,
                                      const XpSharedPtr<XpPixmapBase>& pixmap, const XpRect& from) {
    // The scaled picture is kept between paints and made anew only if the picture, the target or
    // the source part differs. Holding the picture in reducedFor_ keeps its address from being
    // reused by another one, so comparing pointers is enough.
    if (!reduced_ || reducedFor_.get() != pixmap.get() || reducedTo_ != to ||
        reducedFrom_ != from) {
        // Cleared first, so that a failed attempt leaves no stale picture behind and the next
        // paint tries again.
        reduced_.reset();
        reducedFor_.Reset();
        auto reduced = std::make_unique<XpPixmapBgr24>();
        if (reduced->Create(to.GetWidth(), to.GetHeight()) != kXpOk) {
            return;
        }
        const std::unique_ptr<HostCanvas> into = HostCanvas::ForPixmap(*reduced);
        if (!into) {
            return;
        }
        // The paper beneath a picture with transparent parts.
        into->FillRect(XpRect(0, 0, to.GetWidth(), to.GetHeight()), kPaperColor);
        XpPixmapDrawToDC(*into, 0, 0, to.GetWidth(), to.GetHeight(), pixmap, from.left, from.top,
                         from.GetWidth(), from.GetHeight(), kXpDrawBoxThenBilinear, kXpDrawNearest);
        reduced_ = std::move(reduced);
        reducedFor_ = pixmap;
        reducedTo_ = to;
        reducedFrom_ = from;
    }
    canvas.DrawPixmap(XpPoint(to.left, to.top), *reduced_,
                      XpRect(0, 0, to.GetWidth(), to.GetHeight()));
}

void PrintManager::StretchPixmap(HostCanvas& canvas, const XpRect& to, const XpRect& from,
                                 const XpPixmapBase& pixmap, int32_t quarterTurns) {
    canvas.StretchPixmap(to, pixmap, from, true, quarterTurns);
}

// Shows the sheet turned so that the picture stands upright, while printing turns the picture
// instead. The printable area is scaled with the sheet and follows its turn. It relies on the
// sizes stored by UpdatePageGeometry.
PrintManager::PreviewRects PrintManager::ComputePreviewRects(const XpRect& display,
                                                             bool pictureLandscape) const {
    const XpRect available(display.left + kPreviewInset, display.top + kPreviewInset,
                           display.right - kPreviewInset, display.bottom - kPreviewInset);
    const bool paperPortrait = physicalWidth_ < physicalHeight_;
    // True for a landscape picture on portrait paper and for a portrait picture on landscape
    // paper.
    const bool turned = pictureLandscape == paperPortrait;
    const int32_t shownWidth = turned ? physicalHeight_ : physicalWidth_;
    const int32_t shownHeight = turned ? physicalWidth_ : physicalHeight_;
    PreviewRects rects;
    rects.paper = XpRect(0, 0, shownWidth, shownHeight);
    rects.paper.FitInside(available);
    // The scale is the paper's shown height over the sheet's: each length times that height,
    // divided after, so that a half stays a half.
    const auto scaled = [&](int32_t length) {
        // For a sheet 6600 high shown 660 high, a length of 105 gives 105 * 660 / 6600 = 10.5 and
        // rounds to 11. The test avoids a division by zero while no page size is known.
        return shownHeight > 0 ? RoundHalfUp(static_cast<double>(length) * rects.paper.GetHeight() /
                                             shownHeight)
                               : 0;
    };
    const int32_t x = scaled(printable_.left);
    const int32_t y = scaled(printable_.top);
    const int32_t pw = scaled(printable_.GetWidth());
    const int32_t ph = scaled(printable_.GetHeight());
    const XpRect& paper = rects.paper;
    XpRect printable;
    if (!turned) {
        printable = XpRect(paper.left + x, paper.top + y, paper.left + x + pw, paper.top + y + ph);
    } else if (paperPortrait) {
        // The sheet lies counterclockwise: its top is at the shown left and its left side at the
        // shown bottom. With x 10, y 20, pw 200 and ph 300 the area runs from left + 20 to left +
        // 320 and from bottom - 210 to bottom - 10.
        printable =
            XpRect(paper.left + y, paper.bottom - pw - x, paper.left + y + ph, paper.bottom - x);
    } else {
        // The opposite turn, clockwise: the sheet's top is at the shown right and its left side at
        // the shown top. This mirrors the turn DrawPage gives a portrait picture on a landscape
        // page.
        printable =
            XpRect(paper.right - y - ph, paper.top + x, paper.right - y, paper.top + x + pw);
    }
    // One pixel in on each side keeps the frame of the printable area off the line around the
    // paper.
    const XpRect inner(paper.left + 1, paper.top + 1, paper.right - 1, paper.bottom - 1);
    (void)rects.printable.Intersect(printable, inner);
    return rects;
}

// Paints from front to back: picture and stamp, then the paper, then the background. Each finished
// area is taken out of the clip, so later fills cannot cover it and the window does not flicker.
// Changing the order would paint over the picture.
void PrintManager::DrawPreviewPage(HostCanvas& canvas, const XpRect& display,
                                   const XpSharedPtr<XpPixmapBase>& pixmap,
                                   const XpDateTime& date) {
    // Without a picture the sheet is shown in landscape.
    const bool pictureLandscape = !pixmap || pixmap->GetWidth() > pixmap->GetHeight();
    const PreviewRects rects = ComputePreviewRects(display, pictureLandscape);
    const XpRect occupied = DrawImage(canvas, rects.printable, pixmap, false);
    if (datePrint_ && !occupied.IsEmpty()) {
        DatePrintDrawer drawer(datePrintSettings_);
        drawer.SetRotation(kDatePrintRotationNone);
        (void)drawer.Draw(canvas, occupied, rects.printable, date);
    }
    if (!occupied.IsEmpty()) {
        canvas.ExcludeClip(occupied);
    }
    canvas.FillRect(rects.paper, kPaperColor);
    canvas.FrameRect(rects.paper, kPaperEdgeColor);
    canvas.FrameRect(rects.printable, kPrintableFrameColor);
    canvas.ExcludeClip(rects.paper);
    canvas.FillRect(display, kBackgroundColor);
    canvas.FrameRect(display, kBackgroundEdgeColor);
    // Leaves only what lies outside the display for the caller to paint.
    canvas.ExcludeClip(display);
}

XpStringT PrintManager::WriteTempJpeg(const XpStringT& pagePath, const XpPixmapBase& pixmap) {
    const XpStringT folder = XpGetSpecialFolderPath(kXpSpecialFolderTemporary, true);
    if (folder.IsEmpty()) {
        return {};
    }
    std::string pattern = XpToUtf8(folder);
    if (pattern.empty() || pattern.back() != '/') {
        pattern += '/';
    }
    pattern += "orvXXXXXX.jpg";
    // Creates the file under a free name and writes that name into the pattern in place; the 4 is
    // the length of ".jpg", which has to stay behind the six placeholder letters.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    const XpStringT path = XpFromUtf8(pattern);
    XpFile file;
    XpResult result = file.OpenPath(path, kXpFileWrite);
    if (result == kXpOk) {
        XpImageIoJpeg writer(kTempJpegQuality, kSoftware);
        // Without a page path there are no tags to take over, and the JPEG is written without
        // them.
        const XpSharedPtr<XpTiffTagManager> tags = pagePath.IsEmpty()
                                                       ? XpSharedPtr<XpTiffTagManager>()
                                                       : writer.ReadExifTagsFromPath(pagePath);
        result = writer.SaveWithExif(pixmap, tags, file, nullptr, XpRectTemplate<int32_t>(), false,
                                     false);
        // A write error may show up only on closing, so the result of Close counts, but it does
        // not replace an earlier error.
        const XpResult closed = file.Close();
        if (result == kXpOk) {
            result = closed;
        }
    }
    if (result != kXpOk) {
        // A broken file is never printed.
        (void)XpFileDelete(path, false);
        return {};
    }
    return path;
}

XpStringT PrintManager::GetIccProfileName(int32_t colorSpace) {
    if (colorSpace == kPrintColorSpaceSrgb) {
        return XpGetProgramRelativePath(u"Kivo_sRGB.icc");
    }
    if (colorSpace == kPrintColorSpaceAdobeRgb) {
        return XpGetProgramRelativePath(u"Kivo_AdobeRGB_1998.icc");
    }
    return {};
}

// Makes each transform at most once per job, on first use. The tried flag remembers a failure as
// well, so a missing profile is not looked up again for each page. The pointer stays owned by
// transforms_ and is valid until ResetJob.
const XpIccTransform* PrintManager::CreateColorSpace(int32_t colorSpace) {
    // Must come first, because the value is used as an array index below.
    if (colorSpace != kPrintColorSpaceSrgb && colorSpace != kPrintColorSpaceAdobeRgb) {
        return nullptr;
    }
    if (!transformTried_[colorSpace]) {
        transformTried_[colorSpace] = true;
        transforms_[colorSpace] =
            XpIccTransform::Create(GetIccProfileName(colorSpace),
                                   printer_ != nullptr ? printer_->GetIcmProfile() : XpStringT());
    }
    return transforms_[colorSpace].get();
}

void PrintManager::PostProgress(int32_t percent) const {
    // Read once into a local, because the UI thread may set the member to null between the test
    // and the use.
    XfView* view = progressView_.load();
    if (view == nullptr) {
        return;
    }
    XpSharedPtr<XfNotificationProgress> progress(
        XpMakeShared<XfNotificationProgress>(view->GetDocument(), XpSharedPtr<XfObject>(),
                                             kFfNotifyPrintProgress, XpSharedPtr<XfObject>()));
    progress->SetPercent(percent);
    XfPostNotification(XpSharedPtr<XfNotification>(progress));
}

void PrintManager::PostInternal(int32_t id) const {
    XfView* view = progressView_.load();
    if (view == nullptr) {
        return;
    }
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        view->GetDocument(), XpSharedPtr<XfObject>(), id, XpSharedPtr<XfObject>(), false, true)));
}

// A cancel outranks a failure, so pages missing because of it raise no error message. A failed job
// posts the cancelled id too, after its error; only a job with at least one good page is
// completed.
void PrintManager::PostOutcome(bool cancelled, bool failed) const {
    if (cancelled) {
        PostInternal(kFfNotifyPrintCancelled);  // a user's cancel says nothing more
    } else if (failed) {
        ReportJobFailed();
        PostInternal(kFfNotifyPrintCancelled);
    } else {
        ReportFailedPages();
        PostProgress(100);
        PostInternal(kFfNotifyPrintCompleted);
    }
}

// Reached only when the job as a whole succeeded. The names are put on lines of their own in one
// warning, so the user sees a single message however many pages failed.
void PrintManager::ReportFailedPages() const {
    if (failedPages_.empty() || XfGetApplication() == nullptr) {
        return;
    }
    XpStringT names;
    for (const XpStringT& name : failedPages_) {
        names += u"\n";
        names += name;
    }
    XpSharedPtr<XfNotificationWarning> warning(
        XpMakeShared<XfNotificationWarning>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                            kFfNotifyPrintCompleted, XpSharedPtr<XfObject>()));
    warning->SetMessage(XfFormatString(u"Warnings/Print/PagesFailed",
                                       static_cast<int32_t>(failedPages_.size()), names));
    XfPostNotification(XpSharedPtr<XfNotification>(warning));
}

// Posted without waiting for an answer, so neither the print thread nor PrintWithProgress is held
// up. Without an application there is no bus to post to.
void PrintManager::ReportJobFailed() const {
    if (XfGetApplication() == nullptr) {
        return;
    }
    XpSharedPtr<XfNotificationError> error(
        XpMakeShared<XfNotificationError>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                          kFfNotifyPrintCancelled, XpSharedPtr<XfObject>()));
    error->SetMessage(XfGetString(u"Errors/Print/JobFailed"));
    XfPostNotification(XpSharedPtr<XfNotification>(error));
}
