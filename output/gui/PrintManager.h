// The print renderer of the print preview dialog: it turns the preview's pages into print jobs
// and draws the same pages into the preview. Ordinarily every page is decoded, turned to the
// paper's orientation, fitted into (or made to fill) the printable area and drawn through the
// job's canvas in one job for all pages (bitmap printing), its pixels converted by LittleCMS
// from the page's colour space to the printer's profile when the printer's record asks for
// colour matching by the system. When the printer prints EXIF and takes JPEG documents, each
// page's JPEG file goes to it unchanged in a job of its own (JPEG pass-through); one that must
// carry the date stamp is drawn from its stored picture with the stamp in a job of its own, and
// a page the printer refuses is printed as a bitmap in its own job.
// Failed pages are counted and named to the user; the job reports through the bus under the
// page source's document (40016 to 40019).
//
// Threads: the setters, DrawPreviewPage and PrintWithProgress on the UI thread; Print and the
// drawing of pages on the print thread while the UI thread sits in the progress dialog;
// RequestCancel on any thread (the cancel flag is atomic). The manager borrows the printer and
// the page source, which the print thread alone uses during a job.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/FfDatePrintSettings.h"
#include "platform/XpDateTime.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class FfViewPrintPreview;
class HostCanvas;
class IHostPrintJob;
class XfView;
class XpIccTransform;
class XpPixmapBase;
class XpPrinter;

// Print progress: page i of n starts (percent i * 100 / n), 100 when all are through.
constexpr int32_t kFfNotifyPrintProgress = 40016;
// The job ended normally.
constexpr int32_t kFfNotifyPrintCompleted = 40017;
// The job was cancelled, or failed altogether.
constexpr int32_t kFfNotifyPrintCancelled = 40018;
// The last notification of every job.
constexpr int32_t kFfNotifyPrintEnd = 40019;

// The colour-space types of pages.
constexpr int32_t kPrintColorSpaceSrgb = 1;
constexpr int32_t kPrintColorSpaceAdobeRgb = 2;

// The results of drawing a page and of a one-page job.
enum PrintPageResult : int32_t {
    kPrintPageDone = 0,
    kPrintPageFailed = 1,
    kPrintPageCancelled = 2,
};

// The print thread's procedure: Print of the manager; 0.
uint32_t PrintManagerThreadProc(void* manager);

class PrintManager {
  public:
    // The string-table prefix of the job's progress dialog.
    static constexpr const char16_t* kProgressTitleKey = u"Messages/DocumentPrint";
    static constexpr int kTempJpegQuality = 100;
    static constexpr const char* kSoftware = "Lumivane";

    PrintManager();
    virtual ~PrintManager();
    PrintManager(const PrintManager&) = delete;
    PrintManager& operator=(const PrintManager&) = delete;

    // ---- set-up (UI thread) ----
    void SetPageSource(FfViewPrintPreview* source);
    void SetPrinter(XpPrinter* printer);
    void SetDocumentName(const XpStringT& name);
    // With a printer: its sheet and printable rectangle in device pixels; after every change of
    // printer or printer settings.
    void UpdatePageGeometry();
    void SetFillPage(bool fill);
    void SetDatePrint(bool on);
    bool GetDatePrint() const;
    // The manager's own record, edited in place by the date stamp's dialog.
    FfDatePrintSettings& GetDatePrintSettings();
    void SetDatePrintSettings(const FfDatePrintSettings& settings);
    // Sets the cancel flag of the running job (any thread).
    void RequestCancel();

