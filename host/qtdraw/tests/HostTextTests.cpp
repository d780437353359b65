// Fonts and text: extents against HarfBuzz's advances of the same font file, face checks against
// fontconfig under the pinned configuration, the end ellipsis of drawn text, and the layout rules
// on a fixed measure.
#include "host/qtdraw/HostTextLayout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "host/qtdraw/HostFont.h"
#include "imaging/XpPixmapBlit.h"

namespace {

// Runs the command through the shell and returns its standard output. The exit status is dropped,
// so a missing tool looks like empty output and callers must test for that.
std::string Output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string out;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
        out.append(buffer, n);
    }
    ::pclose(pipe);
    return out;
}

std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The advances hb-shape gives the text without kerning: "[A=0+8|V=1+8|...]".
std::vector<int> HarfBuzzAdvances(const std::string& text, int pixels) {
    // The text stands between single quotes in a shell command, so it must not contain one itself.
    const std::string out =
        Output("hb-shape --features=-kern --font-size=" + std::to_string(pixels) + " " +
               HostDrawTesting::kFontFolder + "/DejaVuSans.ttf '" + text + "'");
    std::vector<int> advances;
    // Takes the number after each plus sign and leaves out the one after the equals sign:
    // [A=0+8|V=1+8] gives 8, 8.
    static const std::regex glyph(R"(\+(-?[0-9]+))");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), glyph);
         it != std::sregex_iterator(); ++it) {
        advances.push_back(std::stoi((*it)[1]));
    }
    return advances;
}

// Qt needs its GUI application before fonts can be used. The HostTextLayout tests measure with a
// plain function and do without this fixture.
class TextTest : public ::testing::Test {
  protected:
    void SetUp() override { HostDrawTesting::EnsureGuiApplication(); }
};

TEST_F(TextTest, ExtentsAreTheGlyphAdvancesWithinAPixelPerGlyph) {
    const std::vector<std::string> texts = {"The quick brown fox", "AVAWAY To.", "1/250 s  F5.6",
                                            "IMG_0042.JPG", "WWWWWiiiii"};
    XpPixmapBgr24 screen;
    ASSERT_EQ(screen.Create(4, 4), kXpOk);
    auto canvas = HostCanvas::ForPixmap(screen);
    ASSERT_NE(canvas, nullptr);
    for (int pixels : {12, 18, 24}) {
        const HostFont font(u"DejaVu Sans", -pixels);
        // With a substituted face, the advances of two different fonts would be compared.
        ASSERT_EQ(font.ResolvedFace(), u"DejaVu Sans");
        const HostFontMetrics metrics = font.Metrics();
        canvas->SelectFont(font);
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(pixels) + " px: " + text);
            const std::vector<int> advances = HarfBuzzAdvances(text, pixels);
            // The sums compare only with one advance per character; this also stops the test when
            // hb-shape printed nothing.
            ASSERT_EQ(advances.size(), text.size());
            int sum = 0;
            for (int a : advances) {
                sum += a;
            }
            const XpPoint extent = font.TextExtent(Wide(text));
            EXPECT_LE(std::abs(extent.x - sum), static_cast<int>(text.size()))
                << "Qt " << extent.x << ", HarfBuzz " << sum;
            EXPECT_EQ(extent.y, metrics.ascent + metrics.descent);
            EXPECT_EQ(canvas->MeasureText(Wide(text)), extent);
        }
        EXPECT_EQ(font.TextExtent(u"").x, 0);
    }
}

