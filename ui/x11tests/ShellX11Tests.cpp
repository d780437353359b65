// The folder tree and the folder view against a real X server and window manager (this program
// runs under Xvfb with openbox): xdotool's clicks, a double click, F2 and a right click in the
// view select and open nothing (the window grabbed by ImageMagick's `import -window` before and
// after is the same picture, compared by `compare -metric AE`), and a click on a tree item's
// expand button opens it. Every wait polls against a deadline while the program pumps.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11DrivenTest.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "ui/ShellIconManager.h"
#include "ui/ShellItem.h"
#include "ui/ShellItemFilter.h"
#include "ui/ShellTree.h"
#include "ui/ShellView.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

class BrowsingHost final : public HostWindow {};

class ShellX11Test : public HostX11DrivenTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        home_ = std::filesystem::weakly_canonical(app_.HomeFolder()).string();
        folder_ = home_ + "/view";
        std::filesystem::create_directories(folder_ + "/sub/inner");
        ASSERT_EQ(Shell("convert -size 320x240 xc:red " + OrvShellQuote(folder_ + "/a.jpg") +
                        " && echo ok"),
                  "ok\n");
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);

        HostCreateParams p;
        p.rect = {200, 150, 1000, 650};
        p.style = HostStyle::kOverlapped;
        p.text = u"ShellBrowsingCheck";
        ASSERT_TRUE(window_.Create(p));
        filter_.HideHiddenAndBrowsable();
        view_ = std::make_unique<ShellView>();
        ASSERT_TRUE(view_->Create({300, 0, 800, 500}, &window_));
        view_->SetFilter(&filter_);
        tree_ = std::make_unique<ShellTree>(view_.get());
        ASSERT_TRUE(tree_->Create({0, 0, 300, 500}, &window_));
        tree_->SetFilter(&filter_);
        tree_->Populate(&icons_);
        window_.Show(HostShow::Normal);
        id_ = std::to_string(window_.NativeId());
        ASSERT_TRUE(Until([&] {
            return Shell("xprop -id " + id_ + " _NET_FRAME_EXTENTS").find('=') !=
                       std::string::npos &&
                   Trim(Shell("xdotool getactivewindow")) == id_;
        })) << "the window was not framed and active";
        // The tree selects its first item (home) when it takes the focus; its navigation
        // settles before a test begins.
        tree_->SetFocus();
        ASSERT_TRUE(Until([&] { return XpToUtf8(view_->GetCurrentPath()) == home_; }));
    }
    void TearDown() override {
        tree_.reset();
        view_.reset();
        window_.Destroy();
        app_.Destroy();
        HostUiTest::TearDown();
    }
    // The window as the server shows it, into a file.
    std::string GrabWindow(const std::string& name) {
        QGuiApplication::sync();
        driver_.Pump();
        const std::string file = app_.Root() + "/" + name + ".png";
        EXPECT_EQ(Shell("import -window " + id_ + " " + OrvShellQuote(file) + " && echo ok"),
                  "ok\n");
        return file;
    }
    // The number of pixels that differ between two pictures.
    static std::string Differing(const std::string& a, const std::string& b) {
        return Trim(OrvRunForOutput("compare -metric AE " + OrvShellQuote(a) + " " +
                                    OrvShellQuote(b) + " null: 2>&1"));
    }

    FfTestApplication app_;
    BrowsingHost window_;
    ShellItemFilter filter_;
    ShellIconManager icons_;
    std::unique_ptr<ShellView> view_;
    std::unique_ptr<ShellTree> tree_;
    std::string home_;
    std::string folder_;
    std::string id_;
};

TEST_F(ShellX11Test, ClicksADoubleClickAndF2InTheViewSelectAndOpenNothing) {
    ASSERT_TRUE(tree_->SelectPath(XpFromUtf8(folder_)));
    ASSERT_TRUE(Until([&] {
        return XpToUtf8(view_->GetCurrentPath()) == folder_ &&
               view_->GetPendingThumbnailCount() == 0;
    }));
    const int listings = view_->GetListingCount();
    const HostRect tile = view_->GetTileRect(1);
    const HostPoint centre{(tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2};
    PointAt(*view_, centre);
    Xdotool("click 1");
    ASSERT_TRUE(Until([&] { return HostWindow::GetFocus() == view_->Handle(); }));
    const std::string before = GrabWindow("before");

    Xdotool("click 1");
    Xdotool("click --repeat 2 --delay 80 1");
    const HostRect sub = view_->GetTileRect(0);
    PointAt(*view_, {(sub.left + sub.right) / 2, (sub.top + sub.bottom) / 2});
    Xdotool("click --repeat 2 --delay 80 1");
    Xdotool("key F2");
    Xdotool("key Return");
    Xdotool("click 3");
    Xdotool("key Escape");
    PointAt(*view_, centre);
    const std::string after = GrabWindow("after");
    EXPECT_EQ(Differing(before, after), "0");
    EXPECT_EQ(XpToUtf8(view_->GetCurrentPath()), folder_);
    EXPECT_EQ(view_->GetListingCount(), listings);
    EXPECT_EQ(Trim(Shell("xdotool getactivewindow")), id_) << "nothing else opened";
}

TEST_F(ShellX11Test, AClickOnATreeItemsButtonOpensIt) {
    // Home is open (selected at the focus); its child "view" is closed.
    HostTreeItem view = 0;
    for (HostTreeItem i = tree_->GetChildItem(tree_->GetRootItem()); i != 0;
         i = tree_->GetNextSiblingItem(i)) {
        if (XpToUtf8(tree_->GetShellItem(i)->GetPath()) == folder_) {
            view = i;
        }
    }
    ASSERT_NE(view, 0u);
    ASSERT_FALSE(tree_->IsExpanded(view));
    const HostRect row = tree_->GetItemRect(view);
    const int y = (row.top + row.bottom) / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < 300; ++x) {
        uint32_t flags = 0;
        if (tree_->HitTest({x, y}, &flags) == view && (flags & HostTreeCtrl::kHitOnButton)) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    ASSERT_GE(first, 0) << "no expand button on the row";
    PointAt(*tree_, {(first + last) / 2, y});
    Xdotool("click 1");
    EXPECT_TRUE(Until([&] { return tree_->IsExpanded(view); }));
    EXPECT_NE(tree_->GetChildItem(view), 0u);
    EXPECT_NE(tree_->GetSelectedItem(), view) << "the button opens without selecting";
}

}  // namespace
