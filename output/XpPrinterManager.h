// The printers of the spooler, the default printer and the printer chosen in the print dialog.
// The list of names is read from the spooler once, on first use, and kept for the program's
// life (a printer installed later is seen at the next start); a printer object is made for a
// name when it is first asked for and kept, with its settings, until the program ends. The
// application object owns the one instance with the CUPS spooler; tests give another. Used on
// the UI thread (the print job's thread uses only the printer object it was handed).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"

class IHostPrintSpooler;
class XpPrinter;

class XpPrinterManager {
  public:
    explicit XpPrinterManager(IHostPrintSpooler& spooler);
    virtual ~XpPrinterManager();
    XpPrinterManager(const XpPrinterManager&) = delete;
    XpPrinterManager& operator=(const XpPrinterManager&) = delete;

    int CountPrinters();
    // Appends the printer names, in alphabetical order without regard to case.
    void GetPrinterNames(std::vector<XpStringT>& names);
    // The spooler's default printer; when it names none, the first of the list.
    XpStringT GetDefaultPrinterName();
    XpStringT GetCurrentPrinterName() const;
    void SetCurrentPrinterName(const XpStringT& name);
    // The printer of the name (without regard to case); for a name that is not installed the
    // default printer's, or null when the default has that same name. Null when the printer
    // cannot be opened (asked again at the next call).
    XpPrinter* FindPrinter(const XpStringT& name);
    XpPrinter* GetCurrentPrinter();
    // A new opened printer object: the maker's kind when its driver extension loads, else a
    // plain one; null when the printer cannot be opened.
    std::unique_ptr<XpPrinter> CreatePrinter(const XpStringT& name);

  protected:
    void LoadPrinterList();
    void ClearPrinterList();

  private:
    struct NoCaseLess {
        bool operator()(const XpStringT& a, const XpStringT& b) const {
            return a.CompareNoCase(b.GetCStr()) < 0;
        }
    };

    IHostPrintSpooler& spooler_;
    XpThreadChecker threadChecker_;  // the UI thread
    bool listRead_ = false;
    std::map<XpStringT, std::unique_ptr<XpPrinter>, NoCaseLess> printers_;
    XpStringT currentPrinterName_;
};
