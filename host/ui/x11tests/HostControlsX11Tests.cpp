// The controls against a real X server and window manager: the pointer moved and pressed by
// xdotool, keys typed by xdotool, the clipboard held by xclip, the screen read by ImageMagick's
// `import -window root`, the folders listed by find. An owner-drawn button's hot, pushed and
// disabled looks and its double click; a slider's thumb dragged by what its channel predicts; a
// folder name completed with Tab; a paste a numbers-only edit refuses; the tree's icon and label
// found in the grab and named by its hit test; a date picker's calendar opened and closed; spin
// arrows clicked; an owner-drawn list box's rows as high as it measured them and its double
// click; a tree's dotted lines and the row under the pointer marked and unmarked; a list box
// cut to whole rows unless it takes any height. Every wait polls against a deadline while the
// program pumps.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostDateTimeCtrl.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostListBox.h"
#include "host/ui/HostShell.h"
#include "host/ui/HostTreeCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11DrivenTest.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "platform/XpChildProcess.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

// The top-level window the controls stand in; it writes down what they tell it.
class ControlsWindow final : public HostWindow {
  public:
    std::vector<std::string> heard;

  protected:
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) override {
        heard.push_back("command " + std::to_string(id) + " " + std::to_string(code));
    }
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        if (n.code != HostTreeCtrl::kCustomDraw) {
            heard.push_back("notify " + std::to_string(n.idFrom) + " " + std::to_string(n.code));
        }
        result = 0;
        return true;
    }
};

// Paints itself in a colour per state: grey disabled, black pushed, yellow hot, else white.
class SwatchButton final : public HostButton {
  public:
    SwatchButton() : HostButton(Kind::OwnerDraw) {}

  protected:
    void OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item) override {
        XpColorRef colour = 0xFFFFFF;
        if (item.state & HostOwnerDraw::kDisabled) {
            colour = 0x808080;
        } else if (item.state & HostOwnerDraw::kSelected) {
            colour = 0x000000;
        } else if (item.state & HostOwnerDraw::kHot) {
            colour = 0x00FFFF;
        }
        canvas.FillRect(XpRect(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom),
                        colour);
    }
};

class DigitsEdit final : public HostEdit {
  public:
    std::vector<HostEditChange> changes;

  protected:
    bool OnTextChanging(const HostEditChange& change) override {
        changes.push_back(change);
        return std::all_of(change.after.begin(), change.after.end(),
                           [](char16_t c) { return c >= u'0' && c <= u'9'; });
    }
};

// Rows 14 + 8 x index high (variable) or 23 high (fixed) in red, green, blue, red, ...
class ColourRows final : public HostListBox {
  public:
    explicit ColourRows(uint32_t style = kNotify | kOwnerDrawVariable)
        : HostListBox(style), fixed_((style & kOwnerDrawFixed) != 0) {}
    static XpColorRef ColourOf(int index) {
        static const XpColorRef colours[] = {0x0000FF, 0x00FF00, 0xFF0000};
        return colours[index % 3];
    }

  protected:
    void OnMeasureItem(int index, int& height) override { height = fixed_ ? 23 : 14 + 8 * index; }
    void OnDrawItem(HostCanvas& canvas, const HostListBoxDrawItem& item) override {
        canvas.FillRect(XpRect(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom),
                        ColourOf(item.index));
    }

  private:
    bool fixed_;
};

