// Pieces of the filter parameter texts shared by the filters: where a command ends, and the
// numbers in it. Numbers are written with the decimal separator of the user's locale and read
// with either "." or "," as the decimal mark, so that a text reads the same whichever of the two
// its writer used. Safe from any thread (the user's locale is read from the environment).
#pragma once

#include <cstdint>

#include "platform/XpStringT.h"

// The first ";" of text; null for a null text or one without ";".
const char* FxFindCommandEnd(const char* text);

// What ParseParameterText answers for a command that ends at end: end when at least one more
// character follows it, else null (also for a null end).
const char* FxNextCommand(const char* end);

// The integer at text as atol reads it (leading white space, a sign, decimal digits; 0 when
// there are none), held to the 32-bit range when it is larger.
int32_t FxReadInteger(const char* text);

// The real number at text as atof reads it (leading white space, a sign, digits, a decimal mark,
// an exponent, "inf" and "nan"), with "," read like "."; 0 when there is none. With stop, *stop
// is the first character after the number, or text when there is none.
double FxReadReal(const char* text, const char** stop = nullptr);

// The first character at or after text that is not a decimal digit.
const char* FxSkipDigits(const char* text);
// The first character at or after text that is not a decimal digit, "." or ",".
const char* FxSkipNumber(const char* text);

// The decimal separator of the user's numeric locale (LC_ALL, LC_NUMERIC, LANG): "," or ".";
// "." when the locale is not available or uses another character (texts are ASCII only).
char FxUserDecimalSeparator();

// Puts the user's decimal separator in place of every "." of a text formatted in the C locale
// (the texts hold no other "." than those of their numbers).
void FxUseUserDecimalSeparator(XpStringA& text);
