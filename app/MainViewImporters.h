// The suite's programs as the main view finds them: the browser's own folder, the program file
// of a suite component from its machine key with defaults beside the browser, and the DCF
// importer's. The commands themselves are members of MainView (MainViewImporters.cpp). Safe
// from any thread.
#pragma once

#include "platform/XpStringT.h"

// The folder of the browser's program (ORV_PROGRAM_DIR in tests), without a trailing "/".
XpStringT MainViewProgramFolder();

// "InstalledLocation" joined with "ExeName" of the suite's machine key `key` (its current
// version); an empty folder is `folder` beside the browser's program, an empty name `name`.
XpStringT MainViewSuiteProgramPath(const char16_t* key, const char16_t* folder,
                                   const char16_t* name);

// "InstalledLocation" and "ExeName" of the suite's machine key "Importer/DCF" (its current
// version); the folder defaults to "Importer" beside the running program, the name to
// "ORVDCFImporter".
XpStringT MainViewGetDcfImporterPath();
