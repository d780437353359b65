#include "output/XpPrinterManager.h"

XpPrinterManager::XpPrinterManager() = default;

XpPrinterManager::~XpPrinterManager() = default;
