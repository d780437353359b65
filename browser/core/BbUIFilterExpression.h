// The expression trees of the browser's filters: small typed trees, built once per change of the
// filter criteria and evaluated for every UI object of a view. A tree is evaluated either on a
// content (BbContents*, the contents filter) or on a movie scene shown by the view engine
// (BbUIObjectContentsMeta*, the scene filters), which is named here by declaration only: the
// scene getters are instantiated in the sources that build the trees. Every node owns its
// sub-expressions exclusively; Clone makes a deep copy. The predicates are in
// BbUIFilterPredicates.h.
//
// Threads: a tree does not change after it is built and may be evaluated from any thread; the
// filter manager that owns it evaluates it under its own lock, and the getters take the content's
// lock.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "browser/core/BbContents.h"

class BbUIObjectContentsMeta;

template <typename R, typename Arg>
class BbUIFilterExpression {
  public:
    using ResultType = R;
    using ArgumentType = Arg;

    BbUIFilterExpression() = default;
    virtual ~BbUIFilterExpression() = default;
    BbUIFilterExpression(const BbUIFilterExpression&) = delete;
    BbUIFilterExpression& operator=(const BbUIFilterExpression&) = delete;

    // The argument is borrowed for the call; a null one gives the result type's default.
    virtual R Evaluate(Arg arg) const = 0;
    // A deep copy.
    [[nodiscard]] virtual std::unique_ptr<BbUIFilterExpression> Clone() const = 0;
};

// The bool trees the filter managers keep.
using BbUIContentsFilter = BbUIFilterExpression<bool, BbContents*>;
using BbUISceneFilter = BbUIFilterExpression<bool, BbUIObjectContentsMeta*>;

// A constant, whatever the argument.
template <typename R, typename Arg>
class BbUIFilterExpressionValue final : public BbUIFilterExpression<R, Arg> {
  public:
    explicit BbUIFilterExpressionValue(R value) : value_(std::move(value)) {}
    R Evaluate(Arg) const override { return value_; }
    std::unique_ptr<BbUIFilterExpression<R, Arg>> Clone() const override {
        return std::make_unique<BbUIFilterExpressionValue>(value_);
    }

  private:
    const R value_;
};

// A getter of the content: a member function of BbContents returning R (const or not; the file
// name's getter fills the node's name cache).
template <typename R, typename Getter>
class BbUIFilterExpressionContents final : public BbUIFilterExpression<R, BbContents*> {
  public:
    explicit BbUIFilterExpressionContents(Getter getter) : getter_(getter) {}
    R Evaluate(BbContents* contents) const override {
        return contents != nullptr ? R((contents->*getter_)()) : R();
    }
    std::unique_ptr<BbUIFilterExpression<R, BbContents*>> Clone() const override {
        return std::make_unique<BbUIFilterExpressionContents>(getter_);
    }

  private:
    const Getter getter_;
};

template <typename R>
BbUIFilterExpressionContents(R (BbContents::*)() const)
    -> BbUIFilterExpressionContents<R, R (BbContents::*)() const>;
template <typename R>
BbUIFilterExpressionContents(R (BbContents::*)())
    -> BbUIFilterExpressionContents<R, R (BbContents::*)()>;

// A getter of the argument object: a const member function of Arg's class or of a base of it.
// Evaluating it needs the argument's class complete, so it is instantiated where that is.
template <typename R, typename Arg, typename Getter>
class BbUIFilterExpressionFunctionObject final : public BbUIFilterExpression<R, Arg> {
  public:
    explicit BbUIFilterExpressionFunctionObject(Getter getter) : getter_(getter) {}
    R Evaluate(Arg arg) const override { return arg != nullptr ? R((arg->*getter_)()) : R(); }
    std::unique_ptr<BbUIFilterExpression<R, Arg>> Clone() const override {
        return std::make_unique<BbUIFilterExpressionFunctionObject>(getter_);
    }

  private:
    const Getter getter_;
};

// The getter of a scene: BbUIFilterSceneGetter(&BbUIObjectContentsMeta::GetSceneType).
template <typename R, typename C>
BbUIFilterExpressionFunctionObject<R, BbUIObjectContentsMeta*, R (C::*)() const>
BbUIFilterSceneGetter(R (C::*getter)() const) {
    return BbUIFilterExpressionFunctionObject<R, BbUIObjectContentsMeta*, R (C::*)() const>(getter);
}

// The base of the operations a test template applies: nothing but the virtual destructor.
class BbUIFilterOperation {
  public:
    virtual ~BbUIFilterOperation() = default;
};

