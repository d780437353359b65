// The system clipboard (under X11 the CLIPBOARD selection). The program puts a data source on it,
// whose formats are rendered when a program asks for them, and reads blocks of bytes of
// registered clipboard formats, carried under their MIME types, whoever holds the clipboard.
// The application makes the one clipboard and installs it as the platform's (IXpClipboard), so
// the lower layers reach it through XpGetClipboard().
//
// Threads: SetDataSource, Clear, GetDataSource, HasFormat and Read belong to the UI thread. GetData
// and SetData (the platform's interface) are safe from any thread: off the UI thread they are
// handed to it and wait until it has run them (served by its loops and waits); they fail once the
// queue shuts down.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/XpClipboard.h"

class HostDataSource;

class HostClipboard final : public IXpClipboard {
  public:
    // On the UI thread.
    HostClipboard();
    ~HostClipboard() override;
    HostClipboard(const HostClipboard&) = delete;
    HostClipboard& operator=(const HostClipboard&) = delete;

    // The application's clipboard; null while there is no application.
    static HostClipboard* Instance();

    // Puts the source on the clipboard in place of what it held; the clipboard shares it until
    // another takes its place. False (and the clipboard unchanged) for a null or empty source.
    bool SetDataSource(std::shared_ptr<const HostDataSource> source);
    // Empties the clipboard when the program holds it.
    void Clear();
    // The source the program put on the clipboard while it still holds it; null otherwise.
    std::shared_ptr<const HostDataSource> GetDataSource() const;
    // Whether the clipboard holds data of the registered format, whoever put it there.
    bool HasFormat(uint32_t format) const;
    // The data of the registered format; false when the clipboard has none.
    bool Read(uint32_t format, std::vector<uint8_t>* data) const;

    // IXpClipboard: the platform's calls, from any thread. SetData puts a source with the one
    // cached format on the clipboard.
    [[nodiscard]] XpResult GetData(uint32_t format, std::vector<uint8_t>* data) override;
    [[nodiscard]] XpResult SetData(uint32_t format, const std::vector<uint8_t>& data) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
