// The back buffer and the draw visitor: a test sheet of thumbnail cells (from JPEGs made by
// ffmpeg with EXIF thumbnails set by exiftool), failed-state icons, stars, a comment, an
// ellipsized caption and a header bar, written as PNG and read back by identify; the shadow,
// badge, star and opacity rules at the expected pixels; the hit records left in the stocker;
// and the screen's own rules.
#include "browser/view/BbUIDrawVisitor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbFileIo.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbEdgedNumber.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/tests/BbViewTestResources.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "imaging/XpPixmapAccess.h"
#include "imaging/XpPixmapBlit.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb At(const XpPixmapBase& pixmap, int x, int y) {
    const uint8_t* p = pixmap.GetPlane(0)->Row(y) + x * 3;
    return {p[2], p[1], p[0]};
}

// The documented fade of a colour channel over a background channel.
int Fade(int c, int background, int opacity) {
    return background + (((c - background) * opacity) >> 8);
}

// The shadow colours over a background channel: (o * 128) >> 16 and (o * 64) >> 16 of black.
int Dark(int background, int opacity) {
    return background + (((0 - background) * (opacity * 128)) >> 16);
}
int Light(int background, int opacity) {
    return background + (((0 - background) * (opacity * 64)) >> 16);
}

// A JPEG of one colour at 640 x 480 with a 160 x 120 EXIF thumbnail of the same colour.
std::string ColourJpeg(const std::string& colour) {
    return OrvFixtureFile(
        "c" + colour + ".jpg",
        "ffmpeg -v error -f lavfi -i color=c=0x" + colour +
            ":s=640x480 -frames:v 1 -q:v 2 -y %OUT% && ffmpeg -v error -f lavfi -i color=c=0x" +
            colour +
            ":s=160x120 -frames:v 1 -q:v 2 -y %DIR%/t.jpg && exiftool -q "
            "-overwrite_original '-ThumbnailImage<='%DIR%/t.jpg %OUT%");
}

// The centre pixel of djpeg's 1/8 decode of the file.
Rgb DjpegCentre(const std::string& path) {
    const std::string ppm = OrvRunForOutput("djpeg -scale 1/8 -pnm " + OrvShellQuote(path));
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || w == 0) {
        ADD_FAILURE() << "djpeg gave no picture";
        return {};
    }
    const size_t at = static_cast<size_t>(used + 1) + (static_cast<size_t>(h / 2) * w + w / 2) * 3;
    return {static_cast<uint8_t>(ppm[at]), static_cast<uint8_t>(ppm[at + 1]),
            static_cast<uint8_t>(ppm[at + 2])};
}

// The back buffer as a binary PPM, turned into PNG by convert.
bool WritePng(const XpPixmapBase& pixmap, const std::string& png) {
    const std::string ppm = png + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << pixmap.GetWidth() << " " << pixmap.GetHeight() << "\n255\n";
        for (int y = 0; y < pixmap.GetHeight(); ++y) {
            for (int x = 0; x < pixmap.GetWidth(); ++x) {
                const Rgb c = At(pixmap, x, y);
                const char bytes[3] = {static_cast<char>(c.r), static_cast<char>(c.g),
                                       static_cast<char>(c.b)};
                out.write(bytes, 3);
            }
        }
    }
    int status = 0;
    OrvRunForOutput("convert " + OrvShellQuote(ppm) + " " + OrvShellQuote(png), &status);
    return status == 0;
}

class DrawVisitorTest : public testing::Test {
  protected:
    void SetUp() override {
        HostDrawTesting::EnsureGuiApplication();
        badges_ =
            std::make_unique<BbBadgeManager>(XpStringA(BbTestResourceFolder().c_str()).ToWide());
        ASSERT_TRUE(badges_->GetBadge(BbBadgeManager::kStar));
        ASSERT_EQ(screen_.Create(640, 420), kXpOk);
        visitor_.SetScreen(&screen_);
        visitor_.SetResources({&text_, badges_.get(), &stocker_});
        visitor_.SetHitTestGroup(stocker_.ReserveOwner(1));
        visitor_.SetClipRect(XpRect(0, 0, 640, 420));
    }

