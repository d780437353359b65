// The badge table read from the resource folder, the type-badge rules, the day tabs, a load from
// several threads at once, and the edged numbers.
#include "browser/view/BbBadgeManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/view/BbEdgedNumber.h"
#include "browser/view/tests/BbViewTestResources.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "imaging/XpPixmapAccess.h"

namespace {

// The table of the badges: name, size, bits per pixel.
struct Entry {
    const char* name;
    int width, height, bits;
};
// An entry's position is its badge index: the tests pass it to GetBadge and GetBadgeName, and the
// literal indices further down count from here (0 OutOfRanking, 5 iconMV, 25 DayTopTabWhite, 35
// star). Moving or inserting an entry shifts the later ones.
const Entry kTable[BbBadgeManager::kBadgeCount] = {
    {"OutOfRanking.bmp", 22, 22, 32},
    {"iconHR.bmp", 22, 22, 32},
    {"iconVM.bmp", 22, 22, 32},
    {"iconRAW.bmp", 22, 22, 32},
    {"iconGPS.bmp", 22, 22, 32},
    {"iconMV.bmp", 22, 22, 32},
    {"iconHDV.bmp", 22, 22, 32},
    {"iconAVC_HD.bmp", 22, 22, 32},
    {"iconEdited.bmp", 22, 22, 32},
    {"IconStillBroken.bmp", 22, 23, 24},
    {"IconStillUnknown.bmp", 22, 18, 32},
    {"IconMovieBroken.bmp", 22, 23, 24},
    {"IconMovieUnknown.bmp", 22, 18, 32},
    {"Folder.bmp", 28, 24, 32},
    {"FolderAllImages.bmp", 24, 24, 32},
    {"FolderOpen.bmp", 28, 24, 32},
    {"NetworkFolder.bmp", 28, 24, 32},
    {"TreeCollapse.bmp", 14, 15, 32},
    {"TreeExpand.bmp", 14, 15, 32},
    {"TreeButtonYear.bmp", 26, 27, 32},
    {"TreeButtonMonth.bmp", 20, 25, 32},
    {"NavigatorPopup.bmp", 400, 96, 32},
    {"NavigatorSeparator.bmp", 35, 30, 24},
    {"NavigatorButtonPrevious.bmp", 24, 96, 32},
    {"NavigatorButtonNext.bmp", 24, 96, 32},
    {"DayTopTabWhite.bmp", 11, 30, 32},
    {"DayTopTabRed.bmp", 11, 30, 32},
    {"DayTopTabBlue.bmp", 11, 30, 32},
    {"DayBottomTabWhite.bmp", 9, 24, 32},
    {"DayBottomTabRed.bmp", 9, 24, 32},
    {"DayBottomTabBlue.bmp", 9, 24, 32},
    {"filmend_upper.bmp", 41, 14, 32},
    {"filmend_middle.bmp", 41, 32, 32},
    {"filmend_lower.bmp", 41, 14, 32},
    {"FilmrollSeekbar.bmp", 9, 15, 32},
    {"star.bmp", 20, 60, 32},
};

XpStringT Folder() {
    return XpStringA(BbTestResourceFolder().c_str()).ToWide();
}

// The table is held against the files first, through identify, and then against what the manager
// loads, so a failure shows whether the bitmaps or the loading differ.
TEST(BadgeManager, TheTableIsReadByIndexWithItsSizesAndDepths) {
    const std::string folder = BbTestResourceFolder();
    ASSERT_FALSE(folder.empty());
    // identify reads the bitmaps as the table lists them: 36 names, three without alpha (the
    // folder also holds the dialogs' bitmaps, which are no badges).
    std::string names;
    for (const Entry& e : kTable) {
        names += " " + OrvShellQuote(e.name);
    }
    const std::string listing =
        OrvRunForOutput("cd " + OrvShellQuote(folder + "/bitmaps") +
                        " && identify -format '%f %wx%h %[channels]\\n'" + names + " | sort");
    // Sets make the order of the lines irrelevant, and comparing them whole prints a missing or
    // extra line on failure.
    std::set<std::string> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        lines.insert(line);
    }
    // The expected lines follow identify's format string: entry 9 becomes "IconStillBroken.bmp
    // 22x23 srgb" and the star "star.bmp 20x60 srgba".
    std::set<std::string> want;
    for (const Entry& e : kTable) {
        want.insert(std::string(e.name) + " " + std::to_string(e.width) + "x" +
                    std::to_string(e.height) + (e.bits == 24 ? " srgb" : " srgba"));
    }
    EXPECT_EQ(lines, want);

