// The system's one text formatter: printf-style formats with the meanings of the Windows wide
// printf family, checked against the types of the arguments. In a wide (char16_t) format %s
// and %c take wide strings and characters and %S and %C byte ones; in a byte (char) format it is
// the other way round; h and l/w force the byte or the wide form. An l on an integer is 32 bits,
// %I64d / %lld and their u, x, X, o forms are 64 bits. Numbers are written in the C locale. A
// format that does not fit its arguments (wrong type, too few or too many, an unknown conversion,
// %n) gives the empty result; it never reads past the arguments. Byte strings are UTF-8; a byte
// string in a wide result and a wide string in a byte result are converted as by ToWide and
// ToMultiByte. %p writes every hexadecimal digit of the pointer in upper case. Safe from any
// thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

template <typename T>
class XpStringTemplate;

// Longest text the formatter produces; a longer result is a failure.
constexpr int32_t kXpFormatMaxLength = 1 << 20;

// One argument of a formatting call, captured with its type so that each conversion is checked.
struct XpFormatArg {
    enum class Kind : uint8_t {
        kSigned,
        kUnsigned,
        kFloat,
        kPointer,
        kWideChars,   // const char16_t*
        kByteChars,   // const char*
        kWideString,  // const XpStringTemplate<char16_t>*
        kByteString,  // const XpStringTemplate<char>*
    };

    template <typename I>
    requires std::is_integral_v<I> XpFormatArg(I value)
        : kind(std::is_signed_v<I> ? Kind::kSigned : Kind::kUnsigned), size(sizeof(I)) {
        if constexpr (std::is_signed_v<I>) {
            i = static_cast<int64_t>(value);
        } else {
            u = static_cast<uint64_t>(value);
        }
    }
    template <typename E>
    requires std::is_enum_v<E> XpFormatArg(E value)
        : XpFormatArg(static_cast<std::underlying_type_t<E>>(value)) {}
    XpFormatArg(double value) : kind(Kind::kFloat), size(sizeof(double)), d(value) {}
    XpFormatArg(long double value)
        : kind(Kind::kFloat), size(sizeof(double)), d(static_cast<double>(value)) {}
    XpFormatArg(const char16_t* text) : kind(Kind::kWideChars), size(sizeof(void*)), p(text) {}
    XpFormatArg(const char* text) : kind(Kind::kByteChars), size(sizeof(void*)), p(text) {}
    XpFormatArg(const XpStringTemplate<char16_t>& text)
        : kind(Kind::kWideString), size(sizeof(void*)), p(&text) {}
    XpFormatArg(const XpStringTemplate<char>& text)
        : kind(Kind::kByteString), size(sizeof(void*)), p(&text) {}
    template <typename P>
    requires(!std::is_same_v<std::remove_cv_t<P>, char> &&
             !std::is_same_v<std::remove_cv_t<P>, char16_t>) XpFormatArg(P* pointer)
        : kind(Kind::kPointer),
          size(sizeof(void*)),
          p(const_cast<const void*>(static_cast<const volatile void*>(pointer))) {}
    XpFormatArg(std::nullptr_t) : kind(Kind::kPointer), size(sizeof(void*)), p(nullptr) {}

    Kind kind;
    uint8_t size;  // bytes of the argument's type (integers)
    union {
        int64_t i;
        uint64_t u;
        double d;
        const void* p;
    };
};

// Formats into `buffer` of `count` code units (terminator included): the text is cut to fit and
// always terminated when count > 0. Returns the full length of the text, which may be count or
// more, or -1 when the format does not fit the arguments or the text would be longer than
// kXpFormatMaxLength.
int32_t XpFormatToBuffer(char16_t* buffer, int32_t count, const char16_t* format,
                         const XpFormatArg* args, int32_t argCount);
int32_t XpFormatToBuffer(char* buffer, int32_t count, const char* format, const XpFormatArg* args,
                         int32_t argCount);

// The formatted text as a new string: XpFormat(u"%d files", n) is an XpStringT,
// XpFormat("%d", n) an XpStringA.
template <typename C, typename... A>
requires std::is_same_v<C, char16_t> || std::is_same_v<C, char> XpStringTemplate<C> XpFormat(
    const C* format, const A&... args) {
    XpStringTemplate<C> text;
    text.Format(format, args...);
    return text;
}

// The string type, for the users of XpFormat that include only this header.
#include "platform/XpStringT.h"