    // A contents whose thumbnail is the EXIF thumbnail of the file, kept by the keeper.
    XpSharedPtr<BbContents> Contents(const std::string& path, int32_t state, int32_t ranking = 0) {
        XpSharedPtr<BbContents> contents = XpMakeShared<BbContentsItem>(
            XpStringT(u"item"), XpSharedPtr<BbContents>(), XpStringA(path.c_str()).ToWide());
        contents->SetContentId(++ids_);
        contents->SetPixmapKeeper(keeper_);
        contents->SetRanking(ranking);
        if (state == 1) {
            BbFileIo io;
            const XpSharedPtr<XpPixmapBase> thumbnail =
                io.ReadEmbeddedThumbnail(XpStringA(path.c_str()).ToWide());
            EXPECT_TRUE(thumbnail);
            contents->SetThumbnail(thumbnail);
        }
        contents->SetThumbnailState(state);
        return contents;
    }

    XpSharedPtr<BbUIObjectContents> Object(const XpSharedPtr<BbContents>& contents,
                                           const XpRect& rect, int32_t opacity = 255) {
        XpSharedPtr<BbUIObjectContents> object = XpMakeShared<BbUIObjectContents>(contents);
        object->SetRect(rect);
        object->SetDrawRect(rect);
        object->SetOpacity(opacity);
        object->SetDrawOpacity(opacity);
        return object;
    }

    const XpPixmapBgr24& Pixels() const { return *screen_.GetPixmap(); }

    int32_t ids_ = 0;
    XpSharedPtr<BbPixmapKeeper> keeper_ = XpMakeShared<BbPixmapKeeper>();
    BbHitTestStocker stocker_;
    BbTextManager text_{&stocker_};
    std::unique_ptr<BbBadgeManager> badges_;
    BbUIScreen screen_;
    BbUIDrawVisitor visitor_;
};

