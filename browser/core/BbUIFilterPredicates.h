// The predicates of the filter expressions (BbUIFilterExpression.h): the file-type and file-type
// group tests and the text search of the contents filter, and the interval and division windows
// over a scene's representative time of the scene filters. Beside them the trees use the
// standard comparisons (std::greater_equal of the ranking, std::bit_and of the scene-type bits,
// std::logical_and and std::logical_or). Each is a small value object without state beyond its
// parameter; safe from any thread.
#pragma once

#include <cstdint>

#include "browser/core/BbContents.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

// (content's file-type code AND constant) != 0: 0x10000000 matches every picture code,
// 0x20000000 every movie code.
struct MatchFileType {
    bool operator()(XpFileType code, XpFileType constant) const { return (code & constant) != 0; }
};

// The group, bits 8 to 15 of the content's file-type code, equals the constant.
struct MatchFileTypeGroup {
    bool operator()(XpFileType code, uint32_t group) const { return ((code >> 8) & 0xFF) == group; }
};

// Whether a text holds the search text at some position, compared without regard to case (full
// Unicode case folding of the search text's length of code units at each position). An empty
// search text matches every text; a text shorter than the search text matches none.
class ContainString {
  public:
    explicit ContainString(const XpStringT& search) : search_(search) {}
    bool operator()(const XpStringT& text) const;

  private:
    XpStringT search_;
};

// Within one second of a multiple of n seconds: with r the whole seconds of t modulo n (the
// remainder has the sign of t), r < 2 or r > n - 2. An interval below 1 passes every time.
class IntervalRange {
  public:
    explicit IntervalRange(int32_t seconds) : seconds_(seconds) {}
    bool operator()(double t) const;

  private:
    int32_t seconds_;
};

// Near one of the points that divide a movie evenly: with D the movie's duration and the step s,
// t < 5, or t >= D - 5, or the distance d of t from the nearest multiple of D x s is in
// [-2.5, 2.5). When D x s is not a finite positive number (a count of 1, a duration of 0 or
// below) only the first and the last five seconds pass; without a movie only the first five.
class DivisionRange {
  public:
    explicit DivisionRange(double step) : step_(step) {}
    // The step of a division into `count` parts: 1 / (count - 1), infinite for a count of 1.
    static double StepForCount(int32_t count);
    bool operator()(const XpSharedPtr<BbContents>& movie, double t) const;

  private:
    double step_;
};
