// The resource library: the authored files of resources/ui hold every id the main window's code
// names, and a broken folder fails to open with the file and line, loading nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/uicore/HostResourceLibrary.h"

namespace {

// Tests the resource files as they are authored and, apart from them, the library that reads them.
// AuthoredResources opens this folder anew for each test and checks that strings, menus and keys
// agree with the ids listed here. The other tests open the copy beside the programs, or write
// small XML files into a fresh folder and check what Open made of them or how it reported an
// error. The folder comes from ORV_SOURCE_DIR, else from the working directory, and the schema
// tests also need xmllint on the path.
std::string SourceFolder() {
    const char* source = std::getenv("ORV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/resources/ui";
}

// A fresh folder under the test's temporary folder.
std::string NewFolder() {
    // mkdtemp replaces the six X characters in place, so the string must be writable and
    // afterwards holds the real folder name.
    std::string pattern =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/uiresXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        // ASSERT can't be used in a function that returns a value, so the failure is recorded and
        // the caller goes on.
        ADD_FAILURE() << "mkdtemp";
    }
    return pattern;
}

void Write(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything reads it. Binary mode keeps bytes and line breaks exactly as given, and the parent
    // folder has to exist.
    std::ofstream(path, std::ios::binary) << text;
}

class AuthoredResources : public ::testing::Test {
  protected:
    // A fatal failure in SetUp skips the test body, so the tests may rely on an open library.
    void SetUp() override { ASSERT_TRUE(library_.Open(SourceFolder())) << library_.Error(); }
    HostResourceLibrary library_;
};

TEST_F(AuthoredResources, TheStringsOfStartUpAndTheFrameExist) {
    for (uint32_t id : {128u, 10010u, 10011u, 10012u, 10020u, 10033u, 10034u, 10035u}) {
        EXPECT_FALSE(library_.String(id).empty()) << id;
    }
    // An id without a string gives an empty text, which is why the loop above can test with
    // empty().
    EXPECT_EQ(library_.String(1), u"");
    EXPECT_NE(library_.String(10033).find(u"%d"), std::u16string::npos);
}

// The commands of the main view's table, of accelerator table 128, of the frame (its menus,
// tool bar buttons and bars) and of the contents pane's group menu.
const std::vector<uint32_t> kCommands = {
    33142, 33145, 33146, 36000, 36001, 34300, 33200, 57664, 32990, 32997, 32964, 33125, 33091,
    33092, 32972, 32973, 33083, 33084, 33085, 33086, 33080, 33081, 33122, 57636, 32962, 32987,
    32986, 32998, 32999, 33000, 32946, 32947, 32948, 32949, 32950, 32951, 33101, 33102, 34010,
    34011, 34012, 34013, 34014, 34015, 34016, 34017, 34018, 34019, 34020, 34021, 34022, 34000,
    34001, 34002, 34003, 34004, 34005, 34041, 34042, 34044, 34045, 34200, 34201, 34202, 34203,
    34204, 34205, 34206, 34207, 34208, 34209, 34210, 34211, 34212, 34050, 34051, 32996, 32961,
    32777, 32776, 34250, 34251, 34252, 34253, 34254, 34255, 32982, 32991, 32989, 33123, 33129,
    57607, 32965, 33008, 32994, 34052, 33143, 32956, 32957, 32958, 32959, 32842, 33079, 33078,
    57670, 33100, 33103, 34100, 34054, 33144, 57634, 57680, 57681};

TEST_F(AuthoredResources, EveryCommandHasAStatusTextAndATip) {
    for (uint32_t id : kCommands) {
        const std::u16string text = library_.String(id);
        // The text holds two parts, split by one newline: the status text, then the tip. In "Open
        // file\nOpen" the newline is at 9 and the size is 14, so both parts have at least one
        // character.
        const size_t newline = text.find(u'\n');
        // Fatal because the next checks count from this position: npos + 1 wraps round to 0 and
        // they would test the wrong thing.
        ASSERT_NE(newline, std::u16string::npos) << id;
        EXPECT_GT(newline, 0u) << id;
        EXPECT_LT(newline + 1, text.size()) << id;
        EXPECT_EQ(text.find(u'\n', newline + 1), std::u16string::npos) << id;
    }
}

TEST_F(AuthoredResources, AcceleratorTable128SendsTheMainViewsKeys) {
    const HostAccelerators* table = library_.Accelerators(128);
    ASSERT_NE(table, nullptr);
    const struct {
        const char* keys;
        uint32_t command;
    } expected[] = {
        {"Ctrl+A", 32987},       {"Ctrl+Shift+A", 32986}, {"Ctrl+I", 32998}, {"Ctrl+G", 32999},
        {"Ctrl+Shift+I", 33000}, {"Delete", 32961},       {"Ctrl+P", 57607}, {"F1", 57670},
        {"Alt+Left", 32972},     {"Alt+Right", 32973},    {"F5", 33123},     {"F11", 33125},
        {"Ctrl+F", 57636},       {"Ctrl+C", 57634},       {"F6", 57680},     {"Shift+F6", 57681}};
    // Together with the look-ups below, the equal count shows that the table holds these sixteen
    // keys and no others. A key added to the file must be added here too.
    EXPECT_EQ(table->Entries().size(), std::size(expected));
    for (const auto& e : expected) {
        HostKey key;
        HostModifiers modifiers;
        ASSERT_TRUE(HostAccelerators::ParseKeys(e.keys, key, modifiers));
        EXPECT_EQ(table->Find(key, modifiers), e.command) << e.keys;
    }
}

TEST_F(AuthoredResources, TheMenusHoldTheCommandsTheCodeLooksFor) {
    const struct {
        uint32_t menu;
        std::vector<uint32_t> commands;
    } expected[] = {
        // The frame's adaptations and its tool bar drop-downs find these in the menu bar.
        {128,
         {34100, 33200, 34201, 34300, 36001, 34040, 34043, 34010, 34000, 34053, 34054, 34052, 32957,
          32964, 32999, 33000}},
        {170, {34010, 34053, 34054, 32964}},
        {171, {34010, 34053, 33143}},
        {235, {33085, 33086}},
        {236, {32964, 34053, 34054}},
        {278, {32990, 32997, 34010, 32999}},
        {279, {33143, 34053, 33144}},
        {281, {34041, 34042, 34044, 34045}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.menu);
        HostMenu menu;
        ASSERT_TRUE(library_.LoadMenu(e.menu, menu));
        for (uint32_t command : e.commands) {
            // Find also searches the sub-menus, so a command may move to another popup of the same
            // menu without breaking this.
            EXPECT_NE(menu.Find(command), nullptr) << command;
        }
        // Menu 128 is the menu bar itself. The others need a popup at position 0 with a text of
        // its own.
        if (e.menu != 128) {
            // Context menus are shown from their first sub-menu.
            ASSERT_NE(menu.SubMenuAt(0), nullptr);
            EXPECT_FALSE(menu.At(0).text.empty());
        }
    }
    HostMenu bar;
    ASSERT_TRUE(library_.LoadMenu(128, bar));
    // The sub-menu of 34010 is a sub-menu of its own (removable whole), as is 34000's.
    for (uint32_t id : {34010u, 34000u, 34201u, 33200u, 32957u}) {
        // PositionOf looks at the top level only. The loop above found these ids in menu 128, so
        // -1 means that they sit inside a popup, not that they are absent.
        EXPECT_EQ(bar.PositionOf(id), -1) << id;
    }
}

TEST_F(AuthoredResources, EveryMenuItemAndAcceleratorNamesACommandWithAString) {
    std::vector<uint32_t> missing;
    // A std::function, since the lambda calls itself for each sub-menu and needs a name it can
    // capture.
    std::function<void(const HostMenu&)> walk = [&](const HostMenu& menu) {
        for (int i = 0; i < menu.Count(); ++i) {
            const HostMenuItem& item = menu.At(i);
            if (item.menu) {
                walk(*item.menu);
            } else if (item.kind == HostMenuItemKind::Command && !library_.HasString(item.id)) {
                // Ids are collected rather than failed one by one, so a single run tells how many
                // are missing. An id used in several menus is counted each time.
                missing.push_back(item.id);
            }
        }
    };
    for (uint32_t id : library_.MenuIds()) {
        HostMenu menu;
        ASSERT_TRUE(library_.LoadMenu(id, menu));
        walk(menu);
    }
    for (const HostAccelerator& a : library_.Accelerators(128)->Entries()) {
        if (!library_.HasString(a.command)) {
            missing.push_back(a.command);
        }
    }
    // The message is built only when the check fails, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(missing.empty()) << missing.size() << " commands, the first " << missing.front();
}

TEST(HostResourceLibrary, TheBuildPlacesTheFilesBesideThePrograms) {
    const char* programs = std::getenv("ORV_PROGRAM_DIR");
    // There is no fallback as in SourceFolder: whoever runs the test has to set ORV_PROGRAM_DIR.
    ASSERT_NE(programs, nullptr);
    HostResourceLibrary library;
    ASSERT_TRUE(library.Open(std::string(programs) + "/resources/ui")) << library.Error();
    EXPECT_FALSE(library.String(10020).empty());
}

TEST(HostResourceLibrary, ToolBarsImagesAndDialogsAreRead) {
    // The folder gets no strings, menus or accelerators file, and Open still has to succeed: a
    // folder may hold only some of the kinds.
    const std::string folder = NewFolder();
    ::mkdir((folder + "/dialogs").c_str(), 0700);
    ::mkdir((folder + "/art").c_str(), 0700);
    // One letter is no picture, so Open may check that a named file exists but must not decode it.
    Write(folder + "/art/star.png", "x");
    Write(folder + "/art/app-16.png", "x");
    Write(folder + "/art/app-32.png", "x");
    Write(folder + "/toolbars.xml",
          "<toolbars><toolbar id=\"128\" button=\"24,24\"><button id=\"33142\"/><separator/>"
          "<button id=\"32964\"/></toolbar></toolbars>");
    Write(folder + "/images.xml",
          "<images><bitmap name=\"star.bmp\" file=\"art/star.png\" depth=\"32\" size=\"20,60\"/>"
          "<cursor id=\"211\" file=\"art/star.png\" hotspot=\"8,8\"/>"
          "<icon id=\"128\" files=\"art/app-16.png art/app-32.png\"/></images>");
    Write(folder + "/dialogs/172.xml",
          "<dialog id=\"172\" size=\"330,118\" style=\"caption sysmenu\" font=\"gui\" "
          "caption=\"Note\">"
          "<control id=\"1135\" kind=\"icon\" rect=\"12,12,32,32\"/>"
          "<control kind=\"static\" rect=\"56,12,262,24\" text=\"Caf\xC3\xA9\"/>"
          "<control id=\"1\" kind=\"button\" rect=\"12,80,75,23\" text=\"OK\" default=\"1\" "
          "tab=\"1\"/>"
          "</dialog>");
    HostResourceLibrary library;
    ASSERT_TRUE(library.Open(folder)) << library.Error();
    const HostToolBarResource* bar = library.ToolBar(128);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->button, (HostSize{24, 24}));
    // The separator is kept as id 0 between the two buttons, so positions in items match those in
    // the file.
    EXPECT_EQ(bar->items, (std::vector<uint32_t>{33142, 0, 32964}));
    ASSERT_NE(library.BitmapByName("star.bmp"), nullptr);
    EXPECT_EQ(library.BitmapByName("star.bmp")->size, (HostSize{20, 60}));
    EXPECT_EQ(library.BitmapByName("star.bmp")->depth, 32);
    // The bitmap was given a name and no id, so a look-up by number finds nothing.
    EXPECT_EQ(library.Bitmap(1), nullptr);
    ASSERT_NE(library.Cursor(211), nullptr);
    EXPECT_EQ(library.Cursor(211)->hotSpot, (HostPoint{8, 8}));
    ASSERT_NE(library.Icon(128), nullptr);
    // The files attribute is a list split at blanks, here one picture for each size of the icon.
    EXPECT_EQ(library.Icon(128)->files.size(), 2u);
    const HostDialogTemplate* dialog = library.Dialog(172);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size, (HostSize{330, 118}));
    EXPECT_EQ(dialog->caption, u"Note");
    EXPECT_EQ(dialog->style, (std::vector<std::string>{"caption", "sysmenu"}));
    ASSERT_EQ(dialog->controls.size(), 3u);
    // The file holds the last letter as the two UTF-8 bytes C3 A9, and the library turns them into
    // one UTF-16 unit.
    EXPECT_EQ(dialog->controls[1].text, u"Caf\u00E9");
    // A control without an id gets 0xFFFF.
    EXPECT_EQ(dialog->controls[1].id, 0xFFFFu);
    // The file gives left, top, width and height, while HostRect holds edges: 12 + 75 = 87 and 80
    // + 23 = 103.
    EXPECT_EQ(dialog->controls[2].rect, (HostRect{12, 80, 87, 103}));
    EXPECT_TRUE(dialog->controls[2].isDefault && dialog->controls[2].tabStop);
    // Id 1 is used by a button of the dialog, but control ids and string ids are separate.
    EXPECT_FALSE(library.HasString(1));
}

