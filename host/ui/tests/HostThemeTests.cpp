// Themed drawing under the pinned Fusion style: which class lists open a theme, drawing that
// stays inside its rectangle (and clip) and answers "not implemented" without drawing while no
// theme is open, a window whose styles were switched off, the parts that let the background
// through, text in the state's colour, and the absent buffered animation.
#include "host/ui/HostTheme.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "host/qtdraw/HostTextLayout.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "imaging/XpPixmap.h"

namespace {

// The fixture fills an 80 by 40 pixmap with magenta, and the drawing tests judge a theme by which
// pixels stop being magenta. The colour reads the same with red and blue swapped, so it fits
// either channel order. Picture holds the pixels and canvas paints into them; Shot closes the
// canvas, copies the pixels and opens a new canvas, so painting and reading alternate. Tests that
// draw more than once refill the pixmap in between, because earlier drawing stays in it. The
// remaining tests check only what a theme reports about being open, measuring or animating.
constexpr XpColorRef kMagenta = 0xFF00FF;

class HostThemeTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_EQ(picture.Create(80, 40), kXpOk);
        canvas = HostCanvas::ForPixmap(picture);
        ASSERT_NE(canvas, nullptr);
        canvas->FillRect(XpRect(0, 0, 80, 40), kMagenta);
        ASSERT_TRUE(window.CreateTop({0, 0, 200, 100}));
    }
    // The pixels as painted so far.
    QImage Shot() {
        canvas.reset();  // ends the painter
        // The copy owns its pixels, so later drawing into picture cannot change an image already
        // returned.
        QImage image = HostPixmapImage(picture).copy();
        // Callers go on drawing through canvas, so a new one must be in place on return. A
        // reference to the old canvas kept across Shot would dangle.
        canvas = HostCanvas::ForPixmap(picture);
        return image;
    }
    static XpColorRef At(const QImage& image, int x, int y) {
        const QRgb c = image.pixel(x, y);
        // Red goes into the lowest byte and blue into the third, the reverse of QRgb: pure red
        // becomes 0x0000FF and pure blue 0xFF0000.
        return XpColorRef(qRed(c)) | (XpColorRef(qGreen(c)) << 8) | (XpColorRef(qBlue(c)) << 16);
    }
    // Takes a whole new shot for one pixel, which suits single probes; loops take one shot and use
    // the static overload.
    XpColorRef At(int x, int y) { return At(Shot(), x, y); }
    // Looks only at pixels outside the given rectangle and stops at the first that is not magenta.
    // What lies inside is not judged, so callers probe a pixel there as well to see that something
    // was drawn.
    bool Untouched(const XpRect& inside) {
        const QImage image = Shot();
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 80; ++x) {
                if (!inside.Contains(XpPoint(x, y)) && At(image, x, y) != kMagenta) {
                    return false;
                }
            }
        }
        return true;
    }

    XpPixmapBgr24 picture;
    std::unique_ptr<HostCanvas> canvas;
    uitest::RecordingWindow window;
};

TEST_F(HostThemeTest, KnownClassesOpenAThemeAndOthersDoNot) {
    struct Case {
        const char16_t* list;
        bool open;
        const char16_t* drawn;
    } const cases[] = {
        {u"BUTTON", true, u"BUTTON"},
        {u"Trackbar", true, u"TRACKBAR"},
        {u"NOPE; edit", true, u"EDIT"},
        {u"COMBOBOX;EDIT", true, u"COMBOBOX"},
        {u"TREEVIEW", true, u"TREEVIEW"},
        {u"NOPE", false, u""},
        {u"", false, u""},
    };
    for (const Case& c : cases) {
        HostTheme theme(&window, c.list);
        // Being loaded does not depend on the class list: it holds for the lists that open nothing
        // too.
        EXPECT_TRUE(theme.IsLoaded());
        EXPECT_EQ(theme.IsOpen(), c.open) << std::u16string(c.list).size();
        // The class reported is the first known one in the list, in capitals: "NOPE; edit" skips
        // the unknown name and the space and gives EDIT.
        EXPECT_EQ(theme.OpenClass(), c.drawn);
    }
}

TEST_F(HostThemeTest, DrawingStaysInItsRectangleAndNeedsAnOpenTheme) {
    HostTheme closed(&window, u"NOPE");
    // The same part, state and rectangle succeed below with an open theme, so the class list alone
    // makes the difference.
    EXPECT_EQ(closed.DrawBackground(*canvas, 1, 1, XpRect(10, 5, 70, 35)), HostTheme::kNotImpl);
    EXPECT_EQ(closed.GetSysColor(HostSysColor::ButtonFace), 0u);
    EXPECT_TRUE(Untouched(XpRect()));

    HostTheme button(&window, u"BUTTON");
    ASSERT_EQ(button.DrawBackground(*canvas, 1, 1, XpRect(10, 5, 70, 35)), HostTheme::kOk);
    EXPECT_NE(At(40, 20), kMagenta) << "the face was drawn";
    EXPECT_TRUE(Untouched(XpRect(10, 5, 70, 35)));

    // A clip keeps a part of the rectangle only.
    canvas->FillRect(XpRect(0, 0, 80, 40), kMagenta);
    const XpRect clip(10, 5, 30, 35);
    // The part is asked to cover x from 10 to 70 but the clip ends at 30, so magenta must survive
    // to the right of it. The probe at (20, 20) then shows that the clipped drawing was not simply
    // skipped.
    ASSERT_EQ(button.DrawBackground(*canvas, 1, 3, XpRect(10, 5, 70, 35), &clip), HostTheme::kOk);
    EXPECT_TRUE(Untouched(clip));
    EXPECT_NE(At(20, 20), kMagenta);
    EXPECT_EQ(button.GetSysColor(HostSysColor::ButtonFace),
              HostSysColors::Get(HostSysColor::ButtonFace));

    XpRect content;
    ASSERT_EQ(button.GetBackgroundContentRect(1, 1, XpRect(0, 0, 80, 30), &content),
              HostTheme::kOk);
    EXPECT_GT(content.left, 0);
    EXPECT_LT(content.right, 80);
    EXPECT_FALSE(content.IsEmpty());
}

