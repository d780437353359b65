// A back buffer that a style is arranged and drawn into, read back pixel by pixel and written as
// a PNG (through ImageMagick) to look at; kept with ORV_KEEP_SHEET=<prefix>. Shared by the
// drawing tests of the calendar and of the folder panes. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

#include "browser/view/BbUIArranger.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "platform/XpSingleLock.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace bbstyletest {

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class DrawnScreen {
  public:
    // Arranges the style in a window of that size, lets the animation settle and draws the
    // whole window.
    void ArrangeAndDraw(BbUIStyle& style, int32_t width, int32_t height) {
        ASSERT_EQ(screen_.Create(width, height), kXpOk);
        (void)ArrangeIn(style, width, height);
        for (int frame = 0; frame < 200 && style.StepAnimation(); ++frame) {
        }
        XpSingleLock lock(&style.GetLock());
        style.GetArranger()->Draw(&screen_, XpRect(0, 0, width, height), true);
    }
    Rgb At(int x, int y) const {
        const uint8_t* p = screen_.GetPixmap()->GetPlane(0)->Row(y) + x * 3;
        return {p[2], p[1], p[0]};
    }
    // Whether some pixel of the rectangle lies within 12 of the colour.
    bool Holds(const XpRect& r, const Rgb& c) const {
        for (int y = std::max(0, r.top); y < r.bottom; ++y) {
            for (int x = std::max(0, r.left); x < r.right; ++x) {
                const Rgb p = At(x, y);
                if (std::abs(p.r - c.r) <= 12 && std::abs(p.g - c.g) <= 12 &&
                    std::abs(p.b - c.b) <= 12) {
                    return true;
                }
            }
        }
        return false;
    }
    void WritePng(const std::string& name) const {
        OrvTempFolder folder;
        const char* keep = std::getenv("ORV_KEEP_SHEET");
        const std::string png =
            keep != nullptr ? std::string(keep) + "-" + name : folder.Path(name);
        EXPECT_TRUE(bbviewtest::WritePng(*screen_.GetPixmap(), png));
        EXPECT_EQ(OrvRunForOutput("identify -format '%m' " + OrvShellQuote(png)), "PNG");
    }

  private:
    BbUIScreen screen_;
};

}  // namespace bbstyletest
