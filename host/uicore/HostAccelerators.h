// An accelerator table: keys with their modifiers (Ctrl, Shift, Alt) and the command each sends.
// The keys are written as in the resource files: "Ctrl+Shift+A", "Alt+Left", "F5", "Delete".
// A table is a value; Find is safe from any thread while nobody changes the table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/uicore/HostKeys.h"

struct HostAccelerator {
    HostKey key = HostKey::None;
    HostModifiers modifiers;  // only the keyboard modifiers count
    uint32_t command = 0;
};

class HostAccelerators {
  public:
    HostAccelerators() = default;
    explicit HostAccelerators(std::vector<HostAccelerator> entries);

    // Adds an entry; a key that is already in the table keeps its first command.
    void Add(HostAccelerator entry);
    // The command of the key with exactly these keyboard modifiers (buttons are ignored); 0 when
    // the table has none.
    uint32_t Find(HostKey key, HostModifiers modifiers) const;
    const std::vector<HostAccelerator>& Entries() const { return entries_; }

    // Reads "Mod+Mod+Key" (modifiers Ctrl, Shift, Alt in any order and case; a key is a letter,
    // a digit, F1 to F24 or a name such as Left, Delete, Enter, Space, PageUp); false when the
    // text is not such a key.
    static bool ParseKeys(std::string_view text, HostKey& key, HostModifiers& modifiers);
    // The text ParseKeys reads back: modifiers in the order Ctrl, Shift, Alt.
    static std::string FormatKeys(HostKey key, HostModifiers modifiers);

  private:
    std::vector<HostAccelerator> entries_;
};
