// Key codes and the modifier and button flags of input. Key codes keep the virtual-key values of
// the program's tables (so "keys 33 to 40" are Page Up to Down); modifiers keep the mouse-key
// bit values (left 1, right 2, Shift 4, Ctrl 8, middle 0x10, extra buttons 0x20 and 0x40), with
// Alt, which that set lacks, at 0x1000. Plain values: safe from any thread.
#pragma once

#include <cstdint>

enum class HostKey : uint16_t {
    None = 0,
    Back = 0x08,
    Tab = 0x09,
    Return = 0x0D,
    Shift = 0x10,
    Control = 0x11,
    Alt = 0x12,
    Pause = 0x13,
    Escape = 0x1B,
    Space = 0x20,
    PageUp = 0x21,
    PageDown = 0x22,
    End = 0x23,
    Home = 0x24,
    Left = 0x25,
    Up = 0x26,
    Right = 0x27,
    Down = 0x28,
    Insert = 0x2D,
    Delete = 0x2E,
    Help = 0x2F,
    Digit0 = 0x30,  // to Digit0 + 9
    A = 0x41,       // to A + 25
    Apps = 0x5D,
    Numpad0 = 0x60,  // to Numpad0 + 9
    Multiply = 0x6A,
    Add = 0x6B,
    Subtract = 0x6D,
    Decimal = 0x6E,
    Divide = 0x6F,
    F1 = 0x70,  // to F1 + 23
    BrowserBack = 0xA6,
    BrowserForward = 0xA7,
    LaunchMail = 0xB4,
    OemPlus = 0xBB,
    OemComma = 0xBC,
    OemMinus = 0xBD,
    OemPeriod = 0xBE,
};

// The key of a letter 'A' to 'Z' (either case) or a digit '0' to '9'; None for anything else.
constexpr HostKey HostKeyOf(char c) {
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return static_cast<HostKey>(c);
    }
    return HostKey::None;
}

// F1 to F24 by number; None outside.
constexpr HostKey HostFunctionKey(int n) {
    return n >= 1 && n <= 24 ? static_cast<HostKey>(static_cast<int>(HostKey::F1) + n - 1)
                             : HostKey::None;
}

class HostModifiers {
  public:
    static constexpr uint32_t kLeftButton = 0x0001;
    static constexpr uint32_t kRightButton = 0x0002;
    static constexpr uint32_t kShift = 0x0004;
    static constexpr uint32_t kControl = 0x0008;
    static constexpr uint32_t kMiddleButton = 0x0010;
    static constexpr uint32_t kXButton1 = 0x0020;
    static constexpr uint32_t kXButton2 = 0x0040;
    static constexpr uint32_t kAlt = 0x1000;
    // The keyboard modifiers, which accelerators compare.
    static constexpr uint32_t kKeys = kShift | kControl | kAlt;

    constexpr HostModifiers() = default;
    constexpr explicit HostModifiers(uint32_t bits) : bits_(bits) {}

    constexpr uint32_t Bits() const { return bits_; }
    constexpr bool Has(uint32_t bit) const { return (bits_ & bit) == bit && bit != 0; }
    constexpr HostModifiers Keys() const { return HostModifiers(bits_ & kKeys); }
    constexpr HostModifiers operator|(HostModifiers o) const {
        return HostModifiers(bits_ | o.bits_);
    }
    constexpr bool operator==(const HostModifiers&) const = default;

  private:
    uint32_t bits_ = 0;
};