    BbBadgeManager badges{XpStringA(folder.c_str()).ToWide()};
    for (uint32_t i = 0; i < BbBadgeManager::kBadgeCount; ++i) {
        SCOPED_TRACE(kTable[i].name);
        EXPECT_EQ(XpStringT(BbBadgeManager::GetBadgeName(i)).ToMultiByte(),
                  XpStringA(kTable[i].name));
        const XpSharedPtr<XpPixmapBase> badge = badges.GetBadge(i);
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->GetWidth(), kTable[i].width);
        EXPECT_EQ(badge->GetHeight(), kTable[i].height);
        // A 24-bit bitmap has to stay at 24 bits after loading; widening it to 32 would fail here.
        EXPECT_EQ(badge->GetPlane(0)->GetBitsPerPixel(), kTable[i].bits);
    }
    // 36 is the first index past the table. 0xFFFFFFFF is -1 as an unsigned value, which a signed
    // bounds check would let through.
    EXPECT_FALSE(badges.GetBadge(36));
    EXPECT_FALSE(badges.GetBadge(0xFFFFFFFF));
    // The star strip's middle image is the ranked star: opaque in its centre.
    const XpSharedPtr<XpPixmapBase> star = badges.GetBadge(BbBadgeManager::kStar);
    // The strip is 20 x 60, three images of 20 x 20, so the middle one covers rows 20 to 39. Row
    // 30, column 10 is its centre, and byte 3 of the four-byte pixel is the alpha.
    EXPECT_EQ(XpPixmapPlane0(*star, 32)->Row(30)[10 * 4 + 3], 255);
    // Row 20, column 0 is the middle image's top-left corner, outside the star's shape.
    EXPECT_EQ(XpPixmapPlane0(*star, 32)->Row(20)[0 * 4 + 3], 0);
}

TEST(BadgeManager, AMissingOrBrokenBitmapLeavesAnEmptyEntryAtItsIndex) {
    const std::string source = BbTestResourceFolder();
    ASSERT_FALSE(source.empty());
    OrvTempFolder folder;
    const std::string bitmaps = folder.Path("bitmaps");
    std::filesystem::copy(source + "/bitmaps", bitmaps);
    // The cached fixture is read-only; its copy is changed.
    std::filesystem::permissions(bitmaps, std::filesystem::perms::owner_all);
    // On POSIX, shrinking a file needs write permission on the file itself, while removing
    // iconRAW.bmp needs it only on the directory.
    std::filesystem::permissions(bitmaps + "/iconGPS.bmp", std::filesystem::perms::owner_all);
    std::filesystem::remove(bitmaps + "/iconRAW.bmp");
    // 30 bytes hold the 14-byte file header and the first 16 bytes of the info header, so the file
    // exists and starts like a bitmap but has no pixels.
    std::filesystem::resize_file(bitmaps + "/iconGPS.bmp", 30);
    BbBadgeManager badges{XpStringA(folder.Path("").c_str()).ToWide()};
    EXPECT_FALSE(badges.GetBadge(BbBadgeManager::kRaw));
    EXPECT_FALSE(badges.GetBadge(BbBadgeManager::kGps));
    EXPECT_EQ(badges.GetBadge(BbBadgeManager::kMovie)->GetWidth(), 22);
    // The star is the last entry. Had the two failed bitmaps been skipped instead of kept as empty
    // entries, the later badges would have moved down by two and index 35 would hold nothing.
    EXPECT_EQ(badges.GetBadge(BbBadgeManager::kStar)->GetHeight(), 60);
    // Without a folder every entry is empty.
    BbBadgeManager none{XpStringT()};
    EXPECT_FALSE(none.GetBadge(BbBadgeManager::kStar));
}

