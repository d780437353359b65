// The HTML view on the offscreen platform: no text can be loaded before a document, a second
// text replaces the first completely, a local file is shown, and a right click shows no menu
// of the page but reaches the parent once, on release, as its context menu from the view; a
// text's picture is found in the base folder; a link to another place goes to xdg-open.
#include "host/ui/HostHtmlView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

class Dialog final : public uitest::RecordingWindow {
  public:
    std::vector<HostWindow*> menus;

  protected:
    void OnContextMenu(HostWindow* from, HostPoint) override { menus.push_back(from); }
};

class HostHtmlViewTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(dialog.CreateTop({100, 100, 600, 500}));
        HostCreateParams p;
        p.parent = &dialog;
        p.rect = {10, 10, 490, 390};
        p.style = HostStyle::kChild | HostStyle::kVisible;
        ASSERT_TRUE(view.Create(p));
        driver.Show(dialog);
    }

    Dialog dialog;
    HostHtmlView view;
    HostTestDriver driver;
};

TEST_F(HostHtmlViewTest, TextLoadsOnlyIntoADocumentAndReplacesItWhole) {
    EXPECT_FALSE(view.LoadHtml(u"<p>too early</p>"));
    EXPECT_EQ(view.GetDocumentText(), u"");
    ASSERT_TRUE(view.Navigate(u"about:blank"));
    ASSERT_TRUE(view.LoadHtml(u"<html><body><h1>Notices</h1><p>first</p></body></html>"));
    EXPECT_EQ(view.GetDocumentText(), u"Notices\nfirst");
    ASSERT_TRUE(view.LoadHtml(u"<p>second</p>"));
    EXPECT_EQ(view.GetDocumentText(), u"second");
    ASSERT_TRUE(view.LoadHtml(u""));
    EXPECT_EQ(view.GetDocumentText(), u"");
}

TEST_F(HostHtmlViewTest, ALocalFileIsShownAndAMissingOneGivesAnEmptyPage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/ORVLicense.html";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><table><tr><td>libjpeg-turbo</td></tr></table></body></html>");
    file.close();
    ASSERT_TRUE(view.Navigate(reinterpret_cast<const char16_t*>(path.utf16())));
    EXPECT_NE(view.GetDocumentText().find(u"libjpeg-turbo"), std::u16string::npos);
    EXPECT_FALSE(view.Navigate(u"/nonexistent/page.html"));
    EXPECT_EQ(view.GetDocumentText(), u"");
    EXPECT_TRUE(view.HasDocument());
}

TEST_F(HostHtmlViewTest, ARightClickBecomesTheParentsContextMenuOnRelease) {
    ASSERT_TRUE(view.Navigate(u"about:blank"));
    ASSERT_TRUE(view.LoadHtml(u"<p>page</p>"));
    driver.Press(view, HostMouseButton::Right, {50, 50});
    EXPECT_TRUE(dialog.menus.empty());
    driver.Release(view, HostMouseButton::Right, {50, 50});
    driver.Pump();
    ASSERT_EQ(dialog.menus.size(), 1u);
    EXPECT_EQ(dialog.menus[0], &view);
    // No menu of the page (nor any other popup window) opened.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(window->isVisible() && window->windowType() == Qt::Popup)
            << window->metaObject()->className();
    }
    EXPECT_FALSE(driver.IsMenuOpen());
}

TEST_F(HostHtmlViewTest, ATextsRelativePictureIsFoundInTheBaseFolder) {
    OrvTempFolder dir("htmlbase");
    ASSERT_EQ(OrvRunTool("convert -size 40x30 xc:'#ff0000' " +
                         OrvShellQuote(dir.Path("badge.png")) + " && echo ok"),
              "ok");
    ASSERT_TRUE(view.Navigate(u"about:blank"));
    const std::u16string page = u"<html><body><img src=\"badge.png\"></body></html>";
    auto redShown = [&] {
        ASSERT_TRUE(view.LoadHtml(page));
        driver.Pump();
    };
    redShown();
    auto reds = [&] {
        const QImage grab = driver.Grab(view);
        int n = 0;
        for (int y = 0; y < grab.height(); ++y) {
            for (int x = 0; x < grab.width(); ++x) {
                n += grab.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_EQ(reds(), 0) << "no base folder: no picture";
    view.SetBaseFolder(dir.Wide());
    redShown();
    EXPECT_EQ(reds(), 40 * 30);
}

// A click on a link to another place hands it to the desktop's handler, xdg-open, as one
// argument (here a stub first on PATH that writes what it got), and the page stays.
TEST_F(HostHtmlViewTest, ALinkToAnotherPlaceGoesToTheDesktopsHandlerAndThePageStays) {
    OrvTempFolder dir("htmllink");
    const std::string said = dir.Path("said");
    {
        std::ofstream stub(dir.Path("xdg-open"));
        stub << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " << OrvShellQuote(said)
             << ".part && mv " << OrvShellQuote(said) << ".part " << OrvShellQuote(said) << "\n";
    }
    std::filesystem::permissions(dir.Path("xdg-open"), std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string oldPath = path != nullptr ? path : "";
    ::setenv("PATH", (dir.Path() + ":" + oldPath).c_str(), 1);
    ASSERT_TRUE(view.Navigate(u"about:blank"));
    ASSERT_TRUE(
        view.LoadHtml(u"<html><body style=\"margin:0\"><a "
                      u"href=\"https://example.org/a%20b?x=1&amp;y=2\"><span "
                      u"style=\"font-size:48px\">LINK LINK</span></a></body></html>"));
    driver.Pump();
    driver.Press(view, HostMouseButton::Left, {30, 25});
    driver.Release(view, HostMouseButton::Left, {30, 25});
    const bool heard = driver.PumpUntil([&] { return std::filesystem::exists(said); }, 60000);
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(heard) << "the stub was not run";
    EXPECT_EQ(OrvRunTool("cat " + OrvShellQuote(said)), "1\nhttps://example.org/a%20b?x=1&y=2");
    EXPECT_EQ(view.GetDocumentText(), u"LINK LINK");
}

}  // namespace
