// A print spooler that answers from a table the test fills: the printers with their port,
// default record, papers, media types, geometry, profile and extension path, the default
// printer, and the answer of the properties dialog (with the record it writes on OK), the
// document formats each takes unchanged. It counts what it was asked and keeps what it was sent.
// Test's thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/print/IHostPrintSpooler.h"

class HostPrintSpoolerFake : public IHostPrintSpooler {
  public:
    struct Printer {
        std::u16string name;
        bool opens = true;
        std::u16string port;
        HostPrintDevMode devMode;
        // False: the spooler cannot tell the lists (the printer then has none).
        bool listsPapers = true;
        std::vector<HostPrintPaper> papers;
        std::vector<HostPrintMediaType> mediaTypes;
        HostPrintPageGeometry geometry;
        std::u16string profile;
        std::string extensionPath;
        // What the properties dialog answers, and the record it writes when that is 1.
        int propertiesAnswer = 2;
        HostPrintDevMode propertiesResult;
        // The MIME types it takes as they are.
        std::vector<std::string> documentFormats;
    };
    // A file handed on unchanged.
    struct Submission {
        std::u16string printer;
        std::string path;
        std::string mimeType;
        std::u16string documentName;
        HostPrintScaling scaling = HostPrintScaling::kFit;
        int16_t orientation = 0;
    };

    std::vector<Printer> printers;
    std::u16string defaultPrinter;
    // How often each printer was opened.
    std::map<std::u16string, int> opened;
    int enumerations = 0;
    // The jobs asked for (none starts: drawn jobs need a real queue's page).
    int jobsBegun = 0;
    std::vector<Submission> submissions;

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
    Printer* Find(std::u16string_view name);
};