// The font's wrapped extent is the box DrawText measures: whole lines of ascent plus descent,
// as many as the words need at the width.
TEST_F(TextTest, AWrappedExtentIsTheBoxDrawTextMeasures) {
    XpPixmapBgr24 screen;
    ASSERT_EQ(screen.Create(4, 4), kXpOk);
    auto canvas = HostCanvas::ForPixmap(screen);
    ASSERT_NE(canvas, nullptr);
    const HostFont font(u"DejaVu Sans", -13);
    canvas->SelectFont(font);
    const int32_t line = font.Metrics().height;
    // Exactly two words wide, so four words take two lines and five take three; a line as wide as
    // the box must still fit.
    const int32_t two = font.TextWidth(u"fill fill");
    const uint32_t wrap = HostTextFlags::kWordBreak;
    struct Case {
        std::u16string_view text;
        int32_t width;
        uint32_t flags;
        int32_t lines;
    };
    const Case cases[] = {
        {u"&Cut the pictures", 1000, wrap, 1},
        {u"fill fill fill fill", two, wrap, 2},
        {u"fill fill fill fill fill", two, wrap, 3},
        {u"fill fill fill fill", two, HostTextFlags::kSingleLine, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " at " + std::to_string(c.width));
        const XpPoint extent = font.TextExtent(c.text, c.width, c.flags);
        EXPECT_EQ(extent.y, c.lines * line);
        // The box is only 1 high: with kCalcRect the height must come from the lines, not from the
        // rectangle handed in.
        const HostTextResult drawn =
            canvas->DrawText(c.text, XpRect(0, 0, c.width, 1), c.flags | HostTextFlags::kCalcRect);
        EXPECT_EQ(extent, XpPoint(drawn.rect.GetWidth(), drawn.rect.GetHeight()));
        // Without wrapping the four words run past a width made for two, so the limit holds for
        // wrapped text only.
        if (c.flags == wrap) {
            EXPECT_LE(extent.x, c.width);
        }
    }
}

TEST_F(TextTest, AFaceIsThereOnlyWhenFontconfigMatchesItsExactName) {
    const std::string config = HostDrawTesting::FontConfigFile();
    ASSERT_FALSE(config.empty());
    for (const char* face :
         {"Tahoma", "Meiryo", "DejaVu Sans", "DejaVu Serif", "dejavu sans", "DejaVu"}) {
        // fc-match names a substitute when the face is absent, so only an answer equal to the
        // question, letter case included, counts as present.
        const std::string family =
            Output("FONTCONFIG_FILE='" + config + "' fc-match -f '%{family}' '" + face + "'");
        ASSERT_FALSE(family.empty()) << face;
        EXPECT_EQ(HostFonts::HasFace(Wide(face)), family == face) << face << " -> " << family;
    }
    EXPECT_FALSE(HostFonts::HasFace(u""));
}

// A negative height asks for the em size in pixels, a positive one for the cell, ascent plus
// descent. The cell height of a 20 pixel em, fed back as a positive height, must lead to about 20
// again; the tolerance of 1 allows for rounding.
TEST_F(TextTest, CellHeightsAndStockFonts) {
    const HostFont em(u"DejaVu Sans", -20);
    const int cell = em.Metrics().height;
    const HostFont byCell(u"DejaVu Sans", cell);
    EXPECT_NEAR(byCell.PixelSize(), 20, 1);
    EXPECT_NEAR(byCell.Metrics().height, cell, 1);
    const HostFont gui = HostFonts::Stock(HostStockFont::Gui);
    EXPECT_EQ(gui.Face(), u"DejaVu Sans");
    EXPECT_EQ(gui.PixelSize(), 12);
    HostFonts::SetStock(HostStockFont::Status, HostFont(u"DejaVu Serif", -11));
    EXPECT_EQ(HostFonts::Stock(HostStockFont::Status).Face(), u"DejaVu Serif");
}

