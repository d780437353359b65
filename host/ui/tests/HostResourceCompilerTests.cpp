// The build's resource compiler, run as the build runs it, on folders whose pictures
// ImageMagick draws: every bitmap comes out as a BMP of its declared size and depth (as
// ImageMagick's identify reads it: depth = bits per channel x channels) that the imaging
// layer's resource loader reads with its pixels; a picture of another size than declared, or
// a 24-bit bitmap with transparent pixels, fails the run and leaves no output. The build's own
// output folder holds what resources/ui declares.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpPixmapDib.h"
#include "platform/XpSpecialFolder.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

const std::string kCompiler = ORV_RESOURCE_COMPILER;

// The compiler run with the arguments: its exit status, and what it printed in `printed`.
int RunCompiler(const std::vector<std::string>& arguments, std::string* printed) {
    std::string command = OrvShellQuote(kCompiler);
    for (const std::string& a : arguments) {
        command += " " + OrvShellQuote(a);
    }
    int status = 0;
    *printed = OrvRunForOutput(command + " 2>&1", &status);
    return status;
}

// Bits per pixel as identify reports it: %z is the depth of one channel.
int IdentifiedBits(const std::string& file, int* width, int* height) {
    const std::string out =
        OrvRunForOutput("identify -format '%w %h %z %[channels]' " + OrvShellQuote(file));
    int w = 0, h = 0, z = 0;
    char channels[16] = {};
    if (std::sscanf(out.c_str(), "%d %d %d %15s", &w, &h, &z, channels) != 4) {
        return -1;
    }
    *width = w;
    *height = h;
    const std::string c = channels;
    return z * (c == "srgba" ? 4 : c == "srgb" ? 3 : c == "gray" ? 1 : 0);
}

class ResourceFolder {
  public:
    ResourceFolder() : source_(folder_.Path() + "/ui"), output_(folder_.Path() + "/out") {
        ::mkdir(source_.c_str(), 0700);
        ::mkdir((source_ + "/art").c_str(), 0700);
    }
    // A picture drawn by ImageMagick from its arguments.
    void Picture(const std::string& name, const std::string& recipe) {
        int status = 0;
        OrvRunForOutput("convert " + recipe + " " + OrvShellQuote(source_ + "/art/" + name),
                        &status);
        ASSERT_EQ(status, 0) << recipe;
    }
    void Images(const std::string& body) {
        std::ofstream(source_ + "/images.xml") << "<images>" << body << "</images>\n";
    }
    // The compiler's exit status and what it printed.
    int Compile(std::string* printed) { return RunCompiler({source_, output_}, printed); }
    const std::string& Output() const { return output_; }

  private:
    OrvTempFolder folder_;
    std::string source_;
    std::string output_;
};

TEST(HostResourceCompilerTest, BitmapsBecomeBottomUpBmpsOfTheirDeclaredDepth) {
    ResourceFolder f;
    f.Picture("opaque.png", "-size 22x18 xc:'rgb(200,100,50)'");
    f.Picture("badge.png",
              "-size 22x22 xc:'rgba(10,20,30,0.5)' -fill 'rgb(255,0,0)' "
              "-draw 'point 0,0'");
    f.Picture("named.png", "-size 14x15 xc:'rgba(0,128,255,1.0)' -define png:color-type=6");
    f.Images(
        "<bitmap id=\"152\" file=\"art/opaque.png\" depth=\"24\" size=\"22,18\"/>"
        "<bitmap id=\"238\" file=\"art/badge.png\" depth=\"32\" size=\"22,22\"/>"
        "<bitmap name=\"TreeExpand.bmp\" file=\"art/named.png\" depth=\"32\"/>");
    std::string printed;
    ASSERT_EQ(f.Compile(&printed), 0) << printed;
    // The programs' library opens the output, where the bitmaps' files are the BMPs.
    HostResourceLibrary library;
    ASSERT_TRUE(library.Open(f.Output())) << library.Error();
    ASSERT_NE(library.BitmapByName("TreeExpand.bmp"), nullptr);
    EXPECT_EQ(library.BitmapByName("TreeExpand.bmp")->files,
              (std::vector<std::string>{"bitmaps/TreeExpand.bmp"}));

    struct Case {
        const char* name;  // as the resource loader asks
        const char* file;
        int width, height, bits;
        int x, y;  // a pixel and its expected (blue, green, red, alpha) from the recipe
        uint8_t b, g, r, a;
    } const cases[] = {
        {"152", "152.bmp", 22, 18, 24, 5, 5, 50, 100, 200, 255},
        {"238", "238.bmp", 22, 22, 32, 0, 0, 0, 0, 255, 255},
        {"238", "238.bmp", 22, 22, 32, 5, 5, 30, 20, 10, 128},
        {"TreeExpand.bmp", "TreeExpand.bmp", 14, 15, 32, 13, 14, 255, 128, 0, 255},
    };
    for (const Case& c : cases) {
        const std::string file = f.Output() + "/bitmaps/" + c.file;
        int w = 0, h = 0;
        EXPECT_EQ(IdentifiedBits(file, &w, &h), c.bits) << c.file;
        EXPECT_EQ(w, c.width) << c.file;
        EXPECT_EQ(h, c.height) << c.file;
        EXPECT_NE(OrvRunForOutput("file " + OrvShellQuote(file))
                      .find(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " +
                            std::to_string(c.bits)),
                  std::string::npos)
            << c.file;
        std::unique_ptr<XpPixmapBase> pixmap =
            XpPixmapLoadFromResource(XpFromUtf8(f.Output()), XpFromUtf8(c.name));
        ASSERT_NE(pixmap, nullptr) << c.name;
        EXPECT_EQ(pixmap->GetPlane(0)->GetBitsPerPixel(), c.bits);
        const uint8_t* px = pixmap->GetPlane(0)->Row(c.y) + c.x * (c.bits / 8);
        // Half alpha of ImageMagick's recipe is 127.5, which it rounds to 128.
        EXPECT_EQ(px[0], c.b) << c.file << " at " << c.x << "," << c.y;
        EXPECT_EQ(px[1], c.g) << c.file;
        EXPECT_EQ(px[2], c.r) << c.file;
        if (c.bits == 32) {
            EXPECT_EQ(px[3], c.a) << c.file;
        }
    }
}

