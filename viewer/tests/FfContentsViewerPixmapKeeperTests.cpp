// The pixmap keeper and its decode list: the list's LRU order and its out-of-range errors, the
// pictures by index, turning with the trimming rectangle against ImageMagick's turns, adopting
// a saved edit, the red-eye history's undo and redo, and the date stamped into a copy of the
// picture through the installed drawing.

#include "viewer/FfContentsViewerPixmapKeeper.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "imaging/XpPixmapBlit.h"
#include "imaging/tests/PixmapTestUtil.h"
#include "output/FfDatePrintSettings.h"
#include "platform/XpDateTime.h"
#include "testing/OrvTempFolder.h"
#include "viewer/tests/FfViewerTestSupport.h"

namespace {

using viewer_test::Noise;

// Compares one row at a time, since the two rectangles may start at different places in pictures
// of different widths. Three bytes are compared per pixel, so both pictures must be 24-bit. There
// is no range check: the caller must keep both rectangles inside their pictures.
bool SamePixels(const XpPixmapBase& a, int ax, int ay, const XpPixmapBase& b, int bx, int by,
                int width, int height) {
    for (int y = 0; y < height; ++y) {
        if (std::memcmp(pixmap_test::Px(a, ax, ay + y), pixmap_test::Px(b, bx, by + y),
                        static_cast<size_t>(width) * 3) != 0) {
            return false;
        }
    }
    return true;
}

// Returns the text of the std::out_of_range that the call raises, or an empty string if it returns
// normally. An exception of another type passes through and fails the test.
std::string OutOfRangeText(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::out_of_range& error) {
        return error.what();
    }
    return "";
}

// The list holds two records, oldest at the front. After pushing 1 and 2 the order is 1, 2;
// touching 1 makes it 2, 1; pushing 3 then drops 2 and leaves 1, 3. Without the touch, 1 would
// have been dropped.
TEST(FfContentsViewerDecodeDataList, ATouchMakesARecordTheNewestSoTheOtherIsEvicted) {
    FfContentsViewerDecodeDataList list;
    list.PushBack(1, Noise(4, 4, 1));
    list.PushBack(2, Noise(4, 4, 2));
    EXPECT_TRUE(list.Touch(1));
    list.PushBack(3, Noise(4, 4, 3));
    EXPECT_EQ(list.GetCount(), 2);
    // Touch reports whether the index is still held, so false here shows that 2 was the one
    // evicted.
    EXPECT_FALSE(list.Touch(2));
    EXPECT_EQ(list.PopFront().index, 1);
    EXPECT_EQ(list.PopFront().index, 3);
}

// Each access is tried against a list that lacks the record: popping from an empty one, then
// reading and writing index 6 while only 5 is held. The texts name the method that raised the
// error, so they are part of what is checked.
TEST(FfContentsViewerDecodeDataList, AccessesOfAbsentRecordsRaiseOutOfRange) {
    FfContentsViewerDecodeDataList list;
    EXPECT_EQ(OutOfRangeText([&] { list.PopFront(); }),
              "out_of_range FfContentsViewerDecodeDataList::PopFront()");
    list.PushBack(5, Noise(4, 4, 5));
    EXPECT_EQ(OutOfRangeText([&] { list.GetDecodeData(6); }),
              "out_of_range FfContentsViewerDecodeDataList::GetDecodeData()");
    EXPECT_NE(OutOfRangeText([&] { list.SetDecodeData(6, nullptr); }), "");
    // The counter-check: a record that is present raises nothing, so the errors above come from
    // the absent index and not from the access itself.
    EXPECT_EQ(OutOfRangeText([&] { list.GetDecodeData(5); }), "");
}

