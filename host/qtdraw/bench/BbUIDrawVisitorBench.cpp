// A full frame of the contents pane: a 1720 x 1080 back buffer with 130 thumbnail cells of 112
// pixels (160 x 120 thumbnails fitted to 112 x 84), each with its shadow, a GPS badge, a caption
// shortened to the cell and five ranking stars, drawn by BbUIDrawVisitor with nearest-neighbour
// and with bilinear scaling; beside it the same thumbnails drawn by QPainter::drawImage into a
// QImage over the same memory (without and with smooth transformation). Frames per second are
// the benchmark's items per second. Goal: the nearest-neighbour frame at least as fast as the
// QPainter thumbnails, and well inside one 33 ms tick on one core.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIDrawVisitor.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIScreen.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "host/qtdraw/bench/HostQtDrawBenchMain.h"
#include "imaging/XpPixmap.h"

namespace {

// Compares two ways of painting the same 13 x 10 grid of thumbnails into one back buffer. The
// frame is built once, on the first call of TheFrame, and then shared by the benchmarks, so its
// pixmaps, bitmaps and captions are made before the timed loops start. The visitor benchmarks
// construct and set up a fresh BbUIDrawVisitor per iteration, while the QPainter ones wrap the
// memory and open their painter once, outside the loop. Later benchmarks therefore draw over what
// earlier ones left in the buffer.
constexpr int kWidth = 1720;
constexpr int kHeight = 1080;
// The grid must fit the buffer: the last column ends at 8 + 12 * 132 + 112 = 1704 of 1720, and the
// stars of the last row end at 4 + 9 * 107 + 68 + 38 = 1077 of 1080.
constexpr int kColumns = 13;
constexpr int kRows = 10;
constexpr int kCell = 112;

// A bottom-up 32-bit BMP of one colour, for the bitmaps the frame draws.
void WriteBmp(const std::string& path, int w, int h, uint8_t b, uint8_t g, uint8_t r) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::abort();
    }
    // At four bytes a pixel the rows need no padding to a multiple of four, so the size is a plain
    // product: 20 x 60 gives 4800.
    const uint32_t bits = static_cast<uint32_t>(w * h * 4);
    uint8_t header[54] = {'B', 'M'};
    // Stores the value lowest byte first, as BMP wants it, whatever the byte order of the machine.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            header[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    put32(2, 54 + bits);
    // The pixels start behind both headers: 14 bytes of file header and 40 of info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    header[26] = 1;
    header[28] = 32;
    put32(34, bits);
    std::fwrite(header, 1, sizeof header, f);
    for (int i = 0; i < w * h; ++i) {
        // Pixels 0, 7, 14 and so on get alpha 0, the others 255. The widths used (20 and 22) are
        // no multiples of 7, so these pixels shift from row to row.
        const uint8_t px[4] = {b, g, r, static_cast<uint8_t>(i % 7 == 0 ? 0 : 255)};
        std::fwrite(px, 1, 4, f);
    }
    std::fclose(f);
}

struct Frame {
    Frame() {
        const char* temp = std::getenv("TMPDIR");
        folder = std::string(temp ? temp : "/tmp") + "/orv-view-bench";
        ::mkdir(folder.c_str(), 0700);
        ::mkdir((folder + "/bitmaps").c_str(), 0700);
        // The colour arguments come blue first: this star has red 245, green 184 and blue 0.
        WriteBmp(folder + "/bitmaps/star.bmp", 20, 60, 0, 184, 245);
        WriteBmp(folder + "/bitmaps/iconGPS.bmp", 22, 22, 138, 138, 27);
        // Made after the bitmaps are written, so the files exist whenever the manager reads them.
        badges = std::make_unique<BbBadgeManager>(XpStringA(folder.c_str()).ToWide());
        if (screen.Create(kWidth, kHeight) != kXpOk) {
            std::abort();
        }
        for (int i = 0; i < kColumns * kRows; ++i) {
            XpSharedPtr<XpPixmapBase> thumbnail = XpMakeShared<XpPixmapBgr24NoHandle>();
            if (thumbnail->Create(160, 120) != kXpOk) {
                std::abort();
            }
            uint8_t* bytes = thumbnail->GetPixelMemory();
            for (int32_t k = 0; k < thumbnail->GetByteCount(); ++k) {
                // A fixed pattern, so runs stay comparable; i * 17 makes the thumbnails differ.
                // For i = 1 and k = 200 it is (6200 + 17) ^ 1 = 6216, cut to the byte 72.
                bytes[k] = static_cast<uint8_t>((k * 31 + i * 17) ^ (k >> 7));
            }
            thumbnails.push_back(thumbnail);
            XpSharedPtr<BbContents> contents = XpMakeShared<BbContentsItem>(
                XpStringT(u"item"), XpSharedPtr<BbContents>(), XpStringT(u"/p/IMG.JPG"));
            contents->SetContentId(i + 1);
            contents->SetPixmapKeeper(keeper);
            contents->SetThumbnail(thumbnail);
            contents->SetThumbnailState(1);
            // Rankings cycle through 0 to 5, so the cells differ in their star count.
            contents->SetRanking(i % 6);
            contents->SetGpsPosition(XpGeoPosition(35.0, 139.0));
            XpSharedPtr<BbUIObjectContents> object = XpMakeShared<BbUIObjectContents>(contents);
            // Columns are 132 apart (the cell and a gap of 20), rows 107: cell, caption and stars
            // take 106. Item 14 is in column 1 of row 1, at (140, 111).
            const int x = 8 + (i % kColumns) * 132;
            const int y = 4 + (i / kColumns) * 107;
            const XpRect cell(x, y, x + kCell, y + 68);
            object->SetRect(cell);
            object->SetDrawRect(cell);
            object->SetOpacity(255);
            object->SetDrawOpacity(255);
            objects.push_back(object);
            captions.push_back(XpStringT(u"IMG_") +
                               XpStringA(std::to_string(1000 + i).c_str()).ToWide() +
                               XpStringT(u" holiday at the seaside.JPG"));
        }
    }

