// One print job of pages drawn through the canvas, begun by IHostPrintSpooler::BeginJob: each
// page between StartPage and EndPage, the document handed on by EndDoc or dropped by AbortDoc
// (then nothing reaches the printer). A job dropped unfinished is aborted. The page canvas has
// its origin at the printable area's corner and counts device pixels (those of the spooler's
// page geometry). Used on one thread.
#pragma once

class HostCanvas;

class IHostPrintJob {
  public:
    virtual ~IHostPrintJob() = default;

    // The canvas of a new page, valid until EndPage; null when no page can be started.
    virtual HostCanvas* StartPage() = 0;
    [[nodiscard]] virtual bool EndPage() = 0;
    // Finishes the document and hands it to the printer (or writes the job's file): false when
    // it did not get there.
    [[nodiscard]] virtual bool EndDoc() = 0;
    virtual void AbortDoc() = 0;
};
