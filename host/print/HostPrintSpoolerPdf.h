// A print spooler without a server: one printer, "PDF", whose jobs Qt draws into a PDF file
// named when the spooler is made (or by the job). Its papers are A4 and Letter, its sheet
// has no margins (the printable area is the sheet) at 1200 dpi; with a colour profile file its
// record asks for colour matching by the system. It takes no document unchanged and has no
// driver extension or properties dialog. It serves the benchmarks and checks that print without
// a CUPS server. Used on one thread at a time.
#pragma once

#include <string>

#include "host/print/IHostPrintSpooler.h"

class HostPrintSpoolerPdf : public IHostPrintSpooler {
  public:
    static constexpr const char16_t* kPrinterName = u"PDF";

    explicit HostPrintSpoolerPdf(std::u16string outputFile, std::u16string profile = {});
    ~HostPrintSpoolerPdf() override;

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
    std::string GetDriverExtensionPath(std::u16string_view name) override;
    int ShowPrinterProperties(HostWindow* parent, std::u16string_view name,
                              HostPrintDevMode& devMode) override;
    // The job's own output file, else the spooler's.
    std::unique_ptr<IHostPrintJob> BeginJob(std::u16string_view name,
                                            const HostPrintDevMode& devMode,
                                            std::u16string_view documentName,
                                            std::u16string_view outputFile = {}) override;
    bool SupportsDocumentFormat(std::u16string_view name, std::string_view mimeType) override;
    [[nodiscard]] bool SubmitFile(std::u16string_view name, const HostPrintDevMode& devMode,
                                  const std::string& path, std::string_view mimeType,
                                  std::u16string_view documentName,
                                  HostPrintScaling scaling) override;

  private:
    std::u16string outputFile_;
    std::u16string profile_;
};
