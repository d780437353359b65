/*
 * Keeps the one process-wide pointer to the installed implementation in an atomic that swaps and
 * reads use; nothing here deletes it.
 */
#include "host/uicore/HostKeepAwake.h"

#include <atomic>

namespace {

std::atomic<IHostKeepAwake*>& InstalledKeepAwake() {
    static std::atomic<IHostKeepAwake*> keepAwake{nullptr};
    return keepAwake;
}

}  // namespace

IHostKeepAwake* IHostKeepAwake::Install(IHostKeepAwake* keepAwake) {
    return InstalledKeepAwake().exchange(keepAwake);
}

IHostKeepAwake* IHostKeepAwake::Installed() {
    return InstalledKeepAwake().load();
}
