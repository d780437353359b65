// Whole numbers read from text the way the C library's base-10 conversion reads them, for
// settings and document values kept as text. Pure functions: safe from any thread.
#pragma once

#include <cstdint>

#include "platform/XpStringT.h"

// Leading blanks, one sign, then the digits up to the first other character; 0 without digits;
// values outside the 32-bit range saturate at its ends.
int32_t XpTextToInt32(const XpStringT& text);