class HostControlsX11Test : public HostX11DrivenTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams p;
        p.rect = {200, 150, 900, 700};
        p.style = HostStyle::kOverlapped;
        p.text = u"HostControlsCheck";
        ASSERT_TRUE(window.Create(p));
        window.Show(HostShow::Normal);
        id = std::to_string(window.NativeId());
        ASSERT_TRUE(Until([&] {
            return Shell("xprop -id " + id + " _NET_FRAME_EXTENTS").find('=') !=
                       std::string::npos &&
                   Trim(Shell("xdotool getactivewindow")) == id;
        })) << "the window was not framed and active";
    }
    void TearDown() override {
        window.Destroy();
        HostUiTest::TearDown();
    }

    template <class T>
    void Place(T& control, const HostRect& rect, uint32_t controlId) {
        HostCreateParams p;
        p.parent = &window;
        p.rect = rect;
        p.controlId = controlId;
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(control.Create(p));
        driver_.Pump();
    }
    // Pumps until `done` holds, the server's news handed in before each look.
    // The screen's pixel at a client point of the control, as "#RRGGBB".
    std::string PixelAt(HostWindow& control, HostPoint point) {
        const HostPoint s = control.ClientToScreen(point);
        const std::string out = Shell("import -window root -crop 1x1+" + std::to_string(s.x) + "+" +
                                      std::to_string(s.y) + " -depth 8 txt:-");
        const size_t pixel = out.find("0,0:");  // after the header line, which starts with "#"
        const size_t hash = pixel != std::string::npos ? out.find('#', pixel) : pixel;
        return hash != std::string::npos ? out.substr(hash, 7) : out;
    }
    bool Heard(const std::string& what) {
        return std::find(window.heard.begin(), window.heard.end(), what) != window.heard.end();
    }

    ControlsWindow window;
    std::string id;
};

TEST_F(HostControlsX11Test, AnOwnerDrawnButtonLooksHotPushedAndDisabledAndTellsADoubleClick) {
    SwatchButton button;
    Place(button, {20, 20, 140, 60}, 70);
    const HostPoint middle{60, 20};
    std::string seen;
    auto shows = [&](const char* colour) {
        const bool shown = Until([&] { return (seen = PixelAt(button, middle)) == colour; });
        EXPECT_TRUE(shown) << colour << " wanted, " << seen << " shown";
        return shown;
    };
    ASSERT_TRUE(shows("#FFFFFF"));
    PointAt(button, middle);
    EXPECT_TRUE(shows("#FFFF00")) << "hot under the pointer";
    Xdotool("mousedown 1");
    EXPECT_TRUE(shows("#000000")) << "pushed";
    Xdotool("mouseup 1");
    EXPECT_TRUE(shows("#FFFF00"));
    EXPECT_TRUE(Until([&] { return Heard("command 70 0"); }));
    window.heard.clear();
    Xdotool("click --repeat 2 --delay 80 1");
    EXPECT_TRUE(Until([&] { return Heard("command 70 5"); })) << "a double click";
    button.Enable(false);
    EXPECT_TRUE(shows("#808080")) << "painted disabled";
}

TEST_F(HostControlsX11Test, ADraggedThumbMovesByWhatTheChannelPredicts) {
    HostSlider slider;
    Place(slider, {20, 80, 420, 120}, 71);
    slider.SetRange(0, 1000);
    slider.SetPos(100);
    driver_.Pump();
    const HostRect channel = slider.GetChannelRect();
    const HostRect before = slider.GetThumbRect();
    const HostPoint grip{(before.left + before.right) / 2, (before.top + before.bottom) / 2};
    PointAt(slider, grip);
    Xdotool("mousedown 1");
    ASSERT_TRUE(Until([&] { return slider.IsDragging(); }));
    PointAt(slider, {grip.x + 30, grip.y});
    Xdotool("mouseup 1");
    ASSERT_TRUE(Until([&] { return !slider.IsDragging(); }));
    // The thumb travels the channel less its own width for the whole range.
    const int span = channel.Width() - before.Width();
    const int at = before.left - channel.left + 30;
    const int predicted = (at * 1000 + span / 2) / span;
    EXPECT_EQ(slider.GetPos(), predicted);
    EXPECT_EQ(slider.GetThumbRect().left - before.left, 30);
}

TEST_F(HostControlsX11Test, ATypedFolderNameIsCompletedWithTab) {
    HostEdit edit;
    Place(edit, {20, 140, 420, 166}, 72);
    edit.EnableFolderCompletion();
    edit.SetFocus();
    ASSERT_TRUE(Until([&] { return HostWindow::GetFocus() == edit.Handle(); }));
    std::istringstream found(Shell("find / -maxdepth 1 -type d -name 'us*' | LC_ALL=C sort"));
    std::string first;
    std::getline(found, first);
    ASSERT_FALSE(first.empty());
    Xdotool("type --delay 30 /us");
    ASSERT_TRUE(Until([&] { return edit.GetText() == u"/us"; }));
    Xdotool("key Tab");
    const std::u16string expected(first.begin(), first.end());
    EXPECT_TRUE(Until([&] { return edit.GetText() == expected + u"/"; }))
        << std::string(edit.GetText().begin(), edit.GetText().end());
    EXPECT_EQ(HostWindow::GetFocus(), edit.Handle()) << "Tab took the offer, not the focus";
}

