// The suite's importer programs as the main view starts them: the DCF importer's program file.
// The commands themselves are members of MainView (MainViewImporters.cpp). Safe from any
// thread.
#pragma once

#include "platform/XpStringT.h"

// "InstalledLocation" and "ExeName" of the suite's machine key "Importer/DCF" (its current
// version); the folder defaults to "Importer" beside the running program, the name to
// "ORVDCFImporter".
XpStringT MainViewGetDcfImporterPath();
