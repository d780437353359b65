// The system clipboard as the platform layer sees it: blocks of bytes under numeric formats that
// the caller registers. The GUI installs its implementation at start-up and removes it before it
// goes; until then there is no clipboard and every use fails. XpMemoryClipboard keeps the data
// in the process (tests, and programs without a GUI). Install and the calls of both classes are
// safe from any thread; an implementation that must run on one thread hands the call over.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/XpCriticalSection.h"
#include "platform/XpResult.h"

class IXpClipboard {
  public:
    virtual ~IXpClipboard() = default;

    // Copies the data of the format; kXpErrGeneral when the clipboard cannot be opened or holds
    // no data of the format.
    [[nodiscard]] virtual XpResult GetData(uint32_t format, std::vector<uint8_t>* data) = 0;
    // Empties the clipboard and puts the data on it under the format; kXpErrGeneral when the
    // clipboard refuses it.
    [[nodiscard]] virtual XpResult SetData(uint32_t format, const std::vector<uint8_t>& data) = 0;
};

// Installs the clipboard the system uses (borrowed: the installer keeps it alive until it
// installs another or null) and returns the one installed before.
IXpClipboard* XpInstallClipboard(IXpClipboard* clipboard);
// The installed clipboard, or null.
IXpClipboard* XpGetClipboard();

class XpMemoryClipboard : public IXpClipboard {
  public:
    XpMemoryClipboard() = default;
    [[nodiscard]] XpResult GetData(uint32_t format, std::vector<uint8_t>* data) override;
    [[nodiscard]] XpResult SetData(uint32_t format, const std::vector<uint8_t>& data) override;

  private:
    XpCriticalSection lock_;
    std::map<uint32_t, std::vector<uint8_t>> data_;
};
