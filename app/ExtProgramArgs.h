// The argument vector an external program is started with. The program never sees a command
// line a shell or the program itself would parse again: every element reaches its argv as it is
// given here, so a file name with blanks or double quotes stays one argument.
//
// The entry's "Option" text is the one thing split: at blanks (spaces and tabs), with double
// quotes grouping blanks into an argument and dropped themselves (`-q "640 480"` gives `-q` and
// `640 480`; `""` gives an empty argument). Nothing else is expanded: no backslash escapes, no
// variables, no wildcards.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpStringT.h"

// The words of an Option text, as above.
std::vector<XpStringT> ExtProgramSplitOption(const XpStringT& option);

// "/parentwindow" and the window's number in the project's "%p" form (0 where the platform has
// no number for it).
std::vector<XpStringT> ExtProgramParentWindowArgs(uint64_t nativeId);

// The whole vector: the program path first, then the words of `option`, then `tail` (the
// caller's switches and paths, each one element) unchanged.
std::vector<XpStringT> ExtProgramArgs(const XpStringT& program, const XpStringT& option,
                                      const std::vector<XpStringT>& tail);
