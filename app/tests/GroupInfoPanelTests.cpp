// The scroll tip's panel offscreen: an empty text hides it and forgets the old one, the same text
// twice sizes nothing, a long path is shortened inside to 600 pixels, the box is the widest line
// plus 4 pixels on every side and keeps its right edge, and new tooltip colours show at the next
// paint (read from the grabbed window).
#include "app/GroupInfoPanel.h"

#include <gtest/gtest.h>

#include <string>

#include "app/tests/AppWindowPicture.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"

namespace groupinfo {

class CountingPanel final : public GroupInfoPanel {
  public:
    ~CountingPanel() override { Destroy(); }
    int sizes = 0;

  protected:
    void OnSize(HostSizeKind kind, int cx, int cy) override {
        ++sizes;
        GroupInfoPanel::OnSize(kind, cx, cy);
    }
};

class GroupInfoPanelTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(panel_.CreatePanel(nullptr));
        EXPECT_FALSE(panel_.IsVisible());
    }
    void TearDown() override {
        panel_.Destroy();
        HostSysColors::UnpinAll();
        HostUiTest::TearDown();
    }
    int LineWidth(std::u16string_view line) const { return panel_.GetFont().TextWidth(line); }

    CountingPanel panel_;
    HostTestDriver driver_;
};

TEST_F(GroupInfoPanelTest, TheBoxIsTheTextPlusFourAndKeepsItsRightEdge) {
    panel_.SetText(u"2007\n2008 March");
    panel_.ShowAt(500, 100);
    EXPECT_TRUE(panel_.IsVisible());
    HostRect r = panel_.GetWindowRect();
    const int widest = LineWidth(u"2008 March");
    EXPECT_EQ(r.Width(), widest + 8);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.top, 100);
    const int lines = panel_.GetFont().TextExtent(u"2007\n2008 March", 0, 0).y;
    EXPECT_EQ(r.Height(), lines + 8);

    // A wider text grows to the left.
    panel_.SetText(u"Holidays by the sea");
    r = panel_.GetWindowRect();
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.Width(), LineWidth(u"Holidays by the sea") + 8);
    // The same text again sizes nothing; an empty line is skipped.
    const int sizes = panel_.sizes;
    panel_.SetText(u"Holidays by the sea");
    EXPECT_EQ(panel_.sizes, sizes);
    panel_.SetText(u"Holidays by the sea\n\n");
    EXPECT_EQ(panel_.GetPanelText(), u"Holidays by the sea");

    // An empty text hides it and forgets the old one.
    panel_.SetText(u"");
    EXPECT_FALSE(panel_.IsVisible());
    EXPECT_EQ(panel_.GetPanelText(), u"");
}

TEST_F(GroupInfoPanelTest, ALongPathIsShortenedInsideToSixHundredPixels) {
    std::u16string path = u"/home/user/Pictures";
    while (LineWidth(path + u"/Beach.jpg") < 900) {
        path += u"/Holidays";
    }
    path += u"/Beach.jpg";
    panel_.SetText(path + u"\n2008");
    const std::u16string shown = panel_.GetPanelText();
    const std::u16string first = shown.substr(0, shown.find(u'\n'));
    EXPECT_NE(first.find(u"..."), std::u16string::npos);
    EXPECT_NE(first.find(u"..."), 0u) << "inside the path";
    EXPECT_TRUE(first.ends_with(u"/Beach.jpg"));
    EXPECT_LE(LineWidth(first), GroupInfoPanel::kMaxLineWidth);
    EXPECT_EQ(shown.substr(shown.find(u'\n')), u"\n2008");
    EXPECT_EQ(panel_.GetWindowRect().Width(), LineWidth(first) + 8);
}

TEST_F(GroupInfoPanelTest, NewTooltipColoursShowAtTheNextPaint) {
    panel_.SetText(u"2007");
    panel_.ShowAt(300, 50);
    HostSysColors::Pin(HostSysColor::InfoBackground, 0x00FFE0C0);  // 0xBBGGRR
    HostSysColors::Pin(HostSysColor::InfoText, 0x00102030);
    panel_.BroadcastSettingChange();
    EXPECT_EQ(panel_.GetBackColor(), 0x00FFE0C0u);
    const apptest::WindowPicture picture =
        apptest::GrabWindowPicture(driver_, panel_, "group-info-panel");
    ASSERT_GT(picture.width, 2);
    EXPECT_EQ(picture.At(0, 0), 0x302010u) << "the frame in the text colour";
    EXPECT_EQ(picture.At(2, 2), 0xC0E0FFu) << "the box in the background colour";
}

}  // namespace groupinfo
