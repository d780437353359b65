/*
 * Scans the text once in 64-bit arithmetic and clamps after each digit, so digit strings of any
 * length cannot overflow.
 */
#include "platform/XpTextToNumber.h"

#include <algorithm>
#include <limits>

int32_t XpTextToInt32(const XpStringT& text) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    const char16_t* p = text.GetCStr();
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) {
        ++p;
    }
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    // One past the largest value is enough to saturate either end.
    int64_t value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = std::min(value * 10 + (*p - u'0'), kMax + 1);
    }
    if (negative) {
        // kMax + 1 negated is exactly -2147483648, so "-9999999999" ends at the lower limit
        // without another clamp.
        return static_cast<int32_t>(-value);
    }
    return static_cast<int32_t>(std::min(value, kMax));
}