    void DrawFrame(int smooth) {
        // The visitor lives for one frame, so its setup is part of the measured time.
        BbUIDrawVisitor visitor;
        visitor.SetScreen(&screen);
        visitor.SetResources({&text, badges.get(), &stocker});
        visitor.SetHitTestGroup(stocker.ReserveOwner(1));
        visitor.SetClipRect(XpRect(0, 0, kWidth, kHeight));
        visitor.SetSmoothScaling(smooth);
        // Wipes the previous frame, whose captions and shadows would otherwise stay under the new
        // ones.
        visitor.ClearScreen();
        for (size_t i = 0; i < objects.size(); ++i) {
            BbUIObjectContents& o = *objects[i];
            const XpRect& r = o.GetDrawRect();
            visitor.DrawContents(o, r, true);
            visitor.DrawTextInRect(
                captions[i], XpRect(r.left, r.bottom + 4, r.right, r.bottom + 18), 12,
                BbTextFlag::kCenter | BbTextFlag::kEndEllipsis, XpColor(51, 51, 51, 255));
            visitor.DrawRanking(o, XpRect(r.left, r.bottom + 18, r.right, r.bottom + 38));
        }
    }

    // The thumbnails alone, fitted and centred as DrawThumbnail places them.
    void DrawThumbnails(int smooth) {
        BbUIDrawVisitor visitor;
        visitor.SetScreen(&screen);
        visitor.SetResources({&text, badges.get(), &stocker});
        visitor.SetSmoothScaling(smooth);
        for (size_t i = 0; i < objects.size(); ++i) {
            const XpRect& r = objects[i]->GetDrawRect();
            // 84 = 112 * 120 / 160 keeps the proportions. The picture is taller than the 68-pixel
            // cell, so it starts 8 above it; in the first row that is y = -4, partly off the
            // screen.
            visitor.DrawPixmap(thumbnails[i], r.left, r.top + (68 - 84) / 2, kCell, 84, 255);
        }
    }

    std::string folder;
    XpSharedPtr<BbPixmapKeeper> keeper = XpMakeShared<BbPixmapKeeper>();
    // Declared before the text manager, which takes its address, and so also destroyed after it.
    BbHitTestStocker stocker;
    BbTextManager text{&stocker};
    std::unique_ptr<BbBadgeManager> badges;
    BbUIScreen screen;
    // The three vectors run in step: index i is the same cell in each.
    std::vector<XpSharedPtr<XpPixmapBase>> thumbnails;
    std::vector<XpSharedPtr<BbUIObjectContents>> objects;
    std::vector<XpStringT> captions;
};

// Only benchmark bodies call this, so the frame is built after HostQtDrawBenchMain has made the
// application.
Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void BM_DrawVisitorFrameNearest(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        f.DrawFrame(0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawVisitorFrameNearest)->Unit(benchmark::kMillisecond);

void BM_DrawVisitorFrameBilinear(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        f.DrawFrame(1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawVisitorFrameBilinear)->Unit(benchmark::kMillisecond);

void BM_DrawVisitorThumbnailsNearest(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        f.DrawThumbnails(0);
    }
    // One item is a whole pass over the 130 thumbnails, not a single draw.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawVisitorThumbnailsNearest)->Unit(benchmark::kMillisecond);

void BM_DrawVisitorThumbnailsBilinear(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        f.DrawThumbnails(1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawVisitorThumbnailsBilinear)->Unit(benchmark::kMillisecond);

void QPainterThumbnails(benchmark::State& state, bool smooth) {
    Frame& f = TheFrame();
    QImage back = HostPixmapImage(*f.screen.GetPixmap());
    std::vector<QImage> sources;
    // Wrapped before the loop, so the timing holds the drawing alone.
    for (const XpSharedPtr<XpPixmapBase>& t : f.thumbnails) {
        sources.push_back(HostPixmapConstImage(*t));
    }
    // Declared after the image it paints on, so it ends first, as Qt requires.
    QPainter painter(&back);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    for (auto _ : state) {
        for (size_t i = 0; i < sources.size(); ++i) {
            const XpRect& r = f.objects[i]->GetDrawRect();
            painter.drawImage(QRect(r.left, r.top + (68 - 84) / 2, kCell, 84), sources[i]);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_QPainterThumbnailsNearest(benchmark::State& state) {
    QPainterThumbnails(state, false);
}
BENCHMARK(BM_QPainterThumbnailsNearest)->Unit(benchmark::kMillisecond);

void BM_QPainterThumbnailsSmooth(benchmark::State& state) {
    QPainterThumbnails(state, true);
}
BENCHMARK(BM_QPainterThumbnailsSmooth)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return HostQtDrawBenchMain(argc, argv, "host_qtdraw_view_bench");
}