// StoreDecoded returns whether the picture became the base, which happens just for the current
// index. A picture decoded for another index still goes into the decode list, where a later step
// to that content can find it.
TEST(FfContentsViewerPixmapKeeper, DecodedPicturesOfOtherIndicesDoNotBecomeTheBase) {
    FfContentsViewerPixmapKeeper keeper;
    keeper.SetIndex(3);
    const XpSharedPtr<XpPixmapBase> other = Noise(8, 6, 1);
    EXPECT_FALSE(keeper.StoreDecoded(4, other));
    EXPECT_FALSE(keeper.GetBase());
    EXPECT_TRUE(keeper.IsDecoded(4));
    EXPECT_EQ(keeper.GetDecoded(4).get(), other.get());

    const XpSharedPtr<XpPixmapBase> own = Noise(8, 6, 2);
    EXPECT_TRUE(keeper.StoreDecoded(3, own));
    EXPECT_EQ(keeper.GetBase().get(), own.get());
}

TEST(FfContentsViewerPixmapKeeper, AnotherIndexGetsTheBaseEvenWhenEditsExist) {
    FfContentsViewerPixmapKeeper keeper;
    keeper.SetIndex(0);
    const XpSharedPtr<XpPixmapBase> base = Noise(8, 6, 1);
    keeper.SetBase(base);
    // The preview is a clone of the working picture, so drawing into it leaves the base as it was.
    const XpSharedPtr<XpPixmapBase> preview = keeper.GetPreviewOrClone(keeper.GetWorkingPixmap());
    ASSERT_TRUE(preview);
    EXPECT_NE(preview.get(), base.get());
    EXPECT_EQ(keeper.GetPixmap(0, false).get(), preview.get());
    // Index 1 is not the current one, so the edited preview must not be handed out for it; the
    // base is returned instead.
    EXPECT_EQ(keeper.GetPixmap(1, false).get(), base.get());

    keeper.CommitPreview();
    EXPECT_TRUE(keeper.IsModified());
    // Committing hands over the preview itself and makes no copy: the working picture is the same
    // object afterwards.
    EXPECT_EQ(keeper.GetWorkingPixmap().get(), preview.get());
    // A second commit without a preview keeps the first one's edits.
    keeper.CommitPreview();
    EXPECT_EQ(keeper.GetWorkingPixmap().get(), preview.get());
    // A new index empties every picture.
    keeper.SetIndex(1);
    EXPECT_FALSE(keeper.GetWorkingPixmap());
    EXPECT_FALSE(keeper.IsModified());
}

// An edit has two stages: GetEditTarget hands out a picture to write into, and PublishPreview
// makes it the one on screen. Until the second call a half-written target stays hidden. The last
// argument reports whether the target is already being shown.
TEST(FfContentsViewerPixmapKeeper, AnEditsFirstTargetIsShownOnlyOnceItIsPublished) {
    FfContentsViewerPixmapKeeper keeper;
    keeper.SetIndex(0);
    const XpSharedPtr<XpPixmapBase> base = Noise(8, 6, 1);
    keeper.SetBase(base);
    // Starts as true so that the false below can only have been written by the call.
    bool shown = true;
    // A copy for a filter that writes only some pixels.
    const XpSharedPtr<XpPixmapBase> target = keeper.GetEditTarget(base, true, &shown);
    ASSERT_TRUE(target);
    EXPECT_FALSE(shown);
    EXPECT_NE(target.get(), base.get());
    EXPECT_EQ(target->GetWidth(), 8);
    EXPECT_EQ(target->GetHeight(), 6);
    EXPECT_EQ(target->GetPlaneBitsPerPixel(0), 24);
    EXPECT_TRUE(SamePixels(*target, 0, 0, *base, 0, 0, 8, 6));
    // Unpublished, the screen keeps the working picture, and the target of a dropped edit
    // serves the next.
    EXPECT_EQ(keeper.GetPixmap(0, false).get(), base.get());
    EXPECT_EQ(keeper.GetEditTarget(base, false, &shown).get(), target.get());
    EXPECT_FALSE(shown);

    keeper.PublishPreview(target);
    EXPECT_EQ(keeper.GetPixmap(0, false).get(), target.get());
    // Once published, the same picture is handed out again, and shown turns true: from now on the
    // caller writes into pixels that the screen may be reading.
    EXPECT_EQ(keeper.GetEditTarget(base, false, &shown).get(), target.get());
    EXPECT_TRUE(shown);
}