TEST_F(TextTest, AnEndEllipsizedTextFitsItsBoxEndsInThreePeriodsAndStaysInside) {
    XpPixmapBgr24 screen;
    ASSERT_EQ(screen.Create(200, 40), kXpOk);
    XpPixmapFillBgr(screen, 255, 255, 255);
    const XpRect box(10, 5, 110, 30);
    const std::u16string text = u"IMG_20240101_123456_with_a_long_name.JPG";
    HostTextResult result;
    XpPoint shownExtent;
    {
        auto canvas = HostCanvas::ForPixmap(screen);
        canvas->SelectFont(HostFont(u"Tahoma", -12));
        canvas->SetBackMode(HostBackMode::Transparent);
        // The text must be wider than the 100 pixel box, or nothing would be shortened and the
        // checks below would not apply.
        ASSERT_GT(canvas->MeasureText(text).x, box.GetWidth());
        result = canvas->DrawText(text, box,
                                  HostTextFlags::kSingleLine | HostTextFlags::kEndEllipsis |
                                      HostTextFlags::kNoPrefix | HostTextFlags::kVCenter);
        shownExtent = canvas->MeasureText(result.text);
        // Measuring must shorten exactly as drawing does. Leaving out kNoPrefix does not matter
        // here, as the text has no ampersand.
        const HostTextResult measured = canvas->DrawText(
            text, box,
            HostTextFlags::kSingleLine | HostTextFlags::kEndEllipsis | HostTextFlags::kCalcRect);
        EXPECT_EQ(measured.text, result.text);
    }
    // At least one kept character and three periods; this also keeps size() - 3 from wrapping
    // below zero.
    ASSERT_GE(result.text.size(), 4u);
    EXPECT_EQ(result.text.substr(result.text.size() - 3), u"...");
    EXPECT_EQ(result.text.find(u'\u2026'), std::u16string::npos);
    // A search limited to position 0 tests the start: what precedes the periods must be the
    // unchanged beginning of the name.
    EXPECT_EQ(text.rfind(result.text.substr(0, result.text.size() - 3), 0), 0u);
    EXPECT_LE(shownExtent.x, box.GetWidth());
    EXPECT_LE(result.rect.GetWidth(), box.GetWidth());
    int inked = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint8_t* px = screen.GetPlane(0)->Row(y) + x * 3;
            const bool ink = px[0] != 255 || px[1] != 255 || px[2] != 255;
            const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            inked += ink;
            ASSERT_TRUE(inside || !ink) << x << "," << y;
        }
    }
    // Without this a blank picture would pass, having no ink outside the box either.
    EXPECT_GT(inked, 50);
}

// A fixed measure: every character 7 pixels wide, a period 3.
int32_t Fixed(std::u16string_view s) {
    int32_t w = 0;
    for (char16_t c : s) {
        w += c == u'.' ? 3 : 7;
    }
    return w;
}

