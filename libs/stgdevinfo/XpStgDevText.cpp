/*
 * Converts text between UTF-16 and UTF-8, cuts text to a caller's buffer and reads a serial number
 * text. The two conversions mirror each other: the decoder turns a byte it rejects into one lone
 * low surrogate unit, and the encoder turns such a unit back into that byte. XpStgDevIdentify
 * passes the device's strings through the UTF-8 to UTF-16 direction.
 */
#include "libs/stgdevinfo/XpStgDevText.h"

namespace {

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Does not check `cp`: the caller must have dealt with surrogates and the upper limit.
void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // U+1F4F7 leaves 0xF4F7, whose upper ten bits 0x3D give U+D83D and lower ten bits 0xF7
        // give U+DCF7.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one well-formed UTF-8 sequence at `pos` (no overlong forms, no
// surrogates, nothing above U+10FFFF). Returns its length, 0 when malformed.
size_t DecodeUtf8(std::string_view bytes, size_t pos, char32_t& cp) {
    // Unsigned, since a plain char may be negative from 0x80 up and would miss the ranges below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    size_t length;
    char32_t min;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // 0xC0 and 0xC1 are left out because they could begin only overlong forms; `min` catches
        // those of the longer lengths.
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() - pos < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // A surrogate must not pass: ED B2 80 would decode to U+DC80, the unit that stands for the
    // single byte 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

int HexDigit(char16_t u) {
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

bool IsSpace(char16_t u) {
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

}  // namespace

bool XpStgDevUtf16ToUtf8(std::u16string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (IsHighSurrogate(u)) {
            if (i + 1 == text.size() || !IsLowSurrogate(text[i + 1])) {
                return false;
            }
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(cp, out);
            ++i;
        } else if (IsLowSurrogate(u)) {
            // Units below U+DC80 would stand for ASCII bytes, which the decoder never escapes.
            if (u < 0xDC80 || u > 0xDCFF) {
                return false;
            }
            out += static_cast<char>(u - 0xDC00);
        } else {
            AppendUtf8(u, out);
        }
    }
    return true;
}

std::u16string XpStgDevUtf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp = 0;
        const size_t length = DecodeUtf8(bytes, pos, cp);
        if (length == 0) {
            // The byte is at least 0x80 here, as ASCII always decodes; 0xE9 becomes U+DCE9. Only
            // this byte is consumed, so the next may start a valid sequence.
            out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[pos]));
            ++pos;
        } else {
            AppendUtf16(cp, out);
            pos += length;
        }
    }
    return out;
}

void XpStgDevCopyText(std::u16string_view text, char16_t* buffer, size_t capacity) {
    size_t count = text.size() < capacity - 1 ? text.size() : capacity - 1;
    // With capacity 256, 254 units and a pair would be cut after the high half, so 254 are copied.
    if (count < text.size() && count > 0 && IsHighSurrogate(text[count - 1]) &&
        IsLowSurrogate(text[count])) {
        --count;
    }
    text.copy(buffer, count);
    buffer[count] = u'\0';
}

uint64_t XpStgDevParseSerial(std::u16string_view text) {
    constexpr size_t kSerialLength = 12;
    // Counts UTF-16 units, so each escaped byte counts as one.
    if (text.size() != kSerialLength) {
        return 0;
    }
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    if (i < text.size() && text[i] == u'+') {
        ++i;
    }
    // Without a digit after the "x", the "0" is read as the number itself.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        HexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    // At most 12 digits: the value always fits.
    uint64_t value = 0;
    // "ABC123XYZ789" gives 0xABC123; a leading "-" stops at once and gives 0.
    for (; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return value;
}
