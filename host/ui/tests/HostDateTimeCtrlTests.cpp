// The date-time picker on the offscreen platform: pictures in the conventional letters become
// Qt's display formats, values round-trip and invalid ones are refused, and only the user's
// changes reach the parent, with the calendar's opening and closing and the focus coming and going.
#include "host/ui/HostDateTimeCtrl.h"

#include <gtest/gtest.h>

#include <QDateTimeEdit>

#include <vector>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

// The tests build a real parent window with a picker in it, act on the picker through its own
// calls or through the driver's keys and mouse, and then read what the parent recorded. The parent
// sorts notifications into two lists, value changes with their time and the codes of the rest, so
// a test can check one list without the other getting in the way. Both lists keep arrival order
// and grow until a test clears them. The fixture makes the parent first, then the child, and shows
// them last.
class Panel final : public uitest::RecordingWindow {
  public:
    std::vector<HostSystemTime> changes;
    std::vector<int32_t> notices;  // the others

  protected:
    // The downcast relies on the code: only a notification with kDateTimeChange is read as
    // carrying a time. Returning true with a zero result marks each one as handled.
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        if (n.code == HostDateTimeCtrl::kDateTimeChange) {
            changes.push_back(static_cast<HostDateTimeNotification&>(n).time);
        } else {
            notices.push_back(n.code);
        }
        result = 0;
        return true;
    }
};

class HostDateTimeCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(panel.CreateTop({100, 100, 500, 300}));
        HostCreateParams p;
        p.parent = &panel;
        p.rect = {10, 10, 250, 34};
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(picker.Create(p));
        driver.Show(panel);
    }

    // Members are destroyed in reverse order, so the picker goes before the panel that is its
    // parent.
    Panel panel;
    HostDateTimeCtrl picker{HostDateTimeCtrl::kUpDown};
    HostTestDriver driver;
};

TEST(HostDateTimeCtrlFormat, PicturesBecomeQtDisplayFormats) {
    // Qt's letters (QDateTime::toString): yyyy/yy, M..MMMM, d..dddd, H/HH 24-hour, h/hh with AP
    // 12-hour, mm, ss, AP, quoted literals with '' for a quote.
    struct Case {
        // Runs of odd length are fitted to Qt's: "y" gives "yy", "yyy" gives "yyyy", six d's or
        // five M's shrink to four. A stray letter such as x is quoted, and an unclosed quote is
        // closed.
        const char16_t* picture;
        const char16_t* qt;
    } const cases[] = {
        {u"yyyy'/'MM'/'dd HH':'mm':'ss", u"yyyy'/'MM'/'dd HH':'mm':'ss"},
        {u"d MMM yy h:mm tt", u"d MMM yy h:mm AP"},
        {u"dddddd, MMMMM y", u"dddd, MMMM yy"},
        {u"'It''s' yyy", u"'It''s' yyyy"},
        {u"HH 'h' x", u"HH 'h' 'x'"},
        {u"'open", u"'open'"},
    };
    for (const Case& c : cases) {
        // The message prints the picture's length, which differs for every row and so tells which
        // one failed.
        EXPECT_EQ(HostDateTimeCtrl::QtFormatOf(c.picture), std::u16string(c.qt))
            << std::u16string(c.picture).size();
    }
}

