// The main window's tool bar on the window layer: a strip of ten half-transparent squares made by
// ImageMagick loads as ten images per list, each painted button equal to ImageMagick's flatten
// of its square onto the button face (disabled: its alpha cut to a quarter with -fx), mirrored
// with -flop in a right-to-left layout, where the flag words trade images 0 and 1 and keep one
// unmirrored; the pages, the pull-down buttons and the tips as a table of cases.
#include "app/TrevaneToolBar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/AppWindowPicture.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostMenuView.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpPixmapBlit.h"
#include "testing/OrvShell.h"
#include "ui/tests/UiBitmapFolder.h"

namespace {

// Names the strip for both sides: MakeStrip draws it into the bitmap folder under this id and the
// tests hand the same id to LoadButtonImages and SetImageFromResource. Change it here only, or the
// bar asks for a bitmap that was not drawn.
constexpr uint32_t kToolStripId = 9001;
// The strip, the command list and the expected counts share this number. The colour formulas in
// MakeStrip rely on it too: with i up to 9 the green part 250 - 20 * i stays at 70 or more and the
// alpha 0.2 + 0.07 * i stays below 1.
constexpr int kToolCells = 10;
constexpr int kToolEdge = 32;

// Exposes the tip for the table.
class ToolBarUnderTest final : public TrevaneToolBar {
  public:
    // Destroy runs here, while the object is still a ToolBarUnderTest. In the base destructor the
    // derived part would be gone already, and virtual calls made during the window's end would no
    // longer reach it.
    ~ToolBarUnderTest() override { Destroy(); }
    using TrevaneToolBar::GetTipText;
};

// Remembers the commands it hears.
class ToolBarHost final : public HostWindow {
  public:
    // The window ends before the members do: OnCommand appends to the vector, so a command heard
    // during Destroy still finds it alive.
    ~ToolBarHost() override { Destroy(); }
    std::vector<uint32_t> commands;

  protected:
    void OnCommand(uint32_t id, HostNotifyCode, HostWindow*) override { commands.push_back(id); }
};

// Turns the button face into the "#RRGGBB" that ImageMagick reads. The colour word keeps red in
// its lowest byte and blue in its third, so the bytes are taken from the low end upwards:
// 0x00C8D0D4 gives "#D4D0C8". The text needs 7 characters and its terminator, which the 16 bytes
// hold.
std::string FaceColour() {
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", face & 0xFF, (face >> 8) & 0xFF,
                  (face >> 16) & 0xFF);
    return text;
}

