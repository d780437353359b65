/*
 * Formats printf-style text into UTF-16 or byte buffers from typed arguments, with one template
 * behind both public functions. FormatCore walks the format once, parses each conversion into a
 * Spec, takes the arguments in order and checks their kind and size before it uses them. Numbers
 * go through snprintf as narrow text, strings are converted to the output's width, and both end in
 * an Output, which stores what fits and counts the rest. A mismatched or leftover argument or an
 * unknown conversion fails the whole call with -1 and an empty text.
 */
#include "platform/XpFormat.h"

#include <locale.h>

#include <cstdio>
#include <string>

// Conversions between UTF-16 and UTF-8 with surrogate escapes (XpStringT.cpp).
void XpAppendUtf8(std::string& out, const char16_t* text, size_t n);
void XpAppendUtf16(std::u16string& out, const char* bytes, size_t n);

namespace {

using Kind = XpFormatArg::Kind;

// Collects the result: writes what fits, counts all of it.
template <typename C>
class Output {
  public:
    // One unit of `count` is kept back for the terminator, so a count of 4 gives a room of 3. A
    // null buffer, or a count of zero or less, stores nothing and only measures the length.
    Output(C* buffer, int32_t count)
        : buffer_(count > 0 ? buffer : nullptr), room_(count > 0 ? count - 1 : 0) {}

    // Counts the unit even when it is not stored: "hello" into a count of 4 leaves "hel" and a
    // length of 5, from which a caller can tell that the text was cut.
    void Put(C c) {
        if (buffer_ != nullptr && length_ < room_) {
            buffer_[length_] = c;
        }
        ++length_;
    }
    // This and the two writers below stop one unit past kXpFormatMaxLength, which is just enough
    // for TooLong to notice.
    void Repeat(C c, int64_t n) {
        for (; n > 0 && length_ <= kXpFormatMaxLength; --n) {
            Put(c);
        }
    }
    void Units(const C* text, size_t n) {
        for (size_t k = 0; k < n && length_ <= kXpFormatMaxLength; ++k) {
            Put(text[k]);
        }
    }
    // The plain cast is a correct conversion to UTF-16 only for ASCII, which the number texts from
    // PutNumber are.
    void Ascii(const char* text, size_t n) {
        for (size_t k = 0; k < n && length_ <= kXpFormatMaxLength; ++k) {
            Put(static_cast<C>(text[k]));
        }
    }
    bool TooLong() const { return length_ > kXpFormatMaxLength; }
    // Returns the full length, also when the text was cut, and terminates what was stored. The
    // narrowing cast relies on FormatCore having rejected an overlong result first.
    int32_t Finish() {
        if (buffer_ != nullptr) {
            buffer_[length_ < room_ ? length_ : room_] = 0;
        }
        return static_cast<int32_t>(length_);
    }
    // Discards what was already stored, so that a failed call leaves an empty text and not half of
    // one.
    int32_t Fail() {
        if (buffer_ != nullptr) {
            buffer_[0] = 0;
        }
        return -1;
    }

  private:
    C* buffer_;
    int64_t room_;
    int64_t length_ = 0;
};

// The length modifiers as parsed, not C type sizes: kLong means 32 bits for an integer, wide for
// text, and changes nothing for a floating-point number.
enum class Size { kDefault, kShort, kLong, kLongLong, kLongDouble, kWide, kPointerSize };

// A width or precision of -1 means that none was given. That differs from a precision of 0, which
// cuts a string to nothing.
struct Spec {
    bool minus = false;
    bool plus = false;
    bool space = false;
    bool hash = false;
    bool zero = false;
    int64_t width = -1;
    int64_t precision = -1;
    Size size = Size::kDefault;
};

bool IsInteger(const XpFormatArg& arg) {
    return arg.kind == Kind::kSigned || arg.kind == Kind::kUnsigned;
}

// A signed value comes back sign-extended to 64 bits, so the caller masks it to the width of the
// conversion: -1 becomes 0xFFFFFFFF under a 32-bit mask.
uint64_t RawBits(const XpFormatArg& arg) {
    return arg.kind == Kind::kSigned ? static_cast<uint64_t>(arg.i) : arg.u;
}

// Created at the first use and kept for the life of the process. Null when newlocale fails;
// ClassicLocaleScope then leaves the thread's locale alone.
locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return classic;
}

