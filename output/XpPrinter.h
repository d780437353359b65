// One printer of the spooler by name: opened once, it keeps the printer's port, a copy of its
// default settings record (which the setters and the properties dialog change, and every print
// job uses), the paper sizes and media types its driver offers, and answers geometry and
// colour-profile questions for the record's paper and orientation. The choices stay in this
// object's record while the program runs; the spooler's defaults are never written. A plain
// printer has no driver extension: its borderless and EXIF answers are no. The virtual
// members keep their slot order. Used on the UI thread, and by the print job's thread while
// the UI waits for it (never by two threads at once).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/print/HostPrintDevMode.h"
#include "host/print/IHostPrintSpooler.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpStringT.h"

class HostWindow;

struct XpPrinterPaper {
    uint16_t id = 0;
    XpStringT name;
};

struct XpPrinterMediaType {
    uint32_t id = 0;
    XpStringT name;
};

class XpPrinter {
  public:
    XpPrinter(IHostPrintSpooler& spooler, const XpStringT& name);
    XpPrinter(const XpPrinter&) = delete;
    XpPrinter& operator=(const XpPrinter&) = delete;

    virtual ~XpPrinter();
    // Opens the printer and reads its port, settings record, paper and media-type lists; false
    // when the spooler does not know it (the name copy is then emptied) or the driver cannot be
    // attached.
    [[nodiscard]] virtual bool Open();
    virtual bool IsOpen() const;
    virtual XpStringT GetName() const;
    virtual XpStringT GetPortName() const;
    // Appends the paper list, in the driver's order.
    virtual void GetPaperList(std::vector<XpPrinterPaper>& papers) const;
    virtual bool HasDriverExtension() const;
    // A plain printer's paper size cannot be set.
    virtual void SetPaperSize(uint16_t paperId);
    virtual uint16_t GetPaperSize() const;
    // The name of the record's paper size in the paper list; empty when it is not there.
    virtual XpStringT GetPaperName() const;
    // The sheet of the record's paper and orientation in device pixels.
    virtual void GetPhysicalPageSize(int32_t& width, int32_t& height) const;
    virtual void GetPrintableRect(XpRect& rect) const;
    virtual void GetMediaTypeList(std::vector<XpPrinterMediaType>& mediaTypes) const;
    virtual XpStringT GetMediaTypeName() const;
    // 1 portrait, 2 landscape.
    virtual int GetOrientation() const;
    virtual void SetOrientation(int orientation);
    virtual int16_t GetCopies() const;
    virtual void SetCopies(int16_t copies);
    // The colour profile file the system associates with the printer; empty when none.
    virtual XpStringT GetIcmProfile() const;
    // True when the record asks for colour matching by the system.
    virtual bool IsSystemIcm() const;
    virtual bool SupportsExifPrint() const;
    virtual bool GetExifPrint() const;
    virtual void SetExifPrint(bool on);
    virtual bool CanExifPrintFile(const XpStringT& path) const;
    virtual bool SupportsBorderless() const;
    virtual bool IsBorderlessAvailable() const;
    virtual bool GetBorderless() const;
    virtual void SetBorderless(bool on);
    // Called by Open once the printer is known; false fails the opening.
    [[nodiscard]] virtual bool AttachDriver();
    // The program's paper id of a driver's paper id (the same for a plain printer).
    virtual uint16_t MapPaperId(int16_t driverPaperId) const;

    // The settings record; null before Open read it.
    HostPrintDevMode* GetDevMode() const { return devMode_.get(); }
    // The printer's properties dialog over `parent` (may be null) on the settings record: 1
    // when the user confirmed (the record holds the choices), 2 when cancelled, -1 when the
    // printer is not open.
    int ShowPropertiesDialog(HostWindow* parent);

    // A print job of drawn pages on the settings record (see IHostPrintSpooler::BeginJob);
    // null when the printer is not open or the job cannot start.
    std::unique_ptr<IHostPrintJob> BeginJob(const XpStringT& documentName,
                                            const XpStringT& outputFile = XpStringT());
    // True when the printer takes documents of the MIME type unchanged.
    bool SupportsDocumentFormat(std::string_view mimeType) const;
    // Hands the file unchanged to the printer as a job of its own on the settings record.
    [[nodiscard]] bool SubmitFile(const XpStringT& path, std::string_view mimeType,
                                  const XpStringT& documentName, HostPrintScaling scaling);

  protected:
    IHostPrintSpooler& Spooler() const { return spooler_; }
    // The name as the spooler is asked with it; empty when the printer could not be opened.
    const std::u16string& NameCopy() const { return nameCopy_; }

    void ReadPortName();
    void ReadDevMode();
    void ReadPaperList();
    void ReadMediaTypeList();

  private:
    IHostPrintSpooler& spooler_;
    XpStringT name_;
    std::u16string nameCopy_;
    XpStringT portName_;
    bool opened_ = false;
    std::unique_ptr<HostPrintDevMode> devMode_;
    std::vector<XpPrinterPaper> papers_;
    std::vector<XpPrinterMediaType> mediaTypes_;
};
