// Registered names of the process: a window message or a clipboard format asked for by name gets
// an id from 0xC000 to 0xFFFF, the same id for every registration of the same name (compared
// without regard to ASCII case, as the system's registered names are), whichever kind asked
// first. A clipboard format also has the MIME type under which the clipboard and drag carry it.
// Ids are per process; no other process needs them. Stands on a map under a mutex: safe from
// any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class HostRegisteredNames {
  public:
    static constexpr uint32_t kFirstId = 0xC000;
    static constexpr uint32_t kLastId = 0xFFFF;

    struct ClipboardFormat {
        uint32_t id = 0;
        std::string mimeType;  // "application/x-orv-<the name in lower case>"
    };

    // The name's id; 0 for an empty name or when every id is taken.
    static uint32_t RegisterMessage(std::u16string_view name);
    // The name's id and MIME type; id 0 and no type for an empty name or a full table.
    static ClipboardFormat RegisterClipboardFormat(std::u16string_view name);

    // The name as first registered, empty for an id never handed out.
    static std::u16string GetName(uint32_t id);
    // The MIME type of a registered id, empty for an id never handed out.
    static std::string GetMimeType(uint32_t id);
    // The id that carries the MIME type, 0 when no registered name has it.
    static uint32_t FindByMimeType(std::string_view mimeType);

    // "application/x-orv-" and the name in lower case, every character outside letters, digits,
    // "." and "+" turned into "-" (a MIME type has no blanks).
    static std::string MimeTypeFor(std::u16string_view name);
};
