/*
 * Decides whether a text or a scene time passes a filter. The time predicates work in doubles
 * throughout and settle special parameters before dividing by them.
 */
#include "browser/core/BbUIFilterPredicates.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cmath>
#include <limits>

bool ContainString::operator()(const XpStringT& text) const {
    const int32_t length = search_.GetLength();
    const int32_t last = text.GetLength() - length;
    for (int32_t start = 0; start <= last; ++start) {
        if (u_memcasecmp(text.GetCStr() + start, search_.GetCStr(), length, U_FOLD_CASE_DEFAULT) ==
            0) {
            return true;
        }
    }
    return false;
}

bool IntervalRange::operator()(double t) const {
    if (seconds_ < 1) {
        return true;
    }
    // In doubles, so that no time is out of the range of an integer; NaN passes no test.
    const double r = std::fmod(std::trunc(t), static_cast<double>(seconds_));
    // With 10 seconds, t = 11.9 gives r = 1 and passes, t = 18.5 gives 8 and fails, and t = 19
    // gives 9 and passes.
    return r < 2.0 || r > static_cast<double>(seconds_) - 2.0;
}

double DivisionRange::StepForCount(int32_t count) {
    if (count == 1) {
        return std::numeric_limits<double>::infinity();
    }
    return 1.0 / (static_cast<double>(count) - 1.0);
}

bool DivisionRange::operator()(const XpSharedPtr<BbContents>& movie, double t) const {
    if (t < 5.0) {
        return true;
    }
    if (!movie) {
        return false;
    }
    const double duration = movie->GetDuration();
    if (t >= duration - 5.0) {
        return true;
    }
    const double window = duration * step_;
    // An infinite step gives an infinite window, or NaN when the duration is 0; neither may reach
    // the division.
    if (!std::isfinite(window) || window <= 0.0) {
        return false;
    }
    // Adding 0.5 before truncating picks the nearest multiple: for a window of 25, t = 48 gives k
    // = 2 and d = -2, which passes.
    const double k = std::trunc(t / window + 0.5);
    const double d = t - window * k;
    return d >= -2.5 && d < 2.5;
}
