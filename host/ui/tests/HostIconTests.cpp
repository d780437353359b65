// Desktop icons: the theme's icon names for files checked against what gio (GLib's own file
// information) lists for the same files, made with ImageMagick and the shell; icons from the
// Adwaita theme drawn into image-list cells; picture files of each format read as icons.
#include "host/ui/HostIcon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "host/ui/HostImageList.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

class HostIconTest : public HostUiTest {
  protected:
    OrvTempFolder folder;
};

// What gio lists as the file's icons ("standard::icon: a, b, c").
std::string GioIcons(const std::string& path) {
    return OrvRunForOutput("gio info -a standard::icon " + OrvShellQuote(path) + " 2>/dev/null");
}

// True when the name is one of the comma-separated names gio listed.
bool Listed(const std::string& gio, const std::string& name) {
    const size_t colon = gio.find("standard::icon:");
    if (colon == std::string::npos || name.empty()) {
        return false;
    }
    std::string names = gio.substr(colon + 15);
    for (char& c : names) {
        c = (c == ',' || c == '\n') ? ' ' : c;
    }
    return (" " + names + " ").find(" " + name + " ") != std::string::npos;
}

// The number of pixels with some alpha.
int Covered(const XpPixmapBase& image) {
    int n = 0;
    const XpPlaneBase& p = *image.GetPlane(0);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            n += p.Row(y)[x * 4 + 3] != 0 ? 1 : 0;
        }
    }
    return n;
}

TEST_F(HostIconTest, TheThemeNameOfAFileIsOneGioListsForIt) {
    const std::string jpeg = folder.Path("picture.jpg");
    ASSERT_EQ(OrvRunForOutput("convert -size 8x8 xc:red " + OrvShellQuote(jpeg) + " && echo ok"),
              "ok\n");
    for (const std::string& path : {jpeg, folder.Path(), std::string("/usr/bin/env")}) {
        SCOPED_TRACE(path);
        const std::string name = HostIcon::ThemeNameForFile(XpFromUtf8(path));
        EXPECT_TRUE(Listed(GioIcons(path), name)) << name << " not in " << GioIcons(path);
        // The same from another thread.
        std::string there;
        std::thread([&] { there = HostIcon::ThemeNameForFile(XpFromUtf8(path)); }).join();
        EXPECT_EQ(there, name);
        EXPECT_FALSE(HostIcon::ForFile(XpFromUtf8(path)).IsNull());
    }
    EXPECT_EQ(HostIcon::ThemeNameForFile(XpFromUtf8(folder.Path())), "folder");
    // A script with the executable bit is an executable first, whatever its type.
    const std::string script = folder.Path("run-me");
    ASSERT_EQ(OrvRunForOutput("printf '#!/bin/sh\\n' > " + OrvShellQuote(script) + " && chmod +x " +
                              OrvShellQuote(script) + " && echo ok"),
              "ok\n");
    EXPECT_EQ(HostIcon::ThemeNameForFile(XpFromUtf8(script)), "application-x-executable");
}

TEST_F(HostIconTest, AThemeIconFillsAnImageListCell) {
    const HostIcon folderIcon = HostIcon::FromThemeName("folder");
    ASSERT_FALSE(folderIcon.IsNull());
    HostImageList list(16, 16);
    EXPECT_EQ(list.AddIcon(HostIcon::FromThemeName("no-such-icon-anywhere")), -1);
    ASSERT_EQ(list.AddIcon(folderIcon), 0);
    ASSERT_NE(list.Image(0), nullptr);
    EXPECT_EQ(list.Image(0)->GetWidth(), 16);
    EXPECT_EQ(list.Image(0)->GetHeight(), 16);
    EXPECT_GT(Covered(*list.Image(0)), 16 * 16 / 4);
    EXPECT_LT(Covered(*list.Image(0)), 16 * 16);  // the folder's corners stay transparent

    EXPECT_FALSE(list.ReplaceIcon(1, folderIcon));
    EXPECT_FALSE(list.ReplaceIcon(0, HostIcon()));
    EXPECT_TRUE(list.ReplaceIcon(0, HostIcon::FromThemeName("user-trash")));
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(HostIconTest, PictureFilesOfEachFormatAreIcons) {
    const std::string png = folder.Path("red.png");
    const std::string xpm = folder.Path("red.xpm");
    const std::string svg = folder.Path("red.svg");
    ASSERT_EQ(
        OrvRunForOutput("convert -size 32x32 xc:red " + OrvShellQuote(png) +
                        " && convert -size 32x32 xc:red " + OrvShellQuote(xpm) + " && echo ok"),
        "ok\n");
    ASSERT_EQ(OrvRunForOutput("printf '%s' '<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" "
                              "height=\"32\"><rect width=\"32\" height=\"32\" fill=\"#ff0000\"/>"
                              "</svg>' > " +
                              OrvShellQuote(svg) + " && echo ok"),
              "ok\n");
    for (const std::string& path : {png, xpm, svg}) {
        SCOPED_TRACE(path);
        const HostIcon icon = HostIcon::FromFile(XpFromUtf8(path));
        ASSERT_FALSE(icon.IsNull());
        XpPixmapBgraHeap picture;
        ASSERT_TRUE(icon.ToPixmap({16, 16}, &picture));
        const uint8_t* centre = picture.GetPlane(0)->Row(8) + 8 * 4;
        EXPECT_EQ((std::vector<int>{centre[0], centre[1], centre[2], centre[3]}),
                  (std::vector<int>{0, 0, 255, 255}));
    }
    EXPECT_TRUE(HostIcon::FromFile(XpFromUtf8(folder.Path("missing.png"))).IsNull());
    EXPECT_TRUE(HostIcon::FromFile(XpFromUtf8(folder.Path())).IsNull());
}

}  // namespace