TEST_F(DrawVisitorTest, TestSheetOfThumbnailsStarsCommentCaptionAndHeader) {
    const std::string colours[] = {"3070c0", "c04030", "30a050", "d0b020"};
    std::vector<std::string> files;
    for (const std::string& c : colours) {
        files.push_back(ColourJpeg(c));
        ASSERT_FALSE(files.back().empty()) << "ffmpeg or exiftool failed for " << c;
    }
    // Row 1: thumbnails in cells of 20 x 80, 40 x 40, 60 x 60 and 120 x 120; a GPS badge.
    const XpRect cells[] = {XpRect(10, 10, 30, 90), XpRect(50, 10, 90, 50),
                            XpRect(110, 10, 170, 70), XpRect(190, 10, 310, 130)};
    std::vector<XpSharedPtr<BbUIObjectContents>> objects;
    for (size_t i = 0; i < 4; ++i) {
        XpSharedPtr<BbContents> contents = Contents(files[i], 1);
        contents->SetGpsPosition(XpGeoPosition(35.0, 139.0));
        objects.push_back(Object(contents, cells[i]));
        visitor_.DrawContents(*objects.back(), cells[i], true);
    }
    // Row 2: the broken (-1) and unknown (-2) icons at 60 x 60 and 120 x 120.
    const XpRect failed[] = {XpRect(10, 150, 70, 210), XpRect(90, 150, 210, 270),
                             XpRect(230, 150, 290, 210), XpRect(310, 150, 430, 270)};
    const int32_t states[] = {-1, -1, -2, -2};
    for (size_t i = 0; i < 4; ++i) {
        visitor_.DrawContents(*Object(Contents(files[0], states[i]), failed[i]), failed[i], true);
    }
    // Stars in a 60- and a 4-pixel wide rectangle; a comment left empty; an ellipsized caption;
    // a header bar.
    XpSharedPtr<BbContents> ranked = Contents(files[1], 0, 3);
    XpSharedPtr<BbUIObjectContents> rankedObject = Object(ranked, XpRect(330, 10, 450, 130));
    const XpRect stars60(330, 10, 390, 30);
    visitor_.DrawRanking(*rankedObject, stars60);
    visitor_.DrawRanking(*rankedObject, XpRect(400, 10, 404, 30));
    const XpRect comment(330, 40, 470, 60);
    visitor_.DrawComment(*rankedObject, comment, 12, 0, XpColor(0, 0, 0, 255));
    const XpStringT caption(u"A very long caption that cannot fit under one thumbnail cell");
    const XpRect captionRect(330, 70, 450, 84);
    visitor_.DrawTextInRect(caption, captionRect, 12,
                            BbTextFlag::kEndEllipsis | BbTextFlag::kCenter,
                            XpColor(51, 51, 51, 255));
    const XpRect header(10, 300, 630, 320);
    visitor_.DrawHeaderBarStyled(header, 255, false, 3);
    // Outlined day numbers, drawn with their per-pixel alpha.
    BbEdgedNumber numbers;
    const XpSharedPtr<XpPixmapBase> day =
        numbers.GetPixmap(28, 24, XpColor(255, 41, 105, 255), XpColor(51, 51, 51, 255));
    visitor_.DrawPixmap(day, 470, 150, day->GetWidth(), day->GetHeight(), 255);

    OrvTempFolder folder;
    const std::string png = folder.Path("sheet.png");
    ASSERT_TRUE(WritePng(Pixels(), png));
    EXPECT_EQ(OrvRunForOutput("identify -format '%m %wx%h' " + OrvShellQuote(png)), "PNG 640x420");
    if (const char* keep = std::getenv("ORV_KEEP_SHEET")) {
        WritePng(Pixels(), keep);
    }

    // Each thumbnail cell's centre is its file's colour as djpeg decodes it, within 6.
    const int bg = 255;
    for (size_t i = 0; i < 4; ++i) {
        const XpRect& c = cells[i];
        const Rgb got = At(Pixels(), (c.left + c.right) / 2, (c.top + c.bottom) / 2);
        const Rgb want = DjpegCentre(files[i]);
        EXPECT_NEAR(got.r, want.r, 6) << i;
        EXPECT_NEAR(got.g, want.g, 6) << i;
        EXPECT_NEAR(got.b, want.b, 6) << i;
    }
    // Shadows by the cell's smaller edge, around the fitted thumbnail (4:3): 20 x 80 none,
    // 40 x 40 one light line, 60 x 60 and 120 x 120 a dark and a light line.
    struct Fitted {
        int x, y, w, h, level;
    };
    const Fitted fitted[] = {{10, 10 + (80 - 15) / 2, 20, 15, 0},
                             {50, 10 + 5, 40, 30, 1},
                             {110, 10 + (60 - 45) / 2, 60, 45, 2},
                             {190, 10 + 15, 120, 90, 2}};
    for (const Fitted& f : fitted) {
        SCOPED_TRACE(testing::Message() << "cell at " << f.x << " level " << f.level);
        const Rgb below = At(Pixels(), f.x + f.w / 2, f.y + f.h);
        const Rgb right = At(Pixels(), f.x + f.w, f.y + f.h / 2);
        const Rgb further = At(Pixels(), f.x + f.w / 2, f.y + f.h + 1);
        const int first = f.level == 0 ? bg : f.level == 1 ? Light(bg, 255) : Dark(bg, 255);
        const int second = f.level == 2 ? Light(bg, 255) : bg;
        EXPECT_EQ(below, (Rgb{first, first, first}));
        EXPECT_EQ(right, (Rgb{first, first, first}));
        EXPECT_EQ(further, (Rgb{second, second, second}));
    }
    // Badges: only the 60 x 60 and 120 x 120 cells carry the GPS badge, whose opaque middle is
    // copied as it is, at the fitted thumbnail's corner less the shadow level.
    const XpSharedPtr<XpPixmapBase> gps = badges_->GetBadge(BbBadgeManager::kGps);
    const uint8_t* middle = XpPixmapPlane0(*gps, 32)->Row(11) + 11 * 4;
    ASSERT_EQ(middle[3], 255);
    const Rgb badgeMiddle{middle[2], middle[1], middle[0]};
    for (const Fitted& f : fitted) {
        const int ax = f.x + f.w - f.level;
        const int ay = f.y + f.h - f.level;
        const bool drawn = f.w >= 48 || f.h >= 48;
        if (f.level == 2) {
            EXPECT_EQ(At(Pixels(), ax - 22 + 11, ay - 22 + 11) == badgeMiddle, drawn) << f.x;
        }
    }
    // The failed states: the white box in its (179, 179, 179) frame, the icon in the middle.
    for (const XpRect& r : failed) {
        EXPECT_EQ(At(Pixels(), r.left, r.top + 5), (Rgb{179, 179, 179}));
        EXPECT_EQ(At(Pixels(), r.left + 3, r.top + 3), (Rgb{255, 255, 255}));
    }
    const XpSharedPtr<XpPixmapBase> broken = badges_->GetBadge(BbBadgeManager::kStillBroken);
    const Rgb brokenCentre = At(*broken, 11, 11);
    EXPECT_EQ(At(Pixels(), failed[0].left + (60 - 22) / 2 + 11, failed[0].top + (60 - 23) / 2 + 11),
              brokenCentre);

    // The stars shrink to 12 x 12 in 60 pixels; 4 pixels draw and register nothing.
    int32_t kind = 0;
    const XpSharedPtr<BbRankingData> stars(
        stocker_.HitTestAny(1, BbHitTestKind::kRanking, {335, 15}, &kind));
    ASSERT_TRUE(stars);
    EXPECT_EQ(stars->rect, XpRect(330, 14, 390, 26));
    EXPECT_EQ(stars->starWidth, 12);
    EXPECT_EQ(stars->starHeight, 12);
    EXPECT_EQ(stars->ranking, 3);
    EXPECT_EQ(stars->hoverCount, -2);
    EXPECT_FALSE(stocker_.HitTest(1, BbHitTestKind::kRanking, {401, 15}));
    for (int x = 400; x < 404; ++x) {
        EXPECT_EQ(At(Pixels(), x, 20), (Rgb{255, 255, 255}));
    }
    // The empty comment reads "<Add Comment>" in (210, 210, 210) and is registered.
    int darkest = 255;
    for (int y = comment.top; y < comment.bottom; ++y) {
        for (int x = comment.left; x < comment.right; ++x) {
            const Rgb c = At(Pixels(), x, y);
            EXPECT_TRUE(c.r == c.g && c.g == c.b) << x << "," << y;
            darkest = std::min(darkest, c.r);
        }
    }
    EXPECT_EQ(darkest, Fade(210, bg, 255));
    const XpSharedPtr<BbCommentData> note(stocker_.HitTest(1, BbHitTestKind::kComment, {335, 45}));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->rect, comment);
    EXPECT_FALSE(note->hot);
    EXPECT_EQ(note->contents.Lock().get(), ranked.get());
    // The caption was shortened inside its rectangle and registered with its full text.
    const XpSharedPtr<BbTextData> shortened(stocker_.HitTestAny(1, 1, {390, 75}, &kind));
    ASSERT_TRUE(shortened);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(shortened->fullText, caption);
    EXPECT_GE(shortened->rect.left, captionRect.left);
    EXPECT_LE(shortened->rect.right, captionRect.right);
    // The header bar: its top line, and the hatched rows background, bar, bar, background from
    // the pattern origin 3.
    const int top = Fade(127, bg, 255);
    EXPECT_EQ(At(Pixels(), 100, header.top), (Rgb{top, top, top}));
    // The number's opaque fill pixels are copied as they are; its corners leave the background.
    int fillPixels = 0;
    for (int y = 150; y < 150 + day->GetHeight(); ++y) {
        for (int x = 470; x < 470 + day->GetWidth(); ++x) {
            fillPixels += At(Pixels(), x, y) == (Rgb{255, 41, 105});
        }
    }
    EXPECT_GT(fillPixels, 20);
    EXPECT_EQ(At(Pixels(), 470, 150), (Rgb{bg, bg, bg}));
    const int bottom = Fade(102, bg, 255);
    for (int x = header.left; x < header.left + 16; ++x) {
        const bool setBit = ((BbUIDrawVisitor::kHatchRow >> (7 - ((x - 3) & 7))) & 1) != 0;
        for (const auto& [y, bar] : {std::pair{header.top + 1, top},
                                     {header.top + 2, top},
                                     {header.bottom - 3, bottom},
                                     {header.bottom - 2, bottom}}) {
            EXPECT_EQ(At(Pixels(), x, y), setBit ? (Rgb{bg, bg, bg}) : (Rgb{bar, bar, bar}))
                << x << "," << y;
        }
    }
    EXPECT_EQ(At(Pixels(), 100, header.bottom - 1), (Rgb{bottom, bottom, bottom}));
}

