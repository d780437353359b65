// The print spooler over CUPS: the printers and their paper sizes through Qt Print Support (the
// server of CUPS_SERVER, else the client configuration), the port, defaults and media types
// from libcups, the page geometry of a high-resolution QPrinter, the colour profile
// $XDG_DATA_HOME/icc/<printer name>.icc, and the properties dialog HostPrinterPropertiesDialog.
// No printer driver names an extension library here. Nothing is asked of the server until a
// member is called. Jobs are drawn by Qt and sent with libcups. UI thread (and the print job's
// thread while the UI waits for it).
#pragma once

#include "host/print/IHostPrintSpooler.h"

class HostPrintSpoolerCups : public IHostPrintSpooler {
  public:
    HostPrintSpoolerCups();
    ~HostPrintSpoolerCups() override;

    std::vector<std::u16string> EnumPrinterNames() override;
    std::u16string GetDefaultPrinterName() override;
    [[nodiscard]] bool OpenPrinter(std::u16string_view name) override;
    std::u16string GetPortName(std::u16string_view name) override;
    [[nodiscard]] bool GetDefaultDevMode(std::u16string_view name,
                                         HostPrintDevMode& devMode) override;
    [[nodiscard]] bool GetPapers(std::u16string_view name, const HostPrintDevMode& devMode,
                                 std::vector<HostPrintPaper>& papers) override;
    [[nodiscard]] bool GetMediaTypes(std::u16string_view name, const HostPrintDevMode& devMode,
                                     std::vector<HostPrintMediaType>& mediaTypes) override;
    [[nodiscard]] bool GetPageGeometry(std::u16string_view name, const HostPrintDevMode& devMode,
                                       HostPrintPageGeometry& geometry) override;
    std::u16string GetIcmProfile(std::u16string_view name,
                                 const HostPrintDevMode& devMode) override;
    // Always empty: the extension libraries of printer makers do not exist on this system.
    std::string GetDriverExtensionPath(std::u16string_view name) override;
    int ShowPrinterProperties(HostWindow* parent, std::u16string_view name,
                              HostPrintDevMode& devMode) override;
    // Qt draws the pages into a PDF file of the queue's page layout, which goes to the server
    // as one job (application/pdf, copies from the record) at EndDoc.
    std::unique_ptr<IHostPrintJob> BeginJob(std::u16string_view name,
                                            const HostPrintDevMode& devMode,
                                            std::u16string_view documentName,
                                            std::u16string_view outputFile = {}) override;
    // The queue's document-format-supported.
    bool SupportsDocumentFormat(std::u16string_view name, std::string_view mimeType) override;
    // cupsCreateDestJob and cupsStartDestDocument with print-scaling and
    // orientation-requested.
    [[nodiscard]] bool SubmitFile(std::u16string_view name, const HostPrintDevMode& devMode,
                                  const std::string& path, std::string_view mimeType,
                                  std::u16string_view documentName,
                                  HostPrintScaling scaling) override;
};
