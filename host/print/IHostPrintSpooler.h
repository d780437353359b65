// The print spooler as the printer objects ask it: the installed printers and the default one,
// a printer's port, default settings record, paper sizes, media types, page geometry, colour
// profile and driver extension, and its properties dialog. HostPrintSpoolerCups answers from a
// CUPS server; HostPrintSpoolerFake (host_print_testing) from a table. Printers are named as
// the spooler lists them. UI thread (and the print job's thread while the UI waits for it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/print/HostPrintDevMode.h"
#include "host/print/IHostPrintJob.h"
#include "host/uicore/HostGeometry.h"

class HostWindow;

struct HostPrintPaper {
    uint16_t id = 0;
    std::u16string name;
};

struct HostPrintMediaType {
    uint32_t id = 0;
    std::u16string name;
};

// How a document handed on unchanged is placed on the page.
enum class HostPrintScaling { kFit, kFill };

// The page of a settings record in device pixels: the whole sheet, and the printable
// rectangle on it.
struct HostPrintPageGeometry {
    int32_t physicalWidth = 0;
    int32_t physicalHeight = 0;
    HostRect printable;
};

class IHostPrintSpooler {
  public:
    virtual ~IHostPrintSpooler() = default;

    // The names of the printers, in the spooler's order.
    virtual std::vector<std::u16string> EnumPrinterNames() = 0;
    // The default printer's name; empty when there is none.
    virtual std::u16string GetDefaultPrinterName() = 0;
    // True when the printer is installed and can be asked.
    [[nodiscard]] virtual bool OpenPrinter(std::u16string_view name) = 0;
    // Where the printer's jobs go (the queue's device URI); empty when unknown.
    virtual std::u16string GetPortName(std::u16string_view name) = 0;
    // The printer's default settings, with a private tail of the spooler's size; false when the
    // printer cannot be asked.
    [[nodiscard]] virtual bool GetDefaultDevMode(std::u16string_view name,
                                                 HostPrintDevMode& devMode) = 0;
    // The paper sizes the printer offers, in its order; false when it cannot tell.
    [[nodiscard]] virtual bool GetPapers(std::u16string_view name, const HostPrintDevMode& devMode,
                                         std::vector<HostPrintPaper>& papers) = 0;
    [[nodiscard]] virtual bool GetMediaTypes(std::u16string_view name,
                                             const HostPrintDevMode& devMode,
                                             std::vector<HostPrintMediaType>& mediaTypes) = 0;
    // The page of the record's paper size and orientation; false when it cannot tell.
    [[nodiscard]] virtual bool GetPageGeometry(std::u16string_view name,
                                               const HostPrintDevMode& devMode,
                                               HostPrintPageGeometry& geometry) = 0;
    // The colour profile file of the printer; empty when it has none.
    virtual std::u16string GetIcmProfile(std::u16string_view name,
                                         const HostPrintDevMode& devMode) = 0;
    // The path of the driver extension library that the printer's driver names; empty when it
    // names none.
    virtual std::string GetDriverExtensionPath(std::u16string_view name) = 0;
    // Shows the printer's properties over `parent` (may be null) with the record's settings:
    // 1 when the user confirmed (the choices are written into the record), 2 when cancelled
    // (the record is untouched), -1 when the dialog could not be shown.
    virtual int ShowPrinterProperties(HostWindow* parent, std::u16string_view name,
                                      HostPrintDevMode& devMode) = 0;

    // Starts a job of drawn pages named `documentName` with the record's paper, orientation
    // and copies; with `outputFile` the document is written there as PDF instead of reaching
    // the printer. Null when the job cannot start.
    virtual std::unique_ptr<IHostPrintJob> BeginJob(std::u16string_view name,
                                                    const HostPrintDevMode& devMode,
                                                    std::u16string_view documentName,
                                                    std::u16string_view outputFile = {}) = 0;
    // True when the printer takes documents of the MIME type as they are.
    virtual bool SupportsDocumentFormat(std::u16string_view name, std::string_view mimeType) = 0;
    // Hands the file's bytes unchanged to the printer as one job of the MIME type, named
    // `documentName`, with the record's orientation and copies, fitted into or filling the
    // page; false when the job was not accepted.
    [[nodiscard]] virtual bool SubmitFile(std::u16string_view name, const HostPrintDevMode& devMode,
                                          const std::string& path, std::string_view mimeType,
                                          std::u16string_view documentName,
                                          HostPrintScaling scaling) = 0;
};