    // ---- jobs ----
    // Nothing without a printer. Else a fresh document for `pageSource` (the page source as a
    // view) and a progress dialog without parent that follows it, the job on a thread of its
    // own while the dialog runs modally, then the join.
    void PrintWithProgress(XfView& pageSource);
    // The job on the calling thread (the print thread): JPEG pass-through when the printer
    // prints EXIF, else bitmap printing; the cancel flag is cleared at the end.
    void Print();
    // One job for all pages.
    void PrintBitmapPages();
    // One job per page, each page's file unchanged when the printer takes it. No probe of the
    // driver's JPEG format check precedes the pages (CheckJpegFormatRestorer is not built: that
    // escape belongs to one driver and has no CUPS counterpart; the queue's document formats
    // answer instead).
    void PrintJpegPages();
    // One page's JPEG file in a job of its own (`storedSize` as the file stores it): the file
    // unchanged, or with the date print on a drawn page of the stored picture with its stamp.
    PrintPageResult PrintJpegPageJob(const XpStringT& path, const XpStringT& documentName,
                                     const XpPointTemplate<int32_t>& storedSize, int32_t index);
    // One page drawn as a bitmap in a job of its own.
    PrintPageResult PrintBitmapPageJob(const XpStringT& documentName, int32_t index);

    // ---- drawing ----
    // Where a JPEG page goes: the page canvas of a drawn job, or without one the queue, which
    // takes the file itself as a job named `documentName`.
    struct JpegPageTarget {
        HostCanvas* canvas = nullptr;
        XpStringT documentName;
    };
    // Draws a page of the job: the picture turned to the page's orientation (a square one is
    // never turned), colour-matched for `colorSpace` when the printer asks for it, fitted or
    // filling, with the date stamp turned as the picture was.
    PrintPageResult DrawPage(HostCanvas& canvas, const XpSharedPtr<XpPixmapBase>& pixmap,
                             const XpDateTime& date, int32_t colorSpace);
    // A JPEG page: the stored picture scaled and centred over the page (covering it with the
    // fill flag, else inside it) by StretchJpeg; with the date print on, the stamp turned as
    // the file's EXIF orientation turns the picture. Without a canvas the file goes to the
    // printer unchanged, and nothing can be drawn over it.
    PrintPageResult DrawJpegPage(const JpegPageTarget& target, const XpStringT& path,
                                 const XpPointTemplate<int32_t>& storedSize,
                                 const XpDateTime& date);
    // The JPEG picture from `from` (in stored pixels) into `to`. Without a canvas the file's
    // bytes go to a queue that takes JPEG documents unchanged, scaled by the printer to fill
    // the page when `to` covers it, else to fit; with a canvas its stored pixels (not turned
    // upright, as a printer reads JPEG data) are stretched onto the page. False when the file
    // cannot be read or the queue does not take it.
    bool StretchJpeg(const JpegPageTarget& target, const XpStringT& path, const XpRect& to,
                     const XpRect& from);
    // The date stamp's rotation for the EXIF orientation of a JPEG file (tag 274): 2 for
    // orientations 3 and 4, 3 for 5 and 6, 1 for 7 and 8, else (and without the tag) 0.
    static int32_t GetJpegDateRotation(const XpStringT& path);
    // Draws the picture into `target` (clipped to it) and gives the rectangle it takes: covering
    // the target with the fill flag, else fitted and centred; printing stretches it in one
    // drawing, turned by the quarter turns (kDatePrintRotationClockwise or
    // ...CounterClockwise), the preview scales the part inside the target upright with the
    // project's pixel code (modes 3 and 0) and leaves the canvas's clip as it was.
    XpRect DrawImage(HostCanvas& canvas, const XpRect& target,
                     const XpSharedPtr<XpPixmapBase>& pixmap, bool printing,
                     int32_t quarterTurns = 0);
    // The whole pixmap stretched into `to` in one drawing, turned on the way. Any source size
    // goes in one drawing here: the banded and tiled stretching of the older system family
    // (StretchBanded, StretchTiles and their enlargement factor) is not built.
    void StretchPixmap(HostCanvas& canvas, const XpRect& to, const XpRect& from,
                       const XpPixmapBase& pixmap, int32_t quarterTurns);
    // The part `from` of the preview's picture scaled into `to`: reduced once by the project's
    // pixel code (modes 3 and 0) and kept, so that repaints of an unchanged picture at an
    // unchanged size only copy it; a new picture or rectangle reduces again.
    void DrawReducedPreview(HostCanvas& canvas, const XpRect& to,
                            const XpSharedPtr<XpPixmapBase>& pixmap, const XpRect& from);
    // The preview of a page in the display rectangle: the paper, its printable rectangle, the
    // picture in it with the date stamp, and the background around the paper; the canvas's clip
    // then excludes the whole display rectangle.
    void DrawPreviewPage(HostCanvas& canvas, const XpRect& display,
                         const XpSharedPtr<XpPixmapBase>& pixmap, const XpDateTime& date);

