// The text manager: extents against HarfBuzz's advances of the same font, the caches (one
// measurement per text and size, and per width when fitted), the ellipsis with its hit record,
// placement and clipping of drawn text, and the choice of the face.
#include "browser/view/BbTextManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "browser/view/BbHitTestStocker.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "imaging/XpPixmapBlit.h"
#include "testing/OrvHarfBuzz.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

class TextManagerTest : public testing::Test {
  protected:
    void SetUp() override { HostDrawTesting::EnsureGuiApplication(); }

    // Draws on white and answers the bounding box of the pixels that changed.
    XpRect DrawnBox(const XpStringT& text, const XpRect& rect, int32_t flags, int32_t group = 0) {
        XpPixmapBgr24 pixmap;
        EXPECT_EQ(pixmap.Create(300, 120), kXpOk);
        XpPixmapFillBgr(pixmap, 255, 255, 255);
        {
            auto canvas = HostCanvas::ForPixmap(pixmap);
            manager_.DrawText(group, *canvas, text, rect, 12, XpColor(0, 0, 0, 255), flags);
            EXPECT_EQ(canvas->BackMode(), HostBackMode::Opaque);  // restored
        }
        XpRect box(300, 120, 0, 0);
        for (int y = 0; y < 120; ++y) {
            const uint8_t* row = pixmap.GetPlane(0)->Row(y);
            for (int x = 0; x < 300; ++x) {
                if (row[x * 3] != 255 || row[x * 3 + 1] != 255 || row[x * 3 + 2] != 255) {
                    box = XpRect(std::min(box.left, x), std::min(box.top, y),
                                 std::max(box.right, x + 1), std::max(box.bottom, y + 1));
                }
            }
        }
        return box;
    }

    BbHitTestStocker stocker_;
    BbTextManager manager_{&stocker_};
};

TEST_F(TextManagerTest, ExtentsMatchHarfBuzzAdvancesAlsoFromEightThreads) {
    const char* const texts[] = {"Hello 2008", "IMG_0001.JPG", "Wwwww iiiii", "12:34:56"};
    const int sizes[] = {12, 18, 24};
    struct Want {
        XpStringT text;
        int size, advance, glyphs;
    };
    std::vector<Want> wants;
    for (const char* text : texts) {
        for (int size : sizes) {
            const auto [advance, glyphs] = OrvHarfBuzzAdvance(text, size);
            ASSERT_GT(glyphs, 0) << "hb-shape gave no glyphs";
            wants.push_back({XpStringA(text).ToWide(), size, advance, glyphs});
        }
    }
    // The face falls back to DejaVu Sans in the test program (no "Tahoma").
    EXPECT_EQ(manager_.GetCache().GetFace(), XpStringT(u"DejaVu Sans"));
    for (const Want& w : wants) {
        const XpPoint extent = manager_.GetTextSize(w.text, w.size);
        EXPECT_LE(std::abs(extent.x - w.advance), w.glyphs)
            << w.text.ToMultiByte().GetCStr() << " at " << w.size;
        EXPECT_GE(extent.y, w.size);
    }
    // Eight threads measuring at once through one fresh manager see the same extents.
    BbTextManager shared(&stocker_);
    std::vector<std::vector<XpPoint>> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            for (const Want& w : wants) {
                seen[t].push_back(shared.GetTextSize(w.text, w.size));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::vector<XpPoint>& one : seen) {
        ASSERT_EQ(one.size(), wants.size());
        for (size_t i = 0; i < wants.size(); ++i) {
            EXPECT_EQ(one[i], manager_.GetTextSize(wants[i].text, wants[i].size));
        }
    }
}

TEST_F(TextManagerTest, EachTextIsMeasuredOncePerWholeSizeAndOncePerFittedWidth) {
    BbTextCache& cache = manager_.GetCache();
    const XpStringT text(u"Measured once");
    const XpPoint at12 = manager_.GetTextSize(text, 12);
    int64_t after = cache.GetMeasureCountForTesting();
    EXPECT_EQ(manager_.GetTextSize(text, 12), at12);
    EXPECT_EQ(cache.GetMeasureCountForTesting(), after);
    // A text in a buffer finds the same measurement; one new there is measured once.
    const std::u16string buffer(u"Measured once");
    EXPECT_EQ(manager_.GetTextSizeOf(buffer, 12), at12);
    EXPECT_EQ(cache.GetMeasureCountForTesting(), after);
    const XpPoint other = manager_.GetTextSizeOf(u"Measured from a buffer", 12);
    EXPECT_EQ(cache.GetMeasureCountForTesting(), after + 1);
    EXPECT_EQ(manager_.GetTextSize(XpStringT(u"Measured from a buffer"), 12), other);
    EXPECT_EQ(cache.GetMeasureCountForTesting(), after + 1);
    EXPECT_EQ(manager_.GetTextSizeOf(std::u16string_view(), 12), XpPoint());
    ++after;
    // 140 shares the low seven bits of 12: a size of its own all the same.
    const XpPoint at140 = manager_.GetTextSize(text, 140);
    EXPECT_EQ(cache.GetMeasureCountForTesting(), after + 1);
    EXPECT_GT(at140.x, 5 * at12.x);
    EXPECT_EQ(manager_.GetTextSize(text, 12), at12);
    EXPECT_EQ(manager_.GetTextSize(XpStringT(), 12), XpPoint());
    EXPECT_EQ(manager_.GetTextSize(text, 0), XpPoint());

    // Fitted: again for each new width, not for the same one.
    const auto fitted = cache.GetTextData(text, XpRect(0, 0, 40, 20), 12, BbTextFlag::kEndEllipsis);
    EXPECT_EQ(cache.GetMeasureCountForTesting(), after + 2);
    (void)cache.GetTextData(text, XpRect(10, 0, 50, 20), 12, BbTextFlag::kEndEllipsis);
    EXPECT_EQ(cache.GetMeasureCountForTesting(), after + 2);
    (void)cache.GetTextData(text, XpRect(0, 0, 60, 20), 12, BbTextFlag::kEndEllipsis);
    EXPECT_EQ(cache.GetMeasureCountForTesting(), after + 3);
    const std::u16string shown(fitted->text.GetCStr());
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    EXPECT_LE(fitted->extent.x, 40);
}

