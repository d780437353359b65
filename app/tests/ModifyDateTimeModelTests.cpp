// The date model of the date and time change dialog without a window: a table of dates and
// offsets moved in whole seconds beside what GNU date prints for the same instants (23:59:59,
// odd seconds, leap days, the bounds); the fields limited to an allowed span in order; the span a
// shift may still take at either bound; the copies with their ids, the maps and the lazily
// recomputed earliest and latest dates; the changes in the order of the source ids, unchanged and
// dateless contents left out.
#include "app/ModifyDateTimeModel.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/OrvShell.h"

namespace modifydatetimemodeltest {

// "YYYY-MM-DD HH:MM:SS" of a date as the model moves it.
std::string Text(const XpDateTime& date) {
    int y = 0;
    int mo = 0;
    int d = 0;
    int h = 0;
    int mi = 0;
    int s = 0;
    if (!date.GetParts(&y, &mo, &d, &h, &mi, &s)) {
        return "invalid";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return text;
}

XpDateTime Parse(const std::string& text) {
    XpDateTime date;
    EXPECT_TRUE(date.Parse(XpStringA(text.c_str()).ToWide(), u"%04d-%02d-%02d %02d:%02d:%02d"))
        << text;
    return date;
}

XpSharedPtr<BbContents> Content(int32_t id, const XpDateTime& taken) {
    XpSharedPtr<BbContents> c = XpMakeShared<BbContentsItem>(
        XpStringT(u"item"), XpSharedPtr<BbContents>(),
        XpStringA(("/p/IMG_" + std::to_string(id) + ".JPG").c_str()).ToWide());
    c->SetContentId(id);
    c->SetOriginalDateTime(taken);
    c->SetFileSize(1000 + id);
    c->SetRanking(3);
    return c;
}

TEST(ModifyDateTimeModel, MovesEveryDateByExactlyTheOffsetInWholeSeconds) {
    struct Case {
        const char* date;
        int64_t offset;
    };
    const Case cases[] = {
        {"2006-05-01 10:00:00", 5400},   {"2006-05-01 23:59:59", 1},
        {"2006-05-01 00:00:00", -1},     {"2008-02-28 23:59:59", 86399},
        {"2000-02-29 12:34:57", -86399}, {"1900-01-01 00:30:00", -1800},
        {"2100-12-31 23:00:00", 3599},   {"2099-12-31 23:59:59", 86401},
        {"1999-12-31 23:59:58", 3},      {"2012-07-15 07:07:07", -37 * 3600 - 59},
        {"1970-01-01 00:00:00", 3723},   {"2023-03-26 01:59:59", 7261},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        const auto seconds = ModifyDateTimeModel::SecondsOf(Parse(c.date));
        ASSERT_TRUE(seconds);
        const std::string expected = OrvRunTool(
            "date -u -d '" + std::string(c.date) + " UTC " + (c.offset < 0 ? "- " : "+ ") +
            std::to_string(c.offset < 0 ? -c.offset : c.offset) + " seconds' '+%F %T'");
        EXPECT_EQ(Text(ModifyDateTimeModel::DateOf(*seconds + c.offset)), expected);
    }
}

TEST(ModifyDateTimeModel, ADateIsTakenToTheNearestSecondAndTheBoundsAreTheDaysOfTheirDates) {
    // 10:00:00 less a tenth of a second, as a sum of fractions of a day may land.
    const double almost = XpDateTime(2006, 5, 1, 10, 0, 0).GetValue() - 0.1 / 86400.0;
    EXPECT_EQ(ModifyDateTimeModel::SecondsOf(XpDateTime(almost)),
              ModifyDateTimeModel::SecondsOf(XpDateTime(2006, 5, 1, 10, 0, 0)));
    EXPECT_EQ(Text(ModifyDateTimeModel::DateOf(ModifyDateTimeModel::kMinSeconds)),
              "1900-01-01 00:00:00");
    EXPECT_EQ(Text(ModifyDateTimeModel::DateOf(ModifyDateTimeModel::kMaxSeconds)),
              "2100-12-31 23:59:59");
    XpDateTime invalid;
    (void)invalid.SetDateTime(2006, 13, 1, 0, 0, 0);
    EXPECT_FALSE(ModifyDateTimeModel::SecondsOf(invalid));
}

TEST(ModifyDateTimeModel, FieldsBeyondTheAllowedSpanArePulledBackInOrder) {
    struct Case {
        int64_t allowed;
        int h, m, s;
        int wantH, wantM, wantS;
        bool limited;
    };
    const Case cases[] = {
        {59 * 60 + 59, 5, 30, 0, 0, 30, 0, true},  // hours beyond: the minutes are checked
        {59 * 60 + 59, 5, 59, 70, 0, 59, 59, true},
        {59 * 60 + 59, 0, 59, 59, 0, 59, 59, false},
        {2 * 3600 + 10 * 60 + 5, 2, 30, 0, 2, 10, 0, true},     // hours equal, minutes beyond
        {2 * 3600 + 10 * 60 + 5, 2, 10, 40, 2, 10, 5, true},    // minutes equal, seconds beyond
        {2 * 3600 + 10 * 60 + 5, 1, 59, 59, 1, 59, 59, false},  // hours below: nothing more
        {2 * 3600 + 10 * 60 + 5, 2, 9, 59, 2, 9, 59, false},
        {1800, 0, 45, 10, 0, 30, 0, true},
        {0, 0, 0, 1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        int h = c.h;
        int m = c.m;
        int s = c.s;
        EXPECT_EQ(ModifyDateTimeModel::LimitFields(c.allowed, &h, &m, &s), c.limited)
            << c.allowed << " " << c.h << ":" << c.m << ":" << c.s;
        EXPECT_EQ(h, c.wantH);
        EXPECT_EQ(m, c.wantM);
        EXPECT_EQ(s, c.wantS);
    }
}

TEST(ModifyDateTimeModel, AShiftIsLimitedOnlyNearTheBounds) {
    {
        ModifyDateTimeModel late({Content(1, XpDateTime(2100, 12, 31, 23, 0, 0)),
                                  Content(2, XpDateTime(2006, 5, 1, 10, 0, 0))},
                                 {});
        EXPECT_EQ(late.AllowedShift(true), 59 * 60 + 59);
        EXPECT_FALSE(late.AllowedShift(false));
        // The largest shift lands exactly on the last second, never past it; a shift tried
        // out before leaves the span as it was (the shift moves the old dates).
        late.ApplyOffset(30 * 60);
        EXPECT_EQ(late.AllowedShift(true), 59 * 60 + 59);
        late.ApplyOffset(59 * 60 + 59);
        EXPECT_EQ(late.Latest(), ModifyDateTimeModel::kMaxSeconds);
    }
    {
        ModifyDateTimeModel early({Content(1, XpDateTime(1900, 1, 1, 0, 30, 0))}, {});
        EXPECT_EQ(early.AllowedShift(false), 30 * 60);
        EXPECT_FALSE(early.AllowedShift(true));
    }
    {
        // 23:59:59 before the end is still one second too many for the largest shift.
        ModifyDateTimeModel edge({Content(1, XpDateTime(2100, 12, 31, 0, 0, 1))}, {});
        EXPECT_EQ(edge.AllowedShift(true), 23 * 3600 + 59 * 60 + 58);
        ModifyDateTimeModel roomy({Content(1, XpDateTime(2100, 12, 31, 0, 0, 0))}, {});
        EXPECT_FALSE(roomy.AllowedShift(true));
    }
}

TEST(ModifyDateTimeModel, CopiesCountDownFromMinusTwoAndTheBoundsFollowTheChanges) {
    const XpSharedPtr<BbContents> a = Content(12, XpDateTime(2006, 5, 1, 10, 0, 0));
    const XpSharedPtr<BbContents> b = Content(7, XpDateTime(2006, 5, 1, 11, 0, 0));
    const XpSharedPtr<BbContents> c = Content(9, XpDateTime(2006, 5, 1, 10, 5, 0));
    ModifyDateTimeModel model({a, b, c}, {});
    ASSERT_EQ(model.Copies()->size(), 3u);
    EXPECT_EQ((*model.Copies())[0]->GetContentId(), -2);
    EXPECT_EQ((*model.Copies())[1]->GetContentId(), -3);
    EXPECT_EQ((*model.Copies())[2]->GetContentId(), -4);
    EXPECT_EQ((*model.Copies())[1]->GetFilePath(), b->GetFilePath());
    EXPECT_EQ((*model.Copies())[1]->GetFileSize(), b->GetFileSize());
    EXPECT_EQ(model.SourceOfCopy(-3).get(), b.get());
    EXPECT_EQ(model.CopyOfSource(9).get(), (*model.Copies())[2].get());
    EXPECT_FALSE(model.SourceOfCopy(-5));

    // The reference at 10:00 of three taken 10:00 .. 11:00 may go from the first bound to the
    // last one less an hour.
    int64_t first = 0;
    int64_t last = 0;
    ASSERT_TRUE(model.ReferenceRange(-2, &first, &last));
    EXPECT_EQ(Text(ModifyDateTimeModel::DateOf(first)), "1900-01-01 00:00:00");
    EXPECT_EQ(Text(ModifyDateTimeModel::DateOf(last)), "2100-12-31 22:59:59");

    model.ApplyOffset(2 * 3600);
    EXPECT_EQ(Text(ModifyDateTimeModel::DateOf(*model.Earliest())), "2006-05-01 12:00:00");
    EXPECT_EQ(Text(ModifyDateTimeModel::DateOf(*model.Latest())), "2006-05-01 13:00:00");
    EXPECT_EQ(Text((*model.Copies())[2]->GetOriginalDateTime()), "2006-05-01 12:05:00");
    // The sources keep their dates until the core writes them.
    EXPECT_EQ(Text(c->GetOriginalDateTime()), "2006-05-01 10:05:00");

    // The changes in the order of the source ids.
    const std::vector<ModifyDateTimeModel::Change> changes = model.Changes();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].source.get(), b.get());
    EXPECT_EQ(changes[1].source.get(), c.get());
    EXPECT_EQ(changes[2].source.get(), a.get());
    EXPECT_EQ(Text(changes[0].date), "2006-05-01 13:00:00");

    model.Restore();
    EXPECT_TRUE(model.Changes().empty());
    EXPECT_EQ(Text(ModifyDateTimeModel::DateOf(*model.Latest())), "2006-05-01 11:00:00");
}

TEST(ModifyDateTimeModel, AContentWithoutADateNeitherMovesNorCountsAsChanged) {
    const XpSharedPtr<BbContents> dated = Content(1, XpDateTime(2006, 5, 1, 10, 0, 0));
    XpDateTime none;
    (void)none.SetDateTime(2006, 2, 30, 0, 0, 0);
    const XpSharedPtr<BbContents> undated = Content(2, none);
    ModifyDateTimeModel model({dated, undated}, {});
    EXPECT_FALSE(model.OldDate(-3));
    model.ApplyOffset(60);
    EXPECT_FALSE(model.CurrentDate(-3));
    EXPECT_EQ(model.Earliest(), model.Latest());
    const std::vector<ModifyDateTimeModel::Change> changes = model.Changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].source.get(), dated.get());
    model.ApplyOffset(0);
    EXPECT_TRUE(model.Changes().empty());
}

}  // namespace modifydatetimemodeltest
