/*
 * Turns key texts into a key with modifiers and back, and looks up the command of a key in a list
 * of entries. ParseKeys takes modifiers off the front of the text and hands the rest to
 * KeyFromName, which tries single characters, function keys, numpad digits and then the name
 * table. FormatKeys goes the other way over the same table. Add and Find both reduce modifiers
 * with Keys(), so stored and queried ones can be compared directly.
 */
#include "host/uicore/HostAccelerators.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace {

struct KeyName {
    const char* name;
    HostKey key;
};

// Named keys; the first name of a key is the one FormatKeys writes.
constexpr KeyName kKeyNames[] = {
    {"Backspace", HostKey::Back},
    {"Tab", HostKey::Tab},
    {"Enter", HostKey::Return},
    {"Return", HostKey::Return},
    {"Pause", HostKey::Pause},
    {"Esc", HostKey::Escape},
    {"Escape", HostKey::Escape},
    {"Space", HostKey::Space},
    {"PageUp", HostKey::PageUp},
    {"PageDown", HostKey::PageDown},
    {"End", HostKey::End},
    {"Home", HostKey::Home},
    {"Left", HostKey::Left},
    {"Up", HostKey::Up},
    {"Right", HostKey::Right},
    {"Down", HostKey::Down},
    {"Insert", HostKey::Insert},
    {"Delete", HostKey::Delete},
    {"Del", HostKey::Delete},
    {"Help", HostKey::Help},
    {"Apps", HostKey::Apps},
    {"Multiply", HostKey::Multiply},
    {"Add", HostKey::Add},
    {"Subtract", HostKey::Subtract},
    {"Decimal", HostKey::Decimal},
    {"Divide", HostKey::Divide},
    {"Plus", HostKey::OemPlus},
    {"Minus", HostKey::OemMinus},
    {"Comma", HostKey::OemComma},
    {"Period", HostKey::OemPeriod},
    {"BrowserBack", HostKey::BrowserBack},
    {"BrowserForward", HostKey::BrowserForward},
    {"LaunchMail", HostKey::LaunchMail},
};

// Ignores case. The casts to unsigned char are needed because tolower is undefined for negative
// values other than EOF, which a plain char may hold.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The name must not be empty, since name[0] is read unchecked; ParseKeys sees to that.
HostKey KeyFromName(std::string_view name) {
    if (name.size() == 1) {
        return HostKeyOf(name[0]);
    }
    // The length limit keeps n at 99 or below: "F12" gives 1, then 1 * 10 + 2 = 12. A non-digit
    // ends the search here, so a table name of two or three characters that starts with F would
    // not be reached.
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') {
                return HostKey::None;
            }
            n = n * 10 + (c - '0');
        }
        return HostFunctionKey(n);
    }
    // Relies on consecutive numpad codes: "Num7" gives Numpad0 + 7.
    if (name.size() == 4 && SameText(name.substr(0, 3), "Num") && name[3] >= '0' &&
        name[3] <= '9') {
        return static_cast<HostKey>(static_cast<int>(HostKey::Numpad0) + (name[3] - '0'));
    }
    for (const KeyName& k : kKeyNames) {
        if (SameText(name, k.name)) {
            return k.key;
        }
    }
    return HostKey::None;
}

}  // namespace

HostAccelerators::HostAccelerators(std::vector<HostAccelerator> entries) {
    for (HostAccelerator& e : entries) {
        Add(e);
    }
}

void HostAccelerators::Add(HostAccelerator entry) {
    // Find tests for equality with reduced modifiers, so an entry stored with other bits set would
    // not match.
    entry.modifiers = entry.modifiers.Keys();
    if (Find(entry.key, entry.modifiers) == 0) {
        entries_.push_back(entry);
    }
}

uint32_t HostAccelerators::Find(HostKey key, HostModifiers modifiers) const {
    const HostModifiers wanted = modifiers.Keys();
    for (const HostAccelerator& e : entries_) {
        if (e.key == key && e.modifiers == wanted) {
            return e.command;
        }
    }
    return 0;
}

// The outputs are written only once the whole text is accepted, so the caller's values survive a
// failure. "Ctrl+Shift+A" loses "Ctrl+", then "Shift+", which leaves "A" for KeyFromName.
bool HostAccelerators::ParseKeys(std::string_view text, HostKey& key, HostModifiers& modifiers) {
    uint32_t bits = 0;
    for (;;) {
        const size_t plus = text.find('+', 1);  // "Plus" aside, a lone "+" is no key name here
        if (plus == std::string_view::npos) {
            break;
        }
        const std::string_view part = text.substr(0, plus);
        uint32_t bit = 0;
        if (SameText(part, "Ctrl") || SameText(part, "Control")) {
            bit = HostModifiers::kControl;
        } else if (SameText(part, "Shift")) {
            bit = HostModifiers::kShift;
        } else if (SameText(part, "Alt")) {
            bit = HostModifiers::kAlt;
        }
        // Refuses unknown and repeated modifiers; "Ctrl+Control+A" fails because both words map to
        // one bit.
        if (bit == 0 || (bits & bit) != 0) {
            return false;
        }
        bits |= bit;
        text.remove_prefix(plus + 1);
    }
    // "Ctrl+" leaves an empty text here, which KeyFromName cannot take.
    const HostKey found = text.empty() ? HostKey::None : KeyFromName(text);
    if (found == HostKey::None) {
        return false;
    }
    key = found;
    modifiers = HostModifiers(bits);
    return true;
}

std::string HostAccelerators::FormatKeys(HostKey key, HostModifiers modifiers) {
    std::string text;
    if (modifiers.Has(HostModifiers::kControl)) {
        text += "Ctrl+";
    }
    if (modifiers.Has(HostModifiers::kShift)) {
        text += "Shift+";
    }
    if (modifiers.Has(HostModifiers::kAlt)) {
        text += "Alt+";
    }
    const int code = static_cast<int>(key);
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
        text.push_back(static_cast<char>(code));
    } else if (code >= static_cast<int>(HostKey::F1) && code < static_cast<int>(HostKey::F1) + 24) {
        text += 'F';
        text += std::to_string(code - static_cast<int>(HostKey::F1) + 1);
    } else if (code >= static_cast<int>(HostKey::Numpad0) &&
               code <= static_cast<int>(HostKey::Numpad0) + 9) {
        text += "Num" + std::to_string(code - static_cast<int>(HostKey::Numpad0));
    } else {
        // The first match ends the loop, so Return is written as "Enter"; reordering the table
        // changes the texts.
        for (const KeyName& k : kKeyNames) {
            if (k.key == key) {
                text += k.name;
                break;
            }
        }
    }
    return text;
}
