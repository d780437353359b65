// Text helpers of the USB storage identity library: UTF-16 <-> UTF-8 with the
// project's lossless rule for bytes that are not UTF-8, the bounded copy into
// the caller's text buffers, and the reading of a serial number text. Pure
// functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-16 to UTF-8. A lone unit U+DC80..U+DCFF stands for the byte 0x80..0xFF
// that it escapes; any other unpaired surrogate makes the conversion fail.
[[nodiscard]] bool XpStgDevUtf16ToUtf8(std::u16string_view text, std::string& out);

// UTF-8 to UTF-16. A byte that does not start a valid sequence becomes the
// unit U+DC00 + byte, so that the conversion back gives the same bytes.
std::u16string XpStgDevUtf8ToUtf16(std::string_view bytes);

// Copies `text` into `buffer` of `capacity` units (capacity > 0): at most
// capacity - 1 units, never half of a surrogate pair, always terminated.
void XpStgDevCopyText(std::u16string_view text, char16_t* buffer, size_t capacity);

// The serial number of a serial number text: only a text of exactly 12 units
// counts. It is read as a base-16 number: leading white space, a "+" and a
// "0x" prefix are skipped, reading stops at the first character that is not a
// hexadecimal digit. A minus sign gives 0, as does every other text.
uint64_t XpStgDevParseSerial(std::u16string_view text);