TEST(BadgeManager, TypeBadgeRulesStateBadgesAndDayTabs) {
    BbBadgeManager badges{Folder()};
    struct Case {
        const char* what;
        int32_t ranking;
        XpFileType type;
        int32_t height;  // 0: size unknown
        XpFileType sideFile;
        double latitude;
        int32_t want;  // -1: none
    };
    // Some rows qualify for more than one badge and so fix the order of the rules: the first is
    // also a 1080-line AVC HD movie with a position, yet ranking -1 gives 0; the second has a
    // position too, but gives 1 and not 4. An AVC HD movie of 700 lines or of unknown height falls
    // back to the plain movie badge, 5.
    const Case cases[] = {
        {"out of ranking whatever its kind", -1, 0x20021104, 1080, 0, 35.0, 0},
        {"high resolution", 0, 0x10000103, 0, 0, 35.0, 1},
        {"voice memo", 2, 0x10000104, 0, 0, 1000.0, 2},
        {"AVC HD at 1080", 0, 0x20021104, 1080, 0, 1000.0, 7},
        {"AVC HD at 700", 0, 0x20021104, 700, 0, 1000.0, 5},
        {"HDV at 720", 0, 0x20021102, 720, 0, 1000.0, 6},
        {"movie of unknown size", 0, 0x20021104, 0, 0, 1000.0, 5},
        {"raw side file wins over GPS", 0, 0x10000101, 0, 0x10000401, 35.0, 3},
        {"GPS position", 0, 0x10000101, 0, 0, 35.0, 4},
        {"latitude 1000 is no position", 0, 0x10000101, 0, 0, 1000.0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BbContentsItem contents(u"1", XpSharedPtr<BbContents>(), u"/p/a.jpg");
        contents.SetFileTypeAt(c.type, 0);
        if (c.sideFile != 0) {
            // The item's own type stays 0x10000101, so badge 3 can come only from this added file.
            contents.AddFile(u"/p/a.raw", c.sideFile);
        }
        contents.SetRanking(c.ranking);
        if (c.height > 0) {
            // The width follows from 16:9 in whole numbers: 1080 gives 1920, 720 gives 1280 and
            // 700 gives 1244.
            contents.SetImageSize(XpPointTemplate<int32_t>(c.height * 16 / 9, c.height));
        }
        contents.SetGpsPosition(XpGeoPosition(c.latitude, 139.0));
        const XpSharedPtr<XpPixmapBase> badge = badges.GetTypeBadge(contents);
        if (c.want < 0) {
            EXPECT_FALSE(badge);
        } else {
            // Comparing addresses requires the manager to hand out the pixmap it keeps at that
            // index, not an equal copy.
            EXPECT_EQ(badge.get(), badges.GetBadge(static_cast<uint32_t>(c.want)).get());
        }
    }
    // State -1 maps to the broken still icon at index 9 and -2 to the unknown one at index 10.
    EXPECT_EQ(badges.GetStateBadge(-1).get(), badges.GetBadge(9).get());
    EXPECT_EQ(badges.GetStateBadge(-2).get(), badges.GetBadge(10).get());
    EXPECT_FALSE(badges.GetStateBadge(1));
    // Day 0 takes the red tab, day 6 the blue one and the days between the white one. The bottom
    // tabs stand three indices after the top ones in the same colours.
    const int32_t top[] = {26, 25, 25, 25, 25, 25, 27};
    const int32_t bottom[] = {29, 28, 28, 28, 28, 28, 30};
    for (int32_t day = 0; day < 7; ++day) {
        EXPECT_EQ(badges.GetDayTab(day, true).get(), badges.GetBadge(top[day]).get()) << day;
        EXPECT_EQ(badges.GetDayTab(day, false).get(), badges.GetBadge(bottom[day]).get()) << day;
    }
}

// The first request may come from a contents thread while the UI thread draws: one load.
TEST(BadgeManager, TheFirstRequestsFromSeveralThreadsShareOneLoad) {
    const XpStringT folder = Folder();
    BbBadgeManager badges{folder};
    // The vector has its full size before a thread starts, and each thread writes only its own
    // element, so no lock is needed here.
    std::vector<XpPixmapBase*> seen(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        // t is captured by value because the loop goes on changing its own copy while the threads
        // run.
        threads.emplace_back([&, t] { seen[t] = badges.GetBadge(BbBadgeManager::kStar).get(); });
    }
    for (std::thread& thread : threads) {
        // The results may be read only after the joins. A failing ASSERT before them would return
        // with joinable threads, whose destructors end the process.
        thread.join();
    }
    // Without this, eight empty results would pass as equal.
    ASSERT_NE(seen[0], nullptr);
    for (XpPixmapBase* p : seen) {
        EXPECT_EQ(p, seen[0]);
    }
}

TEST(EdgedNumber, OutlinedNumbersHaveCoverageAsAlphaAndAreKeptPerWholeKey) {
    HostDrawTesting::EnsureGuiApplication();
    BbEdgedNumber numbers;
    // The arguments are red, green, blue and alpha. Three different colour values let the pixel
    // check below notice swapped channels.
    const XpColor fill(255, 41, 105, 255);
    const XpColor edge(255, 255, 255, 255);
    const XpSharedPtr<XpPixmapBase> eight = numbers.GetPixmap(8, 12, fill, edge);
    ASSERT_TRUE(eight);
    const XpPlaneBase* p = XpPixmapPlane0(*eight, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rowBytes, eight->GetWidth() * 4);  // heap BGRA without padding
    const int w = eight->GetWidth();
    const int h = eight->GetHeight();
    // These are lower limits, so the test does not depend on the digit's exact extent.
    EXPECT_GE(w, 6 + 5);
    EXPECT_GE(h, 6 + 12);
    // Corners fully transparent (and black); the strokes opaque.
    for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
        const uint8_t* px = p->Row(y) + x * 4;
        // The OR is 0 only when all four bytes are, so a transparent corner that kept some colour
        // fails too.
        EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0) << x << "," << y;
    }
    int opaque = 0;
    int opaqueFill = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = p->Row(y) + x * 4;
            opaque += px[3] == 255;
            // This counts pixels of exactly the fill colour, in BGRA order; the white edge and
            // blended pixels are left out.
            opaqueFill += px[3] == 255 && px[2] == 255 && px[1] == 41 && px[0] == 105;
        }
    }
    EXPECT_GT(opaque, 20);
    EXPECT_GT(opaqueFill, 0);

    EXPECT_EQ(numbers.GetPixmap(8, 12, fill, edge).get(), eight.get());
    // Green differs by a single step, 42 for 41, and must still give another pixmap. The test
    // holds on to eight, so a new pixmap cannot reuse its address and look equal.
    EXPECT_NE(numbers.GetPixmap(8, 12, XpColor(255, 42, 105, 255), edge).get(), eight.get());
    // Number and size are kept whole: 264 and 268 share their low bytes with 8 and 12.
    EXPECT_NE(numbers.GetPixmap(264, 12, fill, edge).get(), eight.get());
    const XpSharedPtr<XpPixmapBase> large = numbers.GetPixmap(8, 268, fill, edge);
    EXPECT_NE(large.get(), eight.get());
    // The height shows that the number was really drawn at size 268, not at 12, its low byte.
    EXPECT_GT(large->GetHeight(), 200);
}

}  // namespace
