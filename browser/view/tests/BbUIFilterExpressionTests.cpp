// The filter expressions: the predicates' tests over tables of values (the windows of the
// division and interval tests from their documented formulas), ownership of the combinators,
// the order in which operands are evaluated and the deep copy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "browser/core/BbUIFilterExpression.h"
#include "browser/core/BbUIFilterPredicates.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/tests/BbFilterTestSupport.h"

namespace {

using bbtest::Contents;
using bbtest::Make;

// A bool leaf that logs its evaluations and its destruction.
class LoggedValue : public BbUIContentsFilter {
  public:
    LoggedValue(char name, bool value, std::string* log) : name_(name), value_(value), log_(log) {}
    ~LoggedValue() override { *log_ += std::string("~") + name_; }
    bool Evaluate(BbContents*) const override {
        *log_ += name_;
        return value_;
    }
    std::unique_ptr<BbUIContentsFilter> Clone() const override {
        return std::make_unique<LoggedValue>(name_, value_, log_);
    }

  private:
    char name_;
    bool value_;
    std::string* log_;
};

TEST(UIFilterExpression, ContainStringFindsTheSearchTextWithoutRegardToCase) {
    const struct {
        const char16_t* search;
        const char16_t* text;
        bool want;
    } rows[] = {
        {u"ab", u"xyzABcd", true},
        {u"ab", u"a", false},
        {u"ab", u"ab", true},
        {u"AB", u"ab", true},
        {u"ab", u"xyzAcBd", false},
        {u"", u"anything", true},
        {u"", u"", true},
        {u"ab", u"", false},
        {u"cd", u"abcd", true},
        {u"\u00e9t\u00e9", u"L'\u00c9T\u00c9", true},  // letters beyond ASCII fold too
        {u"bcd", u"abc", false},                       // the text ends before the search text
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(XpToUtf8(XpStringT(r.search)) + " in " + XpToUtf8(XpStringT(r.text)));
        EXPECT_EQ(ContainString(XpStringT(r.search))(XpStringT(r.text)), r.want);
    }
}

TEST(UIFilterExpression, FileTypeAndGroupTestsReadTheirBits) {
    const struct {
        XpFileType code;
        bool photo, movie;
        uint32_t group;
    } rows[] = {
        {0x10000101, true, false, 1},  {0x10010401, true, false, 4},
        {0x10030400, true, false, 4},  {0x20031102, false, true, 0x11},
        {0x80000001, false, false, 0}, {0x01000000, false, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.code);
        EXPECT_EQ(MatchFileType()(r.code, 0x10000000), r.photo);
        EXPECT_EQ(MatchFileType()(r.code, 0x20000000), r.movie);
        EXPECT_EQ(MatchFileTypeGroup()(r.code, 4), r.group == 4);
        EXPECT_TRUE(MatchFileTypeGroup()(r.code, r.group));
    }
}

TEST(UIFilterExpression, IntervalRangePassesTimesWithinOneSecondOfAMultiple) {
    // Whole seconds 0, 1 and n - 1 modulo n pass; the remainder keeps the sign of t, so that
    // times before the start pass as their remainder is below 2.
    const struct {
        int32_t n;
        double t;
        bool want;
    } rows[] = {
        {10, 0.0, true},   {10, 1.9, true},  {10, 2.0, false},  {10, 8.99, false}, {10, 9.0, true},
        {10, 10.5, true},  {10, 20.0, true}, {10, 25.0, false}, {10, 39.5, true},  {10, -3.5, true},
        {10, -9.5, true},  {5, 4.0, true},   {5, 5.0, true},    {5, 3.0, false},   {1, 0.5, true},
        {1, 7.3, true},    {2, 3.0, true},   {2, 4.5, true},    {0, 12.0, true},   {10, NAN, false},
        {10, 1e300, true},  // beyond any integer: no undefined conversion
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "n=" << r.n << " t=" << r.t);
        EXPECT_EQ(IntervalRange(r.n)(r.t), r.want);
    }
}

TEST(UIFilterExpression, DivisionRangeOpensWindowsAroundTheDivisionPoints) {
    XpSharedPtr<BbContents> movie = Contents(u"/m/a.mp4");
    movie->SetDuration(60.0);
    // A 60-second movie in 5 parts: [0, 5), [12.5, 17.5), [27.5, 32.5), [42.5, 47.5), [55, 60].
    const auto inWindow = [](double t) {
        return t < 5.0 || (t >= 12.5 && t < 17.5) || (t >= 27.5 && t < 32.5) ||
               (t >= 42.5 && t < 47.5) || t >= 55.0;
    };
    const DivisionRange five(DivisionRange::StepForCount(5));
    EXPECT_DOUBLE_EQ(DivisionRange::StepForCount(5), 0.25);
    for (double t = 0.0; t <= 60.0; t += 0.25) {
        SCOPED_TRACE(t);
        EXPECT_EQ(five(movie, t), inWindow(t));
    }

    // One part: the step is infinite, only the first and the last five seconds pass.
    const DivisionRange one(DivisionRange::StepForCount(1));
    EXPECT_TRUE(std::isinf(DivisionRange::StepForCount(1)));
    const struct {
        double duration, t;
        bool want;
    } rows[] = {
        {60.0, 4.9, true},   {60.0, 5.0, false}, {60.0, 30.0, false},
        {60.0, 54.9, false}, {60.0, 55.0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "D=" << r.duration << " t=" << r.t);
        movie->SetDuration(r.duration);
        EXPECT_EQ(one(movie, r.t), r.want);
    }

    // A duration of 0 has no middle: only the end test passes scenes after the start.
    movie->SetDuration(0.0);
    EXPECT_TRUE(five(movie, 3.0));
    // Without a movie there is no end to measure from.
    EXPECT_TRUE(five(XpSharedPtr<BbContents>(), 4.0));
    EXPECT_FALSE(five(XpSharedPtr<BbContents>(), 15.0));
}