// Holds the frame, the bar on it and the folder with the drawn bitmaps. A test draws the strip,
// makes the bar with MakeBar, loads the images by id and then compares the grabbed bar with
// ImageMagick's own picture through Differing, which reads bar_ and so needs MakeBar first.
class TrevaneToolBarTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams top;
        top.rect = {50, 50, 650, 250};
        top.style = HostStyle::kOverlapped;
        ASSERT_TRUE(frame_.Create(top));
        driver_.Show(frame_);
    }
    void TearDown() override {
        // The bar goes before the frame, which is its parent window; the other way round the frame
        // would end under a bar that the test still holds.
        bar_.reset();
        frame_.Destroy();
        // The layout belongs to the display shared by the tests, not to this fixture. Left on, it
        // would mirror the images of whichever test runs next.
        HostUiTestEnvironment::Display().SetRightToLeft(false);
        HostUiTest::TearDown();
    }
    // A bar over the commands 100, 101, ... (0: a separator).
    ToolBarUnderTest& MakeBar(const std::vector<uint32_t>& items) {
        // The new bar is built before the assignment deletes the one before, so a second call
        // leaves references from the first call dangling. The table of cases relies on this to
        // start with a fresh bar each time.
        bar_ = std::make_unique<ToolBarUnderTest>();
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand
        // in a function that returns a reference.
        EXPECT_TRUE(bar_->CreateBar(frame_, 0xE800));
        // Wide and high enough for the grab to contain whole buttons: ten of 37 x 38 take 370 of
        // the 600 pixels across and 38 of the 40 down.
        bar_->Move({0, 0, 600, 40});
        HostToolBarResource resource;
        // Smaller than the 32-pixel images on purpose of the size check: after LoadButtonImages
        // the button must measure 37 x 38, so a bar that kept this size would fail.
        resource.button = {24, 22};
        resource.items = items;
        bar_->LoadResource(resource);
        return *bar_;
    }
    // Ten 32 x 32 squares side by side, each its own colour at its own alpha (the fourth one
    // opaque, the seventh transparent), made by convert.
    std::string MakeStrip() {
        std::string arguments;
        for (int i = 0; i < kToolCells; ++i) {
            // Gives 0.20 for square 0, 0.27 for square 1 and 0.83 for square 9, with 3 and 6 as
            // the two extremes. The spread of values makes both the blending and the cut alpha of
            // the disabled state visible in the comparison.
            const double alpha = i == 3 ? 1.0 : i == 6 ? 0.0 : 0.2 + 0.07 * i;
            char cell[96];
            // The single quotes keep the shell from reading the parentheses of rgba. Square 9
            // becomes " -size 32x32 xc:'rgba(225,70,208,0.83)'", as (90 + 630) % 256 is 208; that
            // is well inside the 96 bytes.
            std::snprintf(cell, sizeof cell, " -size %dx%d xc:'rgba(%d,%d,%d,%.2f)'", kToolEdge,
                          kToolEdge, 25 * i, 250 - 20 * i, (90 + 70 * i) % 256, alpha);
            arguments += cell;
        }
        // A 2-pixel mark in the left column of each square shows which way it is drawn.
        arguments += " +append -fill 'rgba(0,0,0,1)'";
        for (int i = 0; i < kToolCells; ++i) {
            // Both corners of the rectangle belong to it, so square 2 gets columns 64 and 65, rows
            // 4 to 12. Mirrored, the mark moves to columns 30 and 31 of its square. On the
            // transparent square 6 it is the only thing to see, so that square can tell a mirrored
            // image from a plain one as well.
            arguments += " -draw 'rectangle " + std::to_string(i * kToolEdge) + ",4 " +
                         std::to_string(i * kToolEdge + 1) + ",12'";
        }
        const std::string strip = folder_.Scratch("strip.png");
        // The echo after && turns success into output: "ok" appears only when convert ended with
        // status 0, and a message from convert in the output would spoil the match. PNG32 forces
        // an alpha channel into the file, whatever the pixels would allow.
        EXPECT_EQ(OrvRunForOutput("convert" + arguments + " PNG32:" + OrvShellQuote(strip) +
                                  " && echo ok"),
                  "ok\n");
        // Files the strip under its id. This has to come before LoadButtonImages, which knows the
        // strip by that id alone.
        EXPECT_TRUE(folder_.Draw(kToolStripId, OrvShellQuote(strip), true));
        return strip;
    }
    // Pixels of ImageMagick's picture of cell `source` of the strip (mirrored with -flop,
    // disabled with its alpha cut to a quarter) on the button face that differ from the
    // painted image of button `index` by more than 1%.
    std::string Differing(const std::string& strip, int index, int source, bool disabled,
                          bool mirrored) {
        const HostRect r = bar_->GetItemRect(index);
        // The image is expected in the middle of the button, with odd remainders rounded down: a
        // button of 37 x 38 leaves 5 and 6 pixels, so the image starts 2 to the right of its left
        // edge and 3 below its top.
        const int x = r.left + (r.Width() - kToolEdge) / 2;
        const int y = r.top + (r.Height() - kToolEdge) / 2;
        const std::string grab = folder_.Scratch("grab.png");
        EXPECT_TRUE(driver_.GrabToFile(*bar_, grab));
        const std::string expected = folder_.Scratch("expected.png");
        // Cuts out one square, for source 3 the geometry "32x32+96+0". Without +repage the piece
        // would remember its place in the strip, and -flatten would put it 96 pixels to the right
        // on a canvas of the old size.
        std::string make = "convert " + OrvShellQuote(strip) + " -crop " +
                           std::to_string(kToolEdge) + "x" + std::to_string(kToolEdge) + "+" +
                           std::to_string(source * kToolEdge) + "+0 +repage";
        if (disabled) {
            // Works on alpha only and rounds down to a whole byte: 212 becomes 53, and the opaque
            // 255 becomes 63, as 63.75 loses its fraction. Then +channel gives the later steps all
            // channels back; -flop and -flatten would otherwise act under the restriction to
            // alpha.
            make += " -channel A -fx 'floor(u*255*64/256)/255' +channel";
        }
        if (mirrored) {
            // After the crop, so the square is mirrored in itself. Mirroring the strip first would
            // also reverse the order of the squares.
            make += " -flop";
        }
        // Flattening comes last, because the steps before need the square's own alpha and the
        // result has none left.
        make += " -background '" + FaceColour() + "' -flatten " + OrvShellQuote(expected);
        EXPECT_EQ(OrvRunForOutput(make + " && echo ok"), "ok\n");
        // Cuts the same 32 x 32 pixels out of the grab and pipes them to compare. The AE metric is
        // the number of differing pixels and goes to the error stream, hence 2>&1, while null:
        // throws the difference picture away. The fuzz of 1%, about 2.5 steps of 255, forgives
        // rounding in the blend. An error message is not "0" either, so a failed command fails the
        // test.
        return OrvRunForOutput("convert " + OrvShellQuote(grab) + " -crop " +
                               std::to_string(kToolEdge) + "x" + std::to_string(kToolEdge) + "+" +
                               std::to_string(x) + "+" + std::to_string(y) +
                               " +repage PNG24:- | compare -metric AE -fuzz 1% - " +
                               OrvShellQuote(expected) + " null: 2>&1");
    }

    uitest::UiBitmapFolder folder_;
    ToolBarHost frame_;
    std::unique_ptr<ToolBarUnderTest> bar_;
    HostTestDriver driver_;
};