TEST(HostResourceCompilerTest, APictureThatDoesNotMatchItsDeclarationFailsTheRun) {
    struct Case {
        const char* recipe;
        const char* declaration;
        const char* says;
    } const cases[] = {
        {"-size 21x22 xc:white",
         "<bitmap id=\"400\" file=\"art/p.png\" depth=\"24\" size=\"22,22\"/>",
         "declared 22 x 22 but is 21 x 22"},
        {"-size 22x22 xc:'rgba(0,0,0,0.2)'",
         "<bitmap id=\"400\" file=\"art/p.png\" depth=\"24\" size=\"22,22\"/>", "transparent"},
        {"-size 16x16 xc:white", "<cursor id=\"211\" file=\"art/p.png\" hotspot=\"20,3\"/>",
         "hot spot"},
        {"-size 16x12 xc:white", "<icon id=\"128\" files=\"art/p.png\"/>", "square"},
    };
    for (const Case& c : cases) {
        ResourceFolder f;
        f.Picture("p.png", c.recipe);
        f.Images(c.declaration);
        std::string printed;
        EXPECT_EQ(f.Compile(&printed), 1) << c.declaration;
        EXPECT_NE(printed.find("art/p.png"), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
        struct stat st;
        EXPECT_NE(::stat(f.Output().c_str(), &st), 0) << "no output is left";
    }
}

TEST(HostResourceCompilerTest, TheProgramFolderHoldsTheCompiledWindowResources) {
    const std::string folder =
        XpToUtf8(XpGetSpecialFolderPath(kXpSpecialFolderProgram, false)) + "resources/ui";
    HostResourceLibrary library;
    ASSERT_TRUE(library.Open(folder)) << library.Error();
    ASSERT_NE(library.Dialog(172), nullptr);
    const HostImageResource* icon = library.Icon(128);
    ASSERT_NE(icon, nullptr);
    std::vector<int> sizes;
    for (const std::string& file : icon->files) {
        int w = 0, h = 0;
        EXPECT_EQ(IdentifiedBits(folder + "/" + file, &w, &h), 32) << file;
        EXPECT_EQ(w, h) << file;
        sizes.push_back(w);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
    // Whatever bitmaps the resources declare are there at their size and depth.
    for (const HostImageResource& b : library.Bitmaps()) {
        const std::string name = b.id != 0 ? std::to_string(b.id) + ".bmp" : b.name;
        int w = 0, h = 0;
        EXPECT_EQ(IdentifiedBits(folder + "/bitmaps/" + name, &w, &h), b.depth) << name;
        if (b.size.cx > 0) {
            EXPECT_EQ(w, b.size.cx) << name;
            EXPECT_EQ(h, b.size.cy) << name;
        }
    }
}

}  // namespace

// The names header of a folder: each command of its menus, tool bars and accelerator tables and
// each of those resources by its one name. g++ compiles the header with assertions of the
// numbers, and running it again over the same names leaves the file untouched.
namespace {

class NamesFolder {
  public:
    NamesFolder() : source_(folder_.Path() + "/ui"), header_(folder_.Path() + "/ids/Ids.h") {
        ::mkdir(source_.c_str(), 0700);
        Write("menus.xml",
              "<menus><menu id=\"128\"><popup text=\"File\"><item id=\"32956\" text=\"Import\"/>"
              "<item id=\"57665\" text=\"Exit\"/></popup></menu></menus>");
        Write("toolbars.xml",
              "<toolbars><toolbar id=\"128\" button=\"37,38\"><button id=\"32956\"/>"
              "</toolbar></toolbars>");
        Write("accelerators.xml",
              "<accelerator-tables><accelerators id=\"128\"><key keys=\"F1\" command=\"57670\"/>"
              "</accelerators></accelerator-tables>");
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(source_ + "/" + name) << text << "\n";
    }
    void Names(const std::string& body) { Write("names.xml", "<names>" + body + "</names>"); }
    int Compile(std::string* printed) { return RunCompiler({"--ids", source_, header_}, printed); }
    const std::string& Header() const { return header_; }

  private:
    OrvTempFolder folder_;
    std::string source_;
    std::string header_;
};

const char* const kAllNames =
    "<command id=\"32956\" name=\"Import\"/><command id=\"57665\" name=\"Exit\"/>"
    "<command id=\"57670\" name=\"Help\"/><menu id=\"128\" name=\"Main\"/>"
    "<toolbar id=\"128\" name=\"Main\"/><accelerators id=\"128\" name=\"Main\"/>";

}  // namespace

TEST(HostResourceCompilerTest, TheNamesHeaderGivesEachCommandAndResourceItsName) {
    NamesFolder f;
    f.Names(kAllNames);
    std::string printed;
    ASSERT_EQ(f.Compile(&printed), 0) << printed;
    const std::string probe = f.Header() + ".cpp";
    std::ofstream(probe) << "#include \"Ids.h\"\n"
                            "static_assert(kCmdImport == 32956 && kCmdExit == 57665);\n"
                            "static_assert(kCmdHelp == 57670 && kMenuMain == 128);\n"
                            "static_assert(kToolBarMain == 128 && kAcceleratorsMain == 128);\n"
                            "int main() { return 0; }\n";
    int status = 0;
    const std::string out =
        OrvRunForOutput("c++ -std=c++20 -fsyntax-only " + OrvShellQuote(probe) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;

    // An hour back: a rewrite would set the time to now.
    namespace fs = std::filesystem;
    const fs::file_time_type old = fs::last_write_time(f.Header()) - std::chrono::hours(1);
    fs::last_write_time(f.Header(), old);
    ASSERT_EQ(f.Compile(&printed), 0) << printed;
    EXPECT_EQ(fs::last_write_time(f.Header()), old) << "the same names leave the header as it is";
}

TEST(HostResourceCompilerTest, ACommandOrResourceWithoutItsOneNameFailsTheRun) {
    struct Case {
        const char* names;
        const char* says;
    } const cases[] = {
        {"<command id=\"32956\" name=\"Import\"/><command id=\"57670\" name=\"Help\"/>"
         "<menu id=\"128\" name=\"Main\"/><toolbar id=\"128\" name=\"Main\"/>"
         "<accelerators id=\"128\" name=\"Main\"/>",
         "item 57665 has no name"},
        {"<command id=\"32956\" name=\"Import\"/><command id=\"57665\" name=\"Exit\"/>"
         "<menu id=\"128\" name=\"Main\"/><toolbar id=\"128\" name=\"Main\"/>"
         "<accelerators id=\"128\" name=\"Main\"/>",
         "key 57670 has no name"},
        {"<command id=\"32956\" name=\"Import\"/><command id=\"57665\" name=\"Exit\"/>"
         "<command id=\"57670\" name=\"Help\"/><toolbar id=\"128\" name=\"Main\"/>"
         "<accelerators id=\"128\" name=\"Main\"/>",
         "menu 128 has no name"},
        {"<command id=\"32956\" name=\"Import\"/><command id=\"57665\" name=\"Import\"/>",
         "kCmdImport names two numbers"},
        {"<command id=\"32956\" name=\"Import\"/><command id=\"32956\" name=\"Bring\"/>",
         "command 32956 is named twice"},
        {"<command id=\"32956\" name=\"import\"/>", "\"import\" is no name"},
    };
    for (const Case& c : cases) {
        NamesFolder f;
        f.Names(c.names);
        std::string printed;
        EXPECT_EQ(f.Compile(&printed), 1) << c.names;
        EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
        struct stat st;
        EXPECT_NE(::stat(f.Header().c_str(), &st), 0) << "no header is written";
    }
}