// An edit may finish after the work it belongs to is gone. Each change below happens between
// GetEditTarget and PublishPreview, and the late publishing must then have no effect: the base
// stays on screen.
TEST(FfContentsViewerPixmapKeeper, ATargetMadeBeforeAResetOrAnotherIndexIsNeverShown) {
    const XpSharedPtr<XpPixmapBase> base = Noise(8, 6, 2);
    const std::function<void(FfContentsViewerPixmapKeeper&)> changes[] = {
        [](FfContentsViewerPixmapKeeper& keeper) { keeper.ResetWork(); },
        [](FfContentsViewerPixmapKeeper& keeper) { keeper.DiscardEdited(); },
        [&base](FfContentsViewerPixmapKeeper& keeper) {
            // The index goes away and comes back, with the very same base. Comparing the index or
            // the base would find no difference, so the keeper must know by other means that the
            // target is outdated.
            keeper.SetIndex(1);
            keeper.SetIndex(0);
            keeper.SetBase(base);
        },
    };
    for (const auto& change : changes) {
        FfContentsViewerPixmapKeeper keeper;
        keeper.SetIndex(0);
        keeper.SetBase(base);
        bool shown = true;
        const XpSharedPtr<XpPixmapBase> target = keeper.GetEditTarget(base, false, &shown);
        ASSERT_TRUE(target);
        change(keeper);
        keeper.PublishPreview(target);
        EXPECT_EQ(keeper.GetPixmap(0, false).get(), base.get());
        // The next edit gets a picture of its own.
        const XpSharedPtr<XpPixmapBase> next = keeper.GetEditTarget(base, false, &shown);
        ASSERT_TRUE(next);
        // The outdated target is not reused, as its earlier user may still be writing into it.
        EXPECT_NE(next.get(), target.get());
        EXPECT_FALSE(shown);
    }
    // Without a source picture there is no target, yet shown is still set to false, so a caller
    // may read it in either case.
    FfContentsViewerPixmapKeeper keeper;
    bool shown = true;
    EXPECT_FALSE(keeper.GetEditTarget(XpSharedPtr<XpPixmapBase>(), true, &shown));
    EXPECT_FALSE(shown);
}

// ImageMagick's -rotate turns clockwise, so 270 stands for a quarter counter-clockwise. For the
// rectangle (10, 20, 110, 220) the counter-clockwise rule sends the corner (10, 20) to (20, 390)
// and (110, 220) to (220, 290), which sorted gives (20, 290, 220, 390).
TEST(FfContentsViewerPixmapKeeper, TurningMatchesImageMagickAndTurnsTheTrimmingRectangle) {
    const std::string pattern = viewer_test::PatternPpm(400, 300);
    ASSERT_FALSE(pattern.empty());
    const jpeg_test::Ppm source = viewer_test::ReadPpm(pattern);
    ASSERT_EQ(source.width, 400);
    struct Case {
        int32_t kind;
        const char* convertAngle;
        FfRect display;
    } const cases[] = {
        // A point (x, y) goes to (y, 400 - x) counter-clockwise, to (300 - y, x) clockwise.
        {kFfRotateCounterClockwise, "270", FfRect(20, 290, 220, 390)},
        {kFfRotateClockwise, "90", FfRect(80, 10, 280, 110)},
    };
    OrvTempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.convertAngle);
        const std::string turned = folder.Path(std::string("turned") + c.convertAngle + ".ppm");
        ASSERT_EQ(OrvRunForOutput("convert " + OrvShellQuote(pattern) + " -rotate " +
                                  c.convertAngle + " " + OrvShellQuote(turned) + " && echo ok"),
                  "ok\n");

        FfContentsViewerPixmapKeeper keeper;
        keeper.SetIndex(7);
        const XpSharedPtr<XpPixmapBase> base(viewer_test::PixmapOfPpm(source).release());
        // Storing under the current index puts the picture in both the decode list and the base,
        // so the turn has two places to keep in step.
        ASSERT_TRUE(keeper.StoreDecoded(7, base));
        keeper.SetImageRect(FfRect(0, 0, 400, 300));
        keeper.SetTrimming(FfRect(10, 20, 110, 220), 2, true);

        keeper.Rotate(7, c.kind);
        const XpSharedPtr<XpPixmapBase> result = keeper.GetWorkingPixmap();
        ASSERT_TRUE(result);
        jpeg_test::ExpectSamePixels(*result, viewer_test::ReadPpm(turned), "turned picture");
        // The decode list holds the turned picture; the old one is untouched for its holders.
        EXPECT_EQ(keeper.GetDecoded(7).get(), result.get());
        EXPECT_EQ(base->GetWidth(), 400);
        const FfRect image = keeper.GetImageRect();
        EXPECT_EQ(std::vector<int>({image.left, image.top, image.right, image.bottom}),
                  std::vector<int>({0, 0, 300, 400}));
        const FfRect display = keeper.GetDisplayRect();
        EXPECT_EQ(
            std::vector<int>({display.left, display.top, display.right, display.bottom}),
            std::vector<int>({c.display.left, c.display.top, c.display.right, c.display.bottom}));
        // The trimming was set as horizontal with preset 2. A quarter turn flips the direction but
        // keeps the preset.
        EXPECT_FALSE(keeper.IsHorizontal());
        EXPECT_EQ(keeper.GetPresetIndex(), 2);
    }
}

