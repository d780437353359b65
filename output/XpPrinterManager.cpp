/*
 * Resolves printer names to opened printer objects through one map whose key order ignores case.
 * The first lookup or listing fills the map with names and null pointers; FindPrinter then opens a
 * printer the first time its name is asked for and leaves the object in the map. The chosen name
 * is only stored, and is looked up when the current printer is requested. Callers get raw pointers
 * into the map, which stay valid only while the list is not cleared.
 */
#include "output/XpPrinterManager.h"

#include "host/print/IHostPrintSpooler.h"
#include "output/XpPrinter.h"
#include "output/XpPrinterKivo.h"

XpPrinterManager::XpPrinterManager(IHostPrintSpooler& spooler) : spooler_(spooler) {}

XpPrinterManager::~XpPrinterManager() {
    ClearPrinterList();
}

int XpPrinterManager::CountPrinters() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    std::vector<XpStringT> names;
    GetPrinterNames(names);
    return static_cast<int>(names.size());
}

void XpPrinterManager::GetPrinterNames(std::vector<XpStringT>& names) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (!listRead_) {
        LoadPrinterList();
    }
    for (const auto& entry : printers_) {
        names.push_back(entry.first);
    }
}

XpStringT XpPrinterManager::GetDefaultPrinterName() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    const std::u16string fallback = spooler_.GetDefaultPrinterName();
    if (!fallback.empty()) {
        return XpStringT(fallback.data(), static_cast<int32_t>(fallback.size()));
    }
    // The list is read for the first name when the spooler names no default.
    if (!listRead_) {
        LoadPrinterList();
    }
    return printers_.empty() ? XpStringT() : printers_.begin()->first;
}

XpStringT XpPrinterManager::GetCurrentPrinterName() const {
    return currentPrinterName_;
}

void XpPrinterManager::SetCurrentPrinterName(const XpStringT& name) {
    currentPrinterName_ = name;
}

XpPrinter* XpPrinterManager::FindPrinter(const XpStringT& name) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (!listRead_) {
        LoadPrinterList();
    }
    const auto found = printers_.find(name);
    if (found == printers_.end()) {
        const XpStringT fallback = GetDefaultPrinterName();
        // The second call searches for the default itself. If the list lacks that name too, and
        // the spooler still gives the same default, both names are equal and the search ends with
        // null instead of recursing again.
        return fallback != name ? FindPrinter(fallback) : nullptr;
    }
    // Null marks a name not opened yet or one whose opening failed, so a failure is not
    // remembered.
    if (found->second == nullptr) {
        found->second = CreatePrinter(found->first);
    }
    return found->second.get();
}

XpPrinter* XpPrinterManager::GetCurrentPrinter() {
    return FindPrinter(currentPrinterName_);
}

std::unique_ptr<XpPrinter> XpPrinterManager::CreatePrinter(const XpStringT& name) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    // The extended kind has to be tried first: a plain printer could open for the same name and
    // hide the extension.
    std::unique_ptr<XpPrinter> printer = std::make_unique<XpPrinterKivo>(spooler_, name);
    if (printer->Open()) {
        return printer;
    }
    printer = std::make_unique<XpPrinter>(spooler_, name);
    if (!printer->Open()) {
        return nullptr;
    }
    return printer;
}

void XpPrinterManager::LoadPrinterList() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    ClearPrinterList();
    for (const std::u16string& name : spooler_.EnumPrinterNames()) {
        printers_.emplace(XpStringT(name.data(), static_cast<int32_t>(name.size())), nullptr);
    }
    // Set even when the spooler gave no names, so an empty list is not read again at each lookup.
    listRead_ = true;
}

void XpPrinterManager::ClearPrinterList() {
    printers_.clear();
}