TEST(HostResourceLibrary, ABrokenFolderFailsWithFileAndLineAndLoadsNothing) {
    // A valid file with string 1, placed beside the broken one so that there is something the
    // library could wrongly keep.
    const std::string good = "<strings>\n<string id=\"1\">one</string>\n</strings>\n";
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        const char* where;   // expected start of the error after the folder
        // False for what the schema is not expected to catch: an id or key given twice, a key text
        // that names no key, and a picture file that doesn't exist.
        bool schemaRefuses;  // the schema catches it too
    };
    const std::vector<Case> cases = {
        {"malformed XML", "menus.xml",
         "<menus>\n<menu id=\"170\">\n<item id=\"1\" text=\"x\">\n</menus>",
         "/menus.xml:4: malformed XML", true},
        {"duplicate string id", "strings.xml",
         "<strings>\n<string id=\"1\">a</string>\n\n<string id=\"1\">b</string>\n</strings>",
         "/strings.xml:4: string 1 is given twice", false},
        {"duplicate menu id", "menus.xml",
         "<menus>\n<menu id=\"170\"/>\n<menu id=\"170\"/>\n</menus>",
         "/menus.xml:3: menu 170 is given twice", false},
        {"unknown element", "menus.xml", "<menus>\n<menu id=\"1\">\n<entry/>\n</menu>\n</menus>",
         "/menus.xml:3: unknown element <entry>", true},
        {"no key", "accelerators.xml",
         "<accelerator-tables>\n<accelerators id=\"128\">\n<key keys=\"Ctrl+Foo\" command=\"1\"/>\n"
         "</accelerators>\n</accelerator-tables>",
         "/accelerators.xml:3: \"Ctrl+Foo\" is no key", false},
        {"a key twice", "accelerators.xml",
         "<accelerator-tables><accelerators id=\"128\">\n<key keys=\"F5\" command=\"1\"/>\n"
         "<key keys=\"F5\" command=\"2\"/></accelerators></accelerator-tables>",
         "/accelerators.xml:3: the key F5 is given twice", false},
        {"id out of range", "strings.xml", "<strings>\n<string id=\"70000\">x</string></strings>",
         "/strings.xml:2: id \"70000\"", true},
        {"unknown control kind", "dialogs/100.xml",
         "<dialog id=\"100\" size=\"10,10\">\n<control kind=\"knob\" rect=\"0,0,1,1\"/>\n</dialog>",
         "/dialogs/100.xml:2: unknown control kind \"knob\"", true},
        {"missing picture", "images.xml",
         "<images>\n<bitmap id=\"152\" file=\"art/none.png\" depth=\"32\"/>\n</images>",
         "/images.xml:2: the file art/none.png does not exist", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = NewFolder();
        ::mkdir((folder + "/dialogs").c_str(), 0700);
        // The cases that break strings.xml write their own, so the good one is left out there.
        if (std::string(c.file) != "strings.xml") {
            Write(folder + "/strings.xml", good);
        }
        Write(folder + "/" + c.file, c.text);
        HostResourceLibrary library;
        // The library first holds the authored resources, so the failed Open that follows has to
        // drop them as well as refuse the new folder.
        ASSERT_TRUE(library.Open(SourceFolder())) << library.Error();
        EXPECT_FALSE(library.Open(folder));
        // rfind with position 0 matches only at the start, so this is a test for a prefix. The
        // wording after the expected part is left free.
        EXPECT_EQ(library.Error().rfind(folder + c.where, 0), 0u) << library.Error();
        EXPECT_FALSE(library.IsOpen());
        EXPECT_FALSE(library.HasString(1));      // nothing of the broken folder
        EXPECT_FALSE(library.HasString(10020));  // nor of the one opened before
        if (c.schemaRefuses) {
            // The shell runs this line, hence the quotes round both paths. The output is thrown
            // away because only the exit status counts.
            const std::string command = "xmllint --noout --relaxng '" + SourceFolder() +
                                        "/schema.rng' '" + folder + "/" + c.file +
                                        "' >/dev/null 2>&1";
            EXPECT_NE(std::system(command.c_str()), 0) << "the schema let it through";
        }
    }
    HostResourceLibrary library;
    // NewFolder makes the parent only, so the folder named here doesn't exist.
    EXPECT_FALSE(library.Open(NewFolder() + "/none"));
    EXPECT_NE(library.Error().find("no such folder"), std::string::npos);
}

TEST(HostResourceLibrary, TheSchemaAcceptsWhatTheLibraryReads) {
    const std::string folder = NewFolder();
    // Written at the top of the folder and not under dialogs, since only xmllint reads it and no
    // library is opened in this test.
    Write(
        folder + "/dialog.xml",
        "<dialog id=\"172\" size=\"330,118\" style=\"caption sysmenu\" font=\"gui\">"
        "<control id=\"1136\" kind=\"check\" rect=\"56,44,262,16\" text=\"Do not show\" tab=\"1\"/>"
        "</dialog>");
    Write(folder + "/toolbars.xml",
          "<toolbars><toolbar id=\"128\" button=\"24,24\"><button id=\"33142\"/><separator/>"
          "</toolbar></toolbars>");
    for (const char* file : {"dialog.xml", "toolbars.xml"}) {
        const std::string command = "xmllint --noout --relaxng '" + SourceFolder() +
                                    "/schema.rng' '" + folder + "/" + file + "' >/dev/null 2>&1";
        // Status 0 means that the file was read and is valid. A missing xmllint gives another
        // status, so it shows up here as a failure.
        EXPECT_EQ(std::system(command.c_str()), 0) << file;
    }
}

}  // namespace