// Numbers are written with the decimal point of the C locale, whatever the thread's locale is.
class ClassicLocaleScope {
  public:
    // uselocale switches the calling thread only and returns the locale that was in force, which
    // the destructor puts back.
    ClassicLocaleScope()
        : old_(ClassicLocale() != nullptr ? uselocale(ClassicLocale()) : nullptr) {}
    ~ClassicLocaleScope() {
        if (old_ != nullptr) {
            uselocale(old_);
        }
    }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

  private:
    locale_t old_;
};

// The narrow printf conversion of one number, built from the parsed flags, width and precision.
std::string NumberSpec(const Spec& spec, const char* length, char conversion) {
    // snprintf parses this text again, so the parts must keep the order flags, width, precision,
    // length, conversion. A "*" has been resolved by now: "%*d" with 6 becomes "%6lld".
    std::string s = "%";
    if (spec.minus) {
        s += '-';
    }
    if (spec.plus) {
        s += '+';
    }
    if (spec.space) {
        s += ' ';
    }
    if (spec.hash) {
        s += '#';
    }
    if (spec.zero) {
        s += '0';
    }
    if (spec.width >= 0) {
        s += std::to_string(spec.width);
    }
    if (spec.precision >= 0) {
        s += '.';
        s += std::to_string(spec.precision);
    }
    s += length;
    s += conversion;
    return s;
}