    // The rectangles of the preview: the paper scaled into the display rectangle (shrunk by 8
    // pixels) in the picture's orientation, and the printable rectangle on it.
    struct PreviewRects {
        XpRect paper;
        XpRect printable;
    };
    PreviewRects ComputePreviewRects(const XpRect& display, bool pictureLandscape) const;

    // ---- files and profiles ----
    // The picture as a JPEG (quality 100, the page file's tags) in a new file "orvXXXXXX.jpg" of
    // the temporary folder; empty when it could not be written whole (the file is gone then).
    XpStringT WriteTempJpeg(const XpStringT& pagePath, const XpPixmapBase& pixmap);
    // "Kivo_sRGB.icc" (type 1) or "Kivo_AdobeRGB_1998.icc" (type 2) in the program folder; empty
    // for other types.
    static XpStringT GetIccProfileName(int32_t colorSpace);
    // The transform from the colour space's profile to the printer's, made once per job and
    // type; null when LittleCMS refuses either profile. It stands for the system's matching by
    // a linked profile: the Win32 headers BitmapInfo and BitmapInfoV5 are not built, the
    // pixmap's own layout (HostPixmapImage) and this transform take their roles.
    const XpIccTransform* CreateColorSpace(int32_t colorSpace);

    // The geometry read by UpdatePageGeometry.
    const XpRect& GetPrintableRect() const { return printable_; }
    int32_t GetPhysicalWidth() const { return physicalWidth_; }
    int32_t GetPhysicalHeight() const { return physicalHeight_; }

  private:
    // The job's notifications, under the progress view's document; none without a view.
    void PostProgress(int32_t percent) const;
    void PostInternal(int32_t id) const;
    // The end of a job before 40019: 40018 for a cancel, the error and 40018 for a failed job,
    // else the warning of failed pages (if any), 100 % and 40017.
    void PostOutcome(bool cancelled, bool failed) const;
    // Before the end: the failed pages named to the user (some failed), or the job's failure.
    void ReportFailedPages() const;
    void ReportJobFailed() const;
    void NoteFailedPage(int32_t index);
    // (0, 0, printable width, printable height): the job's canvas starts at the printable corner.
    XpRect PageRect() const;
    // One page of a drawn job: a missing file, a picture that cannot be decoded and a profile
    // LittleCMS refuses fail before the page starts.
    PrintPageResult DrawBitmapJobPage(IHostPrintJob& job, int32_t index, bool convert,
                                      int32_t colorSpace);
    void ResetJob();

    XpPrinter* printer_ = nullptr;
    FfViewPrintPreview* source_ = nullptr;
    // Set by PrintWithProgress on the UI thread while the job runs, read by the print thread.
    std::atomic<XfView*> progressView_{nullptr};
    XpStringT documentName_;
    XpRect printable_;
    int32_t physicalWidth_ = 0;
    int32_t physicalHeight_ = 0;
    bool fill_ = false;
    bool systemIcm_ = false;
    bool exifPrint_ = false;
    std::atomic<bool> cancel_{false};
    bool datePrint_ = true;
    FfDatePrintSettings datePrintSettings_;
    // The job's failed pages (their file names) and transforms by colour-space type.
    std::vector<XpStringT> failedPages_;
    std::unique_ptr<XpIccTransform> transforms_[3];
    bool transformTried_[3] = {false, false, false};
    // The preview's reduced picture, the picture it was made from and its rectangles.
    std::unique_ptr<XpPixmapBase> reduced_;
    XpSharedPtr<XpPixmapBase> reducedFor_;
    XpRect reducedTo_;
    XpRect reducedFrom_;
};