TEST_F(HostControlsX11Test, ANumbersOnlyEditRefusesAPasteOfLetters) {
    DigitsEdit edit;
    Place(edit, {20, 180, 220, 206}, 73);
    edit.SetText(u"4");
    edit.SetFocus();
    ASSERT_TRUE(Until([&] { return HostWindow::GetFocus() == edit.Handle(); }));
    XpChildProcess xclip;
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    XpChildStdio stdio;
    stdio.input = input[0];
    const std::string program = HostShell::FindOnPath("xclip");
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(xclip.Start(XpFromUtf8(program),
                          {XpStringT(u"-quiet"), XpStringT(u"-selection"), XpStringT(u"clipboard"),
                           XpStringT(u"-i")},
                          stdio),
              kXpOk);
    close(input[0]);
    ASSERT_EQ(write(input[1], "12a", 3), 3);
    close(input[1]);
    ASSERT_TRUE(
        Until([&] { return Trim(Shell("timeout 10 xclip -selection clipboard -o")) == "12a"; }));
    Xdotool("key ctrl+v");
    Xdotool("type 5");  // comes after the paste
    EXPECT_TRUE(Until([&] { return edit.GetText() == u"45"; }));
    xclip.Kill();
    ASSERT_GE(edit.changes.size(), 1u);
    EXPECT_EQ(edit.changes.front().source, HostEditChange::kPasted);
    EXPECT_EQ(edit.changes.front().inserted, u"12a");
}

TEST_F(HostControlsX11Test, TheTreesIconAndLabelInTheGrabAreNamedByItsHitTest) {
    HostTreeCtrl tree;
    Place(tree, {440, 20, 680, 260}, 74);
    auto cells = std::make_shared<HostImageList>(16, 16);
    XpPixmapBgra32 cell;
    ASSERT_EQ(cell.Create(16, 16), kXpOk);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* px = cell.GetPlane(0)->Row(y) + x * 4;
            px[0] = px[1] = 0;
            px[2] = px[3] = 255;  // red
        }
    }
    cells->Add(cell, 0, 0);
    tree.SetImageList(cells);
    const HostTreeItem item = tree.InsertItem(u"Holidays");
    driver_.Pump();
    const HostRect row = tree.GetItemRect(item);
    ASSERT_FALSE(row.IsEmpty());
    // The row's pixels as the X server shows them, left to right along its middle.
    const HostPoint start = tree.ClientToScreen({0, (row.top + row.bottom) / 2});
    std::string grab;
    ASSERT_TRUE(Until([&] {
        grab = Shell("import -window root -crop " + std::to_string(row.right) + "x1+" +
                     std::to_string(start.x) + "+" + std::to_string(start.y) + " -depth 8 txt:-");
        return grab.find("#FF0000") != std::string::npos;
    }));
    int iconX = -1;
    int labelX = -1;
    std::istringstream lines(grab);
    for (std::string line; std::getline(lines, line);) {
        int x = 0;
        int y = 0;
        if (std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2) {
            continue;
        }
        const size_t hash = line.find('#');
        unsigned colour = 0;
        if (hash == std::string::npos ||
            std::sscanf(line.c_str() + hash + 1, "%6x", &colour) != 1) {
            continue;
        }
        if (colour == 0xFF0000 && iconX < 0) {
            iconX = x;
        }
        const int light = ((colour >> 16) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3;
        if (iconX >= 0 && colour != 0xFF0000 && light < 100 && labelX < 0) {
            labelX = x;
        }
    }
    ASSERT_GE(iconX, 0);
    ASSERT_GT(labelX, iconX);
    uint32_t flags = 0;
    EXPECT_EQ(tree.HitTest({iconX, (row.top + row.bottom) / 2}, &flags), item);
    EXPECT_EQ(flags, HostTreeCtrl::kHitOnIcon);
    EXPECT_EQ(tree.HitTest({labelX, (row.top + row.bottom) / 2}, &flags), item);
    EXPECT_EQ(flags, HostTreeCtrl::kHitOnLabel);
}