TEST_F(HostDateTimeCtrlTest, ValuesRoundTripAndInvalidOnesAreRefused) {
    ASSERT_TRUE(picker.SetFormat(u"yyyy'/'MM'/'dd HH':'mm':'ss"));
    HostSystemTime t;
    t.year = 2024;
    t.month = 2;
    t.day = 29;
    t.hour = 23;
    t.minute = 59;
    t.second = 58;
    ASSERT_TRUE(picker.SetTime(t));
    HostSystemTime back;
    ASSERT_TRUE(picker.GetTime(&back));
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 29);
    // The test never sets the weekday; the control works it out from the date, counting from
    // Sunday as 0.
    EXPECT_EQ(back.dayOfWeek, 4);  // a Thursday
    EXPECT_EQ(back.second, 58);
    EXPECT_EQ(static_cast<QDateTimeEdit*>(picker.OuterWidget())->text(),
              QStringLiteral("2024/02/29 23:59:58"));

    HostSystemTime bad = t;
    bad.year = 2023;  // no 29 February
    EXPECT_FALSE(picker.SetTime(bad));
    ASSERT_TRUE(picker.GetTime(&back));
    // A refused value leaves the earlier one in place.
    EXPECT_EQ(back.year, 2024);
    HostSystemTime later = t;
    later.year = 2030;
    EXPECT_FALSE(picker.SetRange(&later, &t));
    EXPECT_TRUE(panel.changes.empty()) << "the program's values are not announced";
}

TEST_F(HostDateTimeCtrlTest, TheUsersChangeReachesTheParentWithTheNewValue) {
    ASSERT_TRUE(picker.SetFormat(u"yyyy'/'MM'/'dd"));
    HostSystemTime t;
    t.year = 2019;
    t.month = 7;
    t.day = 14;
    ASSERT_TRUE(picker.SetTime(t));
    picker.SetFocus();
    driver.Key(picker, HostKey::Up);
    ASSERT_EQ(panel.changes.size(), 1u);
    HostSystemTime now;
    ASSERT_TRUE(picker.GetTime(&now));
    EXPECT_EQ(panel.changes[0].year, now.year);
    EXPECT_EQ(panel.changes[0].month, now.month);
    EXPECT_EQ(panel.changes[0].day, now.day);
    // The date is packed as year, month, day: 2019 * 10000 + 7 * 100 + 14 = 20190714. Whichever
    // field the key steps, the number differs.
    EXPECT_NE(now.year * 10000 + now.month * 100 + now.day, 20190714);
}

TEST_F(HostDateTimeCtrlTest, TheCalendarsOpeningClosingAndTheFocusAreHeard) {
    HostDateTimeCtrl calendar;
    HostCreateParams p;
    p.parent = &panel;
    p.rect = {10, 50, 250, 74};
    p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
    ASSERT_TRUE(calendar.Create(p));
    // The focus starts on the other picker and its notices are dropped, so the list below begins
    // with the move to the calendar.
    picker.SetFocus();
    driver.Pump();
    panel.notices.clear();
    const HostRect arrow = calendar.GetUpDownRect();
    ASSERT_FALSE(arrow.IsEmpty());
    // The control is 240 wide (10 to 250), so the arrow must start beyond 120 in its own
    // coordinates.
    EXPECT_GT(arrow.left, 240 / 2) << "the arrow stands at the right end";
    const HostPoint middle{(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2};
    calendar.SetFocus();
    driver.Press(calendar, HostMouseButton::Left, middle, HostModifiers::kLeftButton);
    driver.Release(calendar, HostMouseButton::Left, middle);
    driver.Pump();
    EXPECT_TRUE(calendar.IsDroppedDown());
    driver.Key(panel, HostKey::Escape);
    driver.Pump();
    EXPECT_FALSE(calendar.IsDroppedDown());
    picker.SetFocus();
    driver.Pump();
    // Both pickers report to the same panel: the first pair is the picker losing the focus to the
    // calendar, the last pair the way back.
    EXPECT_EQ(panel.notices,
              (std::vector<int32_t>{HostDateTimeCtrl::kKillFocus, HostDateTimeCtrl::kSetFocus,
                                    HostDateTimeCtrl::kDropDown, HostDateTimeCtrl::kCloseUp,
                                    HostDateTimeCtrl::kKillFocus, HostDateTimeCtrl::kSetFocus}));
    const HostRect arrows = picker.GetUpDownRect();
    EXPECT_GT(arrows.Height(), 0);
}

}  // namespace