// Commands 100 to 109 in order, so that before any change button i has command 100 + i and image
// i. None is 0, which would make a separator and shift the images against the positions.
std::vector<uint32_t> TenCommands() {
    std::vector<uint32_t> items;
    for (uint32_t i = 0; i < kToolCells; ++i) {
        items.push_back(100 + i);
    }
    return items;
}

TEST_F(TrevaneToolBarTest, AStripOfTenSquaresPaintsAsImageMagickFlattensIt) {
    const std::string strip = MakeStrip();
    ToolBarUnderTest& bar = MakeBar(TenCommands());
    // One page, 5 pixels added to the image width and 6 to its height, and no flag words. The size
    // checks below follow from these: 32 + 5 = 37 and 32 + 6 = 38.
    ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 1, 5, 6, nullptr, 0));
    ASSERT_NE(bar.NormalImages(), nullptr);
    EXPECT_EQ(bar.NormalImages()->Count(), kToolCells);
    EXPECT_EQ(bar.DisabledImages()->Count(), kToolCells);
    EXPECT_EQ(bar.GetButtonSize().cx, kToolEdge + 5);
    EXPECT_EQ(bar.GetButtonSize().cy, kToolEdge + 6);
    // Both lists, the normal and the disabled one, must come out of a single load of the strip.
    EXPECT_EQ(bar.GetStripLoadCount(), 1);
    EXPECT_EQ(bar.GetCurrentPage(), 0);
    for (int i = 0; i < kToolCells; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Differing(strip, i, i, false, false), "0");
    }
    for (uint32_t command : TenCommands()) {
        (void)bar.EnableButton(command, false);
    }
    // Lets the bar repaint with the ten buttons disabled before the first grab of the second
    // round.
    driver_.Pump();
    for (int i = 0; i < kToolCells; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Differing(strip, i, i, true, false), "0");
    }
}