TEST_F(DrawVisitorTest, OutOfRankingHalvesTheOpacityWithNearestScalingAndRestoresTheFlag) {
    const std::string file = ColourJpeg("3070c0");
    ASSERT_FALSE(file.empty());
    XpSharedPtr<BbContents> contents = Contents(file, 1, -1);
    const XpSharedPtr<XpPixmapBase> thumbnail = contents->GetThumbnail();
    const XpRect cell(20, 20, 100, 80);  // 80 x 60: the 160 x 120 thumbnail is halved
    visitor_.SetSmoothScaling(1);
    visitor_.DrawContents(*Object(contents, cell), cell, false);
    EXPECT_EQ(visitor_.GetSmoothScaling(), 1);
    // Nearest neighbour at opacity 255 / 2 = 127 over white: source pixel (2j, 2i).
    for (const auto& [j, i] : {std::pair{0, 0}, {39, 29}, {79, 59}}) {
        const uint8_t* s = thumbnail->GetPlane(0)->Row(2 * i) + 2 * j * 3;
        const Rgb got = At(Pixels(), cell.left + j, cell.top + i);
        EXPECT_EQ(got, (Rgb{Fade(s[2], 255, 127), Fade(s[1], 255, 127), Fade(s[0], 255, 127)}));
    }
    // Ranking -1: five empty stars and a record that keeps -1.
    visitor_.DrawRanking(*Object(contents, cell), XpRect(200, 20, 300, 40));
    const XpSharedPtr<BbRankingData> stars(stocker_.HitTest(1, 2, {210, 30}));
    ASSERT_TRUE(stars);
    EXPECT_EQ(stars->ranking, -1);
    // Each empty star (row 0 of the strip) composited by its alpha over white.
    const XpSharedPtr<XpPixmapBase> star = badges_->GetBadge(BbBadgeManager::kStar);
    const uint8_t* e = XpPixmapPlane0(*star, 32)->Row(4) + 10 * 4;
    auto over = [a = e[3]](int s) {
        return a == 0 ? 255 : a == 255 ? s : 255 + ((a * (s - 255)) >> 8);
    };
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(At(Pixels(), 200 + 20 * n + 10, 20 + 4),
                  (Rgb{over(e[2]), over(e[1]), over(e[0])}))
            << n;
    }
}