TEST(HostTextLayout, EllipsesShortenToTheLongestFittingText) {
    const HostTextLayout layout(Fixed);
    struct Case {
        const char16_t* text;
        int width;
        const char16_t* end;
        const char16_t* path;
    };
    // In the path at 80, /hom is 28, the periods 9 and /a.jpg 38, together 75; one more character
    // would make 82. In the last row the file name alone is too wide and is cut as well: 9 + 42 +
    // 9 = 60. At width 2 the periods stay although they take 9.
    const Case cases[] = {
        {u"abcdef", 42, u"abcdef", u"abcdef"},
        {u"abcdef", 41, u"abcd...", u"abcd..."},  // 4 x 7 + 9 = 37
        {u"abcdef", 9, u"...", u"..."},
        {u"abcdef", 2, u"...", u"..."},
        {u"/home/user/Pictures/a.jpg", 80, u"/home/user...", u"/hom.../a.jpg"},
        {u"/home/user/Pictures/a.jpg", 60, u"/home/u...", u"/.../a.jpg"},
        {u"/home/user/Pictures/verylongname.jpg", 60, u"/home/u...", u".../veryl..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(layout.EndEllipsis(c.text, c.width), c.end);
        EXPECT_EQ(layout.PathEllipsis(c.text, c.width), c.path);
    }
    // A surrogate pair is never cut in two, and the longest fitting start may end after one (the
    // measure counts 7 per code unit: the pair is 14).
    const std::u16string pair = u"ab\U0001F600cd";
    // Half the pair would make 21 + 9 = 30 and fit exactly, so a cut by code units alone would
    // leave a lone surrogate here.
    EXPECT_EQ(layout.EndEllipsis(pair, 7 * 3 + 9), u"ab...");
    // The letters ab, the pair and the periods take 37, and the next letter makes 44, so 37 to 43
    // give the same text. The path needs 21 more for its first slash and the closing /x.
    for (int width : {37, 40, 43}) {
        EXPECT_EQ(layout.EndEllipsis(u"ab\U0001F600cdefg", width), u"ab\U0001F600...") << width;
        EXPECT_EQ(layout.PathEllipsis(u"/ab\U0001F600cdefg/x", width + 21), u"/ab\U0001F600.../x")
            << width;
    }
    EXPECT_EQ(layout.EndEllipsis(u"ab\U0001F600cdefg", 44), u"ab\U0001F600c...");
}

TEST(HostTextLayout, PrefixesLinesAndWordBreaks) {
    int32_t underline = 0;
    EXPECT_EQ(HostTextLayout::StripPrefix(u"&Open", &underline), u"Open");
    EXPECT_EQ(underline, 0);
    // The index counts in the stripped text, where A stands at 5. The doubled ampersand becomes a
    // plain one and is not underlined.
    EXPECT_EQ(HostTextLayout::StripPrefix(u"Save &As && Close", &underline), u"Save As & Close");
    EXPECT_EQ(underline, 5);
    // An ampersand with nothing after it vanishes, and underline is set to -1 instead of keeping
    // the earlier 5.
    EXPECT_EQ(HostTextLayout::StripPrefix(u"Trailing&", &underline), u"Trailing");
    EXPECT_EQ(underline, -1);

    const HostTextLayout layout(Fixed);
    auto texts = [](const std::vector<HostTextLine>& lines) {
        std::vector<std::u16string> t;
        for (const HostTextLine& l : lines) {
            t.push_back(l.text);
        }
        return t;
    };
    using Texts = std::vector<std::u16string>;
    // The first two words take 49 and a third would make 91; the last two together would need 70,
    // so they part.
    EXPECT_EQ(texts(layout.Lines(u"one two three four", 60, HostTextFlags::kWordBreak)),
              (Texts{u"one two", u"three", u"four"}));
    EXPECT_EQ(texts(layout.Lines(u"a\r\nb\nc", 100, 0)), (Texts{u"a", u"b", u"c"}));
    // The line break is dropped and nothing takes its place, not even a space.
    EXPECT_EQ(texts(layout.Lines(u"a\nb", 100, HostTextFlags::kSingleLine)), (Texts{u"ab"}));
    // The long word takes 133 and stays whole past the width of 35, since breaks come only between
    // words.
    EXPECT_EQ(texts(layout.Lines(u"unbreakablewordhere x", 35, HostTextFlags::kWordBreak)),
              (Texts{u"unbreakablewordhere", u"x"}));
    const std::vector<HostTextLine> menu =
        layout.Lines(u"&File name", 200, HostTextFlags::kSingleLine);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, u"File name");
    EXPECT_EQ(menu[0].underline, 0);
    EXPECT_EQ(menu[0].width, 63);
    // Hiding the prefix gives up the underline, while kNoPrefix below treats the ampersand as
    // ordinary text.
    EXPECT_EQ(layout.Lines(u"&File", 200, HostTextFlags::kHidePrefix)[0].underline, -1);
    EXPECT_EQ(layout.Lines(u"&File", 200, HostTextFlags::kNoPrefix)[0].text, u"&File");
    // Each line is shortened by itself. The first becomes 35 + 9 = 44, as keeping its space too
    // would make 51; the second takes 42 and stays whole.
    const std::vector<HostTextLine> cut =
        layout.Lines(u"first line\nsecond", 50, HostTextFlags::kEndEllipsis);
    EXPECT_EQ(texts(cut), (Texts{u"first...", u"second"}));
    EXPECT_EQ(cut[0].width, 44);
}

}  // namespace
