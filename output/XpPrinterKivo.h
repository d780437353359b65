// A printer of the maker's own: its driver names an extension library (only the spooler may
// name it, and only a library inside the program's folder is loaded), and through the library
// the printer reads and writes the paper size, borderless printing and EXIF printing in its
// settings record. The maker's special paper sizes have ids of the program's (125 to 128 for
// printer types whose high byte is 0x01, 300 and 301 for 0x02) that the library translates to
// its own. A printer whose library cannot be found, loaded or bound whole does not open as
// this kind (the manager then makes a plain one). Thread rules of XpPrinter.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "output/XpPrinter.h"
#include "output/XpPrinterDriverExtension.h"

class XpPrinterKivo : public XpPrinter {
  public:
    XpPrinterKivo(IHostPrintSpooler& spooler, const XpStringT& name);
    ~XpPrinterKivo() override;

    bool HasDriverExtension() const override;
    void SetPaperSize(uint16_t paperId) override;
    uint16_t GetPaperSize() const override;
    bool SupportsExifPrint() const override;
    bool GetExifPrint() const override;
    void SetExifPrint(bool on) override;
    // True for a JPEG whose ExifVersion is 2.00 or later.
    bool CanExifPrintFile(const XpStringT& path) const override;
    bool SupportsBorderless() const override;
    bool IsBorderlessAvailable() const override;
    bool GetBorderless() const override;
    void SetBorderless(bool on) override;
    [[nodiscard]] bool AttachDriver() override;
    uint16_t MapPaperId(int16_t driverPaperId) const override;

    // Frees a library loaded before and loads the one the driver names, binding its entry
    // points and reading the printer type; false leaves the printer without an extension.
    [[nodiscard]] bool LoadExtension();
    // The extension library's path as the spooler names it; empty when it names none.
    XpStringT GetExtensionPath() const;
    // Binds the 25 entry points of the loaded library in order; true only when all are found
    // (else none is kept).
    [[nodiscard]] bool BindEntryPoints();
    int16_t ToDriverPaperId(uint16_t paperId) const;
    uint16_t FromDriverPaperId(int16_t driverPaperId) const;
    // The type the library reported when it was loaded; its high byte selects the special
    // paper ids.
    uint16_t GetPrinterType() const { return printerType_; }

  private:
    struct ModuleClose {
        void operator()(void* module) const;
    };

    std::unique_ptr<void, ModuleClose> module_;
    XpPrinterDriverEntryPoints entries_;
    bool bound_ = false;
    uint16_t printerType_ = 0;
    // Driver paper id -> program paper id, filled on first use.
    mutable std::map<int16_t, uint16_t> paperIds_;
};
