// The conversion dialogs' own messages: a warning or an error with an OK button, posted on the
// bus as the conversion controller's message and waited for until the user answered it.
#pragma once

#include "platform/XpStringT.h"

void FfTellConversion(bool warning, const XpStringT& text);
