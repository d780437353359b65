/*
 * Builds typed number access and a UTF-8 text layer on the Read, Write, Seek, Tell and Flush that
 * a concrete stream supplies. Numbers pass through ReadTyped and WriteTyped, which share the
 * stream's stored byte order, so an order given in one call stays in force for later ones. Lines
 * are read from ReadLine down through ReadLineToBuffer and ReadChar to ReadMbcsChar, and text is
 * written from WriteString down to WriteMbcsChar. Reading looks ahead and seeks back over what it
 * cannot use, so text needs a stream that can seek. CR LF folding depends on the flags stored by
 * Open.
 */
#include "platform/XpAbstractFile.h"

#include <algorithm>
#include <array>

namespace {

constexpr char32_t kLineFeed = U'\n';
constexpr char32_t kCarriageReturn = U'\r';
constexpr char32_t kReplacement = U'\uFFFD';

// Bytes that are not valid UTF-8 travel as these code points (see XpStringT's conversions).
constexpr char32_t kByteEscapeFirst = 0xDC80;
constexpr char32_t kByteEscapeLast = 0xDCFF;

// These are low surrogates, which valid UTF-8 never yields, so an escaped byte cannot be mistaken
// for a real character. Byte 0x80 maps to U+DC80 and 0xFF to U+DCFF.
bool IsByteEscape(char32_t ch) {
    return ch >= kByteEscapeFirst && ch <= kByteEscapeLast;
}

template <typename T>
T ReverseBytes(T value) {
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::reverse(bytes, bytes + sizeof(T));
    return value;
}

// The UTF-8 form of one code point (the escape of a byte is that byte); returns its length.
int EncodeUtf8(char32_t ch, std::array<uint8_t, 4>& out) {
    // Must come before the surrogate test, because the escapes lie inside that range; otherwise
    // U+DCFF would be written as U+FFFD instead of the byte 0xFF.
    if (IsByteEscape(ch)) {
        out[0] = static_cast<uint8_t>(ch - 0xDC00);
        return 1;
    }
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) {
        ch = kReplacement;
    }
    if (ch < 0x80) {
        out[0] = static_cast<uint8_t>(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (ch >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch < 0x10000) {
        // U+20AC splits into 0x2, 0x02 and 0x2C and gives E2 82 AC.
        out[0] = static_cast<uint8_t>(0xE0 | (ch >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (ch & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (ch >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((ch >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((ch >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (ch & 0x3F));
    return 4;
}

// Number of UTF-16 code units of a code point.
int Utf16Length(char32_t ch) {
    return ch >= 0x10000 && ch <= 0x10FFFF ? 2 : 1;
}

}  // namespace

XpAbstractFile::~XpAbstractFile() = default;

XpResult XpAbstractFile::Open(int32_t flags) {
    openFlags_ = flags;
    return kXpOk;
}

XpResult XpAbstractFile::WriteAndFlush(const void* buffer, int64_t count, int64_t* bytesWritten) {
    const XpResult result = Write(buffer, count, bytesWritten);
    // A failed write skips the flush, so the caller sees the write's own error.
    return result != kXpOk ? result : Flush();
}

XpResult XpAbstractFile::ReadExact(void* buffer, int64_t count) {
    int64_t got = 0;
    const XpResult result = Read(buffer, count, &got);
    if (result != kXpOk) {
        return result;
    }
    // Catches a stream whose Read reports success with fewer bytes than asked.
    return got == count ? kXpOk : kXpErrFileEof;
}

// An unknown byteOrder is not reported: SetByteOrder leaves the order alone and the read goes on.
// A stream whose order was never set differs from the native one, so the bytes 01 02 read as the
// 16-bit value 0x0102.
template <typename T>
XpResult XpAbstractFile::ReadTyped(T* value, int32_t byteOrder) {
    // Checked before SetByteOrder, so a rejected call does not change the stream's order.
    if (value == nullptr) {
        return kXpErrFileInvalidArg;
    }
    (void)SetByteOrder(byteOrder);
    const XpResult result = Read(value, sizeof(T), nullptr);
    if (byteOrder_ != nativeByteOrder_) {
        *value = ReverseBytes(*value);
    }
    return result;
}

template <typename T>
XpResult XpAbstractFile::WriteTyped(T value, int32_t byteOrder) {
    (void)SetByteOrder(byteOrder);
    if (byteOrder_ != nativeByteOrder_) {
        value = ReverseBytes(value);
    }
    return Write(&value, sizeof(T), nullptr);
}

XpResult XpAbstractFile::ReadUInt64(uint64_t* value, int32_t byteOrder) {
    return ReadTyped(value, byteOrder);
}
XpResult XpAbstractFile::ReadInt64(int64_t* value, int32_t byteOrder) {
    return ReadTyped(value, byteOrder);
}
XpResult XpAbstractFile::ReadUInt32(uint32_t* value, int32_t byteOrder) {
    return ReadTyped(value, byteOrder);
}
XpResult XpAbstractFile::ReadInt32(int32_t* value, int32_t byteOrder) {
    return ReadTyped(value, byteOrder);
}
XpResult XpAbstractFile::ReadUInt16(uint16_t* value, int32_t byteOrder) {
    return ReadTyped(value, byteOrder);
}
XpResult XpAbstractFile::ReadInt16(int16_t* value, int32_t byteOrder) {
    return ReadTyped(value, byteOrder);
}

// An order passed here is dropped, not stored, unlike in the wider forms.
XpResult XpAbstractFile::ReadUInt8(uint8_t* value, int32_t) {
    if (value == nullptr) {
        return kXpErrFileInvalidArg;
    }
    return Read(value, 1, nullptr);
}

XpResult XpAbstractFile::ReadInt8(int8_t* value, int32_t) {
    if (value == nullptr) {
        return kXpErrFileInvalidArg;
    }
    return Read(value, 1, nullptr);
}

XpResult XpAbstractFile::WriteUInt64(uint64_t value, int32_t byteOrder) {
    return WriteTyped(value, byteOrder);
}
XpResult XpAbstractFile::WriteInt64(int64_t value, int32_t byteOrder) {
    return WriteTyped(value, byteOrder);
}
XpResult XpAbstractFile::WriteUInt32(uint32_t value, int32_t byteOrder) {
    return WriteTyped(value, byteOrder);
}
XpResult XpAbstractFile::WriteInt32(int32_t value, int32_t byteOrder) {
    return WriteTyped(value, byteOrder);
}
XpResult XpAbstractFile::WriteUInt16(uint16_t value, int32_t byteOrder) {
    return WriteTyped(value, byteOrder);
}
XpResult XpAbstractFile::WriteInt16(int16_t value, int32_t byteOrder) {
    return WriteTyped(value, byteOrder);
}
XpResult XpAbstractFile::WriteUInt8(uint8_t value, int32_t) {
    return Write(&value, 1, nullptr);
}
XpResult XpAbstractFile::WriteInt8(int8_t value, int32_t) {
    return Write(&value, 1, nullptr);
}

XpResult XpAbstractFile::SetByteOrder(int32_t byteOrder) {
    switch (byteOrder) {
        case kXpByteOrderBigEndian:
        case kXpByteOrderLittleEndian:
            byteOrder_ = byteOrder;
            return kXpOk;
        // Keep is a request, not an order, and must not reach byteOrder_, where the typed calls
        // would take it for a non-native order.
        case kXpByteOrderKeep:
            return kXpOk;
        default:
            return kXpErrGeneral;
    }
}

void XpAbstractFile::SetNativeByteOrder() {
    // Sets the machine's side of the comparison in ReadTyped and WriteTyped; the stream's own
    // order stays as it was.
    nativeByteOrder_ = kXpByteOrderLittleEndian;
}

XpResult XpAbstractFile::ReadMbcsChar(char32_t* ch) {
    if (ch == nullptr) {
        return kXpErrFileInvalidArg;
    }
    uint8_t lead = 0;
    XpResult result = ReadUInt8(&lead, kXpByteOrderKeep);
    if (result != kXpOk) {
        return result;
    }
    // Length of the sequence and the range of its second byte (the first continuation byte
    // carries the checks against overlong forms, surrogates and code points above U+10FFFF).
    int length = 1;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    char32_t code = lead;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of code points below
    // 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        // E0 A0 80 is U+0800, the first code point that needs three bytes. ED 9F BF is U+D7FF, the
        // last one before the surrogates.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the two ends of the four-byte range.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else if (lead >= 0x80) {
        *ch = 0xDC00 + lead;
        // Stray continuation bytes, 0xC0, 0xC1 and 0xF5 to 0xFF end here. Nothing after the lead
        // was read, so there is nothing to put back.
        return kXpOk;
    }
    for (int i = 1; i < length; ++i) {
        uint8_t next = 0;
        result = ReadUInt8(&next, kXpByteOrderKeep);
        const bool valid = result == kXpOk && next >= low && next <= high;
        if (!valid) {
            // The end of the stream inside a sequence is bad data, not a failure: the lead is
            // returned as an escape and a later read meets the end. Other errors are passed on
            // without seeking back.
            if (result != kXpOk && result != kXpErrFileEof) {
                return result;
            }
            // Not a sequence: the lead byte alone becomes its escape, the rest is read again.
            const int consumed = result == kXpOk ? i : i - 1;
            // For E2 82 41 the third byte fails at i = 2, so two bytes are put back and the next
            // read starts at 82. At the end of the stream the i-th byte never came, hence i - 1.
            if (consumed > 0) {
                result = Seek(-consumed, kXpSeekCurrent);
                if (result != kXpOk) {
                    return result;
                }
            }
            *ch = 0xDC00 + lead;
            return kXpOk;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (next & 0x3F);
        // The narrowed range holds for the second byte alone; later ones may be anything from 0x80
        // to 0xBF.
        low = 0x80;
        high = 0xBF;
    }
    *ch = code;
    return kXpOk;
}

XpResult XpAbstractFile::WriteMbcsChar(char32_t ch) {
    std::array<uint8_t, 4> bytes{};
    const int length = EncodeUtf8(ch, bytes);
    for (int i = 0; i < length; ++i) {
        // Bytes go out one by one, so a failure part way leaves the start of the character in the
        // stream.
        const XpResult result = WriteInt8(static_cast<int8_t>(bytes[i]), kXpByteOrderKeep);
        if (result != kXpOk) {
            return result;
        }
    }
    return kXpOk;
}

XpResult XpAbstractFile::ReadChar(char32_t* ch) {
    XpResult result = ReadMbcsChar(ch);
    // The result is tested first because a null ch has already been refused by ReadMbcsChar and
    // must not be dereferenced here.
    if (result != kXpOk || (openFlags_ & kXpFileText) == 0 || *ch != kCarriageReturn) {
        return result;
    }
    // A CR in text mode: an LF right after it makes the pair one LF; anything else is put back.
    const int64_t position = Tell();
    char32_t next = 0;
    result = ReadMbcsChar(&next);
    if (result == kXpOk && next == kLineFeed) {
        *ch = kLineFeed;
        return kXpOk;
    }
    // The absolute position is used because the character after the CR may be one to four bytes
    // long. A failed look-ahead does not fail the call, since the CR itself was read.
    if (result == kXpOk || (result == kXpErrFileEof && Tell() != position)) {
        result = Seek(position, kXpSeekBegin);
        if (result != kXpOk) {
            return result;
        }
    }
    return kXpOk;
}

XpResult XpAbstractFile::ReadLineToBuffer(char16_t* buffer, int32_t capacity) {
    // Room for one code unit and the terminator is the least accepted. A caller that repeats the
    // call after kXpErrFileLineTooLong needs at least 3, or a surrogate pair would never fit.
    if (buffer == nullptr || capacity < 2) {
        return kXpErrFileInvalidArg;
    }
    int32_t stored = 0;
    for (;;) {
        char32_t ch = 0;
        const XpResult result = ReadChar(&ch);
        if (result != kXpOk) {
            buffer[stored] = u'\0';
            return result == kXpErrFileEof ? kXpOk : result;
        }
        if (ch == kLineFeed) {
            buffer[stored] = u'\0';
            return kXpOk;
        }
        const int units = Utf16Length(ch);
        // One unit stays reserved for the terminator. With capacity 512 and 510 units stored, a
        // pair would need 512 of the 511 usable units, so it is put back whole and never split
        // between two buffers.
        if (stored + units > capacity - 1) {
            buffer[stored] = u'\0';
            // Put the character back so that the next read gets it. A character that reaches
            // this point was read as itself: its bytes are its UTF-8 form (or the one escaped
            // byte, or the lone CR whose look-ahead was already put back).
            std::array<uint8_t, 4> bytes{};
            const XpResult seek = Seek(-EncodeUtf8(ch, bytes), kXpSeekCurrent);
            return seek != kXpOk ? seek : kXpErrFileLineTooLong;
        }
        if (units == 2) {
            // U+1F600 has the offset 0xF600, which gives the pair D83D DE00.
            const char32_t offset = ch - 0x10000;
            buffer[stored++] = static_cast<char16_t>(0xD800 + (offset >> 10));
            buffer[stored++] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        } else {
            buffer[stored++] = static_cast<char16_t>(ch);
        }
    }
}

// Gathers the line in chunks: kXpErrFileLineTooLong just means another round, which continues at
// the character that did not fit. The caller's line is assigned at the very end, so a failure
// leaves it untouched.
XpResult XpAbstractFile::ReadLine(XpStringT& line) {
    constexpr int32_t kChunk = 512;
    std::array<char16_t, kChunk> buffer{};
    XpStringT text;
    for (;;) {
        const XpResult result = ReadLineToBuffer(buffer.data(), kChunk);
        if (result != kXpOk && result != kXpErrFileLineTooLong) {
            return result;
        }
        text += buffer.data();
        if (result == kXpOk) {
            line = text;
            return kXpOk;
        }
    }
}

XpResult XpAbstractFile::WriteChar(char32_t ch) {
    // Text for a text-mode stream should carry bare LFs: a CR already in front of one is written
    // too, giving CR CR LF.
    if ((openFlags_ & kXpFileText) != 0 && ch == kLineFeed) {
        const XpResult result = WriteMbcsChar(kCarriageReturn);
        if (result != kXpOk) {
            return result;
        }
    }
    return WriteMbcsChar(ch);
}

XpResult XpAbstractFile::WriteString(const char16_t* text) {
    if (text == nullptr) {
        return kXpErrFileInvalidArg;
    }
    for (const char16_t* p = text; *p != u'\0'; ++p) {
        char32_t ch = *p;
        // Looking at p[1] stays inside the text, since *p is not the terminator. A lone surrogate
        // goes on alone: an escape becomes its byte again, any other ends up as U+FFFD.
        if (ch >= 0xD800 && ch <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (p[1] - 0xDC00);
            // Steps over the low half of the pair; the loop steps over the high half.
            ++p;
        }
        const XpResult result = WriteChar(ch);
        if (result != kXpOk) {
            return result;
        }
    }
    return kXpOk;
}