TEST_F(TextManagerTest, AShortenedTextIsRegisteredWithItsFullText) {
    const XpStringT text(u"A caption far too long for its cell");
    const XpPoint full = manager_.GetTextSize(text, 12);
    // Wide enough: drawn whole, nothing registered.
    (void)DrawnBox(text, XpRect(10, 10, 10 + full.x + 5, 40), BbTextFlag::kEndEllipsis, 1);
    EXPECT_FALSE(stocker_.HitTest(1, BbHitTestKind::kText, {12, 12}));
    // Narrow: shortened inside the cell and registered under the group.
    const XpRect cell(10, 10, 90, 40);
    const XpRect box = DrawnBox(text, cell, BbTextFlag::kEndEllipsis, 1);
    EXPECT_GE(box.left, cell.left);
    EXPECT_LE(box.right, cell.right);
    const XpSharedPtr<BbTextData> record(stocker_.HitTest(1, BbHitTestKind::kText, {12, 12}));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fullText, text);
    EXPECT_EQ(record->font.PixelSize(), 12);
    const std::u16string shown(record->shownText.GetCStr());
    EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    EXPECT_EQ(record->rect.left, cell.left);
    EXPECT_LE(record->rect.right, cell.right);
    // Group 0 registers nothing.
    (void)DrawnBox(text, XpRect(100, 60, 180, 90), BbTextFlag::kEndEllipsis, 0);
    EXPECT_FALSE(stocker_.HitTest(0, BbHitTestKind::kText, {102, 62}));
}

TEST_F(TextManagerTest, AlignmentFlagsPlaceAndClipTheText) {
    const XpStringT text(u"Mmm");
    const XpPoint extent = manager_.GetTextSize(text, 12);
    const XpRect r(20, 20, 220, 100);
    const int64_t before = manager_.GetCache().GetMeasureCountForTesting();
    // Flags 0: at the top-left, nothing measured.
    const XpRect plain = DrawnBox(text, r, 0);
    EXPECT_EQ(manager_.GetCache().GetMeasureCountForTesting(), before);
    EXPECT_LE(std::abs(plain.left - r.left), 2);
    EXPECT_LT(plain.top, r.top + extent.y);
    // 2 | 1 aligns right (2 wins); 8 | 4 at the bottom (8 wins).
    const XpRect right = DrawnBox(text, r, BbTextFlag::kRight | BbTextFlag::kCenter);
    EXPECT_LE(right.right, r.right);
    EXPECT_GE(right.right, r.right - 3);
    const XpRect bottom = DrawnBox(text, r, BbTextFlag::kBottom | BbTextFlag::kVCenter);
    EXPECT_LE(bottom.bottom, r.bottom);
    EXPECT_GT(bottom.top, r.bottom - extent.y - 1);
    const XpRect centred = DrawnBox(text, r, BbTextFlag::kCenter | BbTextFlag::kVCenter);
    EXPECT_LE(std::abs((centred.left + centred.right) / 2 - (r.left + r.right) / 2), 3);
    // A rectangle lower than the text clips it, unless 0x200 says never clip.
    const XpRect low(20, 20, 220, 20 + extent.y / 2);
    const XpRect clipped = DrawnBox(text, low, BbTextFlag::kCenter);
    EXPECT_LE(clipped.bottom, low.bottom);
    const XpRect unclipped = DrawnBox(text, low, BbTextFlag::kCenter | BbTextFlag::kNoClip);
    EXPECT_GT(unclipped.bottom, low.bottom);
    // An empty text or size 0 draws nothing.
    EXPECT_TRUE(DrawnBox(XpStringT(), r, BbTextFlag::kCenter).IsEmpty());
}

TEST(TextCache, TheFaceIsTheFirstInstalledCandidate) {
    const struct {
        bool japanese;
        std::vector<std::u16string> installed;
        const char16_t* want;
    } rows[] = {
        {false, {u"Tahoma", u"Meiryo"}, u"Tahoma"},
        {false, {u"Meiryo"}, u"Default Face"},
        {true, {u"Tahoma", u"Meiryo"}, u"Meiryo"},
        {true, {u"Tahoma", u"\u30E1\u30A4\u30EA\u30AA"}, u"\u30E1\u30A4\u30EA\u30AA"},
        {true, {u"Tahoma"}, u"Tahoma"},
        {true, {u"tahoma"}, u"Default Face"},  // an exact family only
    };
    for (const auto& r : rows) {
        const XpStringT face = BbTextCache::ChooseFace(
            r.japanese, XpStringT(u"Default Face"), [&](const XpStringT& candidate) {
                for (const std::u16string& f : r.installed) {
                    if (f == candidate.GetCStr()) {
                        return true;
                    }
                }
                return false;
            });
        EXPECT_EQ(face, XpStringT(r.want));
    }
}

}  // namespace
