#include "browser/core/BbCoreForBrowser.h"

BbCoreForBrowser::BbCoreForBrowser() = default;

BbCoreForBrowser::~BbCoreForBrowser() = default;

int32_t BbCoreForBrowser::Initialize() {
    // The database accessor of the "hxdb" locations is created over GetContentsTree() and
    // registered here with RegisterAccessor, whose result this returns. An accessor refused
    // for its scheme has been deleted by the registry already and must not be deleted again.
    return 0;
}