// A predicate of one operand. It stores a clone of the operand it is made from; a copy clones
// the operand again.
template <typename Op, typename Arg, typename T>
class BbUIFilterOperationUnary : public BbUIFilterOperation {
  public:
    using ArgumentType = Arg;

    BbUIFilterOperationUnary(Op op, const BbUIFilterExpression<T, Arg>& operand)
        : op_(std::move(op)), operand_(operand.Clone()) {}
    BbUIFilterOperationUnary(const BbUIFilterOperationUnary& other)
        : op_(other.op_), operand_(other.operand_->Clone()) {}
    BbUIFilterOperationUnary(BbUIFilterOperationUnary&&) noexcept = default;
    BbUIFilterOperationUnary& operator=(const BbUIFilterOperationUnary&) = delete;

    bool operator()(Arg arg) const { return static_cast<bool>(op_(operand_->Evaluate(arg))); }

  private:
    Op op_;
    std::unique_ptr<BbUIFilterExpression<T, Arg>> operand_;
};

// A predicate of two operands, both always evaluated, the right one first.
template <typename Op, typename Arg, typename T1, typename T2>
class BbUIFilterOperationBinary : public BbUIFilterOperation {
  public:
    using ArgumentType = Arg;

    BbUIFilterOperationBinary(Op op, const BbUIFilterExpression<T1, Arg>& left,
                              const BbUIFilterExpression<T2, Arg>& right)
        : op_(std::move(op)), left_(left.Clone()), right_(right.Clone()) {}
    BbUIFilterOperationBinary(const BbUIFilterOperationBinary& other)
        : op_(other.op_), left_(other.left_->Clone()), right_(other.right_->Clone()) {}
    BbUIFilterOperationBinary(BbUIFilterOperationBinary&&) noexcept = default;
    BbUIFilterOperationBinary& operator=(const BbUIFilterOperationBinary&) = delete;

    bool operator()(Arg arg) const {
        const T2 right = right_->Evaluate(arg);
        const T1 left = left_->Evaluate(arg);
        return static_cast<bool>(op_(left, right));
    }

  private:
    Op op_;
    std::unique_ptr<BbUIFilterExpression<T1, Arg>> left_;
    std::unique_ptr<BbUIFilterExpression<T2, Arg>> right_;
};

// A bool expression that applies one operation, held by value, to the argument.
template <typename Operation>
class BbUIFilterExpressionTemplate final
    : public BbUIFilterExpression<bool, typename Operation::ArgumentType> {
  public:
    using Arg = typename Operation::ArgumentType;

    explicit BbUIFilterExpressionTemplate(Operation operation) : operation_(std::move(operation)) {}
    bool Evaluate(Arg arg) const override { return operation_(arg); }
    std::unique_ptr<BbUIFilterExpression<bool, Arg>> Clone() const override {
        return std::make_unique<BbUIFilterExpressionTemplate>(operation_);
    }

  private:
    const Operation operation_;
};

// A new test of one operand: op(operand).
template <typename Op, typename T, typename Arg>
std::unique_ptr<BbUIFilterExpression<bool, Arg>> BbUIFilterMakeTest(
    Op op, const BbUIFilterExpression<T, Arg>& operand) {
    using Operation = BbUIFilterOperationUnary<Op, Arg, T>;
    return std::make_unique<BbUIFilterExpressionTemplate<Operation>>(
        Operation(std::move(op), operand));
}

// A new test of two operands: op(left, right).
template <typename Op, typename T1, typename T2, typename Arg>
std::unique_ptr<BbUIFilterExpression<bool, Arg>> BbUIFilterMakeTest(
    Op op, const BbUIFilterExpression<T1, Arg>& left, const BbUIFilterExpression<T2, Arg>& right) {
    using Operation = BbUIFilterOperationBinary<Op, Arg, T1, T2>;
    return std::make_unique<BbUIFilterExpressionTemplate<Operation>>(
        Operation(std::move(op), left, right));
}

// a AND b, a OR b over contents, and a AND b over scenes. They take both expressions: when a is
// null the result is b itself; otherwise a new node is built from copies of both, which are then
// deleted. A null b with a non-null a gives a.
std::unique_ptr<BbUIContentsFilter> BbUIFilterAnd(std::unique_ptr<BbUIContentsFilter> a,
                                                  std::unique_ptr<BbUIContentsFilter> b);
std::unique_ptr<BbUIContentsFilter> BbUIFilterOr(std::unique_ptr<BbUIContentsFilter> a,
                                                 std::unique_ptr<BbUIContentsFilter> b);
std::unique_ptr<BbUISceneFilter> BbUIFilterAndMeta(std::unique_ptr<BbUISceneFilter> a,
                                                   std::unique_ptr<BbUISceneFilter> b);
