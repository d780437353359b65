// Check boxes with a text of several lines: the text lies beside the box, wrapped where the
// font's wrapped extent says, and a press anywhere in the control, below the first line too,
// toggles it.
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

#include "host/qtdraw/HostFont.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

// Shows a 200 x 80 check box in a parent that collects the notice codes it hears. The check box is
// declared after the parent and so is destroyed before it.
class HostCheckBoxTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(parent.CreateTop({100, 100, 400, 300}));
        parent.command = [this](uint32_t, HostNotifyCode code, HostWindow*) {
            heard.push_back(code);
        };
        HostCreateParams p;
        p.parent = &parent;
        p.rect = {20, 20, 220, 100};
        p.controlId = 51;
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(check.Create(p));
        check.SetText(u"&Cut the pictures so that they fill the whole of the chosen size");
        check.SetFont(font);
        check.SetMultiLine(true);
        driver.Show(parent);
        driver.Pump();
    }

    const HostFont font{u"DejaVu Sans", -13};
    uitest::RecordingWindow parent;
    HostButton check{HostButton::Kind::Check};
    std::vector<HostNotifyCode> heard;
    HostTestDriver driver;
};

TEST_F(HostCheckBoxTest, AMultiLineTextIsDrawnBesideTheBoxOverTheLinesItsExtentCounts) {
    const HostRect text = check.GetTextRect();
    EXPECT_GT(text.left, 0) << "beside the box";
    EXPECT_LE(text.right, 200);
    const int32_t line = font.Metrics().height;
    const int32_t lines =
        font.TextExtent(check.GetText(), text.Width(), HostTextFlags::kWordBreak).y / line;
    ASSERT_GE(lines, 3);
    // The rows with ink in the text's columns span more than two lines, within the lines.
    const QImage image = driver.Grab(check);
    // Both stay -1 until a dark pixel turns up; then top keeps the first such row and bottom moves
    // on to the latest. Columns start at text.left, which leaves out the box.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = text.left; x < text.right && x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 96) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    ASSERT_GE(top, 0) << "no text drawn";
    // With 3 lines of 15, the ink must span more than 30 rows and at most 45, so text drawn on
    // fewer lines fails.
    EXPECT_GT(bottom - top + 1, (lines - 1) * line);
    EXPECT_LE(bottom - top + 1, lines * line);
}

TEST_F(HostCheckBoxTest, APressOnTheLastLineTogglesTheBox) {
    const HostRect text = check.GetTextRect();
    // Near the bottom right corner of the text, where a control that answers only on its first
    // line would miss the press.
    const HostPoint last{text.right - 4, text.bottom - 4};
    // The second pass starts from the checked state the first one left, so the same press must
    // clear it.
    for (int expected : {1, 0}) {
        driver.Press(check, HostMouseButton::Left, last);
        driver.Release(check, HostMouseButton::Left, last);
        driver.Pump();
        EXPECT_EQ(check.GetCheck(), expected);
    }
    // The list is not cleared after SetUp, so this also shows that creating and showing the
    // control sent no notice.
    EXPECT_EQ(heard, (std::vector<HostNotifyCode>{HostNotify::kClicked, HostNotify::kClicked}));
}

}  // namespace
