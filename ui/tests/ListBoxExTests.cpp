// The page-title list: a title that needs two lines drawn on two lines centred in its 36-pixel
// row (its top and bottom gaps within a pixel), the selected row in the highlight colours; and
// the size grip that dialog navigation passes over.
#include "ui/ListBoxEx.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "ui/GripCtrl.h"

namespace {

class ListHost final : public HostWindow {};

class ListBoxExTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostSysColors::Pin(HostSysColor::Window, 0x00FFFFFF);
        HostSysColors::Pin(HostSysColor::WindowText, 0x00000000);
        HostSysColors::Pin(HostSysColor::Highlight, 0x00800000);
        HostSysColors::Pin(HostSysColor::HighlightText, 0x00FFFFFF);
        HostCreateParams p;
        p.rect = {100, 100, 400, 300};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(host_.Create(p));
        HostCreateParams l;
        l.parent = &host_;
        l.rect = {10, 10, 130, 150};
        l.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(list_.Create(l));
        driver_.Show(host_);
    }
    void TearDown() override {
        host_.Destroy();
        HostSysColors::UnpinAll();
        HostUiTest::TearDown();
    }

    HostTestDriver driver_;
    ListHost host_;
    ListBoxEx list_;
};

TEST_F(ListBoxExTest, ATwoLineTitleIsCentredInItsRow) {
    const std::u16string title = u"Thumbnails and film roll";
    list_.AddString(u"General");
    list_.AddString(title);
    EXPECT_EQ(list_.GetItemHeight(0), ListBoxEx::kItemHeight);
    const HostRect row = list_.GetItemRect(1);
    ASSERT_EQ(row.Height(), 36);

    // Measured on a canvas: more than one line's height.
    XpPixmapBgr24 scratch;
    ASSERT_EQ(scratch.Create(200, 100), kXpOk);
    std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(scratch);
    const XpRect text = list_.TextRect(*canvas, row, title);
    ASSERT_GT(text.bottom - text.top, canvas->MeasureText(u"Thumbnails").y);

    driver_.Pump();
    const QImage grab = driver_.Grab(list_);
    int first = -1;
    int last = -1;
    for (int y = row.top; y < row.bottom; ++y) {
        for (int x = row.left; x < row.right; ++x) {
            if (grab.pixelColor(x, y) != QColor(255, 255, 255)) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    // The two lines' block is centred; the ink lies inside it and spans more than a line.
    const int topGap = text.top - row.top;
    const int bottomGap = row.bottom - text.bottom;
    EXPECT_LE(std::abs(topGap - bottomGap), 1) << topGap << " " << bottomGap;
    ASSERT_GE(first, text.top);
    EXPECT_LT(last, text.bottom);
    EXPECT_GT(last - first, canvas->MeasureText(u"Thumbnails").y) << "two lines";

    list_.SetCurSel(1);
    list_.Invalidate();
    driver_.Pump();
    EXPECT_EQ(driver_.Grab(list_).pixelColor(row.right - 2, row.top + 1), QColor(0, 0, 128));
}

TEST_F(ListBoxExTest, TheSizeGripTakesNoFocusFromAPress) {
    GripCtrl grip;
    HostCreateParams g;
    g.parent = &host_;
    g.rect = {280, 180, 296, 196};
    g.style = HostStyle::kChild | HostStyle::kVisible;
    ASSERT_TRUE(grip.Create(g));
    list_.SetFocus();
    driver_.Pump();
    driver_.Press(grip, HostMouseButton::Left, {8, 8}, HostModifiers::kLeftButton);
    driver_.Release(grip, HostMouseButton::Left, {8, 8});
    driver_.Pump();
    EXPECT_EQ(HostWindow::GetFocus(), list_.Handle());
}

}  // namespace