// A turn for an index that is no longer shown must leave picture and rectangles alone; had it been
// applied, the image rectangle's right edge would be 30 instead of 40.
TEST(FfContentsViewerPixmapKeeper, TurningAnotherIndexChangesNothing) {
    FfContentsViewerPixmapKeeper keeper;
    keeper.SetIndex(1);
    const XpSharedPtr<XpPixmapBase> base = Noise(40, 30, 1);
    keeper.SetBase(base);
    keeper.SetImageRect(FfRect(0, 0, 40, 30));
    keeper.Rotate(2, kFfRotateClockwise);
    EXPECT_EQ(keeper.GetBase().get(), base.get());
    EXPECT_EQ(keeper.GetImageRect().right, 40);
}

// After a save the file holds just the crop, so the keeper's state must follow. The display
// rectangle (100, 50, 300, 250) becomes a 200 x 200 base whose pixel (0, 0) was (100, 50) in the
// decoded picture.
TEST(FfContentsViewerPixmapKeeper, AdoptingASavedTrimmedEditCutsTheBaseToTheDisplayRectangle) {
    FfContentsViewerPixmapKeeper keeper;
    keeper.SetIndex(0);
    const XpSharedPtr<XpPixmapBase> decoded = Noise(400, 300, 9);
    keeper.StoreDecoded(0, decoded);
    keeper.SetImageRect(FfRect(0, 0, 400, 300));
    keeper.SetTrimming(FfRect(100, 50, 300, 250), 0, true);
    keeper.CommitPreview();

    keeper.AdoptEdited();
    const XpSharedPtr<XpPixmapBase> base = keeper.GetBase();
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetWidth(), 200);
    EXPECT_EQ(base->GetHeight(), 200);
    EXPECT_TRUE(SamePixels(*base, 0, 0, *decoded, 100, 50, 200, 200));
    // Both rectangles restart at the origin with the crop's size. If the old trimming stayed, it
    // would be applied a second time to the picture already cut.
    for (const FfRect& rect : {keeper.GetImageRect(), keeper.GetDisplayRect()}) {
        EXPECT_EQ(std::vector<int>({rect.left, rect.top, rect.right, rect.bottom}),
                  std::vector<int>({0, 0, 200, 200}));
    }
    EXPECT_FALSE(keeper.HasEdited());
    EXPECT_FALSE(keeper.IsModified());
    // The decode list gets the cut picture too; otherwise returning to this content would bring
    // back the uncut one.
    EXPECT_EQ(keeper.GetDecoded(0).get(), base.get());
}

