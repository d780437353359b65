/*
 * Answers for its single printer from constants and the two strings given at construction.
 * PortraitLayout and kResolution feed both GetPageGeometry and BeginJob, so the sheet a caller
 * measures is the sheet the job draws, provided both calls get the same record. The paper number
 * travels from GetDefaultDevMode or GetPapers through the caller's record back into that layout.
 */
#include "host/print/HostPrintSpoolerPdf.h"

#include <QPageLayout>
#include <QPageSize>
#include <QRect>

#include "host/print/HostPrintPdfJobPrivate.h"

namespace {

// Shared by the geometry and the job: a different value in one of them would put drawing at the
// wrong scale.
constexpr int kResolution = 1200;
// These are the Windows paper numbers, as QPageSize::windowsId gives them for the same sizes.
constexpr uint16_t kPaperLetter = 1;
constexpr uint16_t kPaperA4 = 9;

bool IsPrinter(std::u16string_view name) {
    // An exact comparison, so "pdf" is not this printer.
    return name == HostPrintSpoolerPdf::kPrinterName;
}

// The record's paper as a portrait layout without margins; A4 for another paper.
QPageLayout PortraitLayout(const HostPrintDevMode& devMode) {
    const QPageSize size(devMode.paperSize == kPaperLetter ? QPageSize::Letter : QPageSize::A4);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF());
}

}  // namespace

HostPrintSpoolerPdf::HostPrintSpoolerPdf(std::u16string outputFile, std::u16string profile)
    : outputFile_(std::move(outputFile)), profile_(std::move(profile)) {}

HostPrintSpoolerPdf::~HostPrintSpoolerPdf() = default;

std::vector<std::u16string> HostPrintSpoolerPdf::EnumPrinterNames() {
    return {kPrinterName};
}

std::u16string HostPrintSpoolerPdf::GetDefaultPrinterName() {
    return kPrinterName;
}

bool HostPrintSpoolerPdf::OpenPrinter(std::u16string_view name) {
    return IsPrinter(name);
}

std::u16string HostPrintSpoolerPdf::GetPortName(std::u16string_view name) {
    // The output file stands in for the port, even though a job may name another file.
    return IsPrinter(name) ? outputFile_ : std::u16string();
}

bool HostPrintSpoolerPdf::GetDefaultDevMode(std::u16string_view name, HostPrintDevMode& devMode) {
    if (!IsPrinter(name)) {
        return false;
    }
    // Resets the whole record first, so nothing of the caller's earlier settings remains.
    devMode = HostPrintDevMode();
    devMode.paperSize = kPaperA4;
    devMode.icmMethod = profile_.empty() ? kHostPrintIcmNone : kHostPrintIcmSystem;
    return true;
}

bool HostPrintSpoolerPdf::GetPapers(std::u16string_view name, const HostPrintDevMode&,
                                    std::vector<HostPrintPaper>& papers) {
    if (!IsPrinter(name)) {
        return false;
    }
    papers = {{kPaperA4, u"A4"}, {kPaperLetter, u"Letter"}};
    return true;
}

bool HostPrintSpoolerPdf::GetMediaTypes(std::u16string_view name, const HostPrintDevMode&,
                                        std::vector<HostPrintMediaType>& mediaTypes) {
    // Cleared for an unknown name too. For this printer the empty list comes with true: it has no
    // media types, which is not an error.
    mediaTypes.clear();
    return IsPrinter(name);
}

bool HostPrintSpoolerPdf::GetPageGeometry(std::u16string_view name, const HostPrintDevMode& devMode,
                                          HostPrintPageGeometry& geometry) {
    if (!IsPrinter(name)) {
        return false;
    }
    const QRect full = PortraitLayout(devMode).fullRectPixels(kResolution);
    const bool landscape = devMode.orientation == kHostPrintLandscape;
    // Letter is 612 x 792 points, so at 1200 dpi it measures 10200 x 13200 pixels in portrait and
    // 13200 x 10200 in landscape. Without margins only the two sides need swapping.
    geometry.physicalWidth = landscape ? full.height() : full.width();
    geometry.physicalHeight = landscape ? full.width() : full.height();
    geometry.printable = {0, 0, geometry.physicalWidth, geometry.physicalHeight};
    return true;
}

std::u16string HostPrintSpoolerPdf::GetIcmProfile(std::u16string_view name,
                                                  const HostPrintDevMode&) {
    return IsPrinter(name) ? profile_ : std::u16string();
}

std::string HostPrintSpoolerPdf::GetDriverExtensionPath(std::u16string_view) {
    return {};
}

int HostPrintSpoolerPdf::ShowPrinterProperties(HostWindow*, std::u16string_view,
                                               HostPrintDevMode&) {
    // The same value the CUPS spooler gives when it cannot show its dialog; the record is left as
    // it was.
    return -1;
}

std::unique_ptr<IHostPrintJob> HostPrintSpoolerPdf::BeginJob(std::u16string_view name,
                                                             const HostPrintDevMode& devMode,
                                                             std::u16string_view documentName,
                                                             std::u16string_view outputFile) {
    if (!IsPrinter(name)) {
        return nullptr;
    }
    // The empty queue name makes the job keep its file instead of sending it to a server.
    auto job = std::make_unique<HostPrintPdfJob>(std::string(), devMode, documentName);
    // The layout stays portrait for a landscape record too, because Begin applies the orientation.
    if (!job->Begin(PortraitLayout(devMode), kResolution,
                    outputFile.empty() ? std::u16string_view(outputFile_) : outputFile)) {
        return nullptr;
    }
    return job;
}

bool HostPrintSpoolerPdf::SupportsDocumentFormat(std::u16string_view, std::string_view) {
    // With no format accepted there is nothing to submit, so SubmitFile refuses each call.
    return false;
}

bool HostPrintSpoolerPdf::SubmitFile(std::u16string_view, const HostPrintDevMode&,
                                     const std::string&, std::string_view, std::u16string_view,
                                     HostPrintScaling) {
    return false;
}