TEST_F(TrevaneToolBarTest, RightToLeftMirrorsEveryImageButThoseItsFlagsKeep) {
    const std::string strip = MakeStrip();
    // Switched on before the bar is made and the strip is loaded, so both happen under the
    // mirrored layout.
    HostUiTestEnvironment::Display().SetRightToLeft(true);
    ToolBarUnderTest& bar = MakeBar(TenCommands());
    // The main frame's words trade images 0 and 1; the third keeps image 2 unmirrored.
    const uint32_t flags[] = {TrevaneToolBar::kImageFlagSource | 1,
                              TrevaneToolBar::kImageFlagSource | 0,
                              TrevaneToolBar::kImageFlagNoMirror};
    ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 1, 5, 6, flags, 3));
    driver_.Pump();
    for (int i = 0; i < kToolCells; ++i) {
        SCOPED_TRACE(i);
        // Undoes the trade: button 0 must show square 1 and button 1 square 0. Both are still
        // mirrored, as are images 3 to 9, which have no word at all; only image 2 is compared
        // unmirrored.
        const int source = i == 0 ? 1 : i == 1 ? 0 : i;
        EXPECT_EQ(Differing(strip, i, source, false, i != 2), "0");
    }
    // Without the layout the words count for nothing.
    HostUiTestEnvironment::Display().SetRightToLeft(false);
    // Gets the same three words again, yet button 0 must now show square 0 and not 1, and
    // unmirrored.
    ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 1, 5, 6, flags, 3));
    driver_.Pump();
    EXPECT_EQ(Differing(strip, 0, 0, false, false), "0");
}