TEST_F(DrawVisitorTest, BadgeConditionsAndTheEditedBadgeMargin) {
    const std::string file = ColourJpeg("30a050");
    ASSERT_FALSE(file.empty());
    const XpSharedPtr<XpPixmapBase> red = [] {
        XpSharedPtr<XpPixmapBase> p = XpMakeShared<XpPixmapBgr24>();
        EXPECT_EQ(p->Create(10, 10), kXpOk);
        XpPixmapFillBgr(*p, 255, 0, 0);
        return p;
    }();
    // Cells whose size allows the badges: at least 24 both ways and 48 one way.
    const struct {
        int w, h;
        bool badges;
    } rows[] = {{47, 47, false}, {48, 24, true}, {100, 20, false}, {24, 48, true}, {60, 60, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        visitor_.ClearScreen();
        const XpRect cell(100, 100, 100 + r.w, 100 + r.h);
        XpSharedPtr<BbContents> contents = Contents(file, 1);
        visitor_.DrawThumbnail(*Object(contents, cell), cell, red, XpSharedPtr<XpPixmapBase>(),
                               false);
        int reds = 0;
        for (int y = cell.top; y < cell.bottom; ++y) {
            for (int x = cell.left; x < cell.right; ++x) {
                reds += At(Pixels(), x, y) == (Rgb{255, 0, 0});
            }
        }
        EXPECT_EQ(reds, r.badges ? 100 : 0);
    }
    // The edited badge is left out when it would reach into the two pixels by the left edge: a
    // 48 x 36 cell holds a 48 x 36 thumbnail with shadow level 1, so the type badge ends at 147
    // and the edited one at 147 - 10 - 2 = 135; it must begin right of 102.
    for (const auto& [width, drawn] : {std::pair{33, false}, std::pair{32, true}}) {
        visitor_.ClearScreen();
        XpSharedPtr<BbContents> contents = Contents(file, 1);
        contents->SetStatusFlag(1);
        const XpSharedPtr<XpPixmapBase> edited = [&] {
            XpSharedPtr<XpPixmapBase> p = XpMakeShared<XpPixmapBgr24>();
            EXPECT_EQ(p->Create(width, 10), kXpOk);
            XpPixmapFillBgr(*p, 0, 0, 255);
            return p;
        }();
        const XpRect cell(100, 100, 148, 136);
        visitor_.DrawThumbnail(*Object(contents, cell), cell, red, edited, false);
        EXPECT_EQ(At(Pixels(), 134, 130) == (Rgb{0, 0, 255}), drawn) << width;
    }
    // No pixmap yet: only the (224, 223, 223) frame, never badges.
    visitor_.ClearScreen();
    const XpRect cell(100, 100, 200, 200);
    visitor_.DrawThumbnail(*Object(Contents(file, 0), cell), cell, red, red, true);
    EXPECT_EQ(At(Pixels(), 100, 150), (Rgb{224, 223, 223}));
    EXPECT_EQ(At(Pixels(), 150, 150), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(Pixels(), 190, 190), (Rgb{255, 255, 255}));
}

TEST_F(DrawVisitorTest, PixmapPathsAndTheFixedPointOfDrawPixmapRect) {
    // A 24-bit pixmap at its own size, smooth on, opacity 255: a plain copy.
    XpSharedPtr<XpPixmapBase> noise = XpMakeShared<XpPixmapBgr24>();
    ASSERT_EQ(noise->Create(7, 5), kXpOk);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 21; ++x) {
            noise->GetPlane(0)->Row(y)[x] = static_cast<uint8_t>(x * 37 + y * 11);
        }
    }
    visitor_.SetSmoothScaling(1);
    visitor_.DrawPixmap(noise, 3, 4, 7, 5, 255);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(std::memcmp(Pixels().GetPlane(0)->Row(4 + y) + (3 + x) * 3,
                                  noise->GetPlane(0)->Row(y) + x * 3, 3),
                      0);
        }
    }
    // Opacity 0, a non-positive size or a pixmap of another depth draws nothing.
    visitor_.ClearScreen();
    XpSharedPtr<XpPixmapBase> grey = XpMakeShared<XpPixmapYCbCr420>();  // 8-bit first plane
    ASSERT_EQ(grey->Create(4, 4), kXpOk);
    visitor_.DrawPixmap(noise, 0, 0, 50, 50, 0);
    visitor_.DrawPixmap(noise, 0, 0, 0, 50, 255);
    visitor_.DrawPixmap(grey, 0, 0, 50, 50, 255);
    for (int x = 0; x < 50; ++x) {
        EXPECT_EQ(At(Pixels(), x, x), (Rgb{255, 255, 255}));
    }
    // A rectangle far outside the back buffer writes nothing out of it (the sanitizer build
    // checks the writes).
    visitor_.DrawPixmap(noise, -100000, 5, 200000, 3, 200);
    visitor_.FillRect(XpRect(-5, -5, 1000, 2), XpColor(1, 2, 3, 255));
    visitor_.FillColumnStripes(XpRect(-3, 10, 5, 12), XpColor(10, 10, 10, 255),
                               XpColor(20, 20, 20, 255));
    EXPECT_EQ(At(Pixels(), 0, 10), (Rgb{10, 10, 10}));
    EXPECT_EQ(At(Pixels(), 1, 11), (Rgb{20, 20, 20}));
    EXPECT_EQ(At(Pixels(), 5, 10), (Rgb{255, 255, 255}));
    // Rounded frames leave out their corner pixels.
    visitor_.ClearScreen();
    visitor_.FillRoundedRect(XpRect(10, 10, 20, 20), XpColor(0, 0, 255, 255),
                             XpColor(255, 0, 0, 255));
    EXPECT_EQ(At(Pixels(), 10, 10), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(Pixels(), 11, 10), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(Pixels(), 15, 15), (Rgb{0, 0, 255}));
}

