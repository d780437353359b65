// How GoogleTest shows the system's strings in failure messages: as quoted UTF-8.
#pragma once

#include <ostream>

#include "platform/XpStringT.h"

inline void PrintTo(const XpStringT& s, std::ostream* os) {
    *os << '"' << XpToUtf8(s) << '"';
}
inline void PrintTo(const XpStringA& s, std::ostream* os) {
    *os << '"' << s.GetCStr() << '"';
}