TEST_F(HostControlsX11Test, ADatePickersArrowOpensTheCalendarAndEscapeClosesIt) {
    HostDateTimeCtrl picker;
    Place(picker, {20, 220, 260, 246}, 75);
    const HostRect arrow = picker.GetUpDownRect();
    PointAt(picker, {(arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2});
    Xdotool("click 1");
    EXPECT_TRUE(Until([&] { return Heard("notify 75 -754") && picker.IsDroppedDown(); }));
    Xdotool("key Escape");
    EXPECT_TRUE(Until([&] { return Heard("notify 75 -753") && !picker.IsDroppedDown(); }));
}

TEST_F(HostControlsX11Test, TwoClicksOnTheSpinsUpArrowMakeTheBuddyReadTwo) {
    HostEdit buddy;
    HostSpinCtrl spin;
    Place(buddy, {20, 260, 120, 286}, 76);
    Place(spin, {120, 260, 140, 286}, 77);
    spin.SetRange(0, 10);
    spin.SetBuddy(&buddy, HostSpinCtrl::kSetBuddyInt);
    ASSERT_EQ(buddy.GetText(), u"0");
    PointAt(spin, {10, 5});  // the upper arrow
    Xdotool("click --repeat 2 --delay 150 1");
    EXPECT_TRUE(Until([&] { return buddy.GetText() == u"2"; }))
        << std::string(buddy.GetText().begin(), buddy.GetText().end());
}

TEST_F(HostControlsX11Test, AnOwnerDrawnListBoxsRowsAreAsHighAsMeasuredAndTellADoubleClick) {
    ColourRows box;
    Place(box, {20, 300, 220, 520}, 78);
    for (int i = 0; i < 4; ++i) {
        box.AddString(u"row");
    }
    driver_.Pump();
    // Down the rows' left edge: where each colour starts and ends on the screen.
    const HostRect first = box.GetItemRect(0);
    const HostPoint top = box.ClientToScreen({first.left + 4, first.top});
    std::string column;
    ASSERT_TRUE(Until([&] {
        column = Shell("import -window root -crop 1x120+" + std::to_string(top.x) + "+" +
                       std::to_string(top.y) + " -depth 8 txt:-");
        return column.find("#0000FF") != std::string::npos;
    }));
    std::vector<std::pair<unsigned, int>> runs;  // colour, length
    std::istringstream lines(column);
    for (std::string line; std::getline(lines, line);) {
        const size_t hash = line.find('#');
        unsigned colour = 0;
        if (line[0] == '#' || hash == std::string::npos ||
            std::sscanf(line.c_str() + hash + 1, "%6x", &colour) != 1) {
            continue;
        }
        if (runs.empty() || runs.back().first != colour) {
            runs.push_back({colour, 0});
        }
        ++runs.back().second;
    }
    ASSERT_GE(runs.size(), 4u);
    const unsigned expected[] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runs[static_cast<size_t>(i)].first, expected[i]) << i;
        EXPECT_EQ(runs[static_cast<size_t>(i)].second, 14 + 8 * i) << i;
    }
    const HostRect second = box.GetItemRect(1);
    PointAt(box, {second.left + 10, (second.top + second.bottom) / 2});
    Xdotool("click --repeat 2 --delay 80 1");
    EXPECT_TRUE(Until([&] { return Heard("command 78 2"); }));
    EXPECT_EQ(box.GetCurSel(), 1);
}