// A 300 x 200 picture with clicks that imitate the red-eye tool: save a patch, then change pixels
// in the preview. Step(-1) undoes and Step(1) redoes.
class RedEyeHistory : public ::testing::Test {
  protected:
    void SetUp() override {
        keeper_.SetIndex(0);
        keeper_.SetBase(Noise(300, 200, 4));
        keeper_.SetImageRect(FfRect(0, 0, 300, 200));
    }
    // A 110 x 110 patch around the point, then a change of its pixels as the filter would.
    void Click(int x, int y) {
        FfRect patch(x, y, x, y);
        patch.Inflate(55, 55);
        // The patch has to be saved before the pixel changes, because undo restores what was saved
        // here.
        keeper_.PushRedEyeStep(patch);
        const XpSharedPtr<XpPixmapBase> preview =
            keeper_.GetPreviewOrClone(keeper_.GetWorkingPixmap());
        // Byte 2 is red in the blue, green, red order. Flipping all its bits turns v into 255 - v,
        // which never equals v, so a click is visible whatever the noise held.
        pixmap_test::Px(*preview, x, y)[2] ^= 0xFF;
    }
    uint8_t RedAt(int x, int y) { return pixmap_test::Px(*keeper_.GetPixmap(0, false), x, y)[2]; }

    FfContentsViewerPixmapKeeper keeper_;
};

// The patch reaches past the upper-left corner, and its part inside the picture is (0, 0) to (65,
// 65). The push returns 0 when a step was saved and -1 when the patch misses the picture, in which
// case the history stays as it was.
TEST_F(RedEyeHistory, AClickNearTheCornerSavesOnlyThePartInsideThePicture) {
    EXPECT_EQ(keeper_.PushRedEyeStep(FfRect(-45, -45, 65, 65)), 0);
    EXPECT_EQ(keeper_.GetHistoryCount(), 1);
    EXPECT_TRUE(keeper_.CanStep(-1));
    EXPECT_FALSE(keeper_.CanStep(1));
    EXPECT_FALSE(keeper_.CanStep(0));
    // Outside the picture nothing is saved.
    EXPECT_EQ(keeper_.PushRedEyeStep(FfRect(400, 400, 510, 510)), -1);
    EXPECT_EQ(keeper_.GetHistoryCount(), 1);
}

// The patches are (5, 5) to (115, 115) and (145, 65) to (255, 175). They do not overlap, so
// undoing one cannot disturb the pixel checked for the other.
TEST_F(RedEyeHistory, UndoAndRedoSwapThePatchAndANewClickDropsWhatCouldBeRedone) {
    const uint8_t before1 = RedAt(60, 60);
    const uint8_t before2 = RedAt(200, 120);
    Click(60, 60);
    Click(200, 120);
    ASSERT_NE(RedAt(60, 60), before1);
    ASSERT_NE(RedAt(200, 120), before2);

    EXPECT_TRUE(keeper_.Step(-1));
    EXPECT_EQ(RedAt(200, 120), before2);
    EXPECT_NE(RedAt(60, 60), before1);
    EXPECT_TRUE(keeper_.Step(-1));
    EXPECT_EQ(RedAt(60, 60), before1);
    // Both steps are undone by now, so a further undo reports false and changes nothing.
    EXPECT_FALSE(keeper_.Step(-1));
    EXPECT_TRUE(keeper_.Step(1));
    EXPECT_NE(RedAt(60, 60), before1);
    EXPECT_TRUE(keeper_.Step(-1));
    EXPECT_EQ(RedAt(60, 60), before1);

    // A third click after two undos: both old steps are gone.
    EXPECT_EQ(keeper_.PushRedEyeStep(FfRect(100, 45, 210, 155)), 0);
    EXPECT_EQ(keeper_.GetHistoryCount(), 1);
    EXPECT_FALSE(keeper_.CanStep(1));
}

// Stands in for the windows' date drawing: a 20 x 10 block of the text colour in the lower-right
// corner, and what it was asked.
class KeeperStampDrawer : public IFfContentsViewerDateDrawer {
  public:
    // Records the request, then paints the block. In a 64 x 48 picture the block starts at (44,
    // 38) and reaches the lower-right corner.
    void DrawDate(XpPixmapBase& pixmap, const FfDatePrintSettings& settings,
                  const XpDateTime& date) override {
        ++calls;
        formatIndex = settings.formatIndex;
        year = date.GetYear();
        const XpColor& c = settings.charColor;
        XpPixmapFillRectBGR24(pixmap, pixmap.GetWidth() - 20, pixmap.GetHeight() - 10, 20, 10,
                              c.GetRed(), c.GetGreen(), c.GetBlue());
        // Runs while the keeper is still inside its own DrawDate, which lets a test change the
        // keeper in the middle of a drawing.
        if (whileDrawing) {
            whileDrawing();
        }
    }
    int calls = 0;
    int32_t formatIndex = -1;
    int year = 0;
    std::function<void()> whileDrawing;
};

