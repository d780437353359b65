/*
 * Paints a print job page by page into a PDF file, then hands the file to CUPS or, when the queue
 * name is empty, leaves it at the caller's path. The order is Begin, then StartPage and EndPage in
 * pairs, then EndDoc or AbortDoc. One painter stays active across all pages, and ended_ makes
 * StartPage and EndDoc refuse once the job is over. The PDF is deleted on every ending except a
 * successful job to a file.
 */
#include "host/print/HostPrintPdfJobPrivate.h"

#include <cups/cups.h>

#include <QDir>
#include <QFile>
#include <QRect>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostQt.h"

HostPrintPdfJob::HostPrintPdfJob(std::string queue, const HostPrintDevMode& devMode,
                                 std::u16string_view title)
    : queue_(std::move(queue)), devMode_(devMode), title_(HostToQString(title).toStdString()) {}

HostPrintPdfJob::~HostPrintPdfJob() {
    if (!ended_) {
        AbortDoc();
    }
}

bool HostPrintPdfJob::Begin(const QPageLayout& portrait, int resolution,
                            std::u16string_view outputFile) {
    const QRect full = portrait.fullRectPixels(resolution);
    const QRect paint = portrait.paintRectPixels(resolution);
    if (devMode_.orientation == kHostPrintLandscape) {
        // As the spooler's page geometry: the portrait's bottom margin is the landscape's left.
        origin_ = QPoint(full.height() - (paint.top() + paint.height()), paint.left());
    } else {
        origin_ = paint.topLeft();
    }
    if (queue_.empty()) {
        if (outputFile.empty()) {
            return false;
        }
        path_ = HostToQString(outputFile);
    } else {
        temp_.setFileTemplate(QDir::tempPath() + QStringLiteral("/orvprintXXXXXX.pdf"));
        if (!temp_.open()) {
            return false;
        }
        path_ = temp_.fileName();
        // open() created the file under a unique name; it is closed so that QPrinter can write to
        // that name.
        temp_.close();
    }
    printer_.emplace(QPrinter::HighResolution);
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(path_);
    printer_->setResolution(resolution);
    printer_->setDocName(QString::fromStdString(title_));
    // Full page and zero margins put the painter's origin at the paper's corner; StartPage adds
    // the margin through origin_.
    printer_->setFullPage(true);
    QPageLayout layout(portrait.pageSize(), QPageLayout::Portrait, QMarginsF());
    layout.setOrientation(devMode_.orientation == kHostPrintLandscape ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
    return printer_->setPageLayout(layout);
}

HostCanvas* HostPrintPdfJob::StartPage() {
    if (ended_ || canvas_ != nullptr || !printer_) {
        return nullptr;
    }
    // The first page comes with begin(); only later ones need newPage().
    if (!painter_.isActive()) {
        if (!painter_.begin(&*printer_)) {
            return nullptr;
        }
    } else if (!printer_->newPage()) {
        return nullptr;
    }
    // EndPage restores this state, so the shift by origin_ does not add up from page to page.
    painter_.save();
    painter_.translate(origin_);
    canvas_ = HostCanvas::OverPainter(painter_);
    return canvas_.get();
}

bool HostPrintPdfJob::EndPage() {
    if (canvas_ == nullptr) {
        return false;
    }
    canvas_.reset();
    painter_.restore();
    return true;
}

bool HostPrintPdfJob::EndDoc() {
    if (ended_) {
        return false;
    }
    canvas_.reset();
    ended_ = true;
    // end() completes the PDF, so it must come before the file is sent. A job without a page never
    // activated the painter and fails here.
    if (!painter_.isActive() || !painter_.end()) {
        Drop();
        return false;
    }
    if (queue_.empty()) {
        return true;  // the caller's file stays
    }
    cups_option_t* options = nullptr;
    // A copy count below 1 is sent as 1.
    const int count = cupsAddOption(
        "copies", std::to_string(devMode_.copies > 0 ? devMode_.copies : 1).c_str(), 0, &options);
    const QByteArray file = QFile::encodeName(path_);
    const int job = cupsPrintFile(queue_.c_str(), file.constData(), title_.c_str(), count, options);
    cupsFreeOptions(count, options);
    // cupsPrintFile has passed the contents on by the time it returns, so the temporary file can
    // go; a job id of 0 means failure.
    Drop();
    return job > 0;
}

void HostPrintPdfJob::AbortDoc() {
    canvas_.reset();
    ended_ = true;
    if (painter_.isActive()) {
        (void)printer_->abort();
        (void)painter_.end();
    }
    Drop();
}

void HostPrintPdfJob::Drop() {
    if (!path_.isEmpty()) {
        QFile::remove(path_);
    }
}
