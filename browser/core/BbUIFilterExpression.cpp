#include "browser/core/BbUIFilterExpression.h"

namespace {

// Joins two expressions of one argument with a logical operation: a when b is null, b when a is,
// else a new node over copies of both (a and b are deleted on return).
template <typename Op, typename Arg>
std::unique_ptr<BbUIFilterExpression<bool, Arg>> Join(
    Op op, std::unique_ptr<BbUIFilterExpression<bool, Arg>> a,
    std::unique_ptr<BbUIFilterExpression<bool, Arg>> b) {
    if (a == nullptr) {
        return b;
    }
    if (b == nullptr) {
        return a;
    }
    return BbUIFilterMakeTest(op, *a, *b);
}

}  // namespace

std::unique_ptr<BbUIContentsFilter> BbUIFilterAnd(std::unique_ptr<BbUIContentsFilter> a,
                                                  std::unique_ptr<BbUIContentsFilter> b) {
    return Join(std::logical_and<bool>(), std::move(a), std::move(b));
}

std::unique_ptr<BbUIContentsFilter> BbUIFilterOr(std::unique_ptr<BbUIContentsFilter> a,
                                                 std::unique_ptr<BbUIContentsFilter> b) {
    return Join(std::logical_or<bool>(), std::move(a), std::move(b));
}

std::unique_ptr<BbUISceneFilter> BbUIFilterAndMeta(std::unique_ptr<BbUISceneFilter> a,
                                                   std::unique_ptr<BbUISceneFilter> b) {
    return Join(std::logical_and<bool>(), std::move(a), std::move(b));
}
