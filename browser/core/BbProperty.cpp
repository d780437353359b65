/*
 * Converts property values to text or integers where that takes more than returning a field. File
 * sizes go through BbFormatKBSize, which formats with ICU in the locale chosen by NumberLocaleId
 * and falls back to plain digits when ICU fails. Camera values go through TruncateTo, which gives
 * a defined integer for every double, infinities included.
 */
#include "browser/core/BbProperty.h"

#include <unicode/unum.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "platform/XpTextToNumber.h"

namespace {

template <typename I>
I TruncateTo(double value) {
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<I>::min())) {
        return std::numeric_limits<I>::min();
    }
    // The largest int64_t has no exact double and becomes 2^63, one past the range, so equality
    // must be caught here too.
    if (value >= static_cast<double>(std::numeric_limits<I>::max())) {
        return std::numeric_limits<I>::max();
    }
    return static_cast<I>(value);
}

// The locale of number texts, from the environment as POSIX orders it; the C locale groups
// digits as US English does, as the shell's size texts always group them.
std::string NumberLocaleId() {
    const char* names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::string value;
    for (const char* name : names) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') {
            value = v;
            break;
        }
    }
    // Drops the codeset and modifier, so "de_DE.UTF-8" becomes "de_DE".
    const size_t cut = value.find_first_of(".@");
    if (cut != std::string::npos) {
        value.resize(cut);
    }
    if (value.empty() || value == "C" || value == "POSIX") {
        return "en_US";
    }
    return value;
}

struct UNumberFormatCloser {
    void operator()(UNumberFormat* format) const { unum_close(format); }
};

}  // namespace

XpStringT BbFormatKBSize(int64_t bytes) {
    constexpr int32_t kBufferLength = 256;
    // Rounds up from the remainder, because adding 1023 first could overflow near the largest
    // int64_t: 1024 bytes give 1, 1025 give 2.
    const int64_t kilobytes = bytes <= 0 ? 0 : bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormat, UNumberFormatCloser> format(
        unum_open(UNUM_DECIMAL, nullptr, 0, NumberLocaleId().c_str(), nullptr, &status));
    char16_t digits[kBufferLength] = {};
    int32_t length = 0;
    if (U_SUCCESS(status)) {
        unum_setAttribute(format.get(), UNUM_GROUPING_USED, 1);
        length = unum_formatInt64(format.get(), kilobytes, digits, kBufferLength, nullptr, &status);
    }
    XpStringT text;
    // A failed unum_open leaves length at 0, so the size still appears, only without grouping.
    if (U_FAILURE(status) || length <= 0 || length >= kBufferLength) {
        text.Format(u"%I64d", kilobytes);
    } else {
        text = XpStringT(digits, length);
    }
    text += u" KB";
    return text.GetLength() < kBufferLength ? text : text.Left(kBufferLength - 1);
}

int32_t BbPropertyString::GetInt() const {
    return XpTextToInt32(text_);
}

XpStringT BbPropertyInt32::GetText() const {
    XpStringT text;
    text.Format(u"%d", value_);
    return text;
}

XpStringT BbPropertySize::GetText() const {
    return BbFormatKBSize(bytes_);
}

int32_t BbPropertyTiffTag::GetInt() const {
    return TruncateTo<int32_t>(value_);
}

int64_t BbPropertyTiffTag::GetInt64() const {
    return TruncateTo<int64_t>(value_);
}

bool BbPropertyTiffTagFraction::GetFraction(int32_t* numerator, int32_t* denominator) const {
    if (numerator != nullptr) {
        *numerator = numerator_;
    }
    if (denominator != nullptr) {
        *denominator = denominator_;
    }
    return true;
}

BbPropertyDateTime::BbPropertyDateTime(const XpDateTime& dateTime)
    : dateTime_(dateTime), text_(dateTime.FormatDateTime(0, 2, false)) {}
