// The conversion dialogs' own messages: a warning or an error with an OK button, posted on the
// bus as the conversion controller's message and waited for until the user answered it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpStringT.h"

void FfTellConversion(bool warning, const XpStringT& text);

// After a job: the warning that names the sources no decoder read, if there are any.
void FfTellConversionSkipped(const std::vector<XpStringT>& skipped);

// After a failed job: the error's text with the target it failed on, the first of `targets`
// that the job did not produce; texts without a place for the path get it on a line of its own.
void FfTellConversionWriteError(int32_t error, const std::vector<XpStringT>& targets,
                                const std::vector<XpStringT>& produced);