TEST_F(TrevaneToolBarTest, PagesPullDownsAndTipsBehaveAsTheirCasesSay) {
    // The path is not needed here: the cases use the strip through its id.
    MakeStrip();
    const uint32_t kHeld = kCmdPageFixedButton;
    struct Case {
        const char* name;
        // A fatal assertion inside a case returns from that function only, so the cases after it
        // still run.
        std::function<void(ToolBarUnderTest&)> run;
    };
    const Case cases[] = {
        {"two pages of 2n buttons keep n; page 1 takes ids and images n..2n-1",
         [](ToolBarUnderTest& bar) {
             // Ten buttons on two pages make five a page. The bar then shows only the current
             // page, which is why GetButtonCount gives 5 and not 10.
             ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 2, 5, 6, nullptr, 0));
             EXPECT_EQ(bar.GetButtonCount(), 5);
             EXPECT_EQ(bar.GetButtonsPerPage(), 5);
             bar.SelectPage(1);
             EXPECT_EQ(bar.GetCurrentPage(), 1);
             for (int j = 0; j < 5; ++j) {
                 HostToolButton b;
                 ASSERT_TRUE(bar.GetButton(j, b));
                 // Button j of page 1 is entry 5 + j of the whole list: j = 2 has command 107 and
                 // image 7.
                 EXPECT_EQ(b.command, 105u + j);
                 EXPECT_EQ(b.image, 5 + j);
             }
             // The index counts on the page shown: 107 is the third button there, while 102 lives
             // on page 0 and gives -1.
             EXPECT_EQ(bar.GetVisibleButtonIndex(107), 2);
             EXPECT_EQ(bar.GetVisibleButtonIndex(102), -1);
         }},
        {"the current page, -1 and pageCount change nothing",
         [](ToolBarUnderTest& bar) {
             ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 2, 5, 6, nullptr, 0));
             // With two pages the valid numbers are 0 and 1. Here 0 is the page already shown, -1
             // lies below the range and 2 just past it.
             for (const int page : {0, -1, 2}) {
                 bar.SelectPage(page);
                 EXPECT_EQ(bar.GetCurrentPage(), 0);
                 HostToolButton b;
                 ASSERT_TRUE(bar.GetButton(0, b));
                 EXPECT_EQ(b.command, 100u);
             }
         }},
        {"the held command keeps its id and shows no image on another page",
         [kHeld](ToolBarUnderTest& bar) {
             HostToolButton held;
             held.command = kHeld;
             bar.InsertButton(1, held);
             // The list is now 100, held, 101 to 105, held, 106 to 109: twelve entries, six a
             // page. The held command thus stands at position 1 of both pages. Inserting must come
             // before the load, which divides the list into pages.
             bar.InsertButton(7, held);
             ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 2, 5, 6, nullptr, 0));
             bar.SelectPage(1);
             HostToolButton b;
             ASSERT_TRUE(bar.GetButton(1, b));
             EXPECT_EQ(b.command, kHeld);
             EXPECT_EQ(b.image, -1);
             // Page 1 starts at entry 6, so its position 2 is entry 8. The entries before it are
             // 100 to 105 and the held command twice, which makes it 106.
             ASSERT_TRUE(bar.GetButton(2, b));
             // Position 8 of the id list, which holds the held command twice.
             EXPECT_EQ(b.command, 106u);
         }},
        {"a one-item pull-down is a plain button of its item, tipped with its text",
         [](ToolBarUnderTest& bar) {
             ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 1, 5, 6, nullptr, 0));
             auto menu = std::make_unique<HostMenu>();
             menu->Append(HostMenuItem::Command(7777, u"&Only Item"));
             auto button = std::make_unique<TrevaneToolBarPullDownButton>(nullptr);
             button->SetMenu(std::move(menu), false);
             bar.AttachPullDownButton(103, std::move(button));
             // The position stays and the command changes: index 3, once 103, now answers to 7777.
             // No pull-down button is kept for 103, and the tip is the item's text without its
             // ampersand.
             EXPECT_EQ(bar.CommandToIndex(103), -1);
             EXPECT_EQ(bar.CommandToIndex(7777), 3);
             EXPECT_EQ(bar.GetPullDownButton(103), nullptr);
             EXPECT_EQ(bar.GetTipText(7777), u"Only Item");
         }},
        {"an empty menu removes its button; an unknown command keeps the bar",
         [](ToolBarUnderTest& bar) {
             ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 1, 5, 6, nullptr, 0));
             auto empty = std::make_unique<TrevaneToolBarPullDownButton>(nullptr);
             empty->SetMenu(std::make_unique<HostMenu>(), false);
             bar.AttachPullDownButton(104, std::move(empty));
             EXPECT_EQ(bar.CommandToIndex(104), -1);
             EXPECT_EQ(bar.GetButtonCount(), 9);
             auto stray = std::make_unique<TrevaneToolBarPullDownButton>(nullptr);
             // Its menu is empty as well, so the unchanged count of 9 shows that an unknown
             // command removes nothing.
             stray->SetMenu(std::make_unique<HostMenu>(), false);
             bar.AttachPullDownButton(4242, std::move(stray));
             EXPECT_EQ(bar.GetButtonCount(), 9);
         }},
        {"a pull-down of two items gets its own image with the arrow mark of bitmap 320",
         [](ToolBarUnderTest& bar) {
             ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 1, 5, 6, nullptr, 0));
             auto menu = std::make_unique<HostMenu>();
             menu->Append(HostMenuItem::Command(7001, u"&One"));
             menu->Append(HostMenuItem::Command(7002, u"&Two"));
             auto button = std::make_unique<TrevaneToolBarPullDownButton>(nullptr);
             button->SetMenu(std::move(menu), false);
             // Has to be read before the attach, which moves the button away. SetMenu marks the
             // menu it takes with this value.
             EXPECT_EQ(button->GetMenu()->Data(), TrevaneToolBarPullDownButton::kBoundMenuData);
             // The fourth square, which is opaque, as the button's picture.
             button->SetImageFromResource(kToolStripId, XpRect(96, 0, 128, 32), true);
             bar.AttachPullDownButton(102, std::move(button));
             ASSERT_NE(bar.GetPullDownButton(102), nullptr);
             EXPECT_EQ(bar.NormalImages()->Count(), kToolCells + 1);
             HostToolButton b;
             ASSERT_TRUE(bar.GetButton(bar.CommandToIndex(102), b));
             // The new image goes behind the ten of the strip, at index 10, so the other buttons
             // keep their image numbers.
             EXPECT_EQ(b.image, kToolCells);
             // Where bitmap 320 has no mark the square shows; under the mark it does not.
             const XpPixmapBase* image = bar.NormalImages()->Image(kToolCells);
             const XpPixmapBase* square = bar.NormalImages()->Image(3);
             ASSERT_NE(image, nullptr);
             ASSERT_NE(square, nullptr);
             // Packs the four bytes of a pixel into one number, the first byte lowest, so that one
             // comparison covers the colour and the alpha together.
             const auto pixel = [](const XpPixmapBase* p, int x, int y) {
                 const uint8_t* at = p->GetPlane(0)->Row(y) + x * 4;
                 return static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16 | at[3] << 24);
             };
             EXPECT_EQ(pixel(image, 16, 16), pixel(square, 16, 16));
             EXPECT_NE(pixel(image, 26, 26), pixel(square, 26, 26));
             // A menu of two gives no text: the tip is the command's string (102 has none).
             EXPECT_EQ(bar.GetTipText(102), u"");
         }},
        {"SetSubMenu drops the sub-menu that holds the locator now",
         [](ToolBarUnderTest& bar) {
             ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 1, 5, 6, nullptr, 0));
             // Static because the attached button still refers to this menu after the case has
             // returned: the bar lives on until the next MakeBar or TearDown. Being static it also
             // keeps its items when the test is repeated, hence the Clear.
             static HostMenu top;
             top.Clear();
             HostMenu tools;
             tools.Append(HostMenuItem::Command(34100, u"&Register"));
             tools.Append(HostMenuItem::Command(34101, u"&Second"));
             top.Append(HostMenuItem::Popup(u"&Tools", std::move(tools)));
             auto button = std::make_unique<TrevaneToolBarPullDownButton>(bar.GetParent());
             button->SetSubMenu(top, 34100, false);
             bar.AttachPullDownButton(105, std::move(button));
             TrevaneToolBarPullDownButton* attached = bar.GetPullDownButton(105);
             ASSERT_NE(attached, nullptr);
             EXPECT_EQ(attached->GetMenu()->Count(), 2);
             // Later the item moves to another sub-menu: the button follows it.
             HostMenu other;
             other.Append(HostMenuItem::Command(34100, u"&Register"));
             other.Append(HostMenuItem::Command(34102, u"&Third"));
             // Takes 34100 out of "Tools", which leaves 34101 there. The item is then found in
             // "Other" alone, and the button's answer is unambiguous.
             top.SubMenuAt(0)->Remove(0);
             top.Append(HostMenuItem::Popup(u"&Other", std::move(other)));
             EXPECT_EQ(attached->GetMenu(), top.SubMenuAt(1));
             HostCommandUi ui(105);
             EXPECT_TRUE(bar.RouteCommand(105, HostCommandKind::Update, &ui));
             EXPECT_TRUE(ui.IsEnabled());
             // The command drops that menu (scripted: nothing chosen).
             HostMenuView::ScriptForTesting(0);
             EXPECT_TRUE(bar.RouteCommand(105, HostCommandKind::Execute, nullptr));
             ASSERT_TRUE(HostMenuView::LastScriptedForTesting().has_value());
             EXPECT_EQ(HostMenuView::LastScriptedForTesting()->Count(), 2);
             // Tells the two menus apart: "Other" starts with 34100, while "Tools" now starts with
             // 34101 and has a single item.
             EXPECT_EQ(HostMenuView::LastScriptedForTesting()->IdAt(0), 34100u);
             EXPECT_FALSE(bar.IsButtonPressed(105));
         }},
        {"a status text and a tip shows the tip; a text starting with the feed stays whole",
         [](ToolBarUnderTest& bar) {
             ASSERT_TRUE(bar.LoadButtonImages(kToolStripId, 1, 5, 6, nullptr, 0));
             XpPixmapBgra32 picture;
             ASSERT_EQ(picture.Create(kToolEdge, kToolEdge), kXpOk);
             XpPixmapBgra32Fill(picture, 10, 20, 30, 255);
             ASSERT_TRUE(bar.AddButton(picture, 500, XpStringT(u"Status text\nThe tip")));
             ASSERT_TRUE(bar.AddButton(picture, 501, XpStringT(u"\nWhole")));
             EXPECT_EQ(bar.GetTipText(500), u"The tip");
             // The line feed is the first character, so there is no status text before it to cut
             // off.
             EXPECT_EQ(bar.GetTipText(501), u"\nWhole");
             EXPECT_EQ(bar.NormalImages()->Count(), kToolCells + 2);
             // A picture of another pixel format is refused, and the command must not appear on
             // the bar.
             XpPixmapYCbCrHeap other;
             ASSERT_EQ(other.Create(kToolEdge, kToolEdge), kXpOk);
             EXPECT_FALSE(bar.AddButton(other, 502, XpStringT(u"x")));
             EXPECT_EQ(bar.CommandToIndex(502), -1);
             // A command of the resource's strings: the tip part of "status\ntip".
             HostToolButton open;
             open.command = kCmdOpen;
             bar.InsertButton(0, open);
             EXPECT_EQ(bar.GetTipText(kCmdOpen), u"Open");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(MakeBar(TenCommands()));
        // Scripts outlive the case that set them. One left over would answer a menu dropped by a
        // later case.
        HostMenuView::ClearScriptsForTesting();
    }
}

