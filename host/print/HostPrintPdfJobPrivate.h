// A print job drawn by Qt into a PDF file of a page layout: each page a canvas over a painter
// on the file's QPrinter, with its origin at the printable corner (device pixels of the layout's
// resolution). For a queue the file is a private temporary one that goes to the CUPS server at
// EndDoc (application/pdf, the record's copies, the title as the job's name) and is removed;
// without a queue it is the caller's output file, which stays after EndDoc and goes when the
// job is aborted. Used on one thread.
#pragma once

#include <QPageLayout>
#include <QPainter>
#include <QPoint>
#include <QPrinter>
#include <QString>
#include <QTemporaryFile>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/print/HostPrintDevMode.h"
#include "host/print/IHostPrintJob.h"

class HostCanvas;

class HostPrintPdfJob final : public IHostPrintJob {
  public:
    // `queue` empty: the document stays in the output file given to Begin.
    HostPrintPdfJob(std::string queue, const HostPrintDevMode& devMode, std::u16string_view title);
    ~HostPrintPdfJob() override;
    HostPrintPdfJob(const HostPrintPdfJob&) = delete;
    HostPrintPdfJob& operator=(const HostPrintPdfJob&) = delete;

    // The sheet and printable area of `portrait` (a portrait layout with the device's margins)
    // in the record's orientation; false when the file cannot be made.
    [[nodiscard]] bool Begin(const QPageLayout& portrait, int resolution,
                             std::u16string_view outputFile);

    HostCanvas* StartPage() override;
    [[nodiscard]] bool EndPage() override;
    [[nodiscard]] bool EndDoc() override;
    void AbortDoc() override;

  private:
    // The document's file goes: the temporary one after it was sent, an output file unfinished.
    void Drop();

    std::string queue_;
    HostPrintDevMode devMode_;
    std::string title_;
    bool ended_ = false;
    QTemporaryFile temp_;
    QString path_;
    QPoint origin_;
    std::optional<QPrinter> printer_;
    QPainter painter_;
    std::unique_ptr<HostCanvas> canvas_;
};