TEST(UIFilterExpression, CombinatorsTakeBothOperandsAndEvaluateTheRightOneFirst) {
    std::string log;
    // With no left operand the right one is the result itself.
    auto right = std::make_unique<LoggedValue>('e', true, &log);
    BbUIContentsFilter* raw = right.get();
    std::unique_ptr<BbUIContentsFilter> same = BbUIFilterAnd(nullptr, std::move(right));
    EXPECT_EQ(same.get(), raw);
    EXPECT_EQ(log, "");

    // Or deletes both operands (keeping copies) and evaluates both, the right one first.
    std::unique_ptr<BbUIContentsFilter> either =
        BbUIFilterOr(std::make_unique<LoggedValue>('a', true, &log),
                     std::make_unique<LoggedValue>('b', false, &log));
    EXPECT_NE(log.find("~a"), std::string::npos);
    EXPECT_NE(log.find("~b"), std::string::npos);
    log.clear();
    EXPECT_TRUE(either->Evaluate(nullptr));
    EXPECT_EQ(log, "ba");

    const struct {
        bool a, b, all, any;
    } rows[] = {{false, false, false, false},
                {false, true, false, true},
                {true, false, false, true},
                {true, true, true, true}};
    for (const auto& r : rows) {
        log.clear();
        EXPECT_EQ(BbUIFilterAnd(std::make_unique<LoggedValue>('a', r.a, &log),
                                std::make_unique<LoggedValue>('b', r.b, &log))
                      ->Evaluate(nullptr),
                  r.all);
        EXPECT_EQ(BbUIFilterOr(std::make_unique<LoggedValue>('a', r.a, &log),
                               std::make_unique<LoggedValue>('b', r.b, &log))
                      ->Evaluate(nullptr),
                  r.any);
        // Even a false right operand does not spare the left one.
        EXPECT_NE(log.find("ba"), std::string::npos) << log;
    }
}

TEST(UIFilterExpression, AContentsTreeAndItsCloneJudgeAlikeAfterTheOriginalIsGone) {
    XpSharedPtr<BbContents> match = Contents(u"/p/Holiday.jpg");
    match->SetRanking(3);
    match->SetFileTypeAt(0x10000101, 0);
    XpSharedPtr<BbContents> lowRanked = Contents(u"/p/holiday2.jpg");
    lowRanked->SetRanking(1);
    lowRanked->SetFileTypeAt(0x10000101, 0);
    XpSharedPtr<BbContents> movie = Contents(u"/p/HOLIDAY.mp4");
    movie->SetRanking(5);
    movie->SetFileTypeAt(0x20031102, 0);

    std::unique_ptr<BbUIContentsFilter> tree = BbUIFilterMakeTest(
        std::greater_equal<BbRanking>(), BbUIFilterExpressionContents(&BbContents::GetRanking),
        BbUIFilterExpressionValue<BbRanking, BbContents*>(2));
    tree =
        BbUIFilterAnd(std::move(tree),
                      BbUIFilterMakeTest(ContainString(u"holiday"),
                                         BbUIFilterExpressionContents(&BbContents::GetFileName)));
    tree = BbUIFilterAnd(
        std::move(tree),
        BbUIFilterMakeTest(MatchFileType(), BbUIFilterExpressionContents(&BbContents::GetFileType),
                           BbUIFilterExpressionValue<XpFileType, BbContents*>(0x10000000)));
    std::unique_ptr<BbUIContentsFilter> copy = tree->Clone();
    tree.reset();
    EXPECT_TRUE(copy->Evaluate(match.get()));
    EXPECT_FALSE(copy->Evaluate(lowRanked.get()));
    EXPECT_FALSE(copy->Evaluate(movie.get()));
    std::unique_ptr<BbUIContentsFilter> second = copy->Clone();
    copy.reset();
    EXPECT_TRUE(second->Evaluate(match.get()));
}

TEST(UIFilterExpression, SceneGettersReadTheSceneObject) {
    XpSharedPtr<BbContents> movie = Contents(u"/m/a.mp4");
    movie->SetDuration(60.0);
    XpSharedPtr<BbUIObjectContentsWithMetas> object =
        bbtest::Movie(movie, {{0x100000, 15.0}, {0x2, 33.0}});
    const auto type = BbUIFilterSceneGetter(&BbUIObjectContentsMeta::GetSceneType);
    const auto time = BbUIFilterSceneGetter(&BbUIObjectContentsMeta::GetRepresentativeTime);
    const auto owner = BbUIFilterSceneGetter(&BbUIObjectContents::GetContents);
    BbUIObjectContentsMeta* first = object->GetMetaPtr(0);
    EXPECT_EQ(type.Evaluate(first), 0x100000);
    EXPECT_EQ(time.Evaluate(first), 15.0);
    EXPECT_EQ(owner.Evaluate(first), movie);
    EXPECT_EQ(type.Evaluate(nullptr), 0);

    std::unique_ptr<BbUISceneFilter> frames = BbUIFilterMakeTest(
        std::bit_and<SfSceneType>(), type,
        BbUIFilterExpressionValue<SfSceneType, BbUIObjectContentsMeta*>(0x100000));
    std::unique_ptr<BbUISceneFilter> division = BbUIFilterAndMeta(
        std::move(frames),
        BbUIFilterMakeTest(DivisionRange(DivisionRange::StepForCount(5)), owner, time));
    EXPECT_TRUE(division->Evaluate(first));                   // a frame at a division point
    EXPECT_FALSE(division->Evaluate(object->GetMetaPtr(1)));  // not a frame
}

}  // namespace