TEST(UIScreen, CreateClearsAndAFailedCreateLeavesNoDeviceContext) {
    HostDrawTesting::EnsureGuiApplication();
    BbUIScreen screen;
    EXPECT_EQ(screen.GetDC(), nullptr);
    EXPECT_EQ(screen.GetSelectionColor().ToColorRef(), XpColor(49, 106, 197, 255).ToColorRef());
    EXPECT_EQ(screen.GetSelectionTextColor().ToColorRef(), 0xFFFFFFu);
    EXPECT_EQ(screen.GetFrameColor().ToColorRef(), XpColor(49, 106, 197, 255).ToColorRef());
    // White clears every byte, row padding included (3 pixels of 3 bytes pad to 12).
    ASSERT_EQ(screen.Create(3, 2), kXpOk);
    const XpPixmapBgr24* white = screen.GetPixmap();
    for (int32_t i = 0; i < white->GetByteCount(); ++i) {
        EXPECT_EQ(white->GetPixelMemory()[i], 255) << i;
    }
    HostCanvas* first = screen.GetDC();
    ASSERT_NE(first, nullptr);
    // A second Create makes a new pair; another background is painted.
    screen.SetBackgroundColor(XpColor(247, 247, 238, 255));
    ASSERT_EQ(screen.Create(5, 4), kXpOk);
    ASSERT_NE(screen.GetDC(), nullptr);
    EXPECT_EQ(screen.GetPixmap()->GetWidth(), 5);
    EXPECT_EQ(At(*screen.GetPixmap(), 4, 3), (Rgb{247, 247, 238}));
    // Text through the new canvas lands in the new pixels.
    screen.GetDC()->FillRect(XpRect(0, 0, 1, 1), 0x000000);
    EXPECT_EQ(At(*screen.GetPixmap(), 0, 0), (Rgb{0, 0, 0}));
    // Too large to allocate: the pixmap's error and no device context afterwards.
    EXPECT_EQ(screen.Create(100000, 100000), kXpErrOutOfMemory);
    EXPECT_EQ(screen.GetDC(), nullptr);
    ASSERT_NE(screen.GetPixmap(), nullptr);
    EXPECT_TRUE(screen.GetPixmap()->IsEmpty());
}

}  // namespace
