/*
 * Answers the spooler's questions from the public `printers` table, so a test fills the table
 * before the code under test asks. Questions about one printer go through Find by name, and an
 * unknown name gives false, an empty string or -1 with the caller's output left as it was. The
 * counters and the list of submissions only grow, and nothing here resets them.
 */
#include "host/print/testing/HostPrintSpoolerFake.h"

#include <algorithm>

// Compares names exactly, and the first of two equal names wins. The pointer leads into
// `printers`, so it holds only until the table is changed.
HostPrintSpoolerFake::Printer* HostPrintSpoolerFake::Find(std::u16string_view name) {
    for (Printer& printer : printers) {
        if (printer.name == name) {
            return &printer;
        }
    }
    return nullptr;
}

std::vector<std::u16string> HostPrintSpoolerFake::EnumPrinterNames() {
    ++enumerations;
    std::vector<std::u16string> names;
    for (const Printer& printer : printers) {
        names.push_back(printer.name);
    }
    return names;
}

std::u16string HostPrintSpoolerFake::GetDefaultPrinterName() {
    return defaultPrinter;
}

bool HostPrintSpoolerFake::OpenPrinter(std::u16string_view name) {
    // Counted before the lookup, so unknown printers and those that refuse to open get an entry
    // too.
    ++opened[std::u16string(name)];
    const Printer* printer = Find(name);
    return printer != nullptr && printer->opens;
}

std::u16string HostPrintSpoolerFake::GetPortName(std::u16string_view name) {
    const Printer* printer = Find(name);
    return printer != nullptr ? printer->port : std::u16string();
}

bool HostPrintSpoolerFake::GetDefaultDevMode(std::u16string_view name, HostPrintDevMode& devMode) {
    const Printer* printer = Find(name);
    if (printer == nullptr) {
        return false;
    }
    devMode = printer->devMode;
    return true;
}

bool HostPrintSpoolerFake::GetPapers(std::u16string_view name, const HostPrintDevMode&,
                                     std::vector<HostPrintPaper>& papers) {
    const Printer* printer = Find(name);
    // On false the caller's list keeps what it held. The same flag also governs GetMediaTypes, so
    // a printer gives both lists or neither.
    if (printer == nullptr || !printer->listsPapers) {
        return false;
    }
    papers = printer->papers;
    return true;
}

bool HostPrintSpoolerFake::GetMediaTypes(std::u16string_view name, const HostPrintDevMode&,
                                         std::vector<HostPrintMediaType>& mediaTypes) {
    const Printer* printer = Find(name);
    if (printer == nullptr || !printer->listsPapers) {
        return false;
    }
    mediaTypes = printer->mediaTypes;
    return true;
}

bool HostPrintSpoolerFake::GetPageGeometry(std::u16string_view name, const HostPrintDevMode&,
                                           HostPrintPageGeometry& geometry) {
    const Printer* printer = Find(name);
    if (printer == nullptr) {
        return false;
    }
    geometry = printer->geometry;
    return true;
}

std::u16string HostPrintSpoolerFake::GetIcmProfile(std::u16string_view name,
                                                   const HostPrintDevMode&) {
    const Printer* printer = Find(name);
    return printer != nullptr ? printer->profile : std::u16string();
}

std::string HostPrintSpoolerFake::GetDriverExtensionPath(std::u16string_view name) {
    const Printer* printer = Find(name);
    return printer != nullptr ? printer->extensionPath : std::string();
}

int HostPrintSpoolerFake::ShowPrinterProperties(HostWindow*, std::u16string_view name,
                                                HostPrintDevMode& devMode) {
    const Printer* printer = Find(name);
    if (printer == nullptr) {
        return -1;
    }
    // Only the answer 1 copies the prepared record; with 2 or -1 the caller's record stays
    // untouched, as the interface promises.
    if (printer->propertiesAnswer == 1) {
        devMode = printer->propertiesResult;
    }
    return printer->propertiesAnswer;
}

std::unique_ptr<IHostPrintJob> HostPrintSpoolerFake::BeginJob(std::u16string_view,
                                                              const HostPrintDevMode&,
                                                              std::u16string_view,
                                                              std::u16string_view) {
    // Counts the request even for an unknown printer, then gives null, the interface's answer for
    // a job that cannot start.
    ++jobsBegun;
    return nullptr;
}

bool HostPrintSpoolerFake::SupportsDocumentFormat(std::u16string_view name,
                                                  std::string_view mimeType) {
    const Printer* printer = Find(name);
    // An exact, case-sensitive match: "image/JPEG" is not found when the table holds "image/jpeg".
    return printer != nullptr &&
           std::find(printer->documentFormats.begin(), printer->documentFormats.end(), mimeType) !=
               printer->documentFormats.end();
}

bool HostPrintSpoolerFake::SubmitFile(std::u16string_view name, const HostPrintDevMode& devMode,
                                      const std::string& path, std::string_view mimeType,
                                      std::u16string_view documentName, HostPrintScaling scaling) {
    if (Find(name) == nullptr) {
        return false;
    }
    // The views are copied into strings, so the entry outlives the call. Of the record only the
    // orientation is kept. Neither `opens` nor `documentFormats` is consulted, and the file at
    // `path` is not read.
    submissions.push_back({std::u16string(name), path, std::string(mimeType),
                           std::u16string(documentName), scaling, devMode.orientation});
    return true;
}
