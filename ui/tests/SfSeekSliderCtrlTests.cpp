// The seek bar drawn from bitmaps that ImageMagick draws: the played part, the rest and the
// thumb's frames in the grab around a press, its thumb at the click with a minimum that is not
// 0, a range in 100-ns units split at the middle without overflow, an empty range, and the
// notices its parent hears.
#include "ui/SfSeekSliderCtrl.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <vector>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "ui/tests/UiBitmapFolder.h"

namespace {

constexpr uint32_t kLeft = 9201;
constexpr uint32_t kRight = 9202;
constexpr uint32_t kThumb = 9203;

class SeekParent final : public HostWindow {
  public:
    std::vector<HostScrollCode> codes;
    HostWindow* bar = nullptr;

  protected:
    void OnHScroll(HostScrollCode code, int, HostWindow* from) override {
        codes.push_back(code);
        bar = from;
    }
};

class SfSeekSliderCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(folder_.Draw(kLeft, "-size 4x10 xc:red"));
        ASSERT_TRUE(folder_.Draw(kRight, "-size 4x10 xc:blue"));
        ASSERT_TRUE(folder_.Draw(kThumb, "-size 10x10 xc:white xc:yellow xc:black +append"));
        HostCreateParams p;
        p.rect = {100, 100, 400, 200};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(parent_.Create(p));
        HostCreateParams s;
        s.parent = &parent_;
        s.rect = {0, 0, 210, 12};
        s.style = HostStyle::kChild | HostStyle::kVisible;
        ASSERT_TRUE(seek_.Create(s));
        seek_.LoadBitmaps(kLeft, kRight, kThumb);
        driver_.Show(parent_);
    }
    void TearDown() override {
        parent_.Destroy();
        HostUiTest::TearDown();
    }
    QColor At(int x) {
        driver_.Pump();
        return driver_.Grab(seek_).pixelColor(x, 6);
    }

    uitest::UiBitmapFolder folder_;
    HostTestDriver driver_;
    SeekParent parent_;
    SfSeekSliderCtrl seek_;
};

TEST_F(SfSeekSliderCtrlTest, APressPutsTheThumbAtTheClickAndDrawsItsFrames) {
    EXPECT_EQ(seek_.ThumbWidth(), 10);
    seek_.SetRange(1000, 2000);
    driver_.Press(seek_, HostMouseButton::Left, {105, 6}, HostModifiers::kLeftButton);
    EXPECT_EQ(seek_.GetPos(), 1500);
    EXPECT_EQ(seek_.GetThumbRect(), (HostRect{100, 0, 110, 12}));
    EXPECT_EQ(At(105), QColor(0, 0, 0)) << "the pressed frame";
    EXPECT_EQ(At(50), QColor(255, 0, 0));
    EXPECT_EQ(At(160), QColor(0, 0, 255));
    driver_.Move(seek_, {155, 6}, HostModifiers::kLeftButton);
    EXPECT_EQ(seek_.GetPos(), 1750);
    driver_.Release(seek_, HostMouseButton::Left, {155, 6});
    EXPECT_FALSE(seek_.IsPressed());
    driver_.Pump();
    EXPECT_EQ(parent_.codes,
              (std::vector<HostScrollCode>{HostScrollCode::ThumbTrack, HostScrollCode::ThumbTrack,
                                           HostScrollCode::EndScroll}));
    EXPECT_EQ(parent_.bar, &seek_);
    // The pointer over the thumb: the hover frame; once it has left, the normal frame.
    EXPECT_EQ(At(155), QColor(255, 255, 255));
    driver_.Move(seek_, {152, 6});
    EXPECT_EQ(At(155), QColor(255, 255, 0));
    driver_.Move(seek_, {20, 6});
    driver_.AdvanceTime(SfSeekSliderCtrl::kHoverMs);
    EXPECT_FALSE(seek_.IsHovered());
    EXPECT_EQ(At(155), QColor(255, 255, 255));
    // Page and end keys do nothing.
    seek_.SetFocus();
    driver_.Key(seek_, HostKey::End);
    driver_.Key(seek_, HostKey::PageUp);
    EXPECT_EQ(seek_.GetPos(), 1750);
}

TEST_F(SfSeekSliderCtrlTest, PositionsAndThumbsKeep64BitsAndAnEmptyRangeDividesNothing) {
    seek_.SetRange(0, 100000000000LL);
    EXPECT_EQ(seek_.PositionAt(105), 50000000000LL);
    seek_.SetPos(75000000000LL);
    EXPECT_EQ(seek_.GetThumbRect().left, 150);
    EXPECT_EQ(seek_.PositionAt(-40), 0);
    EXPECT_EQ(seek_.PositionAt(400), 100000000000LL);
    seek_.SetRange(500, 400);
    EXPECT_EQ(seek_.GetRangeMax(), 500);
    EXPECT_EQ(seek_.GetThumbRect().left, 0);
    EXPECT_EQ(seek_.PositionAt(105), 500);
}

}  // namespace
