// Debug checks of what a comment would otherwise only say: XP_DCHECK(condition) stops the program
// with the condition's text and place when the condition is false. The checks are on in builds
// without NDEBUG (the Debug test tree and the sanitizer trees) and compiled away in release
// builds, where the condition is still parsed but never evaluated, so it may be as costly as a
// check needs and must have no effect the program relies on. Safe from any thread.
#pragma once

// Writes "XP_DCHECK failed: <file>:<line>: <condition>" to the standard error and aborts.
[[noreturn]] void XpDCheckFailed(const char* condition, const char* file, int line);

// Both forms are one statement. In release builds the condition sits in a branch that never
// runs, so it is still compiled (a name it uses stays in use) but costs nothing.
#ifdef NDEBUG
#define XP_DCHECK_IS_ON 0
#define XP_DCHECK(condition)              \
    do {                                  \
        if (false) {                      \
            static_cast<void>(condition); \
        }                                 \
    } while (false)
#else
#define XP_DCHECK_IS_ON 1
#define XP_DCHECK(condition)                                \
    do {                                                    \
        if (!(condition)) {                                 \
            XpDCheckFailed(#condition, __FILE__, __LINE__); \
        }                                                   \
    } while (false)
#endif
