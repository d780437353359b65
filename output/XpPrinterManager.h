// The printers of the system and the default printer's name. Nothing is enumerated when it is
// made: an empty printer map and an empty default name. The application object owns the one
// instance and only hands it out. Used on the UI thread and the printing job's thread.
#pragma once

#include "platform/XpStringT.h"

class XpPrinterManager {
  public:
    XpPrinterManager();
    virtual ~XpPrinterManager();
    XpPrinterManager(const XpPrinterManager&) = delete;
    XpPrinterManager& operator=(const XpPrinterManager&) = delete;

    const XpStringT& GetDefaultPrinterName() const { return defaultPrinterName_; }

  private:
    XpStringT defaultPrinterName_;
};
