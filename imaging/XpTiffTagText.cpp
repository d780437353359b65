/*
 * Formats dates and exposure times as text and maps whole APEX time values to nominal shutter
 * speeds. The functions keep no state; input without a text form gives an empty string, and an
 * APEX value outside the table gives false.
 */
#include "imaging/XpTiffTagText.h"

#include "platform/XpFormat.h"

XpStringA XpTiffFormatDateTime(const XpDateTime& dateTime) {
    int year, month, day, hour, minute, second;
    if (!dateTime.GetParts(&year, &month, &day, &hour, &minute, &second)) {
        return XpStringA();
    }
    return XpFormat("%04ld:%02ld:%02ld %02ld:%02ld:%02ld", int32_t{year}, int32_t{month},
                    int32_t{day}, int32_t{hour}, int32_t{minute}, int32_t{second});
}

XpStringA XpTiffFormatNow() {
    return XpTiffFormatDateTime(XpDateTime::GetCurrentTime());
}

bool XpTiffShutterTable(int apexIndex, uint32_t* numerator, uint32_t* denominator) {
    static constexpr uint32_t kLong[] = {30, 15, 8, 4, 2, 1};  // -5 .. 0: n/1 seconds
    static constexpr uint32_t kShort[] = {2,   4,   8,   15,   30,   60,
                                          125, 250, 500, 1000, 2000, 4000};  // 1 .. 12: 1/n
    if (apexIndex < -5 || apexIndex > 12) {
        return false;
    }
    // Index -5 reads kLong[0], 30/1; index 7 reads kShort[6], 1/125.
    if (apexIndex <= 0) {
        *numerator = kLong[apexIndex + 5];
        *denominator = 1;
    } else {
        *numerator = 1;
        *denominator = kShort[apexIndex - 1];
    }
    return true;
}

XpStringT XpExifFormatExposureTime(int64_t numerator, int64_t denominator) {
    // Negating after the cast to unsigned keeps the magnitude of INT64_MIN, which a signed
    // negation would overflow.
    const uint64_t a =
        numerator < 0 ? 0 - static_cast<uint64_t>(numerator) : static_cast<uint64_t>(numerator);
    const uint64_t b = denominator < 0 ? 0 - static_cast<uint64_t>(denominator)
                                       : static_cast<uint64_t>(denominator);
    if (a == 0 || b == 0) {
        return XpStringT();
    }
    if (a >= b) {
        return XpFormat(u"%.1lf", static_cast<double>(a) / static_cast<double>(b));
    }
    // The division truncates, so 10/1250 gives "1/125" and 10/39 gives "1/3".
    const uint64_t q = b / a;
    if (q >= 3) {
        return XpFormat(u"1/%I64u", q);
    }
    double x = static_cast<double>(b) / static_cast<double>(a);
    if (x == 2.0) {
        return XpStringT(u"1/2");
    }
    // Here x lies between 1 and 3. 10/13 gives "1/1.3", while ratios near either end snap to it:
    // 100/295 becomes "1/3.0".
    if (x < 1.1) {
        x = 1.0;
    } else if (x > 2.9) {
        x = 3.0;
    }
    return XpFormat(u"1/%.1lf", x);
}