// Counts its own end.
class CountedButton final : public TrevaneToolBarPullDownButton {
  public:
    explicit CountedButton(int& ends) : TrevaneToolBarPullDownButton(nullptr), ends_(ends) {
        // Two items, because a menu of one would turn the button into a plain one and an empty
        // menu would remove it; the object under count would not stay attached.
        auto menu = std::make_unique<HostMenu>();
        menu->Append(HostMenuItem::Command(7001, u"&One"));
        menu->Append(HostMenuItem::Command(7002, u"&Two"));
        SetMenu(std::move(menu), false);
    }
    ~CountedButton() override { ++ends_; }

  private:
    // The counter belongs to the test and must outlive the buttons, the bar's own included. The
    // test ends the bar itself before the counter leaves its scope.
    int& ends_;
};

// The bar lets go of every pull-down button it is given: those it owns end with it (or when it
// refuses them, or when another takes their command), those lent to it outlive it detached, and a
// lent one that ends first leaves the bar.
TEST_F(TrevaneToolBarTest, TheBarReleasesItsPullDownButtonsAndDeletesOnlyItsOwn) {
    int ends = 0;
    ToolBarUnderTest& bar = MakeBar(TenCommands());
    bar.AttachPullDownButton(102, std::make_unique<CountedButton>(ends));
    ASSERT_NE(bar.GetPullDownButton(102), nullptr);
    EXPECT_EQ(bar.GetPullDownButton(102)->GetToolBar(), &bar);
    EXPECT_EQ(bar.GetPullDownButton(102)->GetCommandId(), 102);
    // Handing over a unique_ptr gives the button away even when the bar has no such command, so
    // the refusal is visible as one more end.
    bar.AttachPullDownButton(4242, std::make_unique<CountedButton>(ends));
    EXPECT_EQ(ends, 1);  // no such command: refused and deleted
    bar.AttachPullDownButton(102, std::make_unique<CountedButton>(ends));
    EXPECT_EQ(ends, 2);  // the one before on 102
    CountedButton lent(ends);
    // This overload takes a reference: the bar may use the button but not delete it.
    bar.AttachPullDownButton(103, lent);
    EXPECT_EQ(bar.GetPullDownButton(103), &lent);
    EXPECT_EQ(lent.GetToolBar(), &bar);
    {
        // Ends at the closing brace while still attached. The bar must forget it then, or it would
        // keep a pointer to a dead button.
        CountedButton gone(ends);
        bar.AttachPullDownButton(105, gone);
        EXPECT_EQ(bar.GetPullDownButton(105), &gone);
    }
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(bar.GetPullDownButton(105), nullptr);
    // Ended here and not in TearDown, so that the state afterwards can be checked. The count goes
    // from 3 to 4 and not to 5, because the lent button on 103 is still alive.
    bar_.reset();
    EXPECT_EQ(ends, 4);  // the bar's own on 102
    EXPECT_EQ(lent.GetToolBar(), nullptr);
    EXPECT_EQ(lent.GetCommandId(), -1);
}

}  // namespace
