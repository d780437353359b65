// The properties dialog of a printer (template 9146): the paper sizes and media types of its
// queue in combo boxes, portrait or landscape, and the number of copies, shown with the
// settings of a record. OK writes the choices into the record and ends with 1; Cancel ends with
// 2 and leaves the record as it was. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/print/IHostPrintSpooler.h"
#include "host/ui/HostDialog.h"

class HostPrinterPropertiesDialog : public HostDialog {
  public:
    static constexpr uint32_t kTemplateId = 9146;
    static constexpr uint32_t kIdPaperSize = 9147;
    static constexpr uint32_t kIdPortrait = 9148;
    static constexpr uint32_t kIdLandscape = 9149;
    static constexpr uint32_t kIdCopies = 9150;
    static constexpr uint32_t kIdMediaType = 9151;
    // The most copies one job asks for (the record's count is 16 bits).
    static constexpr int kMaxCopies = 9999;
    static constexpr int kCopiesDigits = 4;

    HostPrinterPropertiesDialog(std::u16string_view printerName, std::vector<HostPrintPaper> papers,
                                std::vector<HostPrintMediaType> mediaTypes,
                                HostPrintDevMode& devMode);

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override;

  private:
    std::u16string printerName_;
    std::vector<HostPrintPaper> papers_;
    std::vector<HostPrintMediaType> mediaTypes_;
    HostPrintDevMode& devMode_;
};
