/*
 * Finds where commands end and converts the numbers inside them without depending on the locale
 * the process runs in. The readers take a bare pointer and stop at the first character that does
 * not fit, the terminating zero included, so a caller walks a text by pairing a reader with a skip
 * function or by using the stop pointer. Writing runs the other way: a text is formatted with "."
 * first, and its separators are exchanged at the end.
 */
#include "plugins/filters/FxParameterText.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The C locale for strtod_l, made once for the process.
locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

}  // namespace

const char* FxFindCommandEnd(const char* text) {
    return text != nullptr ? std::strchr(text, ';') : nullptr;
}

const char* FxNextCommand(const char* end) {
    return end != nullptr && end[1] != '\0' ? end : nullptr;
}

int32_t FxReadInteger(const char* text) {
    const char* p = text;
    while (IsSpace(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    // Accumulated as a negative number, whose range reaches INT32_MIN.
    int64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 - (*p - '0');
        // Parking the value one below the range keeps the 64-bit product from overflowing however
        // many digits follow. "9999999999" ends at -2147483649 and is returned as INT32_MAX, or as
        // INT32_MIN after a "-".
        if (value < INT32_MIN) {
            value = INT32_MIN - int64_t{1};  // stays beyond the range for the rest of the digits
        }
    }
    if (negative) {
        return value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
    }
    return value < -int64_t{INT32_MAX} ? INT32_MAX : static_cast<int32_t>(-value);
}

double FxReadReal(const char* text, const char** stop) {
    const char* start = text;
    while (IsSpace(*start)) {
        ++start;
    }
    // A number never holds white space, ":" or ";", the separators of the texts.
    const char* end = start;
    while (*end != '\0' && !IsSpace(*end) && *end != ':' && *end != ';') {
        ++end;
    }
    // The copy allows "," to be changed in a const text. Characters are replaced one for one, so
    // offsets in the copy hold in the source: "1,5:2" gives the token "1.5", and stop lands on the
    // ":".
    std::string token(start, end);
    for (char& c : token) {
        if (c == ',') {
            c = '.';
        }
    }
    char* after = nullptr;
    const double value = ClassicLocale() != nullptr
                             ? strtod_l(token.c_str(), &after, ClassicLocale())
                             : std::strtod(token.c_str(), &after);
    if (stop != nullptr) {
        *stop = after == token.c_str() ? text : start + (after - token.c_str());
    }
    return value;
}

const char* FxSkipDigits(const char* text) {
    while (IsDigit(*text)) {
        ++text;
    }
    return text;
}

// A sign or an exponent letter ends the run: on "1e5" it stops at the "e".
const char* FxSkipNumber(const char* text) {
    while (IsDigit(*text) || *text == '.' || *text == ',') {
        ++text;
    }
    return text;
}

char FxUserDecimalSeparator() {
    const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        return '.';
    }
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    // The comparison has to come before freelocale, because radix points into data of that locale.
    const char separator = radix != nullptr && std::strcmp(radix, ",") == 0 ? ',' : '.';
    freelocale(user);
    return separator;
}

void FxUseUserDecimalSeparator(XpStringA& text) {
    if (FxUserDecimalSeparator() == ',') {
        text.Replace(".", ",");
    }
}
