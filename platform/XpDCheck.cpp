/*
 * Reports a failed check, flushing before the abort, which may not flush.
 */
#include "platform/XpDCheck.h"

#include <cstdio>
#include <cstdlib>

void XpDCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "XP_DCHECK failed: %s:%d: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}