TEST_F(HostControlsX11Test, TreeLinesShowAndTheItemUnderThePointerIsMarked) {
    HostTreeCtrl tree(HostTreeCtrl::kHasLines | HostTreeCtrl::kLinesAtRoot |
                      HostTreeCtrl::kTrackSelect);
    Place(tree, {440, 280, 680, 500}, 79);
    tree.InsertItem(u"Pictures");
    const HostTreeItem videos = tree.InsertItem(u"Videos");
    const HostTreeItem summer = tree.InsertItem(u"Summer", videos);
    tree.InsertItem(u"Winter", videos);
    const HostTreeItem music = tree.InsertItem(u"Music");
    tree.Expand(videos, HostTreeCtrl::kExpand);
    driver_.Pump();
    // The screen's pixels of a client rectangle of the tree, as ImageMagick lists them.
    auto grab = [&](const HostRect& r) {
        const HostPoint s = tree.ClientToScreen({r.left, r.top});
        return Shell("import -window root -crop " + std::to_string(r.Width()) + "x" +
                     std::to_string(r.Height()) + "+" + std::to_string(s.x) + "+" +
                     std::to_string(s.y) + " -depth 8 txt:-");
    };
    const HostRect row = tree.GetItemRect(summer);
    const int line = row.left - tree.GetIndent() + tree.GetIndent() / 2;  // the children's line
    const std::string back = PixelAt(tree, {row.right - 3, (row.top + row.bottom) / 2});
    // Down the children's line beside the first child: a dotted line, every other pixel.
    int dots = 0;
    ASSERT_TRUE(Until([&] {
        std::istringstream lines(grab({line, row.top, line + 1, row.bottom}));
        dots = 0;
        for (std::string l; std::getline(lines, l);) {
            const size_t hash = l.find('#');
            if (l[0] != '#' && hash != std::string::npos && l.substr(hash, 7) != back) {
                ++dots;
            }
        }
        return dots >= row.Height() / 2 - 1;
    })) << dots
        << " of " << row.Height() << " pixels marked";
    // The row under the pointer changes its look and takes the old one back when it is left.
    const HostRect musicRow = tree.GetItemRect(music);
    const HostRect band{musicRow.left, musicRow.top, musicRow.right, musicRow.bottom};
    const std::string plain = grab(band);
    PointAt(tree, {musicRow.left + 12, (musicRow.top + musicRow.bottom) / 2});
    EXPECT_TRUE(Until([&] { return grab(band) != plain; })) << "marked under the pointer";
    PointAt(tree, {row.left + 12, (row.top + row.bottom) / 2});
    EXPECT_TRUE(Until([&] { return grab(band) == plain; })) << "unmarked when left";
}

TEST_F(HostControlsX11Test, AListBoxShowsWholeRowsOnlyUnlessItTakesAnyHeight) {
    for (const uint32_t style : {HostListBox::kOwnerDrawFixed,
                                 HostListBox::kOwnerDrawFixed | HostListBox::kNoIntegralHeight}) {
        SCOPED_TRACE(style);
        ColourRows box(style);
        Place(box, {240, 300, 420, 400}, 80);  // 100 high: not a whole number of rows
        for (int i = 0; i < 10; ++i) {
            box.AddString(u"row");
        }
        driver_.Pump();
        // Down the rows' left edge to the box's bottom: the colours' runs on the screen.
        const HostRect first = box.GetItemRect(0);
        const HostPoint top = box.ClientToScreen({first.left + 4, first.top});
        const int below = box.GetClientRect().bottom - first.top;
        std::vector<std::pair<unsigned, int>> runs;  // colour, length
        ASSERT_TRUE(Until([&] {
            std::istringstream lines(Shell("import -window root -crop 1x" + std::to_string(below) +
                                           "+" + std::to_string(top.x) + "+" +
                                           std::to_string(top.y) + " -depth 8 txt:-"));
            runs.clear();
            for (std::string line; std::getline(lines, line);) {
                const size_t hash = line.find('#');
                unsigned colour = 0;
                if (line[0] == '#' || hash == std::string::npos ||
                    std::sscanf(line.c_str() + hash + 1, "%6x", &colour) != 1) {
                    continue;
                }
                if (runs.empty() || runs.back().first != colour) {
                    runs.push_back({colour, 0});
                }
                ++runs.back().second;
            }
            return runs.size() >= 5 && runs.front().first == 0xFF0000;
        }));
        const bool whole = !(style & HostListBox::kNoIntegralHeight);
        // Four whole rows, then the frame (whole) or a part of the fifth row (any height).
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(runs[i].second, 23) << i;
        }
        EXPECT_EQ(runs[4].first == 0x00FF00, !whole) << "a part row shows only with any height";
        box.Destroy();
    }
}

}  // namespace
