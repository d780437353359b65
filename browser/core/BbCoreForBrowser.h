// The browser program's core: the browser core with the program's database accessor. The
// application object makes exactly one, initialises it right after construction and deletes it
// first when it goes. Threads as the core's (see BbCore.h).
#pragma once

#include <cstdint>

#include "browser/core/BbCore.h"

class BbCoreForBrowser : public BbCore {
  public:
    BbCoreForBrowser();
    ~BbCoreForBrowser() override;

    // Registers the program's database accessor of the "hxdb" locations; the registry's result.
    int32_t Initialize() override;
};