TEST_F(HostThemeTest, AWindowWithoutStylesOpensNothingUntilTheyAreBack) {
    HostTheme theme(&window, u"BUTTON");
    ASSERT_TRUE(theme.IsOpen());
    EXPECT_EQ(HostTheme::SetWindowTheme(window, u"", u""), HostTheme::kOk);
    // The theme object was opened before the window's setting changed; reopening picks the new
    // setting up, and a reopening that fails leaves the theme closed.
    EXPECT_FALSE(theme.Reopen());
    EXPECT_FALSE(theme.IsOpen());
    EXPECT_EQ(HostTheme::SetWindowTheme(window, u"explorer", u""), HostTheme::kOk);
    EXPECT_TRUE(theme.Reopen());
    EXPECT_EQ(theme.Close(), HostTheme::kOk);
    EXPECT_FALSE(theme.IsOpen());
}

TEST_F(HostThemeTest, ATransparentPartLetsTheBackgroundThrough) {
    const struct {
        const char16_t* list;
        int part;
        int state;
    } parts[] = {{u"BUTTON", 1, 1}, {u"EDIT", 1, 1}, {u"TRACKBAR", 4, 1}, {u"COMBOBOX", 1, 1}};
    for (const auto& p : parts) {
        HostTheme theme(&window, p.list);
        // Without this fill, the pixels of the part drawn before would hide the magenta this one
        // lets through.
        canvas->FillRect(XpRect(0, 0, 80, 40), kMagenta);
        ASSERT_EQ(theme.DrawBackground(*canvas, p.part, p.state, XpRect(0, 0, 32, 24)),
                  HostTheme::kOk);
        const QImage image = Shot();
        bool through = false;
        for (int y = 0; y < 24 && !through; ++y) {
            for (int x = 0; x < 32 && !through; ++x) {
                through = At(image, x, y) == kMagenta;
            }
        }
        // The claim is checked both ways: a part reported as partly transparent must leave some
        // magenta in its 32 by 24 area, and one reported as opaque must leave none.
        EXPECT_EQ(theme.IsBackgroundPartiallyTransparent(p.part, p.state), through)
            << std::u16string(p.list).size() << " part " << p.part;
    }
}

TEST_F(HostThemeTest, TextTakesTheStatesColourAndThereIsNoAnimation) {
    HostTheme theme(&window, u"BUTTON");
    // Draws the text on white and returns the smallest sum of red, green and blue found. The
    // minimum comes from the core of the strokes, so blended pixels at their edges do not blur the
    // comparison between states.
    auto darkest = [&](int state) {
        canvas->FillRect(XpRect(0, 0, 80, 40), 0xFFFFFF);
        theme.DrawText(*canvas, 1, state, u"WWWW", HostTextFlags::kSingleLine,
                       XpRect(0, 0, 80, 40));
        const QImage image = Shot();
        // 765 is the sum for white, so a drawing that leaves no darker pixel returns exactly that.
        int best = 255 * 3;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 80; ++x) {
                const XpColorRef c = At(image, x, y);
                best = std::min<int>(best, int(c & 0xFF) + int((c >> 8) & 0xFF) + int(c >> 16));
            }
        }
        return best;
    };
    EXPECT_LT(darkest(1), darkest(4)) << "disabled text is lighter";
    XpRect extent;
    ASSERT_EQ(theme.GetTextExtent(*canvas, 1, 1, u"WWWW", 0, nullptr, &extent), HostTheme::kOk);
    EXPECT_EQ(extent.GetWidth(), canvas->MeasureText(u"WWWW").x);

    EXPECT_FALSE(theme.HasBufferedPaint());
    EXPECT_FALSE(theme.HasBufferedAnimation());
    EXPECT_FALSE(theme.BufferedPaintRenderAnimation(window, *canvas));
    // Starts at a value other than 0, so the check below proves that the call writes the duration
    // even when it answers "not implemented".
    uint32_t duration = 7;
    EXPECT_EQ(theme.GetTransitionDuration(1, 5, 6, 6000, &duration), HostTheme::kNotImpl);
    EXPECT_EQ(duration, 0u);
}

}  // namespace
