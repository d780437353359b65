// The surroundings of the content view window's tests: a top-level frame holding the window at
// 800 x 500 on the offscreen window layer, and pictures for its painters (a PPM file read into a
// 24-bit pixmap, a solid pixmap).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "imaging/XpPixmap.h"
#include "platform/XpSharedPtr.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/tests/SlideShowTargetRecorder.h"

namespace content_view_test {

// A binary PPM (P6, maxval 255) as a 24-bit BGR pixmap; null when the file does not read.
inline XpSharedPtr<XpPixmapBase> ReadPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255) {
        return {};
    }
    auto pixmap = XpMakeShared<XpPixmapBgr24NoHandle>();
    if (pixmap->Create(width, height) != kXpOk) {
        return {};
    }
    std::string row(static_cast<size_t>(width) * 3, '\0');
    for (int y = 0; y < height; ++y) {
        in.read(row.data(), static_cast<std::streamsize>(row.size()));
        uint8_t* out = pixmap->GetPlane(0)->Row(y);
        for (int x = 0; x < width; ++x) {
            out[x * 3] = static_cast<uint8_t>(row[x * 3 + 2]);
            out[x * 3 + 1] = static_cast<uint8_t>(row[x * 3 + 1]);
            out[x * 3 + 2] = static_cast<uint8_t>(row[x * 3]);
        }
    }
    return in ? XpSharedPtr<XpPixmapBase>(pixmap) : XpSharedPtr<XpPixmapBase>();
}

// A pixmap of one colour (blue, green, red).
inline XpSharedPtr<XpPixmapBase> SolidPixmap(int width, int height, uint8_t b = 0x40,
                                             uint8_t g = 0x80, uint8_t r = 0xC0) {
    auto pixmap = XpMakeShared<XpPixmapBgr24NoHandle>();
    if (pixmap->Create(width, height) != kXpOk) {
        return {};
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* out = pixmap->GetPlane(0)->Row(y);
        for (int x = 0; x < width; ++x) {
            out[x * 3] = b;
            out[x * 3 + 1] = g;
            out[x * 3 + 2] = r;
        }
    }
    return XpSharedPtr<XpPixmapBase>(pixmap);
}

constexpr int32_t kStill = kFfStateStillPart | kFfStateShowing;
constexpr int32_t kMovie = kFfStateMoviePart | kFfStateShowing;
constexpr int32_t kBurst = kFfStateMoviePart | kFfStateBurst | kFfStateShowing;

class ContentViewTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams top;
        top.rect = {100, 100, 900, 600};
        top.style = HostStyle::kOverlapped;
        ASSERT_TRUE(frame_.Create(top));
        HostCreateParams child;
        child.parent = &frame_;
        child.rect = {0, 0, 800, 500};
        child.style =
            HostStyle::kChild | HostStyle::kVisible | HostStyle::kHScroll | HostStyle::kVScroll;
        ASSERT_TRUE(window_.Create(child));
        window_.AttachViewer(&frame_, &target_);
        driver_.Show(frame_);
    }
    void TearDown() override {
        window_.Destroy();
        frame_.Destroy();
        HostUiTest::TearDown();
    }
    // A picture shown as the viewer shows it: content, source rectangle, then the fit setting
    // (0 auto, 1 fit) or, for other values, the mode given and a relayout.
    ContentViewWindowPainter& ShowStill(const XpSharedPtr<XpPixmapBase>& pixmap, int width,
                                        int height, int mode, bool reduced = false) {
        window_.SetContentForTesting(kStill, 0, pixmap, reduced, width, height, 0, 0);
        ContentViewWindowPainter& painter = window_.GetPainter();
        painter.SetSourceRect(0, 0, width, height);
        if (mode == kModeAuto || mode == kModeFit) {
            painter.SetFitToWindow(mode);
        } else {
            painter.SetDisplayMode(mode);
            window_.Relayout(true);
        }
        return painter;
    }

    HostWindow frame_;
    ContentViewWindow window_;
    SlideShowTargetRecorder target_;
    HostTestDriver driver_;
};

}  // namespace content_view_test