template <typename C, typename V>
void PutNumber(Output<C>& out, const std::string& spec, V value) {
    // When the number does not fit, n still tells the length it needs, and a second pass gets n +
    // 1 bytes for the terminator: "%200d" yields 200 and a buffer of 201.
    char local[128];
    const int n = std::snprintf(local, sizeof local, spec.c_str(), value);
    if (n < 0) {
        return;
    }
    if (static_cast<size_t>(n) < sizeof local) {
        out.Ascii(local, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    out.Ascii(big.data(), static_cast<size_t>(n));
}

// Pads with spaces even when the zero flag is set; zero padding happens only inside snprintf, for
// numbers. A missing width is -1 and adds nothing.
template <typename C>
void Pad(Output<C>& out, const Spec& spec, int64_t length) {
    if (spec.width > length) {
        out.Repeat(C(' '), spec.width - length);
    }
}

template <typename C>
void PutPadded(Output<C>& out, const Spec& spec, const C* text, size_t n) {
    if (!spec.minus) {
        Pad(out, spec, static_cast<int64_t>(n));
    }
    out.Units(text, n);
    if (spec.minus) {
        Pad(out, spec, static_cast<int64_t>(n));
    }
}

// The limit is tested before text[n] is read, so a text with a precision needs no terminator
// within that many units.
template <typename C>
size_t BoundedLength(const C* text, int64_t precision) {
    size_t n = 0;
    while ((precision < 0 || static_cast<int64_t>(n) < precision) && text[n] != 0) {
        ++n;
    }
    return n;
}

// Writes a wide or byte text into an output of code units C, converting when the widths differ.
template <typename C>
void PutText(Output<C>& out, const Spec& spec, const char16_t* wide, const char* bytes, size_t n) {
    // Must live until PutPadded returns, because `text` points into it after a conversion.
    std::basic_string<C> converted;
    const C* text;
    if constexpr (std::is_same_v<C, char16_t>) {
        if (wide != nullptr) {
            text = wide;
        } else {
            XpAppendUtf16(converted, bytes, n);
            text = converted.data();
            n = converted.size();
        }
    } else {
        if (bytes != nullptr) {
            text = bytes;
        } else {
            XpAppendUtf8(converted, wide, n);
            text = converted.data();
            n = converted.size();
        }
    }
    // Precision counts units of the output, so the cut comes after the conversion, which may have
    // changed n.
    if (spec.precision >= 0 && static_cast<int64_t>(n) > spec.precision) {
        n = static_cast<size_t>(spec.precision);
    }
    PutPadded(out, spec, text, n);
}

template <typename C>
int32_t FormatCore(C* buffer, int32_t count, const C* format, const XpFormatArg* args,
                   int32_t argCount) {
    constexpr bool kWideOutput = std::is_same_v<C, char16_t>;
    Output<C> out(buffer, count);
    if (format == nullptr || (argCount > 0 && args == nullptr) || argCount < 0) {
        return out.Fail();
    }
    int32_t next = 0;
    // Gives null once the arguments run out. Calls must follow the order of the format: "%*.*f"
    // takes the width, then the precision, then the number.
    auto take = [&]() -> const XpFormatArg* { return next < argCount ? &args[next++] : nullptr; };
    // A width or precision from the argument list: any integer that fits.
    auto takeCount = [&](int64_t& value) -> bool {
        const XpFormatArg* arg = take();
        if (arg == nullptr || !IsInteger(*arg)) {
            return false;
        }
        // Compared before the cast, which would turn a huge unsigned value into a small negative
        // one: 2^64 - 5 would pass as -5.
        if (arg->kind == Kind::kUnsigned && arg->u > static_cast<uint64_t>(kXpFormatMaxLength)) {
            return false;
        }
        value = arg->kind == Kind::kSigned ? arg->i : static_cast<int64_t>(arg->u);
        return value >= -kXpFormatMaxLength && value <= kXpFormatMaxLength;
    };
    auto digits = [&](const C*& f, int64_t& value) -> bool {
        value = 0;
        while (*f >= C('0') && *f <= C('9')) {
            value = value * 10 + (*f - C('0'));
            // Tested after each digit, so a long run of digits is refused before it can overflow
            // `value`.
            if (value > kXpFormatMaxLength) {
                return false;
            }
            ++f;
        }
        return true;
    };

    const C* f = format;
    while (*f != 0) {
        if (*f != C('%')) {
            out.Put(*f++);
            continue;
        }
        ++f;
        // Only an immediate second "%" is a literal one; "%5%" reaches the switch and fails as an
        // unknown conversion.
        if (*f == C('%')) {
            out.Put(*f++);
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is consumed here as a flag, which is
        // why a literal width starts at 1: "%-08d" gives minus, zero and a width of 8.
        for (;; ++f) {
            if (*f == C('-')) {
                spec.minus = true;
            } else if (*f == C('+')) {
                spec.plus = true;
            } else if (*f == C(' ')) {
                spec.space = true;
            } else if (*f == C('#')) {
                spec.hash = true;
            } else if (*f == C('0')) {
                spec.zero = true;
            } else {
                break;
            }
        }
        if (*f == C('*')) {
            ++f;
            if (!takeCount(spec.width)) {
                return out.Fail();
            }
            // A negative width from the arguments means left alignment: -6 acts like "%-6d".
            if (spec.width < 0) {
                spec.minus = true;
                spec.width = -spec.width;
            }
        } else if (*f >= C('1') && *f <= C('9')) {
            if (!digits(f, spec.width)) {
                return out.Fail();
            }
        }
        // A point without digits is a precision of 0, because `digits` clears the value before it
        // looks for one: "%.s" writes nothing.
        if (*f == C('.')) {
            ++f;
            if (*f == C('*')) {
                ++f;
                if (!takeCount(spec.precision)) {
                    return out.Fail();
                }
                if (spec.precision < 0) {
                    spec.precision = -1;  // a negative precision is taken as omitted
                }
            } else if (!digits(f, spec.precision)) {
                return out.Fail();
            }
        }
        if (*f == C('h')) {
            spec.size = Size::kShort;
            ++f;
        } else if (*f == C('l')) {
            ++f;
            spec.size = Size::kLong;
            if (*f == C('l')) {
                spec.size = Size::kLongLong;
                ++f;
            }
        } else if (*f == C('L')) {
            spec.size = Size::kLongDouble;
            ++f;
        } else if (*f == C('w')) {
            spec.size = Size::kWide;
            ++f;
        } else if (*f == C('I')) {
            // "I64" is 64 bits, "I32" is 32 bits, and "I" alone is pointer-sized. f[1] is read
            // only after f[0] matched, so the look-ahead cannot pass the terminator.
            ++f;
            if (f[0] == C('6') && f[1] == C('4')) {
                spec.size = Size::kLongLong;
                f += 2;
            } else if (f[0] == C('3') && f[1] == C('2')) {
                spec.size = Size::kLong;
                f += 2;
            } else {
                spec.size = Size::kPointerSize;
            }
        }
        const C conversion = *f;
        // The format ended inside a conversion, as in "%5". This must be checked before the step
        // below, which would move past the terminator.
        if (conversion == 0) {
            return out.Fail();
        }
        ++f;

        switch (conversion) {
            case C('d'):
            case C('i'):
            case C('u'):
            case C('x'):
            case C('X'):
            case C('o'): {
                // "l" stands for 32 bits whatever the size of long, so an 8-byte argument needs
                // "ll", "I64" or "I". With "h" an argument of up to 32 bits is still accepted, and
                // the mask below drops its upper half.
                int bits;
                switch (spec.size) {
                    case Size::kDefault:
                    case Size::kLong:
                        bits = 32;
                        break;
                    case Size::kShort:
                        bits = 16;
                        break;
                    case Size::kLongLong:
                    case Size::kPointerSize:
                        bits = 64;
                        break;
                    default:
                        return out.Fail();
                }
                const XpFormatArg* arg = take();
                // An argument wider than the conversion would lose bits: a mismatch.
                if (arg == nullptr || !IsInteger(*arg) || arg->size * 8 > (bits < 32 ? 32 : bits)) {
                    return out.Fail();
                }
                uint64_t raw = RawBits(*arg);
                if (bits == 16) {
                    raw &= 0xFFFFu;
                } else if (bits == 32) {
                    raw &= 0xFFFFFFFFu;
                }
                // The narrow cast takes the sign from the top bit of the conversion's width: 40000
                // under "%hd" is 0x9C40 and prints as -25536. Both branches then hand over a
                // 64-bit value, so the length is "ll" in either case.
                if (conversion == C('d') || conversion == C('i')) {
                    long long value;
                    if (bits == 16) {
                        value = static_cast<int16_t>(raw);
                    } else if (bits == 32) {
                        value = static_cast<int32_t>(raw);
                    } else {
                        value = static_cast<long long>(raw);
                    }
                    PutNumber(out, NumberSpec(spec, "ll", 'd'), value);
                } else {
                    PutNumber(out, NumberSpec(spec, "ll", static_cast<char>(conversion)),
                              static_cast<unsigned long long>(raw));
                }
                break;
            }
            case C('e'):
            case C('E'):
            case C('f'):
            case C('g'):
            case C('G'): {
                // "l" and "L" are accepted but have no effect: the value is passed as `d` without
                // a length modifier.
                if (spec.size != Size::kDefault && spec.size != Size::kLong &&
                    spec.size != Size::kLongDouble) {
                    return out.Fail();
                }
                const XpFormatArg* arg = take();
                if (arg == nullptr || arg->kind != Kind::kFloat) {
                    return out.Fail();
                }
                // Has to span the whole PutNumber call, whose two snprintf passes must agree on
                // the length.
                const ClassicLocaleScope classic;
                PutNumber(out, NumberSpec(spec, "", static_cast<char>(conversion)), arg->d);
                break;
            }
            case C('c'):
            case C('C'):
            case C('s'):
            case C('S'): {
                // Lower case is the format's own width, upper case the other one; h and l/w
                // choose byte or wide whatever the case.
                const bool lower = conversion == C('c') || conversion == C('s');
                // In UTF-16 output "%s" is wide and "%S" is byte text; in byte output it is the
                // reverse.
                bool wide = lower == kWideOutput;
                if (spec.size == Size::kShort) {
                    wide = false;
                } else if (spec.size == Size::kLong || spec.size == Size::kWide) {
                    wide = true;
                } else if (spec.size != Size::kDefault) {
                    return out.Fail();
                }
                const XpFormatArg* arg = take();
                if (arg == nullptr) {
                    return out.Fail();
                }
                if (conversion == C('c') || conversion == C('C')) {
                    if (!IsInteger(*arg) || arg->size > 4) {
                        return out.Fail();
                    }
                    // A precision does not apply to a character; left in place, "%.0c" would write
                    // nothing.
                    Spec charSpec = spec;
                    charSpec.precision = -1;
                    if (wide) {
                        // The explicit length of 1 lets a zero character through as a unit of the
                        // text, counted like any other.
                        const char16_t unit = static_cast<char16_t>(RawBits(*arg) & 0xFFFFu);
                        PutText(out, charSpec, &unit, nullptr, 1);
                    } else {
                        const char byte = static_cast<char>(RawBits(*arg) & 0xFFu);
                        PutText(out, charSpec, nullptr, &byte, 1);
                    }
                    break;
                }
                const char16_t* wideText = nullptr;
                const char* byteText = nullptr;
                size_t n = 0;
                // The argument's kind must match the chosen width, or the call fails. A string
                // object brings its own length, so zeros inside it are written, while a raw
                // pointer is read up to its first zero.
                if (wide && arg->kind == Kind::kWideString) {
                    const auto* s = static_cast<const XpStringTemplate<char16_t>*>(arg->p);
                    wideText = s->GetCStr();
                    n = static_cast<size_t>(s->GetLength());
                } else if (!wide && arg->kind == Kind::kByteString) {
                    const auto* s = static_cast<const XpStringTemplate<char>*>(arg->p);
                    byteText = s->GetCStr();
                    n = static_cast<size_t>(s->GetLength());
                } else if (wide && arg->kind == Kind::kWideChars) {
                    wideText = arg->p != nullptr ? static_cast<const char16_t*>(arg->p) : u"(null)";
                    // Same width: the precision bounds how far the text is read.
                    n = BoundedLength(wideText, kWideOutput ? spec.precision : -1);
                } else if (!wide && arg->kind == Kind::kByteChars) {
                    byteText = arg->p != nullptr ? static_cast<const char*>(arg->p) : "(null)";
                    // When the widths differ, the precision cannot bound the reading, and the text
                    // must be terminated: the two UTF-8 bytes of "é" make one UTF-16 unit, so
                    // "%.1hs" needs both of them.
                    n = BoundedLength(byteText, kWideOutput ? -1 : spec.precision);
                } else {
                    return out.Fail();
                }
                PutText(out, spec, wideText, byteText, n);
                break;
            }
            case C('p'): {
                // Takes raw pointers, including those to characters, whose address is printed and
                // not their text. String objects and integers are refused.
                const XpFormatArg* arg = take();
                if (spec.size != Size::kDefault || arg == nullptr ||
                    (arg->kind != Kind::kPointer && arg->kind != Kind::kWideChars &&
                     arg->kind != Kind::kByteChars)) {
                    return out.Fail();
                }
                // The full width of a pointer in upper-case hexadecimal digits.
                char hex[2 * sizeof(void*)];
                // Filled from the last digit backwards, with leading zeros kept: 0xAB with 8-byte
                // pointers gives 00000000000000AB.
                auto value = reinterpret_cast<uintptr_t>(arg->p);
                for (int k = static_cast<int>(sizeof hex) - 1; k >= 0; --k) {
                    hex[k] = "0123456789ABCDEF"[value & 0xF];
                    value >>= 4;
                }
                C units[sizeof hex];
                for (size_t k = 0; k < sizeof hex; ++k) {
                    units[k] = static_cast<C>(hex[k]);
                }
                PutPadded(out, spec, units, sizeof hex);
                break;
            }
            default:
                // Unknown conversions and %n.
                return out.Fail();
        }
        // Ends the work at the first conversion that passes the limit. Literal text is checked
        // only after the loop.
        if (out.TooLong()) {
            return out.Fail();
        }
    }
    // Arguments that no conversion took count as a mismatch too: "%d" with two arguments fails.
    if (next != argCount || out.TooLong()) {
        return out.Fail();
    }
    return out.Finish();
}

}  // namespace

int32_t XpFormatToBuffer(char16_t* buffer, int32_t count, const char16_t* format,
                         const XpFormatArg* args, int32_t argCount) {
    return FormatCore(buffer, count, format, args, argCount);
}

int32_t XpFormatToBuffer(char* buffer, int32_t count, const char* format, const XpFormatArg* args,
                         int32_t argCount) {
    return FormatCore(buffer, count, format, args, argCount);
}