TEST(FfContentsViewerPixmapKeeper, TheDateIsStampedIntoACopyThatBecomesThePreview) {
    FfContentsViewerPixmapKeeper keeper;
    keeper.SetIndex(0);
    const XpSharedPtr<XpPixmapBase> base = Noise(64, 48, 5);
    keeper.SetBase(base);
    const auto drawer = std::make_shared<KeeperStampDrawer>();
    keeper.SetDateDrawer(drawer);
    FfDatePrintSettings settings;
    settings.formatIndex = 4;
    settings.charColor = XpColor(10, 200, 30, 255);
    keeper.DrawDate(settings, XpDateTime(2024, 5, 2, 9, 30, 0));

    EXPECT_EQ(drawer->calls, 1);
    EXPECT_EQ(drawer->formatIndex, 4);
    EXPECT_EQ(drawer->year, 2024);
    const XpSharedPtr<XpPixmapBase> preview = keeper.GetPixmap(0, false);
    ASSERT_TRUE(preview);
    ASSERT_NE(preview.get(), base.get());
    EXPECT_NE(preview->GetBitmapHandle(), 0u);
    EXPECT_EQ(preview->GetWidth(), 64);
    EXPECT_EQ(preview->GetHeight(), 48);
    // Above the stamp and left of it the picture's pixels; the stamp in the text colour; the
    // working picture untouched.
    EXPECT_TRUE(SamePixels(*preview, 0, 0, *base, 0, 0, 64, 38));
    EXPECT_TRUE(SamePixels(*preview, 0, 38, *base, 0, 38, 44, 10));
    const uint8_t* stamp = pixmap_test::Px(*preview, 50, 42);
    // The point (50, 42) lies within the block, and the bytes are stored blue, green, red: the
    // colour (10, 200, 30) reads back as 30, 200, 10.
    EXPECT_EQ(stamp[0], 30);
    EXPECT_EQ(stamp[1], 200);
    EXPECT_EQ(stamp[2], 10);
    EXPECT_EQ(keeper.GetWorkingPixmap().get(), base.get());
    EXPECT_FALSE(SamePixels(*base, 44, 38, *preview, 44, 38, 20, 10));
}

// Covers three ways in which no stamp appears: no drawer installed, the index changed during the
// drawing, and no picture to stamp.
TEST(FfContentsViewerPixmapKeeper, WithoutADrawerOrAfterAnIndexChangeNoDateBecomesThePreview) {
    FfContentsViewerPixmapKeeper keeper;
    keeper.SetIndex(0);
    const XpSharedPtr<XpPixmapBase> base = Noise(32, 24, 6);
    keeper.SetBase(base);
    const FfDatePrintSettings settings;
    const XpDateTime date(2024, 5, 2, 9, 30, 0);
    keeper.DrawDate(settings, date);
    EXPECT_EQ(keeper.GetPixmap(0, false).get(), base.get());

    // The viewer steps to another content while the date is drawn: the stamp is dropped.
    const auto drawer = std::make_shared<KeeperStampDrawer>();
    // The keeper is called again from within its own DrawDate, on the same thread. SetIndex(1)
    // empties the pictures, so the finished copy belongs to index 0 and must not turn up as the
    // preview of 1.
    drawer->whileDrawing = [&keeper] { keeper.SetIndex(1); };
    keeper.SetDateDrawer(drawer);
    keeper.DrawDate(settings, date);
    EXPECT_EQ(drawer->calls, 1);
    EXPECT_EQ(keeper.GetIndex(), 1);
    EXPECT_FALSE(keeper.GetPixmap(1, false));
    // Nothing to stamp: the drawer is not asked.
    keeper.DrawDate(settings, date);
    EXPECT_EQ(drawer->calls, 1);
}

}  // namespace
